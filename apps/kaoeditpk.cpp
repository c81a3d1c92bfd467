// The portrait editor, expansion edition.
#include "app/editor_program.h"
#include "platform/process_start.h"

int main(int argc, char** argv)
{
    kao::platform::PrepareProcess();
    return kao::app::RunEditor(argc, argv, kao::Edition::Expansion);
}

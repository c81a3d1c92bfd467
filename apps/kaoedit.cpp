// The portrait editor, base edition.
#include "app/editor_program.h"

int main(int argc, char** argv) { return kao::app::RunEditor(argc, argv, kao::Edition::Base); }

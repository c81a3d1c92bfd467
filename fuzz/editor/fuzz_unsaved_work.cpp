// Any bytes as the recovery file of unsaved work: parsing never crashes, reads out of bounds or
// allocates without bound, and what parses is written back as a file that parses the same.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "editor/unsaved_work.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto work = kao::editor::ParseUnsavedWork(bytes, QStringLiteral("fuzz"));
    if (!work) return 0;
    const auto again = kao::editor::ParseUnsavedWork(kao::editor::UnsavedWorkBytes(*work), QStringLiteral("fuzz"));
    if (!again || !(*again == *work)) std::abort();
    return 0;
}

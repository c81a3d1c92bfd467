// Any bytes as a slot file (TmpL.Tmp, ...) or as a picture dropped on a slot: the slot reader and
// the import's header checks never crash, read out of bounds or allocate without bound.

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>

#include <cstdint>
#include <string>

#include "editor/slot_import.h"
#include "editor/slot_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = ::memfd_create("slot", 0);
    static const QString path = QString::fromStdString("/proc/self/fd/" + std::to_string(fd));
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    auto grid = kao::editor::ReadSlotFile(path);
    if (grid) {
        (void)kao::editor::PictureFromSlotGrid(*grid);
        (void)kao::editor::ImageFromSlotGrid(*grid);
    }
    const int slot = size > 0 ? data[0] % 3 : 0;
    (void)kao::editor::LoadSlotPicture(path, slot);
    return 0;
}

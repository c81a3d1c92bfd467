/*
 * Builds a throwaway installation and answers questions about it after tools have run. The
 * constructor writes the three library files from pattern pixels seeded by PristineSeed. It keeps
 * each file's bytes in pristine_ and then writes Set.ini. The picture helpers save pattern PNGs
 * for the tools to import, and the check methods reopen the files to compare pixels, size tables
 * and kept originals against a seed or the pristine bytes. Every check indexes set_ and pristine_
 * by size 0, 1, 2, so both must be filled in that order.
 */
#include "writers_fixture.h"

#include <QDir>
#include <QImage>

#include <filesystem>
#include <stdexcept>

#include "config/settings_writer.h"
#include "library/corner_mask.h"
#include "library/format.h"
#include "library/library_builder.h"
#include "library/library_reader.h"
#include "library/originals_store.h"
#include "library_fixture.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::tool::testing {
namespace {

namespace fs = std::filesystem;
using library::testing::Pattern;

// Index s lines up with kPortraitDims[s] and kLetters[s].
const char* const kNames[3] = {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"};
const char* const kLetters[3] = {"L", "M", "S"};

// The game and added folders both point at the game folder, and the edit data file sits in the
// program folder; throws if Set.ini cannot be written.
void WriteSettings(const std::string& home, const std::string& game)
{
    QDir().mkpath(QString::fromStdString(home));
    config::SettingsValues values;
    values.gameFolder = QString::fromStdString(game);
    values.addedFolder = QString::fromStdString(game);
    values.editDataPath = QString::fromStdString(home + "/EDATA000.13S");
    if (!config::WriteSettingsFile(QString::fromStdString(home + "/Set.ini"), values)) throw std::runtime_error("Set.ini");
}

// Saves the pattern at the portrait's full size for s, never at the stored M height.
void SavePattern(const std::string& path, int s, int seed)
{
    const library::PortraitDims& d = library::kPortraitDims[s];
    if (!picture::ImageFromPixels(d.width, d.height, Pattern(d.width, d.height, seed)).save(QString::fromStdString(path)))
        throw std::runtime_error("picture not saved");
}

}  // namespace

WritersInstallation::WritersInstallation(int count, Kind kind) : count_(count)
{
    fs::create_directories(grp());
    for (int s = 0; s < 3; ++s) {
        const library::PortraitDims& d = library::kPortraitDims[s];
        // Only M in a Raw set is stored shorter than its portrait size, so writing a full-size M
        // must change M's size table; a Block set keeps every size as it is.
        const int height = s == 1 && kind == Kind::Raw ? kStoredMHeight : d.height;
        library::LibraryBuilder builder;
        for (int cg = 0; cg < count; ++cg) {
            const auto pixels = Pattern(d.width, height, PristineSeed(cg));
            builder.add(kind == Kind::Block ? library::BlockEntry(d.width, height, pixels) : library::RawEntry(d.width, height, pixels));
        }
        set_[s] = grp() + "/" + kNames[s];
        if (!builder.writeTo(set_[s])) throw std::runtime_error("library not written");
        // pristine_[s] matches set_[s]; originalKeptIsPristine compares kept originals against
        // these bytes.
        pristine_.push_back(library::testing::ReadBytes(set_[s]));
    }
    WriteSettings(home(), root() + "/game/");
}

std::string WritersInstallation::otherHome(const std::string& name) const
{
    const std::string h = root() + "/" + name;
    // Writes a fresh Set.ini each call, on the same game folder, so both program folders reach the
    // same set.
    WriteSettings(h, root() + "/game/");
    return h;
}

std::string WritersInstallation::pictures(const std::string& name, const std::vector<int>& cgs, int seed) const
{
    const std::string folder = root() + "/" + name;
    fs::create_directories(folder);
    for (int cg : cgs)
        for (int s = 0; s < 3; ++s) SavePattern(folder + "/" + std::to_string(cg) + "_" + kLetters[s] + ".png", s, seed);
    return folder;
}

std::vector<std::string> WritersInstallation::portraitFiles(const std::string& name, int seed) const
{
    const std::string folder = root() + "/" + name;
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int s = 0; s < 3; ++s) {
        files.push_back(folder + "/" + kLetters[s] + ".png");
        SavePattern(files.back(), s, seed);
    }
    return files;
}

bool WritersInstallation::shows(int cg, int seed) const
{
    for (int s = 0; s < 3; ++s) {
        library::Library lib;
        library::PixelGrid grid;
        // A file that cannot be opened or a CG that cannot be read counts as a mismatch.
        if (!lib.open(set_[s]) || !lib.read(cg, grid)) return false;
        const std::vector<uint8_t> shown = library::VisiblePixels(grid);
        // The pattern is built at the stored size, so an unwritten raw M is compared against its
        // 96 x 100 pattern.
        const std::vector<uint8_t> want = Pattern(grid.width, grid.height, seed);
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x) {
                // For S, positions where IsTotalZero returns 0 are skipped.
                if (s == 2 && library::IsTotalZero(x, y) == 0) continue;
                // Four bytes per pixel, and only the first three are compared; for example, x 2, y
                // 1 in a 60-wide grid starts at (60 + 2) * 4 = 248.
                const std::size_t i = (static_cast<std::size_t>(y) * grid.width + x) * 4;
                if (shown[i] != want[i] || shown[i + 1] != want[i + 1] || shown[i + 2] != want[i + 2]) return false;
            }
    }
    return true;
}

bool WritersInstallation::sizesWritten(int cg) const
{
    for (int s = 0; s < 3; ++s) {
        library::Library lib;
        if (!lib.open(set_[s])) return false;
        const library::PortraitDims& d = library::kPortraitDims[s];
        // In a Raw set an unwritten M still reports height 100 here, so this is false until a
        // write updates the table.
        if (lib.tables().width(cg) != d.width || lib.tables().height(cg) != d.height) return false;
    }
    return true;
}

std::vector<std::string> WritersInstallation::leftovers() const
{
    std::vector<std::string> found;
    // With an error code, a folder that cannot be walked yields an empty result instead of
    // throwing.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root(), ec)) {
        const std::string name = e.path().filename().string();
        // ".journal" may appear anywhere in the name, but ".part" must end it; a file named
        // exactly ".part" is not counted.
        if (name.find(".journal") != std::string::npos || (name.size() > 5 && name.substr(name.size() - 5) == ".part"))
            found.push_back(e.path().string());
    }
    return found;
}

bool WritersInstallation::originalKeptIsPristine(int cg) const
{
    library::OriginalsStore store(library::SetOriginalsFolder(set_));
    for (int s = 0; s < 3; ++s) {
        auto original = store.find(set_[s], cg);
        // A CG with no kept original fails the check.
        if (!original || !*original) return false;
        const library::OriginalEntry& e = **original;
        const std::vector<uint8_t>& p = pristine_[static_cast<std::size_t>(s)];
        // The bounds test comes before std::equal, so a negative position or a payload running
        // past the snapshot returns false instead of reading outside p.
        if (e.position < 0 || e.position + static_cast<int64_t>(e.payload.size()) > static_cast<int64_t>(p.size()) ||
            !std::equal(e.payload.begin(), e.payload.end(), p.begin() + e.position))
            return false;
    }
    return true;
}

}  // namespace kao::tool::testing

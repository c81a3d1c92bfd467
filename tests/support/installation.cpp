/*
 * Builds a temporary game installation: six portrait libraries under grp, made of solid-colour
 * portraits, and a Set.ini that points the game and added folders at that one folder. The
 * constructor writes one library per set and size, each with mainCount or addedCount entries, so
 * ColourOf and library() are what tests compare against later. A folder that cannot be made or any
 * file that cannot be written throws std::runtime_error.
 */
#include "installation.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

#include "config/settings_writer.h"
#include "library/format.h"
#include "library/library_builder.h"

using namespace Qt::StringLiterals;

namespace kao::testing {
namespace {

const char16_t* const kMainNames[3] = {u"KAO_l.V13", u"KAO_M.V13", u"KAO_s.V13"};
const char16_t* const kAddedNames[3] = {u"EDIT_KAO_l.V13", u"EDIT_KAO_M.v13", u"EDIT_KAO_s.V13"};

}  // namespace

QColor TestInstallation::ColourOf(LibrarySet set, int cg)
{
    // Colours repeat every kDistinct portraits; for example, main portrait 2 gives (70, 160, 40).
    const int k = cg % kDistinct;
    return set == LibrarySet::Main ? QColor(20 + 25 * k, 200 - 20 * k, 40) : QColor(40, 20 + 25 * k, 220 - 20 * k);
}

QString TestInstallation::library(LibrarySet set, PortraitSize size) const
{
    // The size's integer value indexes the three names per set, so it must lie from 0 to 2.
    const int s = static_cast<int>(size);
    return game() + u"grp/"_s + QString::fromUtf16(set == LibrarySet::Main ? kMainNames[s] : kAddedNames[s]);
}

TestInstallation::TestInstallation(int mainCount, int addedCount, std::vector<int> blockCgs)
{
    if (!dir_.isValid() || !QDir().mkpath(game() + u"grp"_s)) throw std::runtime_error("no temp folder");
    for (LibrarySet set : {LibrarySet::Main, LibrarySet::Added}) {
        const int count = set == LibrarySet::Main ? mainCount : addedCount;
        for (int s = 0; s < 3; ++s) {
            const library::PortraitDims& d = library::kPortraitDims[s];
            library::LibraryBuilder builder;
            for (int cg = 0; cg < count; ++cg) {
                // Portraits beyond kDistinct are stored as aliases of the entry cg % kDistinct
                // instead of new pixels.
                if (cg >= kDistinct) {
                    builder.addAlias(static_cast<std::size_t>(cg % kDistinct));
                    continue;
                }
                const QColor c = ColourOf(set, cg);
                std::vector<uint8_t> px(static_cast<std::size_t>(d.width) * d.height * 4);
                // Pixels are written in blue, green, red, alpha order, with every pixel fully
                // opaque.
                for (std::size_t i = 0; i < px.size(); i += 4) {
                    px[i] = static_cast<uint8_t>(c.blue());
                    px[i + 1] = static_cast<uint8_t>(c.green());
                    px[i + 2] = static_cast<uint8_t>(c.red());
                    px[i + 3] = 255;
                }
                const bool block = std::find(blockCgs.begin(), blockCgs.end(), cg) != blockCgs.end();
                // Portraits listed in blockCgs are stored as block entries, the rest as raw ones.
                builder.add(block ? library::BlockEntry(d.width, d.height, px) : library::RawEntry(d.width, d.height, px));
            }
            if (!builder.writeTo(QFile::encodeName(library(set, static_cast<PortraitSize>(s))).toStdString()))
                throw std::runtime_error("library not written");
        }
    }
    // Both folders point at the one game folder, and the edit data path lies in home().
    config::SettingsValues values;
    values.gameFolder = game();
    values.addedFolder = game();
    values.editDataPath = home() + u"/EDATA000.13S"_s;
    if (!config::WriteSettingsFile(home() + u"/Set.ini"_s, values)) throw std::runtime_error("Set.ini not written");
}

}  // namespace kao::testing

#pragma once
// An installation for tests of several writers: a program folder (Set.ini) and a game folder
// whose main set holds `count` raw portraits, each in an entry of its own. The M entries are
// stored at 96 x 100, so that every write changes a size table. Portraits are pattern pictures
// (library_fixture.h) told apart by a seed. A set of block-compressed entries instead holds its
// portraits at their own sizes, so that an export of it imports back.

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "library/library_writer.h"

namespace kao::tool::testing {

class WritersInstallation {
public:
    static constexpr int kStoredMHeight = 100;

    enum class Kind { Raw, Block };
    explicit WritersInstallation(int count = 32, Kind kind = Kind::Raw);

    std::string root() const { return dir_.path().toStdString(); }
    std::string home() const { return root() + "/home"; }
    // Another program folder on the same game folder.
    std::string otherHome(const std::string& name) const;
    std::string grp() const { return root() + "/game/grp"; }
    const library::SetPaths& mainSet() const { return set_; }
    int count() const { return count_; }

    // The seed CG n holds before any write.
    static int PristineSeed(int cg) { return 1000 + cg; }
    // <cg>_L.png, <cg>_M.png, <cg>_S.png of the pattern of seed, in a fresh folder.
    std::string pictures(const std::string& name, const std::vector<int>& cgs, int seed) const;
    // The three pictures of one portrait as files (for kaotool write): L, M, S.
    std::vector<std::string> portraitFiles(const std::string& name, int seed) const;

    // CG cg shows the pattern of seed in all three files (S aside from its masked corners).
    bool shows(int cg, int seed) const;
    // Every size table holds the portrait's size for cg (240 x 240, 96 x 120, 60 x 60).
    bool sizesWritten(int cg) const;
    // Journals, temporary journals and temporary files left in the game and program folders.
    std::vector<std::string> leftovers() const;
    // The kept original of cg equals what the pristine set held, in all three files.
    bool originalKeptIsPristine(int cg) const;

private:
    QTemporaryDir dir_;
    int count_ = 0;
    library::SetPaths set_;
    std::vector<std::vector<uint8_t>> pristine_;
};

}  // namespace kao::tool::testing

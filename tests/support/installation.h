#pragma once
// A small installation for window and tool tests: a program folder with Set.ini in manual mode
// and a game folder with all six libraries. CG n of a set shows one of a few colours (n mod
// kDistinct); only the first kDistinct entries of each file hold pixels, the others point at
// them, so a file of 1598 portraits stays small.

#include <QColor>
#include <QString>
#include <QTemporaryDir>

#include <array>

#include "common/portrait.h"

namespace kao::testing {

class TestInstallation {
public:
    static constexpr int kDistinct = 8;
    static constexpr int kMainCount = 1598;
    static constexpr int kAddedCount = 1100;

    // Raw entries everywhere unless blockCgs lists some (those of the first kDistinct).
    TestInstallation(int mainCount = kMainCount, int addedCount = kAddedCount, std::vector<int> blockCgs = {});

    QString home() const { return dir_.path(); }
    QString game() const { return dir_.path() + QStringLiteral("/game/"); }
    QString library(LibrarySet set, PortraitSize size) const;

    // The colour every pixel of CG n has in a set.
    static QColor ColourOf(LibrarySet set, int cg);

private:
    QTemporaryDir dir_;
};

}  // namespace kao::testing

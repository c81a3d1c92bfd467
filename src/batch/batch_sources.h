#pragma once
// The pictures of a batch and the portrait each one makes: the files dropped or chosen (a folder
// gives the pictures in it), each matched to its CG by its name, and the pictures without a
// number given the places from a first CG on, in name order. Only names are read here.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"

namespace kao::batch {

// The most pictures one batch takes: each row keeps its views and its three portraits, so a
// folder of thousands is refused as a whole rather than filling the memory.
inline constexpr int kMaxBatchPictures = 500;

struct Source {
    QString path;
    QString name;       // the file's name, as the row shows it
    int cg = -1;        // the portrait it makes; -1 where it has none (see problem)
    std::optional<PortraitSize> size;  // the one size it gives; nothing: all three
    bool numbered = false;             // its name gave the CG
    QString problem;    // why it cannot be written, as far as its name tells

    // Whether the picture gives size k.
    bool gives(int k) const { return !size || static_cast<int>(*size) == k; }
};

// The pictures of the paths: a folder's files whose suffix a picture reader knows (not its
// subfolders, nor hidden files such as the ._ copies some systems leave), and every file named
// itself (one that is no picture is a row that says so). Numbered pictures take their CG; the
// others take the CGs from firstCg on that no numbered picture takes, in name order. Two
// pictures for one CG and size are both refused. Rows are in CG order, the refused last.
// Refused as a whole: more than kMaxBatchPictures pictures ("batch-too-large"), none at all
// ("batch-empty"), a path that cannot be read ("folder-unreadable").
Result<std::vector<Source>> GatherSources(const QStringList& paths, int firstCg);

}  // namespace kao::batch

#pragma once
// The interface texts that follow the script switch, as data for the windows: the browser and
// the editor as described, and our own windows beside them (colour, cutting, the list of changed
// portraits), so that one script shows everywhere. The traditional texts are not stored: they come from GbToBig5 at each switch, and
// switching back sets the simplified texts from this table, not converted back.

#include <string>
#include <string_view>
#include <vector>

#include "game/edition.h"
#include "text/code_tables.h"
#include "text/script.h"

namespace kao::text {

enum class CaptionWindow { Browser, Editor, Colour, Cutting, Changed, Packs, Batch };

inline constexpr int kNotAnArray = -1;

struct Caption {
    CaptionWindow window;
    std::string_view control;   // the control's name in its window
    int index;                  // index in a control array or combo entry; kNotAnArray if neither
    std::string_view text;      // simplified text, UTF-8
};

// The editor's Label6 as its window design has it, before the first switch gives it the
// table's text.
inline constexpr std::string_view kLabel6DesignText =
    "双击图框选择固定BMP格式图片       大：240X240 中：96X120 小：60X60";

// Every switchable text in the order the switch sets them; the Com_CG entries are the labels of
// the edition's category rows.
std::vector<Caption> CaptionTable(Edition edition);

// The text a caption shows in `script`.
std::string CaptionText(const Caption& caption, Script script, CodeTables& tables);

}  // namespace kao::text

#pragma once
// What sets the two editions apart, in one place: the registry key the installer writes, the
// browser's caption and the category table. The splash picture is drawn from the edition by the
// picture room.

#include <span>
#include <string_view>

#include "game/category_table.h"
#include "game/edition.h"

namespace kao::game {

struct EditionProfile {
    Edition edition;
    std::string_view installRegistryKey;  // under the current user's hive, value "InstallInfo"
    std::string_view browserCaption;      // UTF-8
    std::span<const CategoryRow> categories;
};

const EditionProfile& ProfileOf(Edition edition);

}  // namespace kao::game

#pragma once
// The two editions built from one source: the base game and its expansion ("pk").

#include <optional>
#include <string_view>

#include "common/portrait.h"

namespace kao {

enum class Edition { Base, Expansion };

// "base" or "pk", as kaotool's --edition takes it.
inline std::optional<Edition> ParseEdition(std::string_view text)
{
    if (text == "base") return Edition::Base;
    if (text == "pk") return Edition::Expansion;
    return std::nullopt;
}

}  // namespace kao

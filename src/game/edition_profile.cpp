/*
 * Builds each edition's profile once, as a function static on first call, pairing its install
 * registry key and browser caption with its category table.
 */
#include "game/edition_profile.h"

namespace kao::game {

const EditionProfile& ProfileOf(Edition edition)
{
    static const EditionProfile kBase{Edition::Base, "Software\\Zemtra\\Velmora13\\Install",
                                      "风岚志13头像编辑器V1.4B b100827 by Qorin", CategoryTable(Edition::Base)};
    static const EditionProfile kExpansion{Edition::Expansion, "Software\\Zemtra\\Velmora13pk\\Install",
                                           "风岚志13PK头像编辑器V1.0 B20101222by Qorin",
                                           CategoryTable(Edition::Expansion)};
    // Any edition other than Expansion gets the base profile.
    return edition == Edition::Expansion ? kExpansion : kBase;
}

}  // namespace kao::game

#pragma once

// The fixed name tables of modifier template paths, one per modifier kind; a modifier's index
// within its kind is its path's position in the table. Paths are the kind's folder followed by
// the name ("modifiers\entity_modifiers\health_maximum_modifier").

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace modifiernames
{
constexpr size_t kEntityCount = 57;
constexpr size_t kPlayerCount = 13;
constexpr size_t kSquadCount = 24;
constexpr size_t kWeaponCount = 31;
constexpr size_t kUpgradeCount = 3;
constexpr size_t kAbilityCount = 5;
}  // namespace modifiernames

// Index to path. The weapon, entity and squad lookups answer the path of index 0 for an index
// outside the table; the player, upgrade and ability lookups answer empty text.
std::string_view GetEntityModifierName(size_t index);
std::string_view GetPlayerModifierName(size_t index);
std::string_view GetSquadModifierName(size_t index);
std::string_view GetWeaponModifierName(size_t index);
std::string_view GetUpgradeModifierName(size_t index);
std::string_view GetAbilityModifierName(size_t index);

// Path to index, ignoring case, first match from index 0; the kind's count when absent.
size_t FindEntityModifier(std::string_view path);
size_t FindPlayerModifier(std::string_view path);
size_t FindSquadModifier(std::string_view path);
size_t FindWeaponModifier(std::string_view path);
size_t FindUpgradeModifier(std::string_view path);
size_t FindAbilityModifier(std::string_view path);

// The wargear quality words "common", "rare", "epic", "legendary" compared exactly (case
// counts): 0 to 3, and 4 for any other text.
int32_t FindWargearQuality(std::string_view text);

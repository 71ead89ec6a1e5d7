#pragma once

// The checksum of the game data a replay depends on, stored in every replay's header and
// compared when one is read: the checksum of a fresh checksum block holding, under the section
// "PropertyBagGroupManager", the blueprint database's sync token (empty while no mod's
// blueprints are loaded), with the files "data:maps\pvp\_cameras\*.*" folded in, in their sorted
// order.

#include <cstdint>

// Computed from the data as it is now.
uint32_t ComputeGameDataChecksum();

// The checksum replays use: ComputeGameDataChecksum unless a source is installed (tests and
// tools install a fixed one); null restores the computation.
using GameDataChecksumSource = uint32_t (*)();
uint32_t GetGameDataChecksum();
void SetGameDataChecksumSource(GameDataChecksumSource source);

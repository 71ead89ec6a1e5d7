#pragma once

// The metadata record each player publishes for his slot of the online match: his army
// colours, the race and hero drawn for a random choice and his online level, followed in
// the survival mode by his hero's loadout. Layout (little-endian):
//   chapter name (32-bit count of UTF-16 units, at most 255, then the units), paints 0 to 3
//   (one byte each), badge name (32-bit length, at most 255, then the bytes), army-colours
//   value (32 bits), paint 4, random race id, random hero index, online level (one byte each);
//   survival loadout: seven 16-bit wargear ids, experience (32 bits), the hero's race id
//   (one byte), prestige level (32 bits).

#include <array>
#include <cstdint>

#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/mod/slotheroloadout.h"

class MessageBuffer;

struct SlotMetaData
{
    ArmyColours colours;
    uint8_t randomRaceId = 255;
    uint8_t randomHeroIndex = 255;
    uint8_t onlineLevel = 0;
};

// The record as a peer publishes it: every field is checked against the bytes present and
// the names against their limits. A record cut short or over a limit reads as none: false,
// and `metaData` is the empty record (no chapter, colours 0, no badge, race and hero 255,
// level 0).
bool ReadSlotArmyColours(MessageBuffer& buffer, SlotMetaData& metaData);
// Reads the loadout fields in order and stops at the first that fails (too few bytes): that
// field and the rest keep their values, and the answer is false.
bool ReadSlotHeroLoadout(MessageBuffer& buffer, SlotHeroLoadout& loadout);

// Appends the army colours, random choices and level; false as soon as one write fails (a
// name above its length limit is refused before it is written).
bool WriteSlotArmyColours(MessageBuffer& buffer, const SlotMetaData& metaData);

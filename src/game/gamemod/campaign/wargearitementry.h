#pragma once

// One wargear item of the campaign: an entry of the inventory or of a squad's equipment slot,
// and the campaign's names of its three persistent forms: the profile table ({ blueprint =
// "...", new = true }), the binary record (int32 version 1, the blueprint's file name, the new
// mark as one byte) and the checksum entries.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/propertybags/wargearitemref.h"

class CRCBlock;
class PropertyBagGroup;
class Velloc;

namespace fs
{
class ByteStreamAdapter;
}

// The entry is the blueprint data's wargear reference: one record, one set of rules.
using WargearItemEntry = WargearItemRef;

// The displaced-item list: removed items the caller puts back into the inventory.
using WargearItemList = std::vector<WargearItemEntry>;

// Reads the entry from the table on top of the state: "blueprint" (kept only for a loaded
// wargear blueprint that is not consumable) and, with a blueprint, "new". False when no
// blueprint was kept (the entry is then empty; it is never a default entry).
bool ReadItemEntryProfile(WargearItemEntry& entry, Velloc& state);
// A default entry and an entry without a blueprint are written as an empty name and false.
void WriteItemEntryBinary(const WargearItemEntry& entry, fs::ByteStreamAdapter& out);
// Reads one record; throws fs::ByteStream::Exception on a short stream and on a version other
// than 1, leaving the entry unchanged. A name that is empty or names no usable wargear leaves
// the entry without a blueprint and without the new mark.
void ReadItemEntryBinary(WargearItemEntry& entry, fs::ByteStreamAdapter& in);
void AddItemEntryToChecksum(const WargearItemEntry& entry, CRCBlock& block);

// The wargear type of the blueprint (WargearKind 0..5); -1 when it has no wargear bag.
int32_t GetWargearType(const PropertyBagGroup* wargear);

/*
 * Adapts the wargear reference's own profile, binary and checksum methods to free functions for
 * the campaign. Both readers start from an empty entry, so no earlier value shows through.
 */
#include "game/gamemod/campaign/wargearitementry.h"

#include <array>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

int32_t GetWargearType(const PropertyBagGroup* wargear)
{
    const Wargear* bag = QueryOfGroupType<Wargear>(wargear);
    // A bag of kind kWargearNone counts as no bag, so callers get one "no type" value, -1.
    return bag != nullptr && bag->kind != kWargearNone ? bag->kind : -1;
}

bool ReadItemEntryProfile(WargearItemEntry& entry, Velloc& state)
{
    entry = WargearItemEntry{};
    entry.LoadFromLua(state);
    return entry.m_PBG != nullptr;
}

void WriteItemEntryBinary(const WargearItemEntry& entry, fs::ByteStreamAdapter& out)
{
    entry.Save(out);
}

void ReadItemEntryBinary(WargearItemEntry& entry, fs::ByteStreamAdapter& in)
{
    WargearItemEntry loaded;
    loaded.Load(in);  // throws before anything changes
    // Assigned only after a complete load, so a throw leaves the caller's entry as it was.
    entry = loaded;
}

void AddItemEntryToChecksum(const WargearItemEntry& entry, CRCBlock& block)
{
    entry.AddToSyncToken(block);
}

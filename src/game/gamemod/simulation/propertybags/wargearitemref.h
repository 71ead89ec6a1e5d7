#pragma once

// How saved campaign state refers to one wargear item: its wargear blueprint group (none for
// an empty slot), whether the player has yet to see it ("new") and whether it is a built-in
// default that is not stored. Consumable wargear is never referred to.
//
// A reference that would name a group of another type (a changed mod or a tampered save)
// loads as no item, from the profile's table and from a save alike.

#include <cstddef>
#include <cstdint>

class CRCBlock;
class PropertyBagGroup;
class Velloc;

namespace fs
{
class ByteStreamAdapter;
}

class WargearItemRef
{
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kMaxNameLength = 255;

    // From the profile's table (the current table of `config`): "blueprint" and "new".
    void LoadFromLua(const Velloc& config);

    // Persistence, in this field order: version, name ("" for none and for a default), new (0
    // for those too).
    void Save(fs::ByteStreamAdapter& out) const;
    // Throws fs::ByteStream::Exception when the stream runs short or holds another version;
    // the reference is then unchanged.
    void Load(fs::ByteStreamAdapter& in);
    // A comment with the group's name ("NULL" for none), then "m_PBG" (its id, 0 for none),
    // "m_New" and "m_Default".
    void AddToSyncToken(CRCBlock& block) const;

    const PropertyBagGroup* m_PBG = nullptr;  // null for no item
    bool m_New = false;                       // not yet seen by the player
    bool m_Default = false;                   // placed from the default wargear, not the player's
    bool m_Ping = false;  // marked for the player's attention in the War Room; never stored

private:
    // The group of the name when it is wargear other than consumable, else null.
    static const PropertyBagGroup* ResolveWargear(const char* name, bool requireValid);
};

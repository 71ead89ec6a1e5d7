#pragma once

// How a survival-mode hero record refers to the wargear in one of its equipment slots: the
// wargear blueprint group (none for an empty slot), whether the player has yet to see it and
// whether it is a built-in default.
//
// Save form: version (32 bits, 2), the group's name ("" for none), then from version 2 on
// the "new" and "default" bytes. A saved name that is no wargear blueprint (a changed mod or
// a tampered save) loads as an empty slot that keeps its flags.

#include <cstddef>
#include <cstdint>

class CRCBlock;
class PropertyBagGroup;

namespace fs
{
class ByteStreamAdapter;
}

class BastionWargearSlot
{
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr size_t kMaxNameLength = 255;

    void Save(fs::ByteStreamAdapter& out) const;
    // Throws fs::ByteStream::Exception when the stream runs short or holds a version above
    // kVersion; the slot is then unchanged.
    void Load(fs::ByteStreamAdapter& in);
    // A comment with the group's name ("NULL" for none), then "m_PBG" (its id, 0 for none),
    // "m_IsNew" and "m_IsDefault".
    void AddToSyncToken(CRCBlock& block) const;

    bool IsDefault() const { return m_IsDefault; }

    const PropertyBagGroup* m_PBG = nullptr;
    bool m_IsNew = false;
    bool m_IsDefault = false;
};

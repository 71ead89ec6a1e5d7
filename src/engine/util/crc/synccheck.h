#pragma once

// Writing into a sync token, the same way at every writing site:
//
//   static const Dictionary::Key s_health = keyedCRCEntry::s_dictionary.GetKey("health");
//   PushCRCSection(block, s_section);
//   AddCRCValue(block, s_health, m_health);
//   PopCRCSection(block);
//
// A value is appended as its entry, then folded into the block's CRC state, and the entry
// records the running checksum after it. Sections and comments fold nothing. Entries are made
// in the block's arena (crcblock.h); texts, and an entry too large for it, come from their
// pools or the heap.

#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/valuecrcentry.h"

// Appends the value and folds it. When no entry can be made the value is still folded, so the
// checksum never depends on whether the log could be kept; the log then lacks the line.
// Returns the running checksum.
// The entry of AddCRCValue made in its pool or on the heap (a text, or no room in the arena).
template <class T>
[[gnu::noinline]] uint32_t AddCRCValueElsewhere(CRCBlock& block, Dictionary::Key key,
                                                const T& value)
{
    valueCRCEntry<T>* const entry = MakeValueCRCEntry(key, &value);
    if (entry != nullptr)
    {
        entry->LinkAtTail(block.GetEntryList());
    }
    const uint32_t crc = FoldCRCValue(block.GetCRC(), value);
    if (entry != nullptr)
    {
        entry->SetCRC(crc);
    }
    return crc;
}

// Appends the value and folds it. When no entry can be made the value is still folded, so the
// checksum never depends on whether the log could be kept; the log then lacks the line.
// Returns the running checksum.
template <class T>
uint32_t AddCRCValue(CRCBlock& block, Dictionary::Key key, const T& value)
{
    if constexpr (valueCRCEntry<T>::kEndsWithItsBlock)
    {
        if (valueCRCEntry<T>* const entry = block.AppendEntry<valueCRCEntry<T>>(key, value))
            [[likely]]
        {
            const uint32_t crc = FoldCRCValue(block.GetCRC(), value);
            entry->SetCRC(crc);
            return crc;
        }
    }
    return AddCRCValueElsewhere(block, key, value);
}

// Logs `name` (null: empty) as the entry `key`, interned, so no heap memory is taken once the
// name is known. Folds nothing, as a string value. Returns the running checksum.
inline uint32_t AddCRCName(CRCBlock& block, Dictionary::Key key, const char* name)
{
    const CRCName value{keyedCRCEntry::s_dictionary.GetKey(name != nullptr ? name : "")};
    return AddCRCValue(block, key, value);
}

// Opens a section named `key`; every push is matched by one PopCRCSection. False when no entry
// could be made (the checksum is unaffected).
inline bool PushCRCSection(CRCBlock& block, Dictionary::Key key)
{
    return block.AppendEntry<pushCRCEntry>(key) != nullptr;
}

inline bool PopCRCSection(CRCBlock& block)
{
    return block.AppendEntry<popCRCEntry>() != nullptr;
}

inline void AddCRCComment(CRCBlock& block, const char* text)
{
    (new commentCRCEntry(text))->LinkAtTail(block.GetEntryList());
}

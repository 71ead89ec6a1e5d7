#pragma once

// Writing into a sync token, the same way at every writing site:
//
//   static const Dictionary::Key s_health = keyedCRCEntry::s_dictionary.GetKey("health");
//   PushCRCSection(block, s_section);
//   AddCRCValue(block, s_health, m_health);
//   PopCRCSection(block);
//
// A value's bytes are added to the block's folded bytes, then its entry is appended, which
// records where they end; the checksums are folded when they are read (crcblock.h). Sections
// and comments fold nothing. Entries are made in the block's arena (crcblock.h); texts, and an
// entry too large for it, come from their pools or the heap.

#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/valuecrcentry.h"

// The entry of AddCRCValue made in its pool or on the heap (a text, or no room in the arena).
template <class T>
[[gnu::noinline]] void AddCRCValueElsewhere(CRCBlock& block, Dictionary::Key key, const T& value)
{
    if (valueCRCEntry<T>* const entry = MakeValueCRCEntry(key, &value))
    {
        block.LinkEntry(entry);
    }
}

// Folds the value and appends its entry. When no entry can be made the value is still folded,
// so the checksum never depends on whether the log could be kept; the log then lacks the line.
template <class T>
void AddCRCValue(CRCBlock& block, Dictionary::Key key, const T& value)
{
    FoldCRCValue(block, value);
    if constexpr (valueCRCEntry<T>::kEndsWithItsBlock)
    {
        if (block.AppendEntry<valueCRCEntry<T>>(key, value) != nullptr) [[likely]]
        {
            return;
        }
    }
    AddCRCValueElsewhere(block, key, value);
}

// Logs `name` (null: empty) as the entry `key`, interned, so no heap memory is taken once the
// name is known. Folds nothing, as a string value.
inline void AddCRCName(CRCBlock& block, Dictionary::Key key, const char* name)
{
    const CRCName value{keyedCRCEntry::s_dictionary.GetKey(name != nullptr ? name : "")};
    AddCRCValue(block, key, value);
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
    block.LinkEntry(new commentCRCEntry(text));
}

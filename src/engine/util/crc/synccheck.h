#pragma once

// Writing into a sync token, the same way at every writing site:
//
//   static const Dictionary::Key s_health = keyedCRCEntry::s_dictionary.GetKey("health");
//   PushCRCSection(block, s_section);
//   AddCRCValue(block, s_health, m_health);
//   PopCRCSection(block);
//
// A value's bytes are added to the block's folded bytes, then its record is appended, from
// which (and from the value's folded bytes) the log's entry is made when the log is read
// (crcblock.h). Sections and comments fold
// nothing. Values of up to 64 plain bytes are recorded; texts, and larger or non-trivial values,
// get their entry at once, from their pools or the heap.

#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/valuecrcentry.h"

// How values of T are recorded in a block's log. A value whose every byte is folded is read
// back from the folded bytes when its entry is made, so its record is only the word naming it;
// the others (a name, which folds nothing) keep their bytes in the record.
template <class T>
struct CRCValueRecord
{
    static constexpr bool kValueFolded = CRCFoldWidth<T>::value == sizeof(T);
    static constexpr uint32_t kWords =
        kValueFolded ? 0 : static_cast<uint32_t>((sizeof(T) + 3) / 4);
    static constexpr bool kRecorded = std::is_trivially_copyable_v<T> && alignof(T) <= 16 &&
                                      (sizeof(T) + 3) / 4 <= CRCBlock::kLargestRecordedValueWords;

    // The entry of a recorded value, made when the log is read.
    static void MakeEntry(CRCBlock& block, Dictionary::Key key, const void* value,
                          uint32_t position)
    {
        std::array<unsigned char, sizeof(T)> bytes;
        std::memcpy(bytes.data(), value, sizeof(T));
        block.PlaceEntry<valueCRCEntry<T>>(position, key, std::bit_cast<T>(bytes));
    }
    // The record kind of T, registered while the program starts, so a value written reads it
    // without testing that it was set. A token written before then (by another static
    // initialiser) finds 0 and makes its entries apart.
    static inline const uint32_t s_kind = CRCBlock::RegisterValueKind(
        CRCValueKind{&MakeEntry, static_cast<uint32_t>(CRCFoldWidth<T>::value), kWords});
    static uint32_t Kind() { return s_kind; }
};

// The entry of AddCRCValue made in its pool or on the heap (a text, or a value not recorded).
template <class T>
[[gnu::noinline]] void AddCRCValueElsewhere(CRCBlock& block, Dictionary::Key key, const T& value)
{
    if (valueCRCEntry<T>* const entry = MakeValueCRCEntry(key, &value))
    {
        block.LinkEntry(entry);
    }
}

// Folds the value and logs it. When no record or entry can be made the value is still folded,
// so the checksum never depends on whether the log could be kept; the log then lacks the line.
// Inlined at every writing site: a token writes tens of thousands of values, each a few stores.
template <class T>
[[gnu::always_inline]] inline void AddCRCValue(CRCBlock& block, Dictionary::Key key, const T& value)
{
    FoldCRCValue(block, value);
    if constexpr (CRCValueRecord<T>::kRecorded)
    {
        if (block.AppendValueRecord(CRCValueRecord<T>::Kind(), key, &value,
                                    CRCValueRecord<T>::kValueFolded ? 0 : sizeof(T),
                                    CRCValueRecord<T>::kWords) !=
            CRCBlock::RecordResult::kNotRecorded) [[likely]]
        {
            return;
        }
    }
    AddCRCValueElsewhere(block, key, value);
}

// One value of a run written by AddCRCValues: its name and the value.
template <class T>
struct CRCField
{
    Dictionary::Key key;
    const T& value;
};
template <class T>
CRCField(Dictionary::Key, const T&) -> CRCField<T>;

// Stores the value's record words and folded bytes at `records` and `folded`, advancing both.
template <class T>
[[gnu::always_inline]] inline void StoreCRCField(const CRCField<T>& field, uint32_t word,
                                                 uint32_t*& records, char*& folded)
{
    *records++ = word;
    if constexpr (!CRCValueRecord<T>::kValueFolded)
    {
        std::memcpy(records, &field.value, sizeof(T));
        records += CRCValueRecord<T>::kWords;
    }
    if constexpr (CRCFoldWidth<T>::value > 0)
    {
        static_assert(CRCFoldWidth<T>::value == sizeof(T));
        // Stored as a T, or as its 32-bit words, not byte by byte: a store of bytes might
        // change the block, so the next value of the run would read its pointers again.
        if constexpr (std::is_trivial_v<T> && std::is_standard_layout_v<T>)
        {
            struct [[gnu::packed]] Unaligned
            {
                T value;
            };
            reinterpret_cast<Unaligned*>(folded)->value = field.value;
        }
        else if constexpr (sizeof(T) % 4 == 0)
        {
            struct [[gnu::packed]] UnalignedWords
            {
                uint32_t words[sizeof(T) / 4];
            };
            UnalignedWords words;
            std::memcpy(&words, &field.value, sizeof(T));
            *reinterpret_cast<UnalignedWords*>(folded) = words;
        }
        else
        {
            std::memcpy(folded, &field.value, sizeof(T));
        }
        folded += sizeof(T);
    }
}

// AddCRCValue for each field in turn, with the same bytes and records; when the block's newest
// chunks have room for them all, they are written together with one test of room, not one
// test per value.
template <class... Ts>
[[gnu::always_inline]] inline void AddCRCValues(CRCBlock& block, const CRCField<Ts>&... fields)
{
    if constexpr ((CRCValueRecord<Ts>::kRecorded && ...))
    {
        constexpr size_t kWords = ((1 + CRCValueRecord<Ts>::kWords) + ...);
        constexpr size_t kBytes = (CRCFoldWidth<Ts>::value + ...);
        // Every value tested at once, without a branch each.
        const bool recorded = (static_cast<uint32_t>(CRCBlock::CanRecordValue(
                                   CRCValueRecord<Ts>::Kind(), fields.key)) &
                               ...) != 0;
        uint32_t* records = nullptr;
        char* folded = nullptr;
        if (recorded && block.TakeValueRun(kWords, kBytes, records, folded)) [[likely]]
        {
            (StoreCRCField(fields,
                           CRCBlock::ValueRecordWord(CRCValueRecord<Ts>::Kind(), fields.key),
                           records, folded),
             ...);
            return;
        }
    }
    (AddCRCValue(block, fields.key, fields.value), ...);
}

// The key of `name` in keyedCRCEntry::s_dictionary, interned when new ("" gives the invalid
// key). The names a token logs (blueprint file names and the like) stay where they are from one
// token to the next, so a small cache of the calling thread, by the text's address and length,
// answers most of them with one comparison of the text against the dictionary's copy, without
// hashing it or taking the dictionary's lock. A text that changed in place fails the
// comparison and is looked up afresh.
Dictionary::Key InternCRCName(std::string_view name);

// Logs `name` (null: empty) as the entry `key`, interned, so no heap memory is taken once the
// name is known. Folds nothing, as a string value.
inline void AddCRCName(CRCBlock& block, Dictionary::Key key, std::string_view name)
{
    const CRCName value{InternCRCName(name)};
    AddCRCValue(block, key, value);
}
inline void AddCRCName(CRCBlock& block, Dictionary::Key key, const char* name)
{
    AddCRCName(block, key, name != nullptr ? std::string_view(name) : std::string_view());
}

// Opens a section named `key`; every push is matched by one PopCRCSection. False when no
// record could be made (the checksum is unaffected).
inline bool PushCRCSection(CRCBlock& block, Dictionary::Key key)
{
    return block.AppendSectionRecord(true, key);
}

inline bool PopCRCSection(CRCBlock& block)
{
    return block.AppendSectionRecord(false);
}

inline void AddCRCComment(CRCBlock& block, const char* text)
{
    block.LinkEntry(new commentCRCEntry(text));
}

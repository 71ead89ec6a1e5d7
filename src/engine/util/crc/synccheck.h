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
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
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

// Stores the value's bytes at `folded` and moves past them, as a T (or its 32-bit words), not
// byte by byte: a store of bytes might change the block, so the next value would read its
// pointers again.
template <class T>
[[gnu::always_inline]] inline void StoreCRCFoldedBytes(const T& value, char*& folded)
{
    static_assert(CRCFoldWidth<T>::value == sizeof(T));
    if constexpr (std::is_trivial_v<T> && std::is_standard_layout_v<T>)
    {
        struct [[gnu::packed]] Unaligned
        {
            T value;
        };
        reinterpret_cast<Unaligned*>(folded)->value = value;
    }
    else if constexpr (sizeof(T) % 4 == 0)
    {
        struct [[gnu::packed]] UnalignedWords
        {
            uint32_t words[sizeof(T) / 4];
        };
        UnalignedWords words;
        std::memcpy(&words, &value, sizeof(T));
        *reinterpret_cast<UnalignedWords*>(folded) = words;
    }
    else
    {
        std::memcpy(folded, &value, sizeof(T));
    }
    folded += sizeof(T);
}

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
        StoreCRCFoldedBytes(field.value, folded);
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

// Marks among the values of a named run (CRCRun): a section opened (under the field's name)
// or closed (the field's name unused).
struct CRCOpen
{
};
struct CRCClose
{
};

// A writer's fixed run of sections and values, named once: made as a function-local static
// with one name a field, it writes with one record word and its values' bytes stored together,
// the log showing the entries of the same fields written one by one with PushCRCSection,
// AddCRCValue and PopCRCSection (and the checksum folding the same bytes):
//
//   static const CRCRun s_run{"Type: HealthExt", "Health", "Count", ""};
//   s_run.Add(block, CRCOpen{}, m_health, m_count, CRCClose{});
//
// Each field is a value of a type whose every byte is folded, or a mark. The names and the
// kinds of the values are registered with the first write (CRCBlock::RegisterRun), so every
// write of a run gives the same types in the same order; one that does not, a run no record
// can name, and a run meeting the end of a chunk, are written field by field.
template <size_t kFields>
class CRCRun
{
public:
    template <class... Names>
    explicit CRCRun(const Names&... names) : m_keys{KeyOf(names)...}
    {
        static_assert(sizeof...(Names) == kFields && kFields > 0, "one name a field");
    }
    CRCRun(const CRCRun&) = delete;
    CRCRun& operator=(const CRCRun&) = delete;

    template <class... Vs>
    [[gnu::always_inline]] void Add(CRCBlock& block, const Vs&... values) const
    {
        static_assert(sizeof...(Vs) == kFields, "one value or mark a field");
        static_assert(((IsMark<Vs>() || CRCValueRecord<Vs>::kRecorded) && ...),
                      "a run's values are recorded values");
        static_assert(((IsMark<Vs>() || CRCValueRecord<Vs>::kValueFolded) && ...),
                      "a run's values are read back from their folded bytes");
        constexpr size_t kBytes = (size_t{0} + ... + FoldedWidth<Vs>());
        if (m_signature.load(std::memory_order_acquire) == &s_signature<Vs...>) [[likely]]
        {
            if (char* folded = block.TakeNamedRun(m_word, kBytes)) [[likely]]
            {
                (Store(values, folded), ...);
                return;
            }
        }
        AddOtherwise(block, values...);
    }

private:
    // The address standing for a list of field types.
    template <class... Vs>
    static inline const char s_signature = 0;

    template <class T>
    static constexpr bool IsMark()
    {
        return std::is_same_v<T, CRCOpen> || std::is_same_v<T, CRCClose>;
    }
    template <class T>
    static constexpr size_t FoldedWidth()
    {
        if constexpr (IsMark<T>())
        {
            return 0;
        }
        else
        {
            return CRCFoldWidth<T>::value;
        }
    }
    template <class T>
    static uint32_t KindOf()
    {
        if constexpr (std::is_same_v<T, CRCOpen>)
        {
            return CRCBlock::kRunOpensSection;
        }
        else if constexpr (std::is_same_v<T, CRCClose>)
        {
            return CRCBlock::kRunClosesSection;
        }
        else
        {
            return CRCValueRecord<T>::Kind();
        }
    }
    template <class T>
    [[gnu::always_inline]] static void Store(const T& value, char*& folded)
    {
        if constexpr (!IsMark<T>())
        {
            StoreCRCFoldedBytes(value, folded);
        }
    }
    static Dictionary::Key KeyOf(const char* name)
    {
        return keyedCRCEntry::s_dictionary.GetKey(name != nullptr ? name : "");
    }

    // The first write registers the run; a write of other types, or one without room, writes
    // the fields one by one.
    template <class... Vs>
    [[gnu::noinline]] void AddOtherwise(CRCBlock& block, const Vs&... values) const
    {
        if (m_signature.load(std::memory_order_acquire) == nullptr)
        {
            Register<Vs...>();
        }
        if (m_signature.load(std::memory_order_acquire) == &s_signature<Vs...>)
        {
            constexpr size_t kBytes = (size_t{0} + ... + FoldedWidth<Vs>());
            if (char* folded = block.TakeNamedRun(m_word, kBytes))
            {
                (Store(values, folded), ...);
                return;
            }
        }
        size_t field = 0;
        (AddField(block, m_keys[field++], values), ...);
    }
    template <class... Vs>
    void Register() const
    {
        static std::mutex s_mutex;
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (m_signature.load(std::memory_order_relaxed) != nullptr)
        {
            return;
        }
        std::array<CRCBlock::RunField, kFields> fields;
        size_t at = 0;
        ((fields[at] = CRCBlock::RunField{KindOf<Vs>(), m_keys[at]}, ++at), ...);
        m_word = CRCBlock::RegisterRun(fields.data(), fields.size());
        // A run no record names keeps a signature no write gives.
        m_signature.store(m_word != 0 ? &s_signature<Vs...> : &s_signature<>,
                          std::memory_order_release);
    }
    template <class T>
    static void AddField(CRCBlock& block, Dictionary::Key key, const T& value)
    {
        if constexpr (std::is_same_v<T, CRCOpen>)
        {
            block.AppendSectionRecord(true, key);
        }
        else if constexpr (std::is_same_v<T, CRCClose>)
        {
            block.AppendSectionRecord(false);
        }
        else
        {
            AddCRCValue(block, key, value);
        }
    }

    std::array<Dictionary::Key, kFields> m_keys;
    // Set once, by the first write: the run's record word and the types it was registered for.
    mutable uint32_t m_word = 0;
    mutable std::atomic<const char*> m_signature{nullptr};
};
template <class... Names>
CRCRun(const Names&...) -> CRCRun<sizeof...(Names)>;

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

#pragma once

// The dictionary of interned strings. A key is a 32-bit index into one dictionary's table:
// equal texts give equal keys, index 0 is the empty text and the invalid key. Keys are
// handed out in interning order and never released while the dictionary lives, so a key
// stays valid and its text stays at the same address. Keys of two dictionaries must not be
// mixed: the same index names different texts in each.
//
// Texts compare byte for byte (case-sensitive). Thread-safe: lookups share a reader lock,
// interning takes the writer lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/util/internedkey.h"

class Dictionary
{
public:
    struct KeyTag;
    using Key = InternedKey<KeyTag>;

    // largeTable is a capacity hint: the process-wide dictionary reserves room for many keys,
    // private dictionaries of one subsystem start small.
    explicit Dictionary(bool largeTable = false);
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // The process-wide dictionary (made on first use, lives until exit).
    static Dictionary& Instance();

    // Interning: the key of the text, added when new. Null and "" give Key::INVALID.
    Key GetKey(const char* text);
    Key GetKey(std::string_view text);

    // Lookup without adding: false (and out untouched) when the text was never interned.
    bool FindKey(const char* text, Key& out) const;
    bool FindKey(std::string_view text, Key& out) const;
    // False when no key of that numeric value exists in this dictionary.
    bool FindKey(uint32_t value, Key& out) const;

    // The text of a key; "" for the invalid key and for values this dictionary never gave.
    const char* GetString(Key key) const;

    // Number of keys including the invalid one.
    size_t GetCount() const;

private:
    // Guards m_texts and m_index. m_texts only grows; a std::deque keeps its elements in place.
    mutable std::shared_mutex m_mutex;
    std::deque<std::string> m_texts;
    std::unordered_map<std::string_view, uint32_t> m_index;
};

// A calling thread's memory of the texts it interned in one dictionary, by the address each text
// was given at: a text interned again from the same place (a name from the code) costs one
// comparison with the dictionary's copy instead of a hashed lookup under the lock. A text that
// changed in place, or another text at a reused address, fails the comparison and is looked up
// afresh. Not shared: keep one per thread (thread_local) and per dictionary.
class DictionaryCache
{
public:
    struct Interned
    {
        Dictionary::Key key;
        const char* text = "";  // the dictionary's copy; "" for the invalid key
    };

    // The dictionary's GetKey of the text, with its copy of the text.
    Interned Intern(Dictionary& dictionary, std::string_view text);

private:
    static constexpr size_t kSlots = 256;  // a power of two
    struct Slot
    {
        const char* given = nullptr;
        size_t length = 0;
        Interned interned;
    };
    std::array<Slot, kSlots> m_slots{};
};

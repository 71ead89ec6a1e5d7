/*
 * Maps texts to numeric keys and back through two structures that change together under one lock:
 * a deque that owns the texts by index, and a hash index whose string_view keys point into those
 * owned texts. GetKey searches under the shared lock first and takes the exclusive lock only for a
 * text it did not find. The cache at the end sits in front of GetKey and GetString and keeps the
 * pointer they lead to, which relies on stored texts staying in place.
 */
#include "engine/util/dictionary.h"

#include <cstring>
#include <limits>
#include <mutex>

#include "engine/debug/fatal.h"

namespace
{
constexpr size_t kLargeTableReserve = 16384;
constexpr size_t kSmallTableReserve = 256;
}  // namespace

Dictionary::Dictionary(bool largeTable)
{
    m_index.reserve(largeTable ? kLargeTableReserve : kSmallTableReserve);
    // Takes up index 0, so the first interned text gets key 1 and GetString needs no special case
    // for the invalid key.
    m_texts.emplace_back();  // index 0: the empty text
}

Dictionary::~Dictionary() = default;

Dictionary& Dictionary::Instance()
{
    // Never destroyed: keys are looked up by static destructors of other units.
    static Dictionary* const instance = new Dictionary(true);
    return *instance;
}

Dictionary::Key Dictionary::GetKey(const char* text)
{
    if (text == nullptr)
    {
        return Key::INVALID;
    }
    return GetKey(std::string_view(text));
}

Dictionary::Key Dictionary::GetKey(std::string_view text)
{
    if (text.empty())
    {
        return Key::INVALID;
    }
    {
        // This lock must end with its scope: a shared_mutex cannot be upgraded, so asking for the
        // exclusive lock while still holding the shared one would deadlock.
        std::shared_lock lock(m_mutex);
        auto found = m_index.find(text);
        if (found != m_index.end())
        {
            return Key(found->second);
        }
    }
    std::unique_lock lock(m_mutex);
    auto found = m_index.find(text);  // another thread may have added it meanwhile
    if (found != m_index.end())
    {
        return Key(found->second);
    }
    if (m_texts.size() >= std::numeric_limits<uint32_t>::max())
    {
        dbFatalf("Dictionary is full (%zu keys)", m_texts.size());
    }
    const auto value = static_cast<uint32_t>(m_texts.size());
    const std::string& stored = m_texts.emplace_back(text);
    // The view must be of the stored copy, not of the caller's text, whose memory may be gone by
    // the next lookup.
    m_index.emplace(std::string_view(stored), value);
    return Key(value);
}

bool Dictionary::FindKey(const char* text, Key& out) const
{
    if (text == nullptr)
    {
        return false;
    }
    return FindKey(std::string_view(text), out);
}

bool Dictionary::FindKey(std::string_view text, Key& out) const
{
    if (text.empty())
    {
        return false;
    }
    std::shared_lock lock(m_mutex);
    auto found = m_index.find(text);
    if (found == m_index.end())
    {
        return false;
    }
    out = Key(found->second);
    return true;
}

bool Dictionary::FindKey(uint32_t value, Key& out) const
{
    std::shared_lock lock(m_mutex);
    // With three texts stored, the empty one included, values 1 and 2 are found while 0 and 3 are
    // not.
    if (value == 0 || value >= m_texts.size())
    {
        return false;
    }
    out = Key(value);
    return true;
}

const char* Dictionary::GetString(Key key) const
{
    std::shared_lock lock(m_mutex);
    if (key.GetValue() >= m_texts.size())
    {
        return "";
    }
    // The pointer is used after the lock is gone, which works because growing the deque moves no
    // string.
    return m_texts[key.GetValue()].c_str();
}

size_t Dictionary::GetCount() const
{
    std::shared_lock lock(m_mutex);
    return m_texts.size();
}

DictionaryCache::Interned DictionaryCache::Intern(Dictionary& dictionary, std::string_view text)
{
    if (text.empty())
    {
        return {};
    }
    const auto address = reinterpret_cast<uintptr_t>(text.data());
    // Mixes two ranges of address bits and keeps the low 8: address 0x1238 gives 0x247 ^ 0x2 =
    // 0x245, so slot 0x45. Texts that share a slot replace one another.
    Slot& slot = m_slots[static_cast<size_t>((address >> 3) ^ (address >> 11)) & (kSlots - 1)];
    // The length is compared first, so memcmp stays within the interned copy. An unused slot has a
    // null address and length 0, which a non-empty text cannot match.
    if (slot.given == text.data() && slot.length == text.size() &&
        std::memcmp(slot.interned.text, text.data(), text.size()) == 0)
    {
        return slot.interned;
    }
    const Dictionary::Key key = dictionary.GetKey(text);
    slot = Slot{text.data(), text.size(), {key, dictionary.GetString(key)}};
    return slot.interned;
}

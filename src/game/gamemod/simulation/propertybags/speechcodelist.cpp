/*
 * Packs short texts into integer codes and stores them in lists whose later codes sit in pool
 * nodes. ReadSpeechCodeList empties the target, then passes each text through CodeOfEntry, which
 * cuts it, and ParseSpeechCode, which packs it. A list owns its chain alone: copying takes new
 * nodes, and releasing gives them back. The pool has a lock but the lists have none, so sharing
 * one list between threads needs outside locking.
 */
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/propertybags/speechcodenodepool.h"

namespace
{
constexpr size_t kMaxEntryLength = 1023;

// The entry's text cut to `maxLength`, with the message when more than a '_' suffix is lost.
int32_t CodeOfEntry(const AttributesInterface& attributes, std::string text, size_t maxLength)
{
    if (text.size() > maxLength)
    {
        // With a maximum of 3, "atk_01" is cut to "atk" silently, while "attack" has 'a' at index
        // 3 and is reported.
        if (text[maxLength] != '_')
        {
            dbContent::LogMessage(
                dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
                "Speech code '%s' is longer than the %d character maximum and will be truncated.",
                text.c_str(), static_cast<int>(maxLength));
        }
        text.resize(maxLength);
    }
    return ParseSpeechCode(text);
}
}  // namespace

int32_t ParseSpeechCode(std::string_view text)
{
    if (text.empty())
    {
        return -1;
    }
    uint32_t code = 0;
    for (size_t i = 0; i < 3 && i < text.size(); ++i)
    {
        // "atk" gives 0x61, 0x74 and 0x6B from the lowest byte up, so 0x6B7461. The cast to
        // uint8_t stops a negative char from sign-extending over the higher bytes.
        code |= static_cast<uint32_t>(static_cast<uint8_t>(base::ToLowerAscii(text[i]))) << (8 * i);
    }
    return static_cast<int32_t>(code);
}

void SpeechCodeList::CopyFrom(const SpeechCodeList& other)
{
    m_first = other.m_first;
    // The old link is overwritten, not released, so nodes still on this list would be lost to the
    // pool. Assign releases them first.
    m_next = nullptr;
    // Points at the link to fill next, which keeps the order and needs no special case for the
    // first node.
    Node** tail = &m_next;
    for (const Node* node = other.m_next; node != nullptr; node = node->next)
    {
        Node* copy = GetSpeechCodeNodePool().Take();
        copy->code = node->code;
        *tail = copy;
        tail = &copy->next;
    }
}

void SpeechCodeList::Assign(const SpeechCodeList& other)
{
    // Without this test ReleaseTail would give away the chain that is about to be copied.
    if (&other == this)
    {
        return;
    }
    ReleaseTail();
    CopyFrom(other);
}

void SpeechCodeList::ReleaseTail()
{
    while (m_next != nullptr)
    {
        // Read before Give, because after it the pool may hand the node to another thread and Take
        // resets the link.
        Node* next = m_next->next;
        GetSpeechCodeNodePool().Give(m_next);
        m_next = next;
    }
}

void SpeechCodeList::Clear()
{
    ReleaseTail();
    m_first = -1;
}

void SpeechCodeList::Append(int32_t code)
{
    Node* node = GetSpeechCodeNodePool().Take();
    node->code = code;
    Node** tail = &m_next;
    // Walks the whole chain on each call, so the cost of an append grows with the list.
    while (*tail != nullptr)
    {
        tail = &(*tail)->next;
    }
    *tail = node;
}

size_t SpeechCodeList::GetCount() const
{
    // The first slot counts even while it holds -1, so a cleared list has a count of 1.
    size_t count = 1;
    for (const Node* node = m_next; node != nullptr; node = node->next)
    {
        ++count;
    }
    return count;
}

int32_t SpeechCodeList::GetCode(size_t index) const
{
    if (index == 0)
    {
        return m_first;
    }
    const Node* node = m_next;
    for (size_t i = 1; node != nullptr && i < index; ++i)
    {
        node = node->next;
    }
    // An index past the end gives -1, the same value as a stored "no code".
    return node != nullptr ? node->code : -1;
}

void ReadSpeechCodeList(std::string_view tableName, AttributesInterface& attributes,
                        SpeechCodeList& out, size_t maxLength)
{
    out.Clear();
    attributes.EnterTable(tableName);
    attributes.EnterTable("codes");
    const size_t count = attributes.GetChildCount();
    std::string text;
    if (count > 0 && attributes.GetChildString(0, text, kMaxEntryLength))
    {
        out.SetFirst(CodeOfEntry(attributes, text, maxLength));
    }
    // A skipped entry leaves no gap: when entry 1 is no text, entry 2 becomes code 1.
    for (size_t i = 1; i < count; ++i)
    {
        if (attributes.GetChildString(i, text, kMaxEntryLength))
        {
            out.Append(CodeOfEntry(attributes, text, maxLength));
        }
    }
    attributes.LeaveTable();
    attributes.LeaveTable();
}

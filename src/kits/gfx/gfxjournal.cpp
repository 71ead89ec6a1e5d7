/*
 * Keeps a fixed-size ring of entries: the Record methods write through Append, which claims a
 * slot, and the reading methods go through At, which turns an age into a slot. Both rely on
 * m_oldest and m_size: the kept entries are the m_size slots starting at m_oldest, wrapping at the
 * end of the vector. Dropped entries are overwritten in place, so a pointer or reference handed
 * out shows another entry once its slot is reused.
 */
#include "kits/gfx/gfxjournal.h"

#include "kits/gfx/gfx.h"

namespace
{
// A null name matches any name, while an empty one matches only entries recorded with an empty
// name.
bool Matches(const GFxJournalEntry& entry, GFxJournalKind kind, const char* name)
{
    return entry.kind == kind && (name == nullptr || entry.name == name);
}
}  // namespace

// At least one slot, because the index arithmetic takes remainders by the vector's size.
GFxJournal::GFxJournal(size_t capacity) : m_entries(capacity > 0 ? capacity : 1) {}

GFxJournalEntry& GFxJournal::Append(GFxJournalKind kind, std::string_view name)
{
    size_t slot = 0;
    if (m_size < m_entries.size())
    {
        // m_oldest moves only when the ring is full and Clear resets it, so here the slot is
        // simply m_size.
        slot = (m_oldest + m_size) % m_entries.size();
        ++m_size;
    }
    else
    {
        // Full: the newest entry takes the oldest one's slot.
        slot = m_oldest;
        // The second oldest is now the oldest; with 4 slots, 3 wraps to 0.
        m_oldest = (m_oldest + 1) % m_entries.size();
    }
    GFxJournalEntry& entry = m_entries[slot];
    entry.kind = kind;
    entry.sequence = m_nextSequence++;
    entry.name.assign(name);
    // A reused slot still holds the dropped entry's arguments, and most callers push onto this
    // list.
    entry.args.clear();
    return entry;
}

void GFxJournal::RecordInvoke(const char* method, const GFxValue* args, uint32_t count)
{
    GFxJournalEntry& entry = Append(GFxJournalKind::Invoke, method != nullptr ? method : "");
    // With null args the call is still recorded, without arguments, whatever count says.
    if (args != nullptr)
    {
        entry.args.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            entry.args.emplace_back(args[i]);
        }
    }
}

void GFxJournal::RecordFSCommand(const char* command, const char* args)
{
    GFxJournalEntry& entry = Append(GFxJournalKind::FSCommand, command != nullptr ? command : "");
    entry.args.push_back(GFxStoredValue::String(GFxCutFSCommandArgs(args != nullptr ? args : "")));
}

void GFxJournal::RecordFrameChange(const char* clipPath, int32_t frame, const char* label)
{
    GFxJournalEntry& entry =
        Append(GFxJournalKind::FrameChange, clipPath != nullptr ? clipPath : "");
    entry.args.push_back(GFxStoredValue::Number(frame));
    if (label != nullptr && *label != '\0')
    {
        entry.args.push_back(GFxStoredValue::String(label));
    }
}

void GFxJournal::RecordAdvance(float dt, int32_t frameCatchUpCount)
{
    GFxJournalEntry& entry = Append(GFxJournalKind::Advance, "");
    entry.args.push_back(GFxStoredValue::Number(static_cast<double>(dt)));
    entry.args.push_back(GFxStoredValue::Number(frameCatchUpCount));
}

void GFxJournal::RecordEvent(const GFxEvent& event)
{
    GFxJournalEntry& entry = Append(GFxJournalKind::Event, "");
    entry.args = {GFxStoredValue::Number(event.type),
                  GFxStoredValue::Number(event.button),
                  GFxStoredValue::Number(static_cast<double>(event.x)),
                  GFxStoredValue::Number(static_cast<double>(event.y)),
                  GFxStoredValue::Number(event.keyCode),
                  GFxStoredValue::Number(static_cast<double>(event.codePoint))};
}

void GFxJournal::RecordGetVariable(const char* path)
{
    Append(GFxJournalKind::GetVariable, path != nullptr ? path : "");
}

void GFxJournal::RecordSetVariable(const char* path, const GFxValue& value)
{
    GFxJournalEntry& entry = Append(GFxJournalKind::SetVariable, path != nullptr ? path : "");
    entry.args.emplace_back(value);
}

void GFxJournal::RecordDisplay()
{
    Append(GFxJournalKind::Display, "");
}

void GFxJournal::Clear()
{
    // The slots keep their contents until Append reuses them, and m_nextSequence goes on counting,
    // so sequence numbers never repeat across a Clear.
    m_oldest = 0;
    m_size = 0;
}

size_t GFxJournal::Count(GFxJournalKind kind, const char* name) const
{
    size_t count = 0;
    for (size_t i = 0; i < m_size; ++i)
    {
        count += Matches(At(i), kind, name) ? 1 : 0;
    }
    return count;
}

const GFxJournalEntry* GFxJournal::Last() const
{
    return m_size > 0 ? &At(m_size - 1) : nullptr;
}

const GFxJournalEntry* GFxJournal::Last(GFxJournalKind kind, const char* name) const
{
    // i stays one above the index it reads, so the unsigned counter can stop at 0.
    for (size_t i = m_size; i > 0; --i)
    {
        const GFxJournalEntry& entry = At(i - 1);
        if (Matches(entry, kind, name))
        {
            return &entry;
        }
    }
    return nullptr;
}

// Expects an index below Size(). With 4 full slots and m_oldest at 3, index 2 reads slot 1.
const GFxJournalEntry& GFxJournal::At(size_t index) const
{
    return m_entries[(m_oldest + index) % m_entries.size()];
}

void GFxJournal::ForEach(const std::function<void(const GFxJournalEntry&)>& visit) const
{
    for (size_t i = 0; i < m_size; ++i)
    {
        visit(At(i));
    }
}

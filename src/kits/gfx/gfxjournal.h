#pragma once

// What a view did, for tests and the UI driver: a bounded ring of the newest entries
// (invokes with their typed arguments, FSCommands, frame changes, and the other calls a
// recording view takes). When full, a new entry drops the oldest. Used on the main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kits/gfx/gfxvalue.h"

struct GFxEvent;

enum class GFxJournalKind : uint8_t
{
    Invoke,       // name: the method; args: the arguments
    FSCommand,    // name: the command; args: one narrow text, cut at the FSCommand limit
    FrameChange,  // name: the clip path; args: the frame number, then the label (or none)
    Advance,      // args: dt, catch-up count
    Event,        // args: type, button, x, y, key code, code point
    GetVariable,  // name: the path
    SetVariable,  // name: the path; args: the value
    Display,
};

struct GFxJournalEntry
{
    GFxJournalKind kind = GFxJournalKind::Invoke;
    uint64_t sequence = 0;  // 0 for the first entry ever recorded, counting on
    std::string name;
    std::vector<GFxStoredValue> args;
};

class GFxJournal
{
public:
    static constexpr size_t kDefaultCapacity = 4096;

    explicit GFxJournal(size_t capacity = kDefaultCapacity);

    void RecordInvoke(const char* method, const GFxValue* args, uint32_t count);
    void RecordFSCommand(const char* command, const char* args);
    void RecordFrameChange(const char* clipPath, int32_t frame, const char* label);
    void RecordAdvance(float dt, int32_t frameCatchUpCount);
    void RecordEvent(const GFxEvent& event);
    void RecordGetVariable(const char* path);
    void RecordSetVariable(const char* path, const GFxValue& value);
    void RecordDisplay();
    void Clear();

    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_entries.size(); }
    // Entries ever recorded, the dropped ones included.
    uint64_t TotalRecorded() const { return m_nextSequence; }

    // Kept entries of `kind`, with that name when `name` is given.
    size_t Count(GFxJournalKind kind, const char* name = nullptr) const;
    // The newest kept entry (of `kind`, with `name` when given); null when none.
    const GFxJournalEntry* Last() const;
    const GFxJournalEntry* Last(GFxJournalKind kind, const char* name = nullptr) const;
    // The kept entry `index` places after the oldest (0 is the oldest).
    const GFxJournalEntry& At(size_t index) const;
    // Calls `visit` with every kept entry, oldest first.
    void ForEach(const std::function<void(const GFxJournalEntry&)>& visit) const;

private:
    GFxJournalEntry& Append(GFxJournalKind kind, std::string_view name);

    std::vector<GFxJournalEntry> m_entries;  // the ring, Capacity() slots
    size_t m_oldest = 0;
    size_t m_size = 0;
    uint64_t m_nextSequence = 0;
};

#pragma once

// The battle speech's requests: a queue entry names the speaker (a squad, an entity or a
// player, with its voice characters), the speech event, its tokens and where it is heard.
// Entries wait in a SpeechQueue of at most 16, ordered by priority and then by the shorter
// remaining lifetime, and expire when their lifetime runs out. The caller holds the queue's
// lock (the speech manager owns both queues and their mutexes).

#include <array>
#include <cstdint>
#include <list>
#include <memory>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class SpeechTuning;

enum SpeakerKind : int32_t
{
    SK_Entity = 0,
    SK_Squad = 1,
    SK_Player = 2,
};

struct SpeakerKey
{
    int32_t kind = SK_Entity;
    uint32_t id = 0;

    bool operator<(const SpeakerKey& other) const
    {
        return kind != other.kind ? kind < other.kind : id < other.id;
    }
    bool operator==(const SpeakerKey& other) const = default;
};

struct SpeechQueueEntry
{
    static constexpr int32_t kTokenCount = 4;

    SpeechCodeList voiceA;     // the speaker's specific voice
    SpeechCodeList voiceB;     // its generic voice
    SpeechCodeList character;  // selects the tuning row
    int32_t speakerKind = SK_Entity;
    uint32_t speakerID = 0;  // also the channel slot's owner
    int32_t event = 0;
    uint32_t priority = 0;  // of the event's default record
    std::array<SpeechCodeList, 5> tokens;
    int32_t tokenCount = kTokenCount;
    SpeechCodeList extra;  // the target race's code, a copy (the request's list may not outlive it)
    int32_t raceSpeechCode = -1;     // the speaker race's speech code, -1 for none
    const char* raceName = nullptr;  // the speaker race's name (outlives the entry)
    int32_t mood = 1;                // 0 combat, 1 normal, 2 stealthed
    int32_t intense = 0;
    Math::Vector3f position;
    bool hasPosition = false;
    float lifetime = 0.0f;  // seconds left

    SpeakerKey GetKey() const { return SpeakerKey{speakerKind, speakerID}; }
};

class SpeechQueue
{
public:
    static constexpr size_t kMaxSize = 16;

    // Appends the entry; with 16 queued it is destroyed and false is answered, and the overflow
    // warning with a dump of the queue is written at most once per second of `clock` (the
    // speech clock, seconds).
    bool Push(std::unique_ptr<SpeechQueueEntry> entry, float clock);
    // Stable: lower priority first, then the shorter remaining lifetime.
    void Sort();
    bool NeedsSort() const { return m_needsSort; }
    void ClearSortFlag() { m_needsSort = false; }
    // Takes the front entry (null when empty).
    std::unique_ptr<SpeechQueueEntry> PopFront();
    // Every entry loses the seconds; those at 0 or below are destroyed.
    void Age(float seconds);
    void Clear();

    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetSize() const { return m_entries.size(); }
    const std::list<std::unique_ptr<SpeechQueueEntry>>& GetEntries() const { return m_entries; }
    // Pushes refused for a full queue since the start.
    uint32_t GetOverflowCount() const { return m_overflows; }

private:
    std::list<std::unique_ptr<SpeechQueueEntry>> m_entries;
    bool m_needsSort = false;
    uint32_t m_overflows = 0;
    uint32_t m_unreportedOverflows = 0;
    float m_lastReport = -1.0f;  // clock of the last overflow report, -1 for none
};

// The speaker's voice for a unit code: the candidates of the race's character map (by race
// index) that share a bit with `mask`, one drawn with a generator seeded with the speaker id,
// so a speaker always gets the same voice. The code itself when the map has no such
// candidate; the empty list for the empty code or a race index outside the tuning's maps.
SpeechCodeList SelectSpeechCharacter(const SpeechTuning& tuning, int32_t code, int32_t raceIndex,
                                     uint32_t speakerID, int32_t mask);

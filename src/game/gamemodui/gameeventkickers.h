#pragma once

// The floating texts the game-event handler shows over units for damage, healing, misses and
// kill rewards, and the acknowledgement signal a squad's leader plays when the squad is told
// to stop, move or attack.
//
// Kickers go to a KickerQueue: the decorator manager's lock-free requests in the game
// (DecoratorKickerQueue), any thread. The command signal runs on the main thread over the
// handler's throttle records and hands its signal to a caller-given sink.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"

class DecoratorManager;
class Entity;

// Where kicker requests go. Any thread.
class KickerQueue
{
public:
    virtual ~KickerQueue() = default;
    virtual void QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour,
                                 Dictionary::Key styleKey, uint32_t styleFlags,
                                 int32_t dedupId) = 0;
    virtual void QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                                Dictionary::Key styleKey) = 0;
    virtual void QueuePositionText(const Math::Vector3f& position, const LocString& text,
                                   int32_t colour, Dictionary::Key styleKey) = 0;
    virtual void QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour) = 0;
};

// The decorator manager's requests (not owned).
class DecoratorKickerQueue final : public KickerQueue
{
public:
    explicit DecoratorKickerQueue(DecoratorManager& manager) : m_manager(manager) {}
    void QueueEntityText(uint32_t entityID, const LocString& text, int32_t colour,
                         Dictionary::Key styleKey, uint32_t styleFlags, int32_t dedupId) override;
    void QueueSquadText(uint32_t squadID, const LocString& text, int32_t colour,
                        Dictionary::Key styleKey) override;
    void QueuePositionText(const Math::Vector3f& position, const LocString& text, int32_t colour,
                           Dictionary::Key styleKey) override;
    void QueueLevelUp(uint32_t squadID, int32_t level, int32_t colour) override;

private:
    DecoratorManager& m_manager;
};

inline constexpr int32_t kKickerRed = static_cast<int32_t>(0xFFFF0000u);
inline constexpr int32_t kKickerGreen = static_cast<int32_t>(0xFF00FF00u);
inline constexpr int32_t kKickerWhite = static_cast<int32_t>(0xFFFFFFFFu);
// The localised "miss" text.
inline constexpr uint32_t kKickerMissText = 9100265;

// The value rounded half away from zero, as its absolute value: "2.4" 2, "-3.5" 4.
int32_t RoundedKickerNumber(float value);
// `format` ("-%1%", "+%1%") with the rounded absolute value written the localised way.
LocString FormatKickerNumber(const char16_t* format, float value);

// Damage (value 0 or more) "-n" in red, healing (below 0) "+n" in green; "default_kicker",
// mode 0, no de-duplication.
void ShowValueKicker(KickerQueue& queue, uint32_t entityID, float value);
// The miss text in white; "default_kicker", mode 0.
void ShowNoValueKicker(KickerQueue& queue, uint32_t entityID);
// For an entity alive and spawned: the value kicker when there is a value, else the miss.
void ShowEventKicker(KickerQueue& queue, const Entity* entity, bool hasValue, float value);
// A kill reward in the faction-3 currency: "+n" in red, "grakka_kicker", mode 2.
void ShowGrakkaGainKicker(KickerQueue& queue, uint32_t entityID, float value);

// ---- command signals ----

inline constexpr int32_t kCommandSignalNone = 77;  // "no command": a new record's code
inline constexpr float kCommandSignalSeconds = 30.0f;

// One squad's throttle: its last signalled command and the UI time before which that same
// command does not signal again.
struct CommandSignalRecord
{
    uint32_t squadID = 0;
    int32_t code = kCommandSignalNone;
    float nextTime = 0.0f;
};

// What a squad command event asks for: the squad, its leader entity (0 when none, taken where
// the event arrived) and the command code.
struct CommandSignalRequest
{
    uint32_t squadID = 0;
    uint32_t leaderID = 0;
    int32_t code = 0;
};

// The squad's record, appended ({squad, 77, 0}) when it has none.
CommandSignalRecord& FindCommandSignalRecord(std::vector<CommandSignalRecord>& records,
                                             uint32_t squadID);
// 43 "Signal_Stop", 44 "Signal_Move", 48 "Signal_Attack"; the invalid key for any other code.
dca::Key GetCommandSignalKey(int32_t code);

using CommandSignalSink = std::function<void(uint32_t leaderID, dca::Key signal)>;

// Nothing without a squad; 52 (attack-move) counts as 48 (attack); 77 is ignored. The same
// code again before the record's time does nothing; otherwise the leader (when there is one)
// is sent the code's signal, if it has one, and the record takes the code and now + 30 s.
// Returns whether the record was updated.
bool PlayCommandSignal(const CommandSignalRequest& request,
                       std::vector<CommandSignalRecord>& records, float now,
                       const CommandSignalSink& sink);

#pragma once

// The hand-over of game events from the simulation to the battle speech. The simulation's
// listener only copies each event into a bounded queue (ids, codes and numbers, never
// pointers to objects that a step may delete); the speech manager drains the queue on the
// main thread at the frame boundary, when no step runs, and looks its objects up by id there.
// A full queue drops its oldest event; drops are counted. Thread-safe (its own mutex).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class PropertyBagGroup;

// One game event as speech reads it. Which fields hold what depends on the code (see
// CopyGameEvent); unused ids are 0.
struct QueuedGameEvent
{
    int32_t code = -1;
    uint32_t playerID = 0xFFFFFFFFu;  // Player::InvalidID: none
    uint32_t entityID = 0;            // the event's (first) entity
    uint32_t otherID = 0;             // a second entity (killer, attacker, item...)
    uint32_t squadID = 0;
    int32_t kind = 0;     // sub-kind, command code, notice, state
    int32_t value = 0;    // a second integer (level, old state, ticker value)
    int32_t value2 = 0;   // a third integer (second ticker value)
    float amount = 0.0f;  // damage, progress, radius
    Target target;        // of ids and positions only
    Math::Vector3f position;
    bool hasPosition = false;
    const PropertyBagGroup* blueprint = nullptr;  // blueprints live as long as the match
    SpeechCodeList codes;
    std::string text;         // a name (the icon of a spoken line)
    uint32_t textID = 0;      // a localised text's string-table id
    std::u16string wideText;  // and its text
};

// Fills the record from an event of the kinds the simulation sends; false for an event that
// carries nothing speech reads (the record then holds the code and player only).
bool CopyGameEvent(const GameEventSys::Event& event, QueuedGameEvent& out);

class SpeechEventIntake : public GameEventSys::Listener
{
public:
    static constexpr size_t kMaxEvents = 512;

    // Copies the event (any thread).
    void OnGameEvent(const GameEventSys::Event& event) override;
    void Push(QueuedGameEvent event);
    // Takes every queued event, oldest first (main thread).
    std::deque<QueuedGameEvent> Drain();
    // Events dropped for a full queue since the last call.
    uint32_t TakeDropCount();

private:
    std::mutex m_mutex;  // guards m_events and m_dropped; taken after no other speech lock
    std::deque<QueuedGameEvent> m_events;
    uint32_t m_dropped = 0;
};

/*
 * Flattens game events of many classes into one plain record and passes the records through a
 * locked, bounded queue. The listener call converts an event and pushes it; the consumer takes the
 * whole queue at once with Drain and asks for the number of lost events separately. Conversion
 * happens before the lock is taken, so the mutex covers only the queue and its drop counter.
 */
#include "game/gamemodui/speecheventintake.h"

#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/abilities/abilityevent.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/events/modgameevents.h"

namespace
{
// The owner's kind as `kind`, its entity and its squad (an entity's own squad) by id.
void CopyOwner(const ConstOwnerPointer& owner, QueuedGameEvent& out)
{
    out.kind = owner.GetKind();
    // An owner that is neither an entity nor a squad leaves both ids as they were, 0 in a fresh
    // record, so only the kind describes it.
    if (const Entity* entity = owner.GetEntity())
    {
        out.entityID = entity->GetID();
        out.squadID = entity->GetSquadID();
    }
    if (const Squad* squad = owner.GetSquad())
    {
        out.squadID = squad->GetID();
    }
}
}  // namespace

bool CopyGameEvent(const GameEventSys::Event& event, QueuedGameEvent& out)
{
    // Clears whatever a reused record held; fields that the matching branch doesn't set then keep
    // their defaults.
    out = QueuedGameEvent();
    out.code = event.code;
    out.playerID = event.player != nullptr ? event.player->GetID() : Player::InvalidID;
    // The first cast that succeeds fills the record and returns. A class derived from another one
    // tested here must therefore come before its base, or the base's branch would take its events.
    if (const auto* e = dynamic_cast<const EntityAttackedGameEvent*>(&event))
    {
        // The victim goes into entityID and the attacker into otherID, the same layout as for a
        // kill below.
        out.otherID = e->attackerID;
        out.entityID = e->targetID;
        out.amount = e->damage;
        return true;
    }
    if (const auto* e = dynamic_cast<const EntityKilledGameEvent*>(&event))
    {
        out.entityID = e->entityID;
        out.otherID = e->killerID;
        return true;
    }
    if (const auto* e = dynamic_cast<const EntityGameEvent*>(&event))
    {
        out.entityID = e->entityID;
        out.otherID = e->value;  // the second entity of the events that name one
        // This branch doesn't look at the code, so the number is kept both as an id and as a
        // signed integer; the reader picks the one that fits the event's code.
        out.value = static_cast<int32_t>(e->value);
        return true;
    }
    if (const auto* e = dynamic_cast<const SquadGameEvent*>(&event))
    {
        out.squadID = e->squadID;
        out.entityID = e->entityID;
        return true;
    }
    if (const auto* e = dynamic_cast<const TickerGameEvent*>(&event))
    {
        out.kind = static_cast<int32_t>(e->team);
        out.value = e->value;
        out.value2 = e->value2;
        return true;
    }
    if (const auto* e = dynamic_cast<const StrategicPointGameEvent*>(&event))
    {
        out.kind = e->kind;
        out.entityID = e->pointID;
        out.squadID = e->squadID;
        out.amount = e->progress;
        return true;
    }
    if (const auto* e = dynamic_cast<const ConstructionGameEvent*>(&event))
    {
        out.entityID = e->structureID;
        out.squadID = e->squadID;
        out.amount = e->progress;
        return true;
    }
    if (const auto* e = dynamic_cast<const SuppressionChangedEvent*>(&event))
    {
        out.squadID = e->squadID;
        // Both states are kept, the old one in value and the new one in kind, so a reader can tell
        // which way the suppression changed.
        out.value = e->oldState;
        out.kind = e->newState;
        out.otherID = e->attackerID;
        return true;
    }
    if (const auto* e = dynamic_cast<const SquadProductionEvent*>(&event))
    {
        out.squadID = e->squadID;
        out.kind = e->notice;
        return true;
    }
    if (const auto* e = dynamic_cast<const SquadIdleGameEvent*>(&event))
    {
        out.squadID = e->squadID;
        out.value = e->ticksIdle;
        return true;
    }
    if (const auto* e = dynamic_cast<const UpgradeGameEvent*>(&event))
    {
        out.blueprint = e->upgrade;
        CopyOwner(e->owner, out);
        return true;
    }
    if (const auto* e = dynamic_cast<const AbilityEvent*>(&event))
    {
        // An ability ended, recharged or activated: its blueprint, its owner (kind and ids),
        // its first target and, as the value, whether its cost was refunded.
        out.blueprint = &e->blueprint;
        CopyOwner(e->owner, out);
        out.target = e->targets[0];
        out.value = e->refund ? 1 : 0;
        return true;
    }
    if (const auto* e = dynamic_cast<const AbilityExecutedEvent*>(&event))
    {
        // An ability was used: its blueprint, who used it (kind and ids) and its first target.
        out.blueprint = e->blueprint;
        CopyOwner(e->user, out);
        out.target = e->target;
        return true;
    }
    if (const auto* e = dynamic_cast<const PlaySpeechGameEvent*>(&event))
    {
        out.text = e->icon;
        out.textID = e->speech.GetID();
        out.wideText = e->speech.GetText();
        return true;
    }
    if (const auto* e = dynamic_cast<const SpeechGameEvent*>(&event))
    {
        out.target = e->target;
        out.codes = e->codes;
        out.amount = e->warningRadius;
        return true;
    }
    if (const auto* e = dynamic_cast<const ObjectsGameEvent*>(&event))
    {
        out.entityID = e->firstID;
        out.otherID = e->secondID;
        // The second id counts as a squad only for a finished squad build: a secondID of 42 then
        // gives squadID 42, while for other codes squadID is 0. otherID holds 42 either way.
        out.squadID = e->code == GameEventSys::GE_BuildSquadComplete ? e->secondID : 0;
        return true;
    }
    if (const auto* e = dynamic_cast<const PositionGameEvent*>(&event))
    {
        out.entityID = e->entityID;
        out.position = e->position;
        // A position at the origin equals the default one, so the flag is what tells that a
        // position was given. The target carries the same point for readers that work on targets.
        out.hasPosition = true;
        out.target.SetPosition(e->position);
        return true;
    }
    if (const auto* e = dynamic_cast<const CustomUIGameEvent*>(&event))
    {
        out.kind = e->eventType;
        out.value = e->parameter;
        out.target = e->target;
        return true;
    }
    if (const auto* e = dynamic_cast<const PopulationCapReachedEvent*>(&event))
    {
        out.entityID = e->entityID;
        out.kind = e->capType;
        return true;
    }
    return false;
}

void SpeechEventIntake::OnGameEvent(const GameEventSys::Event& event)
{
    QueuedGameEvent copy;
    // The result is ignored on purpose of the flow here: an event of an unmatched class is still
    // queued, with its code and player, and takes up a place.
    CopyGameEvent(event, copy);
    Push(std::move(copy));
}

void SpeechEventIntake::Push(QueuedGameEvent event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Making room before the push keeps the size at 512 or less. After 515 pushes without a Drain
    // the queue holds the last 512 events and the drop count is 3.
    if (m_events.size() >= kMaxEvents)
    {
        m_events.pop_front();
        ++m_dropped;
    }
    m_events.push_back(std::move(event));
}

std::deque<QueuedGameEvent> SpeechEventIntake::Drain()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<QueuedGameEvent> events;
    // Swapping with an empty deque hands over all events without copying them, so a pushing thread
    // waits only briefly.
    events.swap(m_events);
    return events;
}

uint32_t SpeechEventIntake::TakeDropCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading and zeroing under one lock means that no drop is reported twice or lost between
    // calls. Drain leaves this count alone.
    return std::exchange(m_dropped, 0u);
}

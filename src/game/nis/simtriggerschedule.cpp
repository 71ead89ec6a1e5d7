/*
 * Turns a cinematic's trigger events into a list timed in ticks, which can be stepped, saved and
 * checksummed without the cinematic. Extract, called directly or through Read, collects and sorts
 * the triggers; Start gives them ticks through Anchor; Update fires those that are due at a target
 * and then asks it for the actors and squads that stay. The front of m_playbacks is the cinematic
 * that plays, with at most one queued behind it. Calls that move the schedule raise m_generation,
 * which is how Update notices that a fired script changed the list under it.
 */
#include "game/nis/simtriggerschedule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/nis/channel.h"
#include "game/nis/controller.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/nisevents.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streamlookup.h"
#include "game/nis/streams/streaminfos.h"

namespace NIS
{
namespace
{
// The event controllers of a simulation-trigger stream, in slot order.
constexpr SimTriggerSchedule::TriggerKind kSlotKinds[] = {
    SimTriggerSchedule::TriggerKind::Group, SimTriggerSchedule::TriggerKind::Point,
    SimTriggerSchedule::TriggerKind::Script, SimTriggerSchedule::TriggerKind::Explosion};

const Cinematic::StreamList* StreamsOfKind(const Cinematic& cinematic, StreamKind kind)
{
    return FindKindStreams(&cinematic, StreamKindKey(kind));
}

// Finds the locator stream that bears the trigger's name and stores its transform at the trigger's
// time, so firing later needs no cinematic. Without such a locator, or without a transform
// controller on it, `located` is not set, and Fire tests that flag before it runs commands at a
// point.
void Locate(const Cinematic& cinematic, SimTriggerSchedule::Trigger& trigger)
{
    const Stream* locator =
        FindStreamByName(trigger.name, StreamKindKey(StreamKind::Locator), &cinematic);
    const TransformController* transform =
        locator != nullptr ? locator->GetTransformController() : nullptr;
    if (transform != nullptr)
    {
        transform->Evaluate(trigger.time, trigger.transform);
        trigger.located = true;
    }
}

// The trigger an event of the slot stands for; false for an event of another kind.
bool MakeTrigger(const Cinematic& cinematic, SimTriggerSchedule::TriggerKind kind,
                 const Event& event, SimTriggerSchedule::Trigger& out)
{
    // Set before the type test, so `out` is partly filled even on a false return; Extract throws
    // such a trigger away.
    out.kind = kind;
    out.time = event.GetTime();
    switch (kind)
    {
        case SimTriggerSchedule::TriggerKind::Group:
            if (const auto* e = dynamic_cast<const EventSimTrigger*>(&event))
            {
                out.name = e->name;
                out.commands = e->commands;
                return true;
            }
            return false;
        case SimTriggerSchedule::TriggerKind::Point:
            if (const auto* e = dynamic_cast<const EventSimPointTrigger*>(&event))
            {
                out.name = e->name;
                out.commands = e->commands;
                // Locate reads the name and the time from `out`, so both must be set before this
                // call.
                Locate(cinematic, out);
                return true;
            }
            return false;
        case SimTriggerSchedule::TriggerKind::Script:
            if (const auto* e = dynamic_cast<const EventVesk*>(&event))
            {
                // A script trigger carries only its text; name, commands and transform keep their
                // defaults.
                out.text = e->functionName;
                return true;
            }
            return false;
        case SimTriggerSchedule::TriggerKind::Explosion:
            if (const auto* e = dynamic_cast<const EventExplosion*>(&event))
            {
                out.name = e->name;
                out.radius = e->explosionValue;
                out.commands = e->commands;
                Locate(cinematic, out);
                return true;
            }
            return false;
    }
    return false;
}

// The cinematic's own streams for the controllers that follow another stream (links, look-at
// targets) while the schedule evaluates it.
class CinematicTransforms final : public StreamTransformLookup
{
public:
    explicit CinematicTransforms(const Cinematic& cinematic) : m_cinematic(cinematic) {}
    const TransformController* FindStreamTransformController(uint32_t streamId) const override
    {
        const Stream* stream = m_cinematic.FindStream(streamId);
        return stream != nullptr ? stream->GetTransformController() : nullptr;
    }

private:
    // Held by reference, so the cinematic must outlive this object; Extract keeps it within its
    // own call.
    const Cinematic& m_cinematic;
};

// Raises the container's own exception type, so a caller of Load can catch a bad value by that
// type.
void ThrowIf(bool bad, const char* what)
{
    if (bad)
    {
        throw fs::Chunky::Exception(std::string("NISS: ") + what);
    }
}

// Writes four rows of three floats, 48 bytes in all. ReadTransform takes them back in the same
// order, and the 48 in the record sizes below stands for them.
void WriteTransform(fs::ByteStreamAdapter& out, const Math::Matrix43f& m)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            out.WriteFloat(m.m[row][column]);
        }
    }
}

Math::Matrix43f ReadTransform(fs::ByteStreamAdapter& in)
{
    Math::Matrix43f m;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            m.m[row][column] = in.ReadFloat();
            ThrowIf(!std::isfinite(m.m[row][column]), "a transform that is not finite");
        }
    }
    return m;
}

// Also used for a trigger's radius. A NaN compares false with everything, so one let through as a
// time would break the time order that the search in Anchor relies on.
float ReadTime(fs::ByteStreamAdapter& in)
{
    const float time = in.ReadFloat();
    ThrowIf(!std::isfinite(time), "a time that is not finite");
    return time;
}

// The smallest bytes of a record: strings are at least their 4-byte length.
constexpr uint64_t kMinTriggerBytes = 1 + 4 + 4 + 4 + 1 + 48 + 4 + 4;
// Five strings, two integers, two bools and a transform: 20 + 8 + 2 + 48 = 78. A field added to
// the record in Save and Load belongs in this sum too.
constexpr uint64_t kMinActorBytes = 5 * 4 + 4 + 4 + 1 + 1 + 48;
// Three strings and the player index: 12 + 4 = 16.
constexpr uint64_t kMinSquadBytes = 3 * 4 + 4;

// Bits of the playback flags.
constexpr uint8_t kFlagRunning = 1;
// GetSyncToken puts a pending skip beside these two bits with the value 4, so a further flag must
// not take that value there.
constexpr uint8_t kFlagHeld = 2;
}  // namespace

uint32_t SimTriggerSchedule::SecondsToTicks(float seconds, float ticksPerSecond)
{
    const float ticks = seconds * ticksPerSecond;
    // The negated comparison lets NaN end here too, together with zero and negative times.
    if (!(ticks > 0.0f))
    {
        return 0;
    }
    const float rounded = std::floor(ticks + 0.5f);
    // The highest uint32_t has no exact float and becomes 4294967296, so `>=` catches the first
    // value that does not fit. Converting such a float to the integer type would be undefined.
    if (rounded >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
    {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(rounded);
}

// Evaluates the transforms once, here, so that the playback no longer needs the cinematic. Ticks
// are not set yet; that is left to Anchor.
SimTriggerSchedule::Playback SimTriggerSchedule::Extract(const Cinematic& cinematic,
                                                         std::string_view name)
{
    // Streams that follow others find them in this cinematic, whatever the presentation plays.
    const CinematicTransforms transforms(cinematic);
    // `transforms` is declared first because the scope is given its address and has to be
    // destroyed before it.
    const ThreadCinematicScope scope(&transforms);
    Playback playback;
    // Cut to the limit Load passes when it reads the name back, so a long name does not exceed it
    // after saving.
    playback.name = std::string(name.substr(0, kMaxNameLength));
    playback.startTime = cinematic.GetStartTime();
    playback.endTime = cinematic.GetEndTime();
    if (const Cinematic::StreamList* triggers = StreamsOfKind(cinematic, StreamKind::SimTrigger))
    {
        for (const Stream* stream : *triggers)
        {
            const StreamInfo* info = stream->GetInfo();
            // The slot number picks the kind, and with it the event type MakeTrigger expects. A
            // stream without info, a slot without a controller and a controller without a channel
            // are passed over.
            for (uint32_t slot = 0; info != nullptr && slot < std::size(kSlotKinds); ++slot)
            {
                const Controller* controller = info->GetController(slot);
                const Channel* channel = controller != nullptr ? controller->GetChannel() : nullptr;
                for (size_t i = 0; channel != nullptr && i < channel->GetKeyCount(); ++i)
                {
                    Trigger trigger;
                    const Event& event = channel->KeyAt(i);
                    // What lies after the end never plays.
                    if (event.GetTime() <= playback.endTime &&
                        MakeTrigger(cinematic, kSlotKinds[slot], event, trigger))
                    {
                        playback.triggers.push_back(std::move(trigger));
                    }
                }
            }
        }
    }
    // Event order: by time; equal times keep stream, slot and channel order.
    std::stable_sort(playback.triggers.begin(), playback.triggers.end(),
                     [](const Trigger& a, const Trigger& b) { return a.time < b.time; });
    if (const Cinematic::StreamList* actors = StreamsOfKind(cinematic, StreamKind::Actor))
    {
        for (const Stream* stream : *actors)
        {
            const auto* info = dynamic_cast<const ActorStreamInfo*>(stream->GetInfo());
            const TransformController* transform = stream->GetTransformController();
            // An actor is kept only if it is marked to remain and has a transform controller,
            // since its final place comes from that controller.
            if (info == nullptr || !info->remain || transform == nullptr)
            {
                continue;
            }
            SimRemainActor actor;
            actor.name = info->name;
            actor.blueprintName = info->blueprintName;
            actor.ebpName = info->designation.ebpName;
            actor.squadName = info->designation.squadName;
            actor.entityGroup = info->designation.entityGroup;
            actor.playerIndex = info->designation.playerIndex;
            actor.element = info->designation.element;
            actor.squadLeader = info->designation.squadLeader;
            actor.elementLeader = info->designation.elementLeader;
            // Evaluated at the end time, so the actor is handed over where the cinematic leaves
            // it.
            transform->Evaluate(playback.endTime, actor.transform);
            playback.actors.push_back(std::move(actor));
        }
    }
    playback.squads = cinematic.GetRemainSquads();
    return playback;
}

namespace
{
// The kinds the schedule reads of a file.
const StreamFactoryRegistry& TriggerKindsRegistry()
{
    // Built on the first call and shared from then on; the language runs the initialisation of a
    // local static once, even with several threads. Locators are among the kinds because Locate
    // needs them, actors because of those that remain.
    static const StreamFactoryRegistry registry = []
    {
        StreamFactoryRegistry kinds;
        for (const StreamKind kind :
             {StreamKind::Actor, StreamKind::Locator, StreamKind::SimTrigger})
        {
            kinds.Register(StreamKindKey(kind), MakeStreamFactory(kind, nullptr));
        }
        return kinds;
    }();
    return registry;
}

// One body for both Read overloads: Source is a path or a byte stream, and LoadCinematic is
// resolved for either. The cinematic is destroyed on return, after Extract has taken what it
// needs.
template <class Source>
std::optional<SimTriggerSchedule::Playback> ReadPlayback(Source& source, std::string_view name)
{
    int32_t eventIds = 1;
    const std::unique_ptr<Cinematic> cinematic =
        LoadCinematic(source, TriggerKindsRegistry(), &eventIds);
    // A cinematic that does not load gives nullopt and not an empty playback, so the caller can
    // tell it from one that has no triggers.
    if (!cinematic)
    {
        return std::nullopt;
    }
    return SimTriggerSchedule::Extract(*cinematic, name);
}
}  // namespace

std::optional<SimTriggerSchedule::Playback> SimTriggerSchedule::Read(const std::string& path,
                                                                     std::string_view name)
{
    return ReadPlayback(path, name);
}

std::optional<SimTriggerSchedule::Playback> SimTriggerSchedule::Read(fs::ByteStream& stream,
                                                                     std::string_view name)
{
    return ReadPlayback(stream, name);
}

void SimTriggerSchedule::SetInTransitionTime(float seconds)
{
    // Keeps the value finite and not negative, the same rule Load checks. Only Start turns it into
    // ticks, so a change does not shift a cinematic already placed.
    m_inTransition = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}

void SimTriggerSchedule::Anchor(Playback& playback, uint32_t anchorTick, float anchorTime,
                                bool dropBefore)
{
    const auto tickAt = [&](float time)
    {
        const uint32_t offset = SecondsToTicks(time - anchorTime, m_ticksPerSecond);
        // Subtracting from the maximum tests for overflow without causing it; a sum beyond the
        // range becomes the highest tick.
        return offset > std::numeric_limits<uint32_t>::max() - anchorTick
                   ? std::numeric_limits<uint32_t>::max()
                   : anchorTick + offset;
    };
    // With times 1, 2, 2 and 3 and an anchor time of 2, the search gives index 3: triggers exactly
    // at the anchor count as passed. It needs the list sorted by time, as Extract leaves it.
    // Without the drop, triggers at or before the anchor time get offset 0 and fall on the anchor
    // tick itself.
    if (dropBefore)
    {
        // A move (forwards or back) leaves the triggers up to `anchorTime` behind, as a seek
        // does: what lies after it fires when its time comes, again after a move back.
        playback.next = static_cast<size_t>(std::upper_bound(playback.triggers.begin(),
                                                             playback.triggers.end(), anchorTime,
                                                             [](float time, const Trigger& trigger)
                                                             { return time < trigger.time; }) -
                                            playback.triggers.begin());
    }
    // Passed triggers keep their old ticks. If a move back lowers `next`, they are placed anew
    // here before they can fire again.
    for (size_t i = playback.next; i < playback.triggers.size(); ++i)
    {
        playback.triggers[i].tick = tickAt(playback.triggers[i].time);
    }
    playback.endTick = tickAt(playback.endTime);
    playback.running = true;
}

// Replaces whatever plays or waits, without firing its leftover triggers or creating what it would
// have left behind. The queued cinematic gets no ticks yet; Update anchors it when the first one
// ends.
void SimTriggerSchedule::Start(Playback playback, uint32_t tick, std::optional<Playback> next)
{
    // Raised so that an Update in the middle of firing learns that its reference into the list may
    // no longer be valid.
    ++m_generation;
    m_playbacks.clear();
    m_skipPending = false;
    const uint32_t inTicks = SecondsToTicks(m_inTransition, m_ticksPerSecond);
    // Tick 100 with 20 ticks of transition gives 120. A transition that would carry the sum past
    // the range is left out, and play begins at `tick`.
    const uint32_t anchor =
        inTicks > std::numeric_limits<uint32_t>::max() - tick ? tick : tick + inTicks;
    playback.next = 0;
    playback.held = false;
    // Kept besides the trigger ticks because SetTime takes it as the earliest tick a move may be
    // anchored to.
    playback.playTick = anchor;
    Anchor(playback, anchor, playback.startTime, false);
    dbTracef("NIS -- '%s': %zu triggers from tick %u, ending at tick %u", playback.name.c_str(),
             playback.triggers.size(), static_cast<unsigned>(playback.playTick),
             static_cast<unsigned>(playback.endTick));
    m_playbacks.push_back(std::move(playback));
    if (next.has_value())
    {
        // Resets whatever state the caller's playback had. A queued cinematic must neither run nor
        // be held, which Load checks as well.
        next->next = 0;
        next->held = false;
        next->running = false;
        m_playbacks.push_back(std::move(*next));
    }
}

// Drops everything at once: no leftover trigger fires, and the actors and squads that would remain
// are not created.
void SimTriggerSchedule::Stop()
{
    ++m_generation;
    m_playbacks.clear();
    m_skipPending = false;
}

// Holds the cinematic at the front. Update returns at it before firing or ending anything, so the
// queued one waits too. A pending skip is handled before the hold is looked at and still goes
// through.
void SimTriggerSchedule::Pause()
{
    ++m_generation;
    if (!m_playbacks.empty())
    {
        m_playbacks.front().held = true;
    }
}

// `seconds` counts from the start of the cinematic: with a start time of 2.0, 1.5 means the time
// 3.5. An idle schedule or a value that is not finite changes nothing, not even the generation.
void SimTriggerSchedule::SetTime(float seconds, uint32_t tick)
{
    if (m_playbacks.empty() || !std::isfinite(seconds))
    {
        return;
    }
    ++m_generation;
    Playback& playback = m_playbacks.front();
    // Values outside the cinematic are pulled to its start or end. If the transition ends at tick
    // 120 and the move comes at tick 110, the new time is anchored to 120.
    const float time = std::clamp(playback.startTime + std::max(seconds, 0.0f), playback.startTime,
                                  playback.endTime);
    // A move during the in-transition keeps the transition.
    Anchor(playback, std::max(tick, playback.playTick), time, true);
}

// Only marks the skip; the work waits for the next Update, which brings the tick and the target.
// With nothing playing no mark is set, which keeps the rule Load checks, that a pending skip has a
// cinematic.
void SimTriggerSchedule::Skip()
{
    ++m_generation;
    if (!m_playbacks.empty())
    {
        m_skipPending = true;
    }
}

// Carries out one trigger. One that cannot be carried out is dropped and not tried again, because
// the caller has already moved past it.
void SimTriggerSchedule::Fire(const std::string& cinematic, const Trigger& trigger, uint32_t tick,
                              SimTriggerTarget& target)
{
    // The record stops growing at its limit while triggers go on firing. It holds the tick of the
    // step, not the trigger's own, and is written even if the trigger then runs nothing.
    if (m_firedTicks.size() < kMaxFiredTicks)
    {
        m_firedTicks.push_back(tick);
    }
    switch (trigger.kind)
    {
        case TriggerKind::Group:
        {
            std::vector<uint32_t> entities;
            // Only a group of exactly one entity: the command list has one receiver.
            if (target.GetGroupEntities(trigger.name, entities) && entities.size() == 1)
            {
                target.RunEntityCommands(entities.front(), trigger.commands);
            }
            break;
        }
        case TriggerKind::Point:
            if (!trigger.located)
            {
                dbTracef("PointTrigger could not be executed, Locator '%s' does not exist.\n",
                         trigger.name.c_str());
                break;
            }
            target.RunPointCommands(trigger.transform, trigger.commands);
            break;
        case TriggerKind::Script:
            target.RunScript(trigger.text, cinematic);
            break;
        case TriggerKind::Explosion:
            // Without a locator nothing runs, and unlike for a point trigger nothing is traced.
            if (trigger.located)
            {
                target.RunPointCommands(trigger.transform, trigger.commands);
            }
            break;
    }
}

// Hands over actors and squads in one call, and makes no call when there are neither.
void SimTriggerSchedule::Finish(const Playback& playback, SimTriggerTarget& target)
{
    if (!playback.actors.empty() || !playback.squads.empty())
    {
        target.CreateRemaining(playback.actors, playback.squads);
    }
}

// One step: fires what is due, ends the cinematic, and goes on with the queued one if it is due as
// well. Steps may skip ticks: with triggers at 10, 11 and 15, a call at 12 after one at 9 fires
// the first two.
void SimTriggerSchedule::Update(uint32_t tick, SimTriggerTarget& target)
{
    if (m_skipPending && !m_playbacks.empty())
    {
        // The mark is cleared and the list emptied before anything fires, so a cinematic that a
        // script starts from here is neither wiped nor skipped by this branch.
        m_skipPending = false;
        ++m_generation;
        // A skip stops the queued cinematic at once: it fires nothing.
        Playback playback = std::move(m_playbacks.front());
        m_playbacks.clear();
        // The remaining triggers fire in order within this step, whatever their ticks. The loop
        // works on a local playback, so it needs no generation check.
        for (size_t i = playback.next; i < playback.triggers.size(); ++i)
        {
            Fire(playback.name, playback.triggers[i], tick, target);
        }
        Finish(playback, target);
        return;
    }
    while (!m_playbacks.empty())
    {
        Playback& playback = m_playbacks.front();
        if (!playback.running || playback.held)
        {
            return;
        }
        while (playback.next < playback.triggers.size() &&
               playback.triggers[playback.next].tick <= tick)
        {
            // Script text may move the schedule: the trigger and the name are copied first,
            // and nothing more is fired in this step once it has moved.
            const Trigger trigger = playback.triggers[playback.next++];
            const std::string name = playback.name;
            const uint64_t generation = m_generation;
            Fire(name, trigger, tick, target);
            // After a Start or Stop the playback referred to is gone, so it must not be touched
            // again. Pause, SetTime and Skip end the step as well, and the next Update goes on
            // from the new state.
            if (generation != m_generation)
            {
                return;
            }
        }
        // Tested after the triggers, so one that falls exactly on the end tick still fires.
        if (playback.endTick > tick)
        {
            return;
        }
        // Moved out because the erase destroys the element, while its end tick, actors and squads
        // are needed below. `playback` must not be used after the erase.
        Playback ended = std::move(playback);
        m_playbacks.erase(m_playbacks.begin());
        if (!m_playbacks.empty())
        {
            Playback& queued = m_playbacks.front();
            // The queued cinematic follows the planned end and not the current tick: an end at 100
            // noticed at 103 still starts it at 100, and the loop then fires what fell due in
            // between. No in-transition is added.
            queued.playTick = ended.endTick;
            Anchor(queued, ended.endTick, queued.startTime, false);
        }
        // Called last, when the list is in order again, so a target that moves the schedule from
        // here does no harm: the loop takes the front afresh.
        Finish(ended, target);
    }
}

// The layout is NISS with a HEAD, then a NISP for each playback, holding DATA and a NIST for each
// trigger. Load reads the same fields in the same order, so the two must change together, and
// kChunkVersion with them.
void SimTriggerSchedule::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("NISS", kChunkVersion);
    chunky.WriteDataChunk("HEAD", kChunkVersion);
    fs::ByteStreamAdapter& head = chunky.GetAdapter();
    head.WriteFloat(m_inTransition);
    head.WriteBool(m_skipPending);
    head.WriteUInt32(static_cast<uint32_t>(m_playbacks.size()));
    chunky.PopChunk();
    for (const Playback& playback : m_playbacks)
    {
        chunky.WriteFolderChunk("NISP", kChunkVersion);
        chunky.WriteDataChunk("DATA", kChunkVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteString(playback.name);
        out.WriteFloat(playback.startTime);
        out.WriteFloat(playback.endTime);
        out.WriteUInt8(static_cast<uint8_t>((playback.running ? kFlagRunning : 0) |
                                            (playback.held ? kFlagHeld : 0)));
        out.WriteUInt32(playback.playTick);
        out.WriteUInt32(playback.endTick);
        // Passed triggers are saved along with those to come, because SetTime can move back to
        // them; this index tells the two apart.
        out.WriteUInt32(static_cast<uint32_t>(playback.next));
        out.WriteUInt32(static_cast<uint32_t>(playback.triggers.size()));
        out.WriteUInt32(static_cast<uint32_t>(playback.actors.size()));
        for (const SimRemainActor& actor : playback.actors)
        {
            out.WriteString(actor.name);
            out.WriteString(actor.blueprintName);
            out.WriteString(actor.ebpName);
            out.WriteString(actor.squadName);
            out.WriteString(actor.entityGroup);
            out.WriteInt32(actor.playerIndex);
            out.WriteInt32(actor.element);
            out.WriteBool(actor.squadLeader);
            out.WriteBool(actor.elementLeader);
            WriteTransform(out, actor.transform);
        }
        out.WriteUInt32(static_cast<uint32_t>(playback.squads.size()));
        for (const RemainSquadEntry& squad : playback.squads)
        {
            out.WriteString(squad.squadName);
            out.WriteString(squad.blueprintName);
            out.WriteString(squad.groupName);
            out.WriteInt32(squad.playerIndex);
        }
        chunky.PopChunk();
        for (const Trigger& trigger : playback.triggers)
        {
            chunky.WriteFolderChunk("NIST", kChunkVersion);
            chunky.WriteDataChunk("DATA", kChunkVersion);
            fs::ByteStreamAdapter& t = chunky.GetAdapter();
            // The numeric values of TriggerKind are part of the format, so reordering the
            // enumerators would change what saved data means.
            t.WriteUInt8(static_cast<uint8_t>(trigger.kind));
            t.WriteFloat(trigger.time);
            t.WriteUInt32(trigger.tick);
            t.WriteString(trigger.name);
            t.WriteBool(trigger.located);
            WriteTransform(t, trigger.transform);
            t.WriteFloat(trigger.radius);
            t.WriteString(trigger.text);
            chunky.PopChunk();
            // The command list goes to the container after DATA is closed, so it lies beside that
            // chunk within NIST.
            SaveCommandList(trigger.commands, chunky);
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

// Reads into locals and sets the members only after the last check, so an exception part way
// leaves the schedule as it was. The container's position is not restored.
void SimTriggerSchedule::Load(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk("NISS", kChunkVersion);
    ThrowIf(folder.GetVersion() != kChunkVersion, "a version this reader does not know");
    const fs::Chunky::ChunkHeader head = chunky.ReadDataChunk("HEAD", kChunkVersion);
    ThrowIf(head.GetVersion() != kChunkVersion, "a version this reader does not know");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    float inTransition = in.ReadFloat();
    ThrowIf(!std::isfinite(inTransition) || inTransition < 0.0f, "a bad in-transition time");
    const bool skipPending = in.ReadBool();
    const uint32_t count = in.ReadUInt32();
    // The running cinematic and at most one queued after it.
    ThrowIf(count > 2, "more cinematics than one and the one queued");
    chunky.PopChunk();
    std::vector<Playback> playbacks;
    for (uint32_t p = 0; p < count; ++p)
    {
        Playback playback;
        ThrowIf(chunky.ReadFolderChunk("NISP", kChunkVersion).GetVersion() != kChunkVersion,
                "a version this reader does not know");
        ThrowIf(chunky.ReadDataChunk("DATA", kChunkVersion).GetVersion() != kChunkVersion,
                "a version this reader does not know");
        in.ReadString(playback.name, kMaxNameLength);
        playback.startTime = ReadTime(in);
        playback.endTime = ReadTime(in);
        ThrowIf(playback.endTime < playback.startTime, "an end before the start");
        const uint8_t flags = in.ReadUInt8();
        ThrowIf((flags & ~(kFlagRunning | kFlagHeld)) != 0, "unknown flags");
        playback.running = (flags & kFlagRunning) != 0;
        playback.held = (flags & kFlagHeld) != 0;
        playback.playTick = in.ReadUInt32();
        playback.endTick = in.ReadUInt32();
        const uint32_t next = in.ReadUInt32();
        const uint32_t triggerCount = in.ReadUInt32();
        // Equal is allowed: it means that the triggers have all been passed and only the end is
        // left.
        ThrowIf(next > triggerCount, "a next trigger beyond the triggers");
        playback.next = next;
        const uint32_t actors = chunky.ReadCount(kMinActorBytes, "NISS actors");
        for (uint32_t i = 0; i < actors; ++i)
        {
            SimRemainActor actor;
            in.ReadString(actor.name, kMaxNameLength);
            in.ReadString(actor.blueprintName, kMaxNameLength);
            in.ReadString(actor.ebpName, kMaxNameLength);
            in.ReadString(actor.squadName, kMaxNameLength);
            in.ReadString(actor.entityGroup, kMaxNameLength);
            actor.playerIndex = in.ReadInt32();
            actor.element = in.ReadInt32();
            actor.squadLeader = in.ReadBool();
            actor.elementLeader = in.ReadBool();
            actor.transform = ReadTransform(in);
            playback.actors.push_back(std::move(actor));
        }
        const uint32_t squads = chunky.ReadCount(kMinSquadBytes, "NISS squads");
        for (uint32_t i = 0; i < squads; ++i)
        {
            RemainSquadEntry squad;
            in.ReadString(squad.squadName, kMaxNameLength);
            in.ReadString(squad.blueprintName, kMaxNameLength);
            in.ReadString(squad.groupName, kMaxNameLength);
            squad.playerIndex = in.ReadInt32();
            playback.squads.push_back(std::move(squad));
        }
        chunky.PopChunk();
        // The count reserves no memory. Each round first looks for a real chunk, so a count larger
        // than what is there ends in an exception when the chunks run out.
        for (uint32_t i = 0; i < triggerCount; ++i)
        {
            fs::Chunky::ChunkHeader peek;
            ThrowIf(!chunky.PeekNextChunk(peek), "fewer triggers than counted");
            ThrowIf(chunky.ReadFolderChunk("NIST", kChunkVersion).GetVersion() != kChunkVersion,
                    "a version this reader does not know");
            const fs::Chunky::ChunkHeader data = chunky.ReadDataChunk("DATA", kChunkVersion);
            ThrowIf(data.GetVersion() != kChunkVersion || data.GetSize() < kMinTriggerBytes,
                    "a trigger record too short");
            Trigger trigger;
            const uint8_t kind = in.ReadUInt8();
            // Takes Explosion as the highest value; a kind added after it would be refused until
            // this check is changed.
            ThrowIf(kind > static_cast<uint8_t>(TriggerKind::Explosion), "an unknown trigger kind");
            trigger.kind = static_cast<TriggerKind>(kind);
            trigger.time = ReadTime(in);
            trigger.tick = in.ReadUInt32();
            in.ReadString(trigger.name, kMaxNameLength);
            trigger.located = in.ReadBool();
            trigger.transform = ReadTransform(in);
            // This is no time; ReadTime is used for its check that the value is finite.
            trigger.radius = ReadTime(in);
            in.ReadString(trigger.text, kMaxTextLength);
            chunky.PopChunk();
            LoadCommandList(trigger.commands, chunky);
            chunky.PopChunk();
            playback.triggers.push_back(std::move(trigger));
        }
        chunky.PopChunk();
        playbacks.push_back(std::move(playback));
    }
    ThrowIf(skipPending && playbacks.empty(), "a skip without a cinematic");
    // The first cinematic runs; the one queued after it waits, unheld, for its end.
    ThrowIf(!playbacks.empty() && !playbacks.front().running, "a first cinematic that waits");
    ThrowIf(playbacks.size() == 2 && (playbacks.back().running || playbacks.back().held),
            "a queued cinematic that runs");
    chunky.PopChunk();
    m_inTransition = inTransition;
    m_skipPending = skipPending;
    m_playbacks = std::move(playbacks);
    ++m_generation;
}

// Adds the flags, ticks and counts that steer Update; names, times and transforms are left out.
void SimTriggerSchedule::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("NISSchedule");
    static const Dictionary::Key s_playback = keyedCRCEntry::s_dictionary.GetKey("NISPlayback");
    static const Dictionary::Key s_flags = keyedCRCEntry::s_dictionary.GetKey("Flags");
    static const Dictionary::Key s_endTick = keyedCRCEntry::s_dictionary.GetKey("EndTick");
    static const Dictionary::Key s_next = keyedCRCEntry::s_dictionary.GetKey("NextTrigger");
    static const Dictionary::Key s_nextTick = keyedCRCEntry::s_dictionary.GetKey("NextTick");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Triggers");
    // An idle schedule adds nothing: a match without cinematics keeps its checksums.
    if (m_playbacks.empty())
    {
        return;
    }
    PushCRCSection(block, s_section);
    for (const Playback& playback : m_playbacks)
    {
        PushCRCSection(block, s_playback);
        // The skip belongs to the whole schedule but goes into the flags of each playback: a
        // running one with a skip pending gives 1 + 4 = 5.
        const uint32_t flags = (playback.running ? kFlagRunning : 0u) |
                               (playback.held ? kFlagHeld : 0u) | (m_skipPending ? 4u : 0u);
        // Once the last trigger has been passed the end is what comes next, so its tick is used
        // and the list is not read beyond its size.
        const uint32_t nextTick = playback.next < playback.triggers.size()
                                      ? playback.triggers[playback.next].tick
                                      : playback.endTick;
        AddCRCValues(block, CRCField{s_flags, flags}, CRCField{s_endTick, playback.endTick},
                     CRCField{s_next, static_cast<uint32_t>(playback.next)},
                     CRCField{s_nextTick, nextTick},
                     CRCField{s_count, static_cast<uint32_t>(playback.triggers.size())});
        PopCRCSection(block);
    }
    PopCRCSection(block);
}
}  // namespace NIS

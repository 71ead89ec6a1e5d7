// The simulation side of a cinematic's triggers: what the schedule takes of a cinematic, the
// ticks it gives the events (tick rates, start time, in-transition), what fires at each step,
// the script calls (stop, pause, set time, skip), a queued cinematic, the remains at the end,
// and the save chunk (a match saved between two triggers goes on alike; damage is refused).
#include "game/nis/simtriggerschedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/nis/channel.h"
#include "game/nis/controller.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/nisevents.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"
#include "game/nis/transformcontrollers.h"
#include "nistestutil.h"
#include "support/fuzzseeds.h"
#include "support/tracecapture.h"

namespace
{
using NIS::SimTriggerSchedule;
using nistest::Bytes;
using Trigger = SimTriggerSchedule::Trigger;

// Records every call as a line, with the tick it came in.
class RecordingTarget final : public NIS::SimTriggerTarget
{
public:
    // An unknown group returns false and leaves `out` alone; a known group without members returns
    // true with an empty list. The schedule meets both in the group trigger test.
    bool GetGroupEntities(std::string_view group, std::vector<uint32_t>& out) const override
    {
        const auto found = groups.find(std::string(group));
        if (found == groups.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    void RunEntityCommands(uint32_t entityId, const NIS::CommandList& commands) override
    {
        // Only the number of commands is noted, not what they are: "entity 7 x1" is one command
        // for entity 7.
        Note("entity " + std::to_string(entityId) + " x" + std::to_string(commands.size()));
    }
    void RunPointCommands(const Math::Matrix43f& at, const NIS::CommandList& /*commands*/) override
    {
        // Row 3 holds the position. The casts cut towards zero, so 9.9 would be noted as 9; y is
        // left out.
        const Math::Vector3f p = at.Row(3);
        Note("point " + std::to_string(static_cast<int>(p.x)) + "," +
             std::to_string(static_cast<int>(p.z)));
    }
    void RunScript(std::string_view text, std::string_view cinematic) override
    {
        Note("script " + std::string(text) + " of " + std::string(cinematic));
        // Runs inside the schedule's own Update, which lets a test call back into the schedule
        // while it is firing.
        if (onScript)
        {
            onScript();
        }
    }
    void CreateRemaining(const std::vector<NIS::SimRemainActor>& actors,
                         const std::vector<NIS::RemainSquadEntry>& squads) override
    {
        // One line for each call, actors before squads, so the expected strings also check that
        // the remains of a cinematic come in a single call.
        std::string line = "remain";
        for (const NIS::SimRemainActor& actor : actors)
        {
            line += " actor " + actor.name + "@" +
                    std::to_string(static_cast<int>(actor.transform.Row(3).x));
        }
        for (const NIS::RemainSquadEntry& squad : squads)
        {
            line += " squad " + squad.squadName;
        }
        Note(line);
    }

    // The tick comes from Step, not from the schedule, so a call made outside Step would carry the
    // last tick set.
    void Note(const std::string& line) { calls.push_back(std::to_string(tick) + ": " + line); }

    std::map<std::string, std::vector<uint32_t>> groups;
    std::vector<std::string> calls;
    uint32_t tick = 0;
    std::function<void()> onScript;
};

// The slots as MakeCinematic fills them: 0 group triggers, 1 point triggers, 2 scripts, 3
// explosions. The cast is unchecked, so the slot must be one that holds an EventController.
NIS::EventController& Slot(NIS::SimTriggerStreamInfo& info, uint32_t slot)
{
    return *static_cast<NIS::EventController*>(info.GetController(slot));
}

// A cinematic of `start` to `end` seconds with one trigger stream holding the given events,
// a locator "Blast" at (40, 0, 8), and an actor "Leader" that remains, walking from x 0 to 10.
struct CinematicSpec
{
    float start = 0.0f;
    float end = 4.0f;
    std::vector<float> scripts;  // times of script events "Hit(<i>)"
    std::vector<float> groups;   // times of group triggers on "gate"
    float point = -1.0f;         // a point trigger at "blast" (another case), none when < 0
    float explosion = -1.0f;     // an explosion at "NoSuchLocator"
};

const NIS::StreamFactoryRegistry& AllKinds()
{
    // Built on first use and kept for the whole run, because every cinematic made here is given
    // its address.
    static const NIS::StreamFactoryRegistry registry = []
    {
        NIS::StreamFactoryRegistry kinds;
        NIS::RegisterStreamFactories(kinds, nullptr);
        return kinds;
    }();
    return registry;
}

// The stream ids are fixed and the tests rely on them: 1 the triggers, 2 the locator, 3 the
// walking "Leader", 4 the "Passer". A stream added by a test needs another id, as the camera's 9.
std::unique_ptr<NIS::Cinematic> MakeCinematic(const CinematicSpec& spec)
{
    auto cinematic = std::make_unique<NIS::Cinematic>(&AllKinds());
    NIS::CinematicHeader header;
    header.startTime = spec.start;
    header.endTime = spec.end;
    header.length = spec.end;
    cinematic->SetHeader(header);

    auto info = NIS::SimTriggerStreamInfo::CreateDefault();
    for (size_t i = 0; i < spec.scripts.size(); ++i)
    {
        auto event = std::make_unique<NIS::EventVesk>(NIS::EventIdCounter::Next(), spec.scripts[i]);
        // The index goes into the text, so a noted line tells which event fired even when two
        // share a time.
        event->functionName = "Hit(" + std::to_string(i) + ")";
        Slot(*info, 2).GetChannel()->AddKey(std::move(event));
    }
    for (const float time : spec.groups)
    {
        auto event = std::make_unique<NIS::EventSimTrigger>(NIS::EventIdCounter::Next(), time);
        event->name = "gate";
        MECommand::Command health;
        health.id = MECommand::kSetHealth;
        health.label = "Health";
        health.parameters.push_back({"percentage", MECommand::PT_Float, 0.5f});
        // Exactly one command, which the target notes as "x1".
        event->commands.push_back(health);
        Slot(*info, 0).GetChannel()->AddKey(std::move(event));
    }
    // Zero is a valid time, so only a negative value means no such event.
    if (spec.point >= 0.0f)
    {
        auto event =
            std::make_unique<NIS::EventSimPointTrigger>(NIS::EventIdCounter::Next(), spec.point);
        event->name = "blast";
        Slot(*info, 1).GetChannel()->AddKey(std::move(event));
    }
    if (spec.explosion >= 0.0f)
    {
        auto event =
            std::make_unique<NIS::EventExplosion>(NIS::EventIdCounter::Next(), spec.explosion);
        event->name = "NoSuchLocator";
        Slot(*info, 3).GetChannel()->AddKey(std::move(event));
    }
    // The info is moved into the stream here, so the events have to be in its channels before
    // this. A failed EXPECT in this helper fails the test that called it.
    EXPECT_TRUE(cinematic->AddStream(std::make_unique<NIS::SimTriggerStream>(1, std::move(info))));

    auto locator = NIS::LocatorStreamInfo::CreateDefault("Blast");
    Math::Matrix43f at;
    at.SetRow(3, {40.0f, 0.0f, 8.0f});
    static_cast<NIS::TransformController*>(locator->GetController(0))->SetInitialValue(at);
    EXPECT_TRUE(cinematic->AddStream(std::make_unique<NIS::LocatorStream>(2, std::move(locator))));

    auto actor = NIS::ActorStreamInfo::CreateDefault("Leader", "ordovar_leader");
    actor->remain = true;
    actor->designation.squadName = "Line";
    auto* walk = static_cast<NIS::TransformController*>(actor->GetController(0));
    // Keyed at the cinematic's own start and end, so the actor stands at x 10 at the end whatever
    // the times are. That is why the expected remains always read "Leader@10".
    walk->SetPositionAtTime(spec.start, {0.0f, 0.0f, 0.0f});
    walk->SetPositionAtTime(spec.end, {10.0f, 0.0f, 0.0f});
    EXPECT_TRUE(cinematic->AddStream(std::make_unique<NIS::ActorStream>(3, std::move(actor))));
    // `remain` is not set on this one; it is here to show that an actor without the mark is left
    // out of the remains.
    auto staying = NIS::ActorStreamInfo::CreateDefault("Passer", "ordovar_leader");
    EXPECT_TRUE(cinematic->AddStream(std::make_unique<NIS::ActorStream>(4, std::move(staying))));
    cinematic->GetRemainSquads().push_back({"Line", "sbps\\ordovar\\quarry_line", "", 1});
    return cinematic;
}

SimTriggerSchedule::Playback Extract(const CinematicSpec& spec, const char* name = "intro")
{
    // The cinematic is a temporary that dies with this statement, so a Playback has to hold all it
    // needs by itself and must not point back into the cinematic.
    return SimTriggerSchedule::Extract(*MakeCinematic(spec), name);
}

// Steps from `from` through `to`, each tick's calls noted with it.
void Step(SimTriggerSchedule& schedule, RecordingTarget& target, uint32_t from, uint32_t to)
{
    // Both ends are stepped, so a following Step has to begin at `to` + 1 or a tick is updated
    // twice.
    for (uint32_t tick = from; tick <= to; ++tick)
    {
        target.tick = tick;
        schedule.Update(tick, target);
    }
}

// Reads the first playback only and needs one to be there: call it while the schedule is active.
// The end tick is put last, after the triggers.
std::vector<uint32_t> TicksOf(const SimTriggerSchedule& schedule)
{
    std::vector<uint32_t> ticks;
    for (const Trigger& trigger : schedule.GetPlaybacks().front().triggers)
    {
        ticks.push_back(trigger.tick);
    }
    ticks.push_back(schedule.GetPlaybacks().front().endTick);
    return ticks;
}

uint32_t Token(const SimTriggerSchedule& schedule)
{
    // Each call starts from a fresh block, so tokens can be compared between schedules and between
    // moments.
    CRCBlock block;
    schedule.GetSyncToken(block);
    return block.GetCRCValue();
}

TEST(SimTriggerSchedule, ExtractTakesTriggersLocatorsAndRemainsOnly)
{
    CinematicSpec spec;
    // The latest of the first three events is the script, and the group and the point share 1.0 s.
    // The order checked below is therefore neither that of adding nor of slots alone: group (slot
    // 0), point (slot 1), script at 2.0, explosion at 3.0.
    spec.scripts = {2.0f};
    spec.groups = {1.0f};
    spec.point = 1.0f;
    spec.explosion = 3.0f;
    const SimTriggerSchedule::Playback playback = Extract(spec);
    // An ASSERT, since the lines below index the triggers and must not run on a shorter list.
    ASSERT_EQ(playback.triggers.size(), 4u);
    // Event order: time, then slot order at equal times.
    EXPECT_EQ(playback.triggers[0].kind, SimTriggerSchedule::TriggerKind::Group);
    EXPECT_EQ(playback.triggers[1].kind, SimTriggerSchedule::TriggerKind::Point);
    EXPECT_EQ(playback.triggers[2].kind, SimTriggerSchedule::TriggerKind::Script);
    EXPECT_EQ(playback.triggers[3].kind, SimTriggerSchedule::TriggerKind::Explosion);
    // The point trigger found "Blast" without regard to case; the explosion found nothing.
    EXPECT_TRUE(playback.triggers[1].located);
    EXPECT_EQ(playback.triggers[1].transform.Row(3).x, 40.0f);
    EXPECT_FALSE(playback.triggers[3].located);
    // Only the actor marked "remain", at the end time.
    ASSERT_EQ(playback.actors.size(), 1u);
    EXPECT_EQ(playback.actors[0].name, "Leader");
    EXPECT_EQ(playback.actors[0].squadName, "Line");
    // The actor walks from 0 to 10, so x 10 shows that its transform was taken at the end and not
    // at the start.
    EXPECT_FLOAT_EQ(playback.actors[0].transform.Row(3).x, 10.0f);
    ASSERT_EQ(playback.squads.size(), 1u);
    EXPECT_EQ(playback.squads[0].blueprintName, "sbps\\ordovar\\quarry_line");
}

TEST(SimTriggerSchedule, ReadingAFileTakesOnlyTheKindsItNeeds)
{
    CinematicSpec spec;
    spec.scripts = {2.0f};
    spec.point = 1.0f;
    auto cinematic = MakeCinematic(spec);
    // A kind the schedule has no use for: reading the file has to pass over it without failing.
    ASSERT_TRUE(cinematic->AddStream(
        std::make_unique<NIS::CameraStream>(9, NIS::CameraStreamInfo::CreateDefault("cam", true))));
    const Bytes file = testsupport::Write([&](fs::Chunky& c) { EXPECT_TRUE(cinematic->Save(c)); });
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(file.data(), file.size()));
    const std::optional<SimTriggerSchedule::Playback> read = SimTriggerSchedule::Read(stream, "a");
    ASSERT_TRUE(read.has_value());
    SimTriggerSchedule fromFile(8.0f);
    fromFile.Start(*read, 0);
    SimTriggerSchedule fromObject(8.0f);
    fromObject.Start(SimTriggerSchedule::Extract(*cinematic, "a"), 0);
    // Both are started at tick 0 under the same name, so equal save bytes mean that the file and
    // the object gave the same playback in all that a save holds.
    EXPECT_EQ(nistest::SaveBytes(fromFile), nistest::SaveBytes(fromObject));
    EXPECT_EQ(read->triggers.size(), 2u);

    // A damaged file gives nothing.
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    fs::RamStream damaged;
    ASSERT_TRUE(damaged.Attach(cut.data(), cut.size()));
    EXPECT_FALSE(SimTriggerSchedule::Read(damaged, "a").has_value());
}

TEST(SimTriggerSchedule, EventTicksFollowTheTickRateStartAndInTransition)
{
    struct Case
    {
        float ticksPerSecond;
        float start;
        float inTransition;
        // Start tick, plus in-transition in ticks, plus (time - start) * rate, to the nearest
        // tick. In the last case 1.3 s gives 100 + 3 + 3 = 106, and the end gives 100 + 3 + 30 =
        // 133.
        std::vector<uint32_t> ticks;  // the three triggers', then the end's
    };
    // Triggers at 1.0, 1.3 and 2.0 s, the end at 4.0 s, started at tick 100.
    const Case cases[] = {
        {8.0f, 0.0f, 0.0f, {108, 110, 116, 132}},    // 10.4 rounds down
        {10.0f, 0.0f, 0.0f, {110, 113, 120, 140}},   //
        {8.0f, 0.0f, 1.5f, {120, 122, 128, 144}},    // 12 ticks of in-transition
        {8.0f, 1.0f, 0.0f, {100, 102, 108, 124}},    // measured from the start time
        {10.0f, 1.0f, 0.25f, {103, 106, 113, 133}},  // 2.5 ticks round to 3
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.ticksPerSecond << " " << c.start << " " << c.inTransition);
        CinematicSpec spec;
        spec.start = c.start;
        spec.scripts = {1.0f, 1.3f, 2.0f};
        SimTriggerSchedule schedule(c.ticksPerSecond);
        // Set before Start, whose ticks then include it: 1.5 s at 8 ticks a second moves the
        // triggers and the end by 12.
        schedule.SetInTransitionTime(c.inTransition);
        schedule.Start(Extract(spec), 100);
        EXPECT_EQ(TicksOf(schedule), c.ticks);

        // Each fires in its own step and the remains come at the end tick.
        RecordingTarget target;
        // Runs five ticks past the end, so a call that came late or twice would show up in the
        // list.
        Step(schedule, target, 100, c.ticks.back() + 5);
        const std::vector<std::string> expected = {
            std::to_string(c.ticks[0]) + ": script Hit(0) of intro",
            std::to_string(c.ticks[1]) + ": script Hit(1) of intro",
            std::to_string(c.ticks[2]) + ": script Hit(2) of intro",
            std::to_string(c.ticks[3]) + ": remain actor Leader@10 squad Line"};
        EXPECT_EQ(target.calls, expected);
        EXPECT_FALSE(schedule.IsActive());
        // The fired ticks can still be read once the schedule is idle. They hold the three
        // triggers' ticks but not the end's.
        EXPECT_EQ(schedule.GetFiredTicks(),
                  (std::vector<uint32_t>{c.ticks[0], c.ticks[1], c.ticks[2]}));
    }
}

TEST(SimTriggerSchedule, GroupTriggersNeedAGroupOfExactlyOneEntity)
{
    CinematicSpec spec;
    // All three events are at 0.5 s, tick 4 at 8 ticks a second, so they fall in the same step and
    // go in slot order.
    spec.groups = {0.5f};
    spec.point = 0.5f;
    spec.explosion = 0.5f;
    struct Case
    {
        std::vector<uint32_t> members;
        // Tells a group that is known but empty from one the target does not know.
        bool exists;
        std::vector<std::string> calls;
    };
    // The point trigger fires in every case: a group trigger that finds no single entity is passed
    // over and does not hold up the events after it.
    const Case cases[] = {
        {{7}, true, {"4: entity 7 x1", "4: point 40,8"}},
        {{7, 9}, true, {"4: point 40,8"}},
        {{}, true, {"4: point 40,8"}},
        {{}, false, {"4: point 40,8"}},
    };
    for (const Case& c : cases)
    {
        RecordingTarget target;
        if (c.exists)
        {
            target.groups["gate"] = c.members;
        }
        // Set up before Start, so a trace from starting would be counted as well as one from
        // stepping.
        testsupport::TraceCapture traces("Locator");
        SimTriggerSchedule schedule(8.0f);
        schedule.Start(Extract(spec), 0);
        Step(schedule, target, 0, 4);
        // The explosion's locator is missing: it does nothing, silently.
        EXPECT_EQ(target.calls, c.calls) << c.members.size();
        EXPECT_EQ(traces.Count(), 0u);
    }
}

TEST(SimTriggerSchedule, ALinkedLocatorFollowsItsParentInTheSameCinematic)
{
    CinematicSpec spec;
    spec.point = 2.0f;
    auto cinematic = MakeCinematic(spec);
    // "Blast" follows the walking actor (stream 3) from the start.
    auto link = std::make_unique<NIS::LinkController>(NIS::EventIdCounter::Next());
    link->InitDefault();
    link->links.push_back({3, 0.0f});
    // Takes the place of the controller that held the fixed position (40, 0, 8), so the locator's
    // place now comes from the link.
    cinematic->FindStream(2)->SetTransformController(std::move(link));
    const SimTriggerSchedule::Playback playback = SimTriggerSchedule::Extract(*cinematic, "a");
    ASSERT_EQ(playback.triggers.size(), 1u);
    ASSERT_TRUE(playback.triggers[0].located);
    // Half way along the walk from x 0 to 10, not at the origin.
    EXPECT_NEAR(playback.triggers[0].transform.Row(3).x, 5.0f, 0.5f);
}

TEST(SimTriggerSchedule, APointTriggerWithoutItsLocatorIsTraced)
{
    // The default spec has no events, so the one added below is the cinematic's only trigger. It
    // has to be added before Extract.
    auto cinematic = MakeCinematic({});
    auto& info = static_cast<NIS::SimTriggerStreamInfo&>(*cinematic->FindStream(1)->GetInfo());
    auto event = std::make_unique<NIS::EventSimPointTrigger>(NIS::EventIdCounter::Next(), 0.0f);
    event->name = "gone";
    Slot(info, 1).GetChannel()->AddKey(std::move(event));
    SimTriggerSchedule schedule(8.0f);
    // The event is at 0 s, so it falls due at the start tick itself and the single step at tick 3
    // is enough.
    schedule.Start(SimTriggerSchedule::Extract(*cinematic, "intro"), 3);
    // Set up after Extract and Start, so the one trace counted comes from the step that fires the
    // trigger.
    testsupport::TraceCapture traces("PointTrigger");
    RecordingTarget target;
    Step(schedule, target, 3, 3);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(traces.Count("Locator 'gone' does not exist."), 1u);
}

TEST(SimTriggerSchedule, ScriptCallsMoveTheScheduleAlike)
{
    // Triggers at 1, 2 and 3 s (ticks 8, 16, 24 from tick 0), the end at 4 s (tick 32).
    CinematicSpec spec;
    spec.scripts = {1.0f, 2.0f, 3.0f};
    struct Case
    {
        const char* what;
        // The case's call comes between the steps for `at` and `at` + 1, so its effect on firing
        // is first seen in the next tick.
        uint32_t at;  // the tick of the call (after that step's firing)
        std::function<void(SimTriggerSchedule&, uint32_t)> call;
        std::vector<std::string> calls;
    };
    const std::string remain = "remain actor Leader@10 squad Line";
    // Set time to 2.5 s at tick 10: that is 20 ticks in, so the event due 24 ticks in comes 4
    // later at 14 and the end at 22, while the one at 2 s is passed over. Set time to 0 at tick 20
    // moves the whole cinematic there: 8, 16, 24 and 32 become 28, 36, 44 and 52. Skip fires
    // nothing by itself; the Update at tick 11 does.
    const Case cases[] = {
        {"stop cancels what is left",
         10,
         [](SimTriggerSchedule& s, uint32_t) { s.Stop(); },
         {"8: script Hit(0) of intro"}},
        {"pause holds it",
         10,
         [](SimTriggerSchedule& s, uint32_t) { s.Pause(); },
         {"8: script Hit(0) of intro"}},
        {"set time moves it without firing",
         10,
         [](SimTriggerSchedule& s, uint32_t tick) { s.SetTime(2.5f, tick); },
         {"8: script Hit(0) of intro", "14: script Hit(2) of intro", "22: " + remain}},
        {"set time back fires again",
         20,
         [](SimTriggerSchedule& s, uint32_t tick) { s.SetTime(0.0f, tick); },
         {"8: script Hit(0) of intro", "16: script Hit(1) of intro", "28: script Hit(0) of intro",
          "36: script Hit(1) of intro", "44: script Hit(2) of intro", "52: " + remain}},
        {"skip fires the rest at once",
         10,
         [](SimTriggerSchedule& s, uint32_t) { s.Skip(); },
         {"8: script Hit(0) of intro", "11: script Hit(1) of intro", "11: script Hit(2) of intro",
          "11: " + remain}},
        {"a held cinematic still skips",
         10,
         [](SimTriggerSchedule& s, uint32_t)
         {
             // In this order the skip overrides the hold; the pause case above shows that without
             // it nothing more would fire.
             s.Pause();
             s.Skip();
         },
         {"8: script Hit(0) of intro", "11: script Hit(1) of intro", "11: script Hit(2) of intro",
          "11: " + remain}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SimTriggerSchedule schedule(8.0f);
        RecordingTarget target;
        schedule.Start(Extract(spec), 0);
        Step(schedule, target, 0, c.at);
        c.call(schedule, c.at);
        // Tick 80 lies well past the latest expected end, 52, so a stopped or paused schedule that
        // went on after all would be seen.
        Step(schedule, target, c.at + 1, 80);
        EXPECT_EQ(target.calls, c.calls);
    }
}

TEST(SimTriggerSchedule, ScriptTextThatStopsTheScheduleEndsTheStep)
{
    CinematicSpec spec;
    spec.scripts = {1.0f, 1.0f};
    SimTriggerSchedule schedule(8.0f);
    RecordingTarget target;
    // Stops the schedule from within its own Update, so the firing loop has to cope with its
    // playback being gone when the script call returns.
    target.onScript = [&schedule] { schedule.Stop(); };
    schedule.Start(Extract(spec), 0);
    Step(schedule, target, 0, 40);
    // The first of the two at 1 s stopped it; the other never fires.
    ASSERT_EQ(target.calls.size(), 1u);
    // rfind with position 0 matches only at the start of the string. The index is left open, as
    // either of the two events at the same time may go first.
    EXPECT_EQ(target.calls[0].rfind("8: script Hit(", 0), 0u);
    EXPECT_FALSE(schedule.IsActive());
}

TEST(SimTriggerSchedule, AQueuedCinematicStartsAtTheFirstOnesEnd)
{
    CinematicSpec first;
    first.scripts = {1.0f};
    CinematicSpec second;
    second.start = 1.0f;
    second.end = 2.0f;
    second.scripts = {1.5f};
    SimTriggerSchedule schedule(8.0f);
    schedule.SetInTransitionTime(1.0f);
    RecordingTarget target;
    // In ticks: 8 of in-transition, then the first script at 8 + 8 = 16 and the first end at 8 +
    // 32 = 40. The second starts at 40 and measures from its own start of 1.0 s, so 1.5 s is 4
    // ticks on, at 44, and its end at 2.0 s is 48.
    schedule.Start(Extract(first), 0, Extract(second, "outro"));
    Step(schedule, target, 0, 60);
    // The first's in-transition only; the second follows without one.
    const std::vector<std::string> expected = {
        "16: script Hit(0) of intro", "40: remain actor Leader@10 squad Line",
        "44: script Hit(0) of outro", "48: remain actor Leader@10 squad Line"};
    EXPECT_EQ(target.calls, expected);

    // A skip stops the queued one: it fires nothing.
    SimTriggerSchedule skipped(8.0f);
    RecordingTarget other;
    skipped.Start(Extract(first), 0, Extract(second, "outro"));
    // Called before any step, so the first Update, at tick 0, fires the script and the remains
    // together. Nothing of "outro" follows, not even its remains.
    skipped.Skip();
    Step(skipped, other, 0, 60);
    EXPECT_EQ(other.calls, (std::vector<std::string>{"0: script Hit(0) of intro",
                                                     "0: remain actor Leader@10 squad Line"}));
}

TEST(SimTriggerSchedule, ASaveBetweenTwoTriggersGoesOnAlike)
{
    CinematicSpec spec;
    spec.scripts = {1.0f, 3.0f};
    spec.groups = {2.0f};
    spec.point = 2.5f;
    SimTriggerSchedule played(8.0f);
    played.SetInTransitionTime(0.5f);
    RecordingTarget playedTarget;
    playedTarget.groups["gate"] = {5};
    played.Start(Extract(spec), 10);
    // The in-transition is 4 ticks, so the events fall at 22, 30, 34 and 38 and the end at 46.
    // Stopping after tick 25 leaves one event fired and three to come.
    Step(played, playedTarget, 10, 25);
    ASSERT_EQ(playedTarget.calls.size(), 1u);
    const Bytes saved = nistest::SaveBytes(played);

    // The in-transition time is not set here, so the 0.5 checked below can only have come from the
    // save.
    SimTriggerSchedule resumed(8.0f);
    testsupport::Read(saved, [&](fs::Chunky& c) { resumed.Load(c); });
    EXPECT_EQ(TicksOf(resumed), TicksOf(played));
    EXPECT_EQ(resumed.GetInTransitionTime(), 0.5f);
    EXPECT_EQ(Token(resumed), Token(played));
    // Saving again right after loading gives the same bytes, so no saved field is lost or altered
    // on the way.
    EXPECT_EQ(nistest::SaveBytes(resumed), saved);

    // A copy takes over the group "gate" and the line already noted, so the whole lists can be
    // compared after both have run on.
    RecordingTarget resumedTarget = playedTarget;
    Step(played, playedTarget, 26, 60);
    Step(resumed, resumedTarget, 26, 60);
    EXPECT_EQ(resumedTarget.calls, playedTarget.calls);
    // Both have passed their end at tick 46 by now, so this compares the tokens of two finished
    // schedules.
    EXPECT_EQ(Token(resumed), Token(played));
    const std::vector<std::string> expected = {"22: script Hit(0) of intro", "30: entity 5 x1",
                                               "34: point 40,8", "38: script Hit(1) of intro",
                                               "46: remain actor Leader@10 squad Line"};
    EXPECT_EQ(playedTarget.calls, expected);
}

TEST(SimTriggerSchedule, TheTokenFollowsWhatIsLeft)
{
    CinematicSpec spec;
    spec.scripts = {1.0f, 2.0f};
    SimTriggerSchedule schedule(8.0f);
    const uint32_t idle = Token(schedule);
    schedule.Start(Extract(spec), 0);
    const uint32_t started = Token(schedule);
    RecordingTarget target;
    // Tick 8 is 1.0 s, so one of the two scripts has fired. The token has to change with that, or
    // two machines that differ in what they have fired would agree.
    Step(schedule, target, 0, 8);
    const uint32_t fired = Token(schedule);
    schedule.Pause();
    const uint32_t held = Token(schedule);
    EXPECT_NE(idle, started);
    EXPECT_NE(started, fired);
    EXPECT_NE(fired, held);
    // An idle schedule adds nothing to the token: a match without cinematics keeps its own.
    schedule.Stop();
    // Stopping after a pause leaves no trace of the hold in the token.
    EXPECT_EQ(Token(schedule), idle);
    // The same value as a block that was given nothing at all.
    EXPECT_EQ(idle, CRCBlock().GetCRCValue());
}

TEST(SimTriggerSchedule, DamagedSavesAreRefusedAndChangeNothing)
{
    CinematicSpec spec;
    spec.scripts = {1.0f};
    spec.point = 0.5f;
    SimTriggerSchedule source(8.0f);
    // Two playbacks, so the truncations also cut inside the queued one, after a whole first one
    // has been read.
    source.Start(Extract(spec), 0, Extract(spec, "next"));
    const Bytes whole = nistest::SaveBytes(source);

    SimTriggerSchedule target(8.0f);
    CinematicSpec other;
    other.groups = {1.0f};
    // The target holds something else than the damaged data does, so a load that changed it part
    // way before failing would alter its bytes.
    target.Start(Extract(other, "kept"), 4);
    const Bytes kept = nistest::SaveBytes(target);
    // One target takes all the failing loads in turn, so the comparison below covers them
    // together.
    testsupport::ExpectEveryTruncationFails(whole, [&](fs::Chunky& c) { target.Load(c); });
    EXPECT_EQ(nistest::SaveBytes(target), kept);

    // A newer version, three cinematics and unknown flags are refused too.
    const Bytes newer = testsupport::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("NISS", SimTriggerSchedule::kChunkVersion + 1);
            c.PopChunk();
        });
    EXPECT_THROW(testsupport::Read(newer, [&](fs::Chunky& c) { target.Load(c); }),
                 std::runtime_error);
    const Bytes three = testsupport::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("NISS", SimTriggerSchedule::kChunkVersion);
            c.WriteDataChunk("HEAD", SimTriggerSchedule::kChunkVersion);
            c.GetAdapter().WriteFloat(0.0f);
            c.GetAdapter().WriteBool(false);
            // Two is the most a schedule holds: the running cinematic and the one queued behind
            // it.
            c.GetAdapter().WriteUInt32(3);
            c.PopChunk();
            c.PopChunk();
        });
    EXPECT_THROW(testsupport::Read(three, [&](fs::Chunky& c) { target.Load(c); }),
                 std::runtime_error);
    // One cinematic with the given flags and nothing in it: only a running first one loads.
    const auto one = [](uint8_t flags)
    {
        return testsupport::Write(
            [flags](fs::Chunky& c)
            {
                c.WriteFolderChunk("NISS", SimTriggerSchedule::kChunkVersion);
                c.WriteDataChunk("HEAD", SimTriggerSchedule::kChunkVersion);
                c.GetAdapter().WriteFloat(0.0f);
                c.GetAdapter().WriteBool(false);
                c.GetAdapter().WriteUInt32(1);
                c.PopChunk();
                c.WriteFolderChunk("NISP", SimTriggerSchedule::kChunkVersion);
                c.WriteDataChunk("DATA", SimTriggerSchedule::kChunkVersion);
                // The values carry no names in the chunk, so the order of these writes is what the
                // loader goes by; a change of the layout has to be made here too.
                fs::ByteStreamAdapter& out = c.GetAdapter();
                out.WriteString("x");
                out.WriteFloat(0.0f);
                out.WriteFloat(1.0f);
                out.WriteUInt8(flags);
                for (int i = 0; i < 7; ++i)  // ticks, next, and no trigger, actor or squad
                {
                    out.WriteUInt32(0);
                }
                // Closes DATA, NISP and NISS, the innermost first, to match the order in which
                // they were opened.
                c.PopChunk();
                c.PopChunk();
                c.PopChunk();
            });
    };
    // The chunks for flags 0, 4 and 3 differ in that one byte alone, and 3 loads below, so it is
    // the flags that get the other two refused.
    EXPECT_THROW(testsupport::Read(one(0), [&](fs::Chunky& c) { target.Load(c); }),
                 std::runtime_error);
    EXPECT_THROW(testsupport::Read(one(4), [&](fs::Chunky& c) { target.Load(c); }),
                 std::runtime_error);
    EXPECT_EQ(nistest::SaveBytes(target), kept);
    SimTriggerSchedule loaded(8.0f);
    // Loaded into a schedule of its own, since a load that succeeds would replace what `target` is
    // meant to keep.
    testsupport::Read(one(3), [&](fs::Chunky& c) { loaded.Load(c); });
    EXPECT_TRUE(loaded.GetPlaybacks().front().held);
    EXPECT_EQ(nistest::SaveBytes(target), kept);
}
TEST(SimTriggerSchedule, FuzzSeedsAreWhatTheWriterWrites)
{
    CinematicSpec spec;
    spec.scripts = {1.0f};
    spec.groups = {0.5f};
    spec.point = 2.0f;
    spec.explosion = 3.0f;
    SimTriggerSchedule queued(8.0f);
    queued.SetInTransitionTime(0.5f);
    // Covers a save with an in-transition time, a running cinematic and a queued one, with all
    // four kinds of trigger in each.
    queued.Start(Extract(spec), 4, Extract(spec, "next"));
    SimTriggerSchedule held(8.0f);
    held.Start(Extract(spec), 0);
    RecordingTarget target;
    // The group trigger at 0.5 s falls due at tick 4. The target knows no group "gate", so no
    // commands run, but the schedule has moved past the event when it is saved.
    Step(held, target, 0, 4);
    held.Pause();
    // No step follows, so the save is taken while the skip is still waiting to be carried out.
    held.Skip();
    // Compares fresh saves with the stored seeds, so a change of the save layout shows up here and
    // calls for new seeds. The idle one covers a schedule that was never started.
    testsupport::CheckFuzzSeeds("fuzz_nisschedule",
                                {{"queued.chunk", nistest::SaveBytes(queued)},
                                 {"held.chunk", nistest::SaveBytes(held)},
                                 {"idle.chunk", nistest::SaveBytes(SimTriggerSchedule(8.0f))}});
}
}  // namespace

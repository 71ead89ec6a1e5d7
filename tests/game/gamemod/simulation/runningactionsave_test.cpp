// Running actions in saved games: the dca triggers, the animator commands, the delay and
// repeat actions, the heals, the simulation variables' undo and the requirement gates, with their
// nested updaters, saved from an updater and read back. A restored
// updater saves the same bytes and goes on as the one it was saved from; damaged chunks are
// refused and change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetstateactioninfo.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/core/isaliveaction.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"
#include "game/gamemod/simulation/actions/healaction.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/requirementactionstate.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuterinfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "switchprerequisite.h"
#include "triggerfixture.h"

namespace
{
using worldchunktest::Bytes;

// One cast of the fixture's troopers with every entity id in a fixed order.
struct Cast : simtest::TrooperCast
{
    std::vector<uint32_t> ids;
};

class RunningActionSaveTest : public simtest::TriggerFixtureTest
{
protected:
    void SetUp() override
    {
        TriggerFixtureTest::SetUp();
        auto trigger = [](const char* name, const char* seconds, bool terrainOnly)
        {
            return [=](AttrBuilder& b)
            {
                b.String("dca_action_name", name)
                    .Number("duration", seconds)
                    .Bool("is_terrain_only", terrainOnly);
            };
        };
        onEntity = Read<TriggerDcaActionInfo>(TriggerDcaActionInfo::kTemplatePath,
                                              trigger("sparks", "0.8", false));
        onTerrain = Read<TriggerDcaActionInfo>(TriggerDcaActionInfo::kTemplatePath,
                                               trigger("scorch", "1", true));
        onExecuter = Read<TriggerDcaActionOnExecuterInfo>(
            TriggerDcaActionOnExecuterInfo::kTemplatePath, trigger("beam", "0.6", false));
        state = Read<AnimatorSetStateActionInfo>(AnimatorSetStateActionInfo::kTemplatePath,
                                                 [](AttrBuilder& b)
                                                 {
                                                     b.String("state_machine_name", "stance")
                                                         .String("do_action_state_name", "kneel")
                                                         .String("undo_action_state_name", "stand");
                                                 });
        lasting = Read<AnimatorSetActionActionInfo>(AnimatorSetActionActionInfo::kTemplatePath,
                                                    [](AttrBuilder& b)
                                                    { b.String("action_name", "glow"); });
        delay =
            Read<DelayActionInfo>(DelayActionInfo::kTemplatePath,
                                  [](AttrBuilder& b)
                                  {
                                      b.Number("delay", "0.4").BeginTable("delayed_actions");
                                      b.BeginTable().Reference(TriggerDcaActionInfo::kTemplatePath);
                                      b.String("dca_action_name", "late").Number("duration", "0.3");
                                      b.EndTable().EndTable();
                                  });
        repeat = Read<RepeatActionInfo>(
            RepeatActionInfo::kTemplatePath,
            [](AttrBuilder& b)
            {
                b.Number("frequency", "0.5").Number("number_of_repeats", "3");
                b.BeginTable("sub_actions");
                b.BeginTable().Reference(TriggerDcaActionInfo::kTemplatePath);
                b.String("dca_action_name", "pulse").Number("duration", "0.2");
                b.EndTable().EndTable();
            });
        ASSERT_TRUE(onEntity && onTerrain && onExecuter && state && lasting && delay && repeat);
    }
    Cast Spawn()
    {
        Cast cast;
        static_cast<simtest::TrooperCast&>(cast) = SpawnCast();
        cast.ids = {cast.executer->GetID(), cast.victim->GetID()};
        for (uint32_t id : cast.squad->GetMemberIDs())
        {
            cast.ids.push_back(id);
        }
        return cast;
    }
    // Every kind with a saved form, started on the cast in `updater`; the entity trigger is
    // wrapped as the world wraps what a list run hands it without a group.
    void Start(ActionUpdater& updater, const Cast& cast)
    {
        const ConstOwnerPointer owner(cast.executer);
        const ActionExecuteContext& context = DefaultActionExecuteContext();
        updater.AddAction(
            std::make_unique<IsAliveAction>(onEntity->Execute(owner, Of(*cast.victim), context)));
        const int32_t group =
            updater.AddAction(onTerrain->Execute(owner, Of(*cast.squad), context));
        updater.AddActionToGroup(group, onExecuter->Execute(owner, Of(*cast.squad), context));
        updater.AddAction(state->Execute(owner, Of(*cast.squad), context));
        updater.AddAction(lasting->Execute(owner, Of(*cast.squad), context));
        updater.AddAction(delay->Execute(owner, Of(*cast.victim), context));
        updater.AddAction(repeat->Execute(owner, Of(*cast.victim), context));
    }
    // The hand-off records and terrain stops of one update, entity ids written as their place in
    // the cast and terrain ids counted from the cast's first.
    std::string Step(ActionUpdater& updater, const Cast& cast, uint32_t firstTerrainID)
    {
        poster.stops.clear();
        updater.Update();
        std::string text;
        for (const std::string& line : Drain())
        {
            std::string word;
            for (size_t i = 0; i <= line.size(); ++i)
            {
                if (i < line.size() && line[i] != ' ' && line[i] != '=')
                {
                    word += line[i];
                    continue;
                }
                for (size_t e = 0; e < cast.ids.size(); ++e)
                {
                    if (word == std::to_string(cast.ids[e]))
                    {
                        word = "E" + std::to_string(e);
                    }
                }
                text += word + (i < line.size() ? std::string(1, line[i]) : "; ");
                word.clear();
            }
        }
        for (uint32_t id : poster.stops)
        {
            text += "terrain stop " + std::to_string(id - firstTerrainID) + "; ";
        }
        return text;
    }
    static Bytes Save(const ActionUpdater& updater)
    {
        return worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                chunky.WriteDataChunk("TEST", 1);
                updater.Save(chunky);
                chunky.PopChunk();
            });
    }
    static void Load(ActionUpdater& updater, const Bytes& bytes)
    {
        worldchunktest::Read(bytes,
                             [&](fs::Chunky& chunky)
                             {
                                 chunky.ReadDataChunk("TEST", 1);
                                 updater.Load(chunky);
                                 chunky.PopChunk();
                             });
    }
    // True when the updater refuses every cut of the saved bytes.
    static bool RefusesEveryCut(ActionUpdater& updater, const Bytes& bytes)
    {
        return worldchunktest::RefusesEveryPrefix(bytes,
                                                  [&](fs::Chunky& chunky)
                                                  {
                                                      chunky.ReadDataChunk("TEST", 1);
                                                      updater.Load(chunky);
                                                  });
    }
    static uint32_t SyncCRC(const ActionUpdater& updater)
    {
        CRCBlock block;
        updater.AddSyncCRCEntries(block);
        return block.GetCRCValue();
    }

    TriggerDcaActionInfo* onEntity = nullptr;
    TriggerDcaActionInfo* onTerrain = nullptr;
    TriggerDcaActionOnExecuterInfo* onExecuter = nullptr;
    AnimatorSetStateActionInfo* state = nullptr;
    AnimatorSetActionActionInfo* lasting = nullptr;
    DelayActionInfo* delay = nullptr;
    RepeatActionInfo* repeat = nullptr;
};

constexpr int kTicksBeforeSave = 3;
constexpr int kTicksAfterSave = 14;

// A run saved after three updates and read back into another updater: the restored updater
// saves the same bytes and has the same checksum, and its next updates give the records and
// terrain stops that the uninterrupted run of a second, identical cast gave at the same ticks
// (the triggers stop, the delay fires its list, the repeat fires again, the state is undone
// and the lasting action stopped with the handles that were started before the save).
TEST_F(RunningActionSaveTest, ARestoredUpdaterGoesOnAsTheSavedOne)
{
    const Cast whole = Spawn();
    const uint32_t wholeTerrain = poster.next;
    ActionUpdater uninterrupted;
    Start(uninterrupted, whole);
    std::vector<std::string> expected;
    for (int tick = 0; tick < kTicksBeforeSave + kTicksAfterSave; ++tick)
    {
        expected.push_back(Step(uninterrupted, whole, wholeTerrain));
        if (tick == kTicksBeforeSave + 8)
        {
            uninterrupted.Clear();  // the effects end: the state is undone, the action stopped
            expected.back() += Step(uninterrupted, whole, wholeTerrain);
        }
    }

    const Cast saved = Spawn();
    const uint32_t savedTerrain = poster.next;
    ActionUpdater original;
    Start(original, saved);
    for (int tick = 0; tick < kTicksBeforeSave; ++tick)
    {
        EXPECT_EQ(Step(original, saved, savedTerrain), expected[static_cast<size_t>(tick)]);
    }
    const Bytes bytes = Save(original);
    ActionUpdater restored;
    Load(restored, bytes);
    EXPECT_EQ(Save(restored), bytes);
    EXPECT_EQ(SyncCRC(restored), SyncCRC(original));
    ASSERT_EQ(restored.GetGroupCount(), original.GetGroupCount());
    EXPECT_NE(dynamic_cast<const IsAliveAction*>(restored.GetGroups()[0].actions[0].get()),
              nullptr);
    for (int tick = kTicksBeforeSave; tick < kTicksBeforeSave + kTicksAfterSave; ++tick)
    {
        std::string step = Step(restored, saved, savedTerrain);
        if (tick == kTicksBeforeSave + 8)
        {
            restored.Clear();
            step += Step(restored, saved, savedTerrain);
        }
        EXPECT_EQ(step, expected[static_cast<size_t>(tick)]) << "tick " << tick;
    }
}

// The restored set-action command watches its squad again: a member that joins after the load
// is animated once; an emptied squad stops everything it started.
TEST_F(RunningActionSaveTest, ARestoredSetActionCommandWatchesItsSquad)
{
    const Cast cast = Spawn();
    ActionUpdater original;
    original.AddAction(
        lasting->Execute(ConstOwnerPointer(), Of(*cast.squad), DefaultActionExecuteContext()));
    const Bytes bytes = Save(original);
    original.Clear();
    Step(original, cast, 0);
    ActionUpdater restored;
    Load(restored, bytes);

    Entity* joiner = sim.Spawn(unit, simtest::kPlayerA, 12.0f, 0.0f);
    cast.squad->AddEntity(*joiner);
    cast.squad->AddEntity(*joiner);
    const std::string id = std::to_string(joiner->GetID());
    EXPECT_EQ(Step(restored, cast, 0), id + " start #1 glow owner 1000 persist 1@0; ");
    const std::vector<uint32_t> members = cast.squad->GetMemberIDs();
    for (uint32_t member : members)
    {
        cast.squad->RemoveEntity(*sim.world.GetEntityFromID(member));
    }
    EXPECT_EQ(Step(restored, cast, 0), id + " stop #1; ");
}

// Damaged data is refused and leaves the updater as it was: every cut, a description the
// registry does not know, a name that is not what the description restores. A description made
// outside the registry has no saved form: its action is left out.
TEST_F(RunningActionSaveTest, DamagedRunningActionsAreRefusedAndChangeNothing)
{
    const Cast cast = Spawn();
    ActionUpdater original;
    Start(original, cast);
    Step(original, cast, 0);
    const Bytes bytes = Save(original);

    ActionUpdater target;
    target.AddAction(
        onEntity->Execute(ConstOwnerPointer(), Of(*cast.victim), DefaultActionExecuteContext()));
    const uint32_t before = SyncCRC(target);
    auto refused = [&](const Bytes& damaged)
    {
        try
        {
            Load(target, damaged);
        }
        catch (const fs::ByteStream::Exception&)
        {
            return SyncCRC(target) == before;
        }
        return false;
    };
    EXPECT_TRUE(RefusesEveryCut(target, bytes));
    EXPECT_EQ(SyncCRC(target), before);

    // The first record: the description's id, the name's length and the name.
    const std::string name = "TriggerDcaAction";
    const size_t at = static_cast<size_t>(
        std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) - bytes.begin());
    ASSERT_LT(at, bytes.size());
    Bytes unknown = bytes;
    worldchunktest::PutUInt32(unknown, at - 8, 0x7fffffffu);
    EXPECT_TRUE(refused(unknown));
    Bytes renamed = bytes;
    renamed[at] ^= 0x20;
    EXPECT_TRUE(refused(renamed));
    // The repeat's count left (after its flag, owner, target and tick count) may not exceed
    // the three repeats of its description, nor fall below 0.
    const std::string repeatName = "RepeatAction";
    size_t field = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), repeatName.begin(),
                                                   repeatName.end()) -
                                       bytes.begin()) +
                   repeatName.size() + 1;
    ASSERT_LT(field, bytes.size());
    auto wordAt = [&](size_t at) { return worldchunktest::GetUInt32(bytes, at); };
    for (int i = 0; i < 2; ++i)
    {
        field += 4 + wordAt(field);
    }
    field += 4;
    ASSERT_EQ(wordAt(field), 2u);  // one of the three repeats used by the first update
    for (const uint32_t remaining : {4u, 0xffffffffu})
    {
        Bytes more = bytes;
        worldchunktest::PutUInt32(more, field, remaining);
        EXPECT_TRUE(refused(more)) << remaining;
    }
    ActionUpdater whole;
    EXPECT_NO_THROW(Load(whole, bytes));
    Bytes none = bytes;
    worldchunktest::PutUInt32(none, field, 0);
    ActionUpdater finished;
    EXPECT_NO_THROW(Load(finished, none));

    const TriggerDcaActionInfo scripted("sparks", 5);
    ActionUpdater unsaved;
    unsaved.AddAction(
        scripted.Execute(ConstOwnerPointer(), Of(*cast.victim), DefaultActionExecuteContext()));
    const uint64_t leftOut = ActionUpdater::GetLeftOutCount();
    ActionUpdater empty;
    EXPECT_EQ(Save(unsaved), Save(empty));
    EXPECT_EQ(ActionUpdater::GetLeftOutCount(), leftOut + 1);
}

// A world's saved groups keep handles its counter gave out, each once: a negative handle, one
// taken by an earlier group, or one the saved counter has not reached yet (it would be given out
// again) is refused, and the world reading it is left as it was.
TEST_F(RunningActionSaveTest, GroupHandlesOutsideTheWorldsCounterAreRefused)
{
    const Cast cast = Spawn();
    for (int i = 0; i < 2; ++i)
    {
        actions.GetUpdater().AddAction(onEntity->Execute(ConstOwnerPointer(), Of(*cast.victim),
                                                         DefaultActionExecuteContext()));
    }
    const std::vector<ActionGroup>& groups = actions.GetUpdater().GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    const int32_t first = groups[0].handle;
    const int32_t next = actions.GetHandleCounter().Peek();
    const Bytes bytes = worldchunktest::Write([&](fs::Chunky& chunky) { actions.Save(chunky); });
    // The payload starts with the next handle, the group count and the first group's handle.
    auto word = [](uint32_t value)
    {
        return Bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    };
    Bytes head = word(static_cast<uint32_t>(next));
    for (const uint32_t value : {2u, static_cast<uint32_t>(first), 1u, onEntity->GetSavedID()})
    {
        const Bytes more = word(value);
        head.insert(head.end(), more.begin(), more.end());
    }
    const auto found = std::search(bytes.begin(), bytes.end(), head.begin(), head.end());
    ASSERT_NE(found, bytes.end());
    const size_t at = static_cast<size_t>(found - bytes.begin());
    const Bytes second = word(static_cast<uint32_t>(groups[1].handle));
    const size_t secondAt =
        static_cast<size_t>(std::search(found + static_cast<std::ptrdiff_t>(head.size()),
                                        bytes.end(), second.begin(), second.end()) -
                            bytes.begin());
    ASSERT_LT(secondAt, bytes.size());

    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"a negative handle", at + 8, 0xffffffffu},
        {"a handle taken twice", secondAt, static_cast<uint32_t>(first)},
        {"a handle the counter has not reached", at, static_cast<uint32_t>(groups[1].handle)},
    };
    for (const Case& c : cases)
    {
        Bytes damaged = bytes;
        worldchunktest::PutUInt32(damaged, c.offset, c.value);
        ActionWorld loaded;
        EXPECT_THROW(
            worldchunktest::Read(damaged, [&](fs::Chunky& chunky) { loaded.Load(chunky); }),
            fs::Chunky::Exception)
            << c.what;
        EXPECT_EQ(loaded.GetUpdater().GetGroupCount(), 0u) << c.what;
        EXPECT_EQ(loaded.GetHandleCounter().Peek(), 0) << c.what;
    }
    ActionWorld whole;
    worldchunktest::Read(bytes, [&](fs::Chunky& chunky) { whole.Load(chunky); });
    EXPECT_EQ(whole.GetUpdater().GetGroupCount(), 2u);
    EXPECT_EQ(whole.GetHandleCounter().Peek(), next);
}

// A heal over a squad and the undo of an increment, saved after two updates and read back: the
// restored updater saves the same bytes; the heal goes on healing 5 a tick to full, and stopping
// the undo takes the amount back once. Damaged records are refused and change nothing.
TEST_F(RunningActionSaveTest, HealsAndUndoesGoOnAfterALoad)
{
    const PropertyBagGroup* medic =
        sim.blueprints.Make("ebps\\medic", {"health_ext", "modifier_ext"});
    sim.blueprints.SetValue(medic, "health_ext", "hitpoints", 100.0f);
    Entity* healer = sim.Spawn(medic, simtest::kPlayerA, 0.0f, 0.0f);
    Squad* patients =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\medics"), medic, simtest::kPlayerA, 2, 2.0f, 0.0f);
    const auto health = [&](size_t member)
    {
        const Entity* entity = sim.world.GetEntityFromID(patients->GetMemberIDs()[member]);
        return dynamic_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
    };
    health(0)->SetHealth(80.0f);
    health(1)->SetHealth(94.0f);
    const HealAction* heal =
        Read<HealAction>(HealAction::kTemplatePath, [](AttrBuilder& b)
                         { b.String("heal_type", "heal_to_full_health").Number("amount", "50"); });
    const SetSimVarActionInfo* charge =
        Read<SetSimVarActionInfo>(SetSimVarActionInfo::kTemplatePath,
                                  [](AttrBuilder& b)
                                  {
                                      b.String("sim_variable", "ember_charge")
                                          .Number("value", "2")
                                          .String("sim_var_op", "increment")
                                          .Bool("should_undo", true);
                                  });
    ASSERT_TRUE(heal && charge);

    const ConstOwnerPointer owner(healer);
    const ActionExecuteContext& context = DefaultActionExecuteContext();
    const Target self = Of(*healer);
    SimVarCont& vars = *GetSimVarContainer(self);
    ActionUpdater original;
    original.AddAction(heal->Execute(owner, Of(*patients), context));
    original.AddAction(charge->Execute(owner, self, context));
    const Cast cast = Spawn();
    for (int tick = 0; tick < 2; ++tick)
    {
        Step(original, cast, 0);
    }
    EXPECT_FLOAT_EQ(health(0)->GetHealth(), 90.0f);
    EXPECT_FLOAT_EQ(vars.GetSimVar(charge->variable), 2.0f);
    const Bytes bytes = Save(original);

    ActionUpdater restored;
    Load(restored, bytes);
    EXPECT_EQ(Save(restored), bytes);
    ASSERT_EQ(restored.GetGroupCount(), 2u);

    // The original goes on alone first, then is stopped; the restored one replays the same run
    // from the same values.
    std::vector<std::string> expected;
    for (int tick = 0; tick < 3; ++tick)
    {
        expected.push_back(Step(original, cast, 0) + std::to_string(health(0)->GetHealth()));
    }
    original.Clear();
    EXPECT_FLOAT_EQ(vars.GetSimVar(charge->variable), 0.0f);
    health(0)->SetHealth(90.0f);
    health(1)->SetHealth(100.0f);
    vars.GetOrInsert(charge->variable) = 2.0f;
    Drain();  // the hand-off of the values set back
    for (int tick = 0; tick < 3; ++tick)
    {
        EXPECT_EQ(Step(restored, cast, 0) + std::to_string(health(0)->GetHealth()),
                  expected[static_cast<size_t>(tick)])
            << "tick " << tick;
    }
    restored.Clear();
    EXPECT_FLOAT_EQ(vars.GetSimVar(charge->variable), 0.0f);

    ActionUpdater target;
    EXPECT_TRUE(RefusesEveryCut(target, bytes));
    EXPECT_TRUE(target.IsEmpty());
}
// A requirement gate saved while its sub-actions run (a delay whose list fires a trigger) comes
// back running them: the restored updater saves the same bytes, and with the requirement
// failing and holding again at the same ticks it fires, stops and starts its sub-actions anew
// as the uninterrupted gate did. Damaged records are refused and change nothing: every cut, an
// open flag other than 0 or 1, and sub-actions saved under a closed gate.
TEST_F(RunningActionSaveTest, ARequirementGateGoesOnAfterALoad)
{
    auto requirement = std::make_shared<simtest::SwitchPrerequisite>(true);
    RequirementAction* gate =
        Read<RequirementAction>(RequirementAction::kTemplatePath,
                                [](AttrBuilder& b)
                                {
                                    b.Bool("validate", false);
                                    b.BeginTable("requirements").EndTable();
                                    b.BeginTable("subactions");
                                    b.BeginTable().Reference(DelayActionInfo::kTemplatePath);
                                    b.Number("delay", "0.3").BeginTable("delayed_actions");
                                    b.BeginTable().Reference(TriggerDcaActionInfo::kTemplatePath);
                                    b.String("dca_action_name", "late").Number("duration", "0.5");
                                    b.EndTable().EndTable();
                                    b.EndTable();
                                    b.EndTable();
                                });
    ASSERT_NE(gate, nullptr);
    gate->requirements.push_back(requirement);
    const Cast cast = Spawn();
    ActionUpdater original;
    original.AddAction(gate->Execute(ConstOwnerPointer(cast.executer), Of(*cast.victim),
                                     DefaultActionExecuteContext()));
    for (int tick = 0; tick < 2; ++tick)
    {
        Step(original, cast, 0);
    }
    const Bytes bytes = Save(original);
    ActionUpdater restored;
    Load(restored, bytes);
    EXPECT_EQ(Save(restored), bytes);
    EXPECT_EQ(SyncCRC(restored), SyncCRC(original));

    // The requirement fails on ticks 5 and 6. The hand-off numbers its records for the whole
    // test: they are counted from the run's first.
    const auto run = [&](ActionUpdater& updater)
    {
        std::string text;
        for (int tick = 0; tick < 12; ++tick)
        {
            requirement->on = tick < 5 || tick > 6;
            text += std::to_string(tick) + ": " + Step(updater, cast, 0) + "\n";
        }
        std::string counted;
        int first = -1;
        for (size_t at = 0; at < text.size(); ++at)
        {
            counted += text[at];
            if (text[at] == '#')
            {
                size_t digits = 0;
                const int number = std::stoi(text.substr(at + 1), &digits);
                first = first < 0 ? number : first;
                counted += std::to_string(number - first);
                at += digits;
            }
        }
        return counted;
    };
    const std::string expected = run(original);
    EXPECT_NE(expected.find("late"), std::string::npos) << expected;
    original.Clear();
    Drain();
    EXPECT_EQ(run(restored), expected);

    ActionUpdater target;
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes,
                                                   [&](fs::Chunky& chunky)
                                                   {
                                                       chunky.ReadDataChunk("TEST", 1);
                                                       target.Load(chunky);
                                                   }));
    // The open flag follows the class name, the wrapped flag and the owner and target.
    const std::string name = "RequirementActionState";
    size_t field =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) -
                            bytes.begin()) +
        name.size() + 1;
    ASSERT_LT(field, bytes.size());
    for (int i = 0; i < 2; ++i)
    {
        field += 4 + worldchunktest::GetUInt32(bytes, field);
    }
    ASSERT_EQ(bytes[field], 1u) << "saved open";
    for (const uint8_t flag : {uint8_t{2}, uint8_t{0}})
    {
        Bytes damaged = bytes;
        damaged[field] = flag;
        EXPECT_THROW(Load(target, damaged), fs::ByteStream::Exception) << int{flag};
        EXPECT_TRUE(target.IsEmpty());
    }
}
}  // namespace

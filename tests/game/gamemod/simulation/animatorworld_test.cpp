// A small match that runs ability lists using every animator and dca trigger description on a
// squad, directly through the world's updater: the records handed to the presentation, tick
// by tick, against a golden list, and the checksum stream, which is the same on a second run
// and on a run whose hand-off nobody drains.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/terrainactionposter.h"
#include "simworld.h"
#include "support/probeactions.h"

namespace
{
// Terrain starts as records of their own, with ids of the simulation's counter.
struct TerrainLog : TerrainActionPoster
{
    // Logs only the x of the position, cut to a whole number, and returns the same id it logged,
    // so a later stop line can be matched to its start.
    uint32_t PostStartAction(dca::Key action, const Math::Matrix43f& transform,
                             const Player*) override
    {
        lines.push_back("terrain start #" + std::to_string(next) + " " + dca::GetString(action) +
                        " at " + std::to_string(static_cast<int>(transform.m[3][0])));
        return next++;
    }
    void PostStopAction(uint32_t id) override
    {
        lines.push_back("terrain stop #" + std::to_string(id));
    }
    // A member of the log, which each run creates anew, so terrain ids begin at 1 in every run and
    // the golden "terrain start #1" holds for repeated runs.
    uint32_t next = 1;
    std::vector<std::string> lines;
};

struct RunResult
{
    std::vector<std::string> records;  // "<tick>: <record>"
    // One value for each tick, 45 in all, taken after the records were drained or cleared.
    std::vector<uint32_t> checksums;
    bool resavedTheSame = true;  // a run resumed from its running actions saves them alike
};

class AnimatorWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first Read, which asks the global registry to create an action by
        // its path.
        GameActions::RegisterEffectActionCreators();
        AnimatorDispatch::Instance().Clear();
        // The squad's ability: every animator kind and the terrain and on-executer triggers.
        squadList = {
            Read("actions\\ability\\animator_set_state",
                 [](AttrBuilder& b)
                 {
                     b.String("state_machine_name", "stance")
                         .String("do_action_state_name", "crouch")
                         .String("undo_action_state_name", "stand");
                 }),
            Read("actions\\ability\\animator_set_event",
                 [](AttrBuilder& b) { b.String("event_name", "Rally"); }),
            Read("actions\\ability\\animator_set_action", [](AttrBuilder& b)
                 { b.String("action_name", "flash").Bool("fire_and_forget", true); }),
            Read("actions\\ability\\animator_set_action",
                 [](AttrBuilder& b) { b.String("action_name", "aura"); }),
            Read("actions\\ability\\animator_set_action_local", [](AttrBuilder& b)
                 { b.String("action_name_ally", "cheer").String("action_name_enemy", "dread"); }),
            Read("actions\\ability\\trigger_dca_action",
                 [](AttrBuilder& b) {
                     b.String("dca_action_name", "dust")
                         .Number("duration", "1")
                         .Bool("is_terrain_only", true);
                 }),
            Read("actions\\ability\\trigger_dca_action_on_executer", [](AttrBuilder& b)
                 { b.String("dca_action_name", "beam").Number("duration", "0.5"); }),
        };
        // The 3-second trigger on one entity.
        entityList = {Read("actions\\ability\\trigger_dca_action", [](AttrBuilder& b)
                           { b.String("dca_action_name", "sparks").Number("duration", "3"); })};
        // A creator may give back null. A failed assertion in SetUp also keeps the test body from
        // running, so Run does not see a null entry in the lists.
        for (const ActionInfo* info : squadList)
        {
            ASSERT_NE(info, nullptr);
        }
        ASSERT_NE(entityList[0], nullptr);
    }
    void TearDown() override { AnimatorDispatch::Instance().Clear(); }

    // Builds an "action" table that refers to the path, lets the caller add its fields, and passes
    // the result through text before reading it, so the values arrive as they would from a written
    // file. The same path then selects the creator in the registry, which reads from inside the
    // entered table.
    ActionInfo* Read(const char* path, const std::function<void(AttrBuilder&)>& fill)
    {
        AttrBuilder b;
        b.BeginTable("action").Reference(path);
        fill(b);
        b.EndTable();
        // The fixture owns the trees through pointers, so a tree stays at its address when the
        // vector grows and lives until the fixture is destroyed.
        trees.push_back(std::make_unique<AttributeTree>(testsupport::ThroughText(b.Finish())));
        AttributesInterface attributes(*trees.back(), "abilities\\fixture");
        attributes.EnterTable("action");
        return ActionInfoRegistry::Global().CreateActionInfo(path, &attributes);
    }

    // 45 ticks: the lists run at tick 0; a member joins at tick 5; the squad loses all its
    // members at tick 30; the effects are stopped at tick 40. With `resumeAfter` the world's
    // running actions are saved after that tick and the run goes on with the ones read back;
    // those it saved are parked, never updated again (they still hear the squad).
    RunResult Run(bool drain, int resumeAfter = -1)
    {
        RunResult result;
        TerrainLog terrain;
        // Installed before the world exists and removed after the inner scope has destroyed it, so
        // anything the actions post while they are torn down still finds a live poster.
        TerrainActionPoster::SetInstance(&terrain);
        {
            simtest::SimWorld sim;
            ActionWorld actions;
            actions.MakeCurrent();
            // Lives to the end of the run. It takes over the original actions on a resume, so that
            // they are not destroyed while ticks are still being recorded.
            ActionUpdater parked;
            const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\trooper", {});
            // Spawned first to receive id 1; the squad's three members follow as 2 to 4. The
            // golden list depends on this order.
            Entity* executer = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
            Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\troopers"), unit,
                                          simtest::kPlayerA, 3, 10.0f, 0.0f);
            Target squadTarget;
            squadTarget.SetSquad(*squad);
            Target entityTarget;
            // Member index 1 is entity 3, which is why "sparks" appears on 3 alone. It is #4
            // there, since flash, aura and cheer|dread already took the first three numbers on
            // that entity.
            entityTarget.SetEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs()[1]));
            const ConstOwnerPointer owner(executer);
            AnimatorRecordingSink sink;
            for (int tick = 0; tick < 45; ++tick)
            {
                if (tick == 0)
                {
                    ExecuteActionList(DefaultActionExecuteContext(), squadList, owner, squadTarget,
                                      1);
                    ExecuteActionList(DefaultActionExecuteContext(), entityList, owner,
                                      entityTarget, 1);
                }
                if (tick == 5)
                {
                    // Entity 5 receives only the lasting actions, aura and cheer|dread, numbered
                    // #1 and #2 by its own count. It gets no stance, event or flash, which were
                    // one-time effects of tick 0.
                    squad->AddEntity(*sim.Spawn(unit, simtest::kPlayerA, 20.0f, 0.0f));
                }
                if (tick == 30)
                {
                    // Walks a copy of the ids, because removing a member changes the squad's own
                    // list while the loop is running.
                    for (uint32_t id : std::vector<uint32_t>(squad->GetMemberIDs()))
                    {
                        squad->RemoveEntity(*sim.world.GetEntityFromID(id));
                    }
                }
                if (tick == 40)
                {
                    // Ends the actions still held by the updater. Their undo sets the stance back
                    // to stand on entities 2 to 4, although these left the squad ten ticks
                    // earlier; entity 5 never crouched and gets nothing.
                    actions.GetUpdater().Clear();
                }
                sim.world.Simulate();
                actions.GetUpdater().Update();
                if (drain)
                {
                    // Emptied on each tick, so that Describe returns only the records of this one.
                    sink.Clear();
                    AnimatorDispatch::Instance().Flush(sink);
                    for (const std::string& line : sink.Describe())
                    {
                        result.records.push_back(std::to_string(tick) + ": " + line);
                    }
                    // Terrain lines are added after the tick's drained records, whatever the order
                    // of issue. That is why "dust" closes tick 0 in the golden list although its
                    // action stands before "beam" in the squad's list.
                    for (const std::string& line : terrain.lines)
                    {
                        result.records.push_back(std::to_string(tick) + ": " + line);
                    }
                }
                else
                {
                    // The headless run throws its records away undelivered; only its checksums are
                    // of use to the test.
                    AnimatorDispatch::Instance().Clear();
                }
                terrain.lines.clear();
                CRCBlock block;
                sim.world.GetSyncToken(block);
                // The running actions are added to the same block as the world, so a timer or id
                // that differs between runs changes the checksum even when the world itself
                // agrees.
                actions.GetUpdater().AddSyncCRCEntries(block);
                result.checksums.push_back(block.GetCRCValue());
                // The default of -1 matches no tick, so an ordinary run never enters this branch
                // and resavedTheSame stays true.
                if (tick == resumeAfter)
                {
                    const worldchunktest::Bytes saved =
                        worldchunktest::Write([&](fs::Chunky& c) { actions.Save(c); });
                    // Moves the running groups out so that Load fills an empty updater. Clearing
                    // them instead would issue their undo records, as happens at tick 40. Saving
                    // once more right after the load must give the same bytes.
                    parked.TakeGroupsFrom(actions.GetUpdater());
                    worldchunktest::Read(saved, [&](fs::Chunky& c) { actions.Load(c); });
                    result.resavedTheSame =
                        worldchunktest::Write([&](fs::Chunky& c) { actions.Save(c); }) == saved;
                }
            }
        }
        // Taken out before the log goes out of scope, which would leave the global pointer
        // dangling. The Clear after it drops records issued while the world was being destroyed.
        TerrainActionPoster::SetInstance(nullptr);
        AnimatorDispatch::Instance().Clear();
        return result;
    }

    std::vector<std::unique_ptr<AttributeTree>> trees;
    ActionList squadList;
    ActionList entityList;
};

TEST_F(AnimatorWorldTest, AbilityEffectsGiveTheGoldenRecordsAndTheSameChecksums)
{
    const RunResult first = Run(true);
    // Entity 1 is the executer, 2 to 4 the squad's members, 5 the member that joins.
    const std::vector<std::string> golden = {
        "0: 2 state stance:crouch@0",
        "0: 3 state stance:crouch@0",
        "0: 4 state stance:crouch@0",
        "0: 2 event Rally",
        "0: 3 event Rally",
        "0: 4 event Rally",
        "0: 2 start #1 flash owner 1000 persist 0@0",
        "0: 3 start #1 flash owner 1000 persist 0@0",
        "0: 4 start #1 flash owner 1000 persist 0@0",
        "0: 2 start #2 aura owner 1000 persist 1@0",
        "0: 3 start #2 aura owner 1000 persist 1@0",
        "0: 4 start #2 aura owner 1000 persist 1@0",
        "0: 2 start #3 cheer|dread owner 1000 persist 1@0",
        "0: 3 start #3 cheer|dread owner 1000 persist 1@0",
        "0: 4 start #3 cheer|dread owner 1000 persist 1@0",
        "0: 1 actor target=2",
        "0: 1 start #1 beam owner 1000 persist 1@0",
        "0: 1 actor target=3",
        "0: 1 start #2 beam owner 1000 persist 1@0",
        "0: 1 actor target=4",
        "0: 1 start #3 beam owner 1000 persist 1@0",
        "0: 3 start #4 sparks owner 1000 persist 1@0",
        "0: terrain start #1 dust at 11",
        "5: 5 start #1 aura owner 1000 persist 1@0",
        "5: 5 start #2 cheer|dread owner 1000 persist 1@0",
        "5: 1 stop #1",
        "5: 1 stop #2",
        "5: 1 stop #3",
        "10: terrain stop #1",
        "30: 2 stop #2",
        "30: 3 stop #2",
        "30: 4 stop #2",
        "30: 5 stop #1",
        "30: 2 stop #3",
        "30: 3 stop #3",
        "30: 4 stop #3",
        "30: 5 stop #2",
        "30: 3 stop #4",
        "40: 2 state stance:stand@0",
        "40: 3 state stance:stand@0",
        "40: 4 state stance:stand@0",
    };
    // The stops follow from the durations at ten ticks a second: beam with 0.5 ends at tick 5,
    // dust with 1 at tick 10 and sparks with 3 at tick 30. Flash was sent with persist 0 and has
    // no stop line. Beam runs on the executer once per squad member, each start preceded by the
    // actor target it points at.
    EXPECT_EQ(first.records, golden);
    if (first.records != golden)
    {
        for (const std::string& line : first.records)
        {
            // Prints the records in the form of the golden initializer, with indent, quotes and
            // comma, so an intended change can be pasted in.
            std::printf("        \"%s\",\n", line.c_str());
        }
    }
    const RunResult second = Run(true);
    const RunResult headless = Run(false);
    EXPECT_EQ(first.records, second.records);
    EXPECT_EQ(first.checksums, second.checksums);
    // The headless run has no records to compare, so equal checksums are the evidence that the
    // simulation does not depend on anyone draining.
    EXPECT_EQ(first.checksums, headless.checksums);

    // Resumed from saved running actions after the join, and again before the stop at
    // tick 40: the same records and checksum stream.
    for (int tick : {7, 33})
    {
        // Tick 7 falls while dust is still running, so its remaining time and terrain id must
        // survive the save for "terrain stop #1" to come at tick 10. At tick 33 the squad is
        // already empty and only the return to stand is still to come.
        const RunResult resumed = Run(true, tick);
        EXPECT_TRUE(resumed.resavedTheSame) << tick;
        EXPECT_EQ(resumed.records, golden) << tick;
        EXPECT_EQ(resumed.checksums, first.checksums) << tick;
    }
}
}  // namespace

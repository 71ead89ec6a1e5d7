// The game world's running actions: a squad of entities is the target of action lists read
// from a blueprint fixture; the world's updater owns what the list runs hand it and advances
// it once per step, and the step's checksums repeat exactly, whatever else the process
// allocates meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/isaliveaction.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "support/probeactions.h"

namespace
{
using testsupport::Probe;
using testsupport::Probes;

// The fixture blueprint: a delay of 0.3 s (3 ticks), a repeat every 0.5 s (5 ticks) three
// times, and a probe that runs for the whole match.
AttributeTree FixtureBlueprint()
{
    AttrBuilder b;
    b.BeginTable("delay_list");
    b.BeginTable().Reference("actions\\ability\\delay").Number("delay", "0.3");
    b.BeginTable("delayed_actions");
    Probe(b, "delayed", {{"lifetime", "2"}});
    b.EndTable().EndTable().EndTable();
    b.BeginTable("repeat_list");
    b.BeginTable().Reference("actions\\ability\\repeat_action");
    b.Number("frequency", "0.5").Number("number_of_repeats", "3");
    b.BeginTable("sub_actions");
    Probe(b, "repeated", {{"lifetime", "1"}});
    b.EndTable().EndTable().EndTable();
    b.BeginTable("lasting_list");
    Probe(b, "lasting");
    b.EndTable();
    return testsupport::ThroughText(b.Finish());
}

class ActionWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameActions::RegisterActionCreators();
        testsupport::RegisterProbeActions();
        Probes() = {};
        m_setup.Reset();
        m_setup.SetRandomSeed(77);
        ModSetup::SetInstance(&m_setup);
        tree = FixtureBlueprint();
        AttributesInterface attributes(tree, "abilities\\world_fixture");
        for (auto [name, list] :
             {std::pair{"delay_list", &delayList}, std::pair{"repeat_list", &repeatList},
              std::pair{"lasting_list", &lastingList}})
        {
            LoadActionListInTable(*list, attributes, ActionInfoRegistry::Global(), name);
        }
    }
    void TearDown() override { ModSetup::SetInstance(nullptr); }

    static Squad* SpawnSquad(ModWorld& world, int count)
    {
        Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
        for (int i = 0; i < count; ++i)
        {
            const Math::Vector3f position{static_cast<float>(i), 0.0f, 2.0f};
            Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, position);
            entity->SetEntityFlag(Entity::EF_Alive);
            world.SpawnEntity(*entity, position);
            squad->AddEntity(*entity);
        }
        return squad;
    }

    // A 200-tick match: the lists run on the squad at ticks 0, 50, 100 and 150; each step's
    // checksum of the world and of its updater. `noise` allocates between the steps.
    std::vector<uint32_t> RunMatch(bool noise)
    {
        std::vector<uint32_t> checksums;
        std::vector<std::unique_ptr<char[]>> unrelated;
        ModWorld world;
        Squad* squad = SpawnSquad(world, 3);
        for (int32_t tick = 0; tick < 200; ++tick)
        {
            if (tick % 50 == 0)
            {
                for (const ActionList* list : {&delayList, &repeatList, &lastingList})
                {
                    ExecuteActionListOnSquads({squad}, *list, ConstOwnerPointer(squad));
                }
            }
            Probes().now = tick + 1;  // the update this step makes
            world.Simulate();
            CRCBlock block;
            world.GetSyncToken(block);
            world.GetActions().GetUpdater().AddSyncCRCEntries(block);
            checksums.push_back(block.GetCRCValue());
            if (noise)
            {
                unrelated.push_back(std::make_unique<char[]>(17 + static_cast<size_t>(tick) * 3));
                ActionInfoRegistry::Global().CreateActionInfo("actions\\test\\probe", nullptr);
            }
        }
        return checksums;
    }

    ModSetup m_setup;
    AttributeTree tree;
    ActionList delayList;
    ActionList repeatList;
    ActionList lastingList;
};

TEST_F(ActionWorldTest, TheWorldsUpdaterOwnsWhatListRunsHandIt)
{
    ModWorld world;
    Squad* squad = SpawnSquad(world, 3);
    for (const ActionList* list : {&delayList, &repeatList, &lastingList})
    {
        ExecuteActionListOnSquads({squad}, *list, ConstOwnerPointer(squad));
    }
    // One group per member and list, each wrapped so that it ends with its target.
    const ActionUpdater& updater = world.GetActions().GetUpdater();
    ASSERT_EQ(updater.GetGroupCount(), 9u);
    const char* names[] = {"DelayAction", "RepeatAction", "ProbeAction"};
    for (size_t i = 0; i < updater.GetGroupCount(); ++i)
    {
        const auto* wrapper =
            dynamic_cast<const IsAliveAction*>(updater.GetGroups()[i].actions.at(0).get());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_STREQ(wrapper->GetWrapped().GetName(), names[i / 3]);
        EXPECT_EQ(updater.GetGroups()[i].handle, static_cast<int32_t>(i));
    }
    for (int32_t tick = 0; tick < 20; ++tick)
    {
        Probes().now = tick + 1;
        world.Simulate();
    }
    // The delay's list runs on update n + 1 for each member; the repeat's on 1, 1 + f, 1 + 2f.
    EXPECT_EQ(Probes().Times("delayed", "execute"), (std::vector<int32_t>{4, 4, 4}));
    EXPECT_EQ(Probes().Times("repeated", "execute"),
              (std::vector<int32_t>{1, 1, 1, 6, 6, 6, 11, 11, 11}));
    // Only the lasting probes remain; the world's end deletes them.
    EXPECT_EQ(updater.GetGroupCount(), 3u);
    EXPECT_EQ(Probes().Times("lasting", "delete").size(), 0u);
    world.DestroyWorld();
}

TEST_F(ActionWorldTest, StepsRepeatTheirChecksumsExactly)
{
    const std::vector<uint32_t> first = RunMatch(false);
    const std::vector<uint32_t> second = RunMatch(false);
    const std::vector<uint32_t> noisy = RunMatch(true);
    ASSERT_EQ(first.size(), 200u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, noisy);
    // The running actions show in the checksums: they are not all alike.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 200);
    EXPECT_EQ(Probes().Times("lasting", "delete").size(), 3u * 4u * 3u);
}
}  // namespace

#include "game/gamemod/simulation/hold/holdcommandcheck.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/command/flagdata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "holdworld.h"

namespace
{
using holdtest::Marker;
using simtest::kEnemy;
using simtest::kPlayerA;
using R = HoldCommandCheck;

struct HoldCommandCheckTest : holdtest::HoldWorld, ::testing::Test
{
    HoldCommandCheckTest()
    {
        bunker = Bunker({Marker(0, 0.0f, -3.0f, true), Marker(1, 0.0f, 3.0f)});
        squad = MakeSquad(1);
        member = Member(squad, 0);
        enemy = sim.world.GetEntityFromID(
            sim.SpawnSquad(squadBlueprint, soldier, kEnemy, 1, 30.0f, 30.0f)->GetMemberIDs()[0]);
    }
    template <typename Record>
    R::Result Check(Entity* receiver, uint32_t commandID, const Record& data,
                    R::Named* named = nullptr)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandEntity(commandID, false, sim.world.GetPlayerFromID(kPlayerA), *receiver);
        EXPECT_TRUE(PackCustomData(*command, data));
        return R::Check(*command, named);
    }
    SlotData Slot(const Entity* hold, int32_t id) const
    {
        SlotData data;
        data.target.SetEntity(*hold);
        data.slotID = id;
        return data;
    }
    Entity* bunker = nullptr;
    Squad* squad = nullptr;
    Entity* member = nullptr;
    Entity* enemy = nullptr;
};

TEST_F(HoldCommandCheckTest, HoldsSlotsAndReceiversAreResolvedAgainstTheWorld)
{
    GarrisonLoadData noSlot;
    noSlot.hold.SetEntity(*bunker);
    GarrisonLoadData notAHold;
    notAHold.hold.SetEntity(*enemy);
    GarrisonLoadData unknownSlot = noSlot;
    unknownSlot.slotID = 7;
    LoadData load;
    load.target.SetEntity(*bunker);
    struct Case
    {
        const char* what;
        R::Result result;
        R::Result expected;
    };
    const Case cases[] = {
        {"a slot of the hold", Check(member, CMD_MoveToSlot, Slot(bunker, 1)), R::HC_Ok},
        {"the entrance", Check(member, CMD_MoveAwayFromSlot, Slot(bunker, 0)), R::HC_Ok},
        {"no such slot", Check(member, CMD_MoveToSlot, Slot(bunker, 9)), R::HC_UnknownSlot},
        {"slot -1 in slot data", Check(member, CMD_MoveToSlot, Slot(bunker, -1)),
         R::HC_UnknownSlot},
        {"no slot in a load", Check(member, CMD_Load, noSlot), R::HC_Ok},
        {"a slot the hold lacks", Check(member, CMD_Unload, unknownSlot), R::HC_UnknownSlot},
        {"a unit as the hold", Check(member, CMD_Load, notAHold), R::HC_NotAHold},
        {"load data", Check(member, SCMD_Load, load), R::HC_Ok},
        {"another player's unit", Check(enemy, CMD_MoveToSlot, Slot(bunker, 1)),
         R::HC_NotOwnReceiver},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, c.expected) << c.what << ": " << R::Describe(c.result);
    }
    R::Named named;
    EXPECT_EQ(Check(member, CMD_MoveToSlot, Slot(bunker, 9), &named), R::HC_UnknownSlot);
    EXPECT_EQ(named.holdID, bunker->GetID());
    EXPECT_EQ(named.slotID, 9);
}

TEST_F(HoldCommandCheckTest, OtherPayloadsPassAndBrokenOnesAreRefused)
{
    std::unique_ptr<WorldCommand> plain = WorldDoCommandEntity(CMD_Stop, false, nullptr, *member);
    EXPECT_EQ(R::Check(*plain), R::HC_NotAHoldCommand);
    EXPECT_TRUE(R::Passes(R::HC_NotAHoldCommand));
    const uint8_t shortSlot[] = {3, 1, 0};
    ASSERT_TRUE(plain->SetCustomDataRaw(23, shortSlot, sizeof(shortSlot)));
    EXPECT_EQ(R::Check(*plain), R::HC_Unreadable);
    // A hold that is despawned is no place to go.
    sim.world.DespawnEntity(*bunker);
    EXPECT_EQ(Check(member, CMD_MoveToSlot, Slot(bunker, 1)), R::HC_HoldNotSpawned);
}
}  // namespace

/*
 * Packs hold orders into world commands and compares the checker's verdict with the expected one,
 * then does the same for the decoding of unload targets. The fixture provides a bunker with two
 * slots, a squad of the ordering player and one enemy entity. Check wraps a payload in a command
 * and passes it to HoldCommandCheck, which looks up the hold, the slot and the receiver in the
 * live world, so the same payload can get a different verdict after a despawn.
 */
#include "game/gamemod/simulation/hold/holdcommandcheck.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/command/flagdata.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "holdworld.h"

namespace
{
using holdtest::Marker;
using simtest::kEnemy;
using simtest::kPlayerA;
using R = HoldCommandCheck;

// Both bases are complete before the constructor body runs, so it can already use the world
// helpers of HoldWorld. Each test gets a new world.
struct HoldCommandCheckTest : holdtest::HoldWorld, ::testing::Test
{
    HoldCommandCheckTest()
    {
        // Slot 0 is the entrance, set by the last argument, and slot 1 is an ordinary one. Any
        // other slot number is unknown to this bunker.
        bunker = Bunker({Marker(0, 0.0f, -3.0f, true), Marker(1, 0.0f, 3.0f)});
        squad = MakeSquad(1);
        member = Member(squad, 0);
        enemy = sim.world.GetEntityFromID(
            sim.SpawnSquad(squadBlueprint, soldier, kEnemy, 1, 30.0f, 30.0f)->GetMemberIDs()[0]);
    }
    // The command is issued by player A whoever receives it, which is how an enemy receiver
    // produces HC_NotOwnReceiver. The payload must pack, or the expectation here fails before the
    // verdict is compared.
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
    // The slot number keeps its default here, which a load accepts as no particular slot. The copy
    // further down sets 7, which the bunker does not have.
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
    // The verdicts are computed while the table is built, and the loop only compares them. A slot
    // of -1 is refused in slot data, which has to name a slot, while load data may leave it open.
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
    // The optional output names the hold and the slot the order asked for, even though the order
    // is refused.
    R::Named named;
    EXPECT_EQ(Check(member, CMD_MoveToSlot, Slot(bunker, 9), &named), R::HC_UnknownSlot);
    EXPECT_EQ(named.holdID, bunker->GetID());
    EXPECT_EQ(named.slotID, 9);
}

TEST_F(HoldCommandCheckTest, OtherPayloadsPassAndBrokenOnesAreRefused)
{
    std::unique_ptr<WorldCommand> plain = WorldDoCommandEntity(CMD_Stop, false, nullptr, *member);
    EXPECT_EQ(R::Check(*plain), R::HC_NotAHoldCommand);
    // A command without hold data is none of the checker's business, so this verdict counts as
    // passing although it is not HC_Ok.
    EXPECT_TRUE(R::Passes(R::HC_NotAHoldCommand));
    // Three bytes are too few for the record this kind of data announces, so the checker reports
    // it as unreadable instead of reading past the end.
    const uint8_t shortSlot[] = {3, 1, 0};
    ASSERT_TRUE(plain->SetCustomDataRaw(23, shortSlot, sizeof(shortSlot)));
    EXPECT_EQ(R::Check(*plain), R::HC_Unreadable);
    // A hold that is despawned is no place to go.
    sim.world.DespawnEntity(*bunker);
    EXPECT_EQ(Check(member, CMD_MoveToSlot, Slot(bunker, 1)), R::HC_HoldNotSpawned);
}
}  // namespace

namespace
{
// An unload order names a position inside the world, a squad, both, or (without data)
// nothing; anything else is refused with the output untouched.
TEST_F(HoldCommandCheckTest, UnloadTargetsAreReadAndBounded)
{
    // Builds a command, lets the caller fill in its data and returns it by value, so each row of
    // the table owns its command.
    const auto order = [](auto pack)
    {
        WorldCommand command(SCMD_Unload, WorldCommand::PT_Immediate, kPlayerA);
        pack(command);
        return command;
    };
    Target inside;
    inside.SetPosition({5.0f, 0.0f, 6.0f});
    Target outside;
    outside.SetPosition({1.0e6f, 0.0f, 0.0f});
    Target group;
    group.SetSquad(*squad);
    struct Case
    {
        const char* name;
        WorldCommand command;
        bool accepted;
        bool hasPosition;
        const Squad* squad;
    };
    // With two targets the first must be a position and the second a squad. A position in the
    // second place refuses the whole order, as does a first position outside the world, even when
    // the squad beside it is valid.
    const Case cases[] = {
        {"no data", order([](WorldCommand&) {}), true, false, nullptr},
        {"a position", order([&](WorldCommand& c) { SetCommandSingleTargetData(c, inside); }), true,
         true, nullptr},
        {"a squad", order([&](WorldCommand& c) { SetCommandSingleTargetData(c, group); }), true,
         false, squad},
        {"both", order([&](WorldCommand& c) { PackCommandDualTarget(c, inside, group); }), true,
         true, squad},
        {"outside the world",
         order([&](WorldCommand& c) { SetCommandSingleTargetData(c, outside); }), false, false,
         nullptr},
        {"both, outside", order([&](WorldCommand& c) { PackCommandDualTarget(c, outside, group); }),
         false, false, nullptr},
        {"both, no squad",
         order([&](WorldCommand& c) { PackCommandDualTarget(c, inside, inside); }), false, false,
         nullptr},
        {"another kind", order([&](WorldCommand& c) { SetCommandFlagData(c, 3u); }), false, false,
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnloadTarget out;
        // A recognisable value set beforehand shows whether a refused order wrote to the output
        // before it was turned down.
        out.position = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(GetUnloadTargetFromCommand(c.command, out), c.accepted);
        EXPECT_EQ(out.hasPosition, c.hasPosition);
        EXPECT_EQ(out.squad, c.squad);
        if (!c.accepted)
        {
            EXPECT_EQ(out.position, (Math::Vector3f{9.0f, 9.0f, 9.0f})) << "untouched";
        }
    }
}
}  // namespace

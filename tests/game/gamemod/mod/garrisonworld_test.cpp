// Garrisons on the sample mod: two Vendrake line squads walk into the field bunker (four
// windows, a back entrance) on orders through the world's command entry, and the combat slot
// manager rates them by their carbines against the sample armour types while an Ordovar squad
// comes up in front. Two runs give the same checksums. Hold orders the world's check refuses
// leave the squad and the bunker as they were.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "statesworld.h"
#include "support/tracecapture.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

class GarrisonWorld : public checkstest::StatesWorld
{
protected:
    void SetUp() override { StartStates(); }

    Squad* Line(const char* squad, const char* member, uint32_t owner, int count, float x, float z)
    {
        Squad* made = m_world->CreateSquad(Group(squad), owner);
        for (int i = 0; i < count; ++i)
        {
            made->AddEntity(*SpawnAt(member, owner, x + 1.5f * static_cast<float>(i), z));
        }
        return made;
    }
    void Load(Squad* squad, Entity* hold)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
            SCMD_Load, false, m_world->GetPlayerFromID(squad->GetOwnerID()), *squad);
        Target target;
        target.SetEntity(*hold);
        ASSERT_TRUE(SingleTargetData(target).Write(*command));
        m_world->DoCommand(*command);
    }
    // The garrison match: the checksum after every tick.
    std::vector<uint32_t> Run(int ticks)
    {
        bunker = SpawnAt("ebps\\vendrake\\ember_bunker", kVendrake, 0.0f, 0.0f);
        first = Line("sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman", kVendrake, 2,
                     -8.0f, -6.0f);
        second = Line("sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman", kVendrake, 2,
                      6.0f, -6.0f);
        Load(first, bunker);
        Load(second, bunker);
        std::vector<uint32_t> checksums;
        for (int tick = 0; tick < ticks; ++tick)
        {
            if (tick == 150)
            {
                enemy = Line("sbps\\ordovar\\quarry_line", "ebps\\ordovar\\quarry_slinger",
                             kOrdovar, 2, -1.0f, 22.0f);
            }
            m_world->Simulate();
            CRCBlock block;
            m_world->GetSyncToken(block);
            checksums.push_back(block.GetCRCValue());
        }
        return checksums;
    }
    HoldExt& Hold() const { return *GetEntityHoldExt(bunker); }

    Entity* bunker = nullptr;
    Squad* first = nullptr;
    Squad* second = nullptr;
    Squad* enemy = nullptr;
};

TEST_F(GarrisonWorld, TwoSquadsWalkInAndAreRatedAgainstTheSampleArmourTypes)
{
    Run(220);
    ASSERT_TRUE(Hold().IsSquadHeld(*first));
    ASSERT_TRUE(Hold().IsSquadHeld(*second));
    const CombatHold& combat = Hold().GetHold().GetCombatHold();
    const CombatHold::CombatSlotManager& manager = combat.GetSlotManager();
    EXPECT_EQ(combat.GetOccupants().size(), 4u);
    ASSERT_FALSE(manager.GetRatings().empty()) << "rated per armour type";
    EXPECT_EQ(manager.GetRatings().size() % 4, 0u);
    for (size_t i = 1; i < manager.GetRatings().size(); ++i)
    {
        EXPECT_LE(manager.GetRatings()[i - 1].rating, manager.GetRatings()[i].rating);
    }
    EXPECT_GT(manager.GetRatings().back().rating, 0.0f) << "the carbine does damage";
    // The sample riflemen stand in a posture, so each has a holdable extension: the four take
    // the four windows and stand in them, seen from outside.
    EXPECT_TRUE(manager.GetFreeSlots().empty());
    EXPECT_EQ(manager.GetOccupiedSlots().size(), 4u);
    for (const Squad* squad : {first, second})
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = m_world->GetEntityFromID(id);
            ASSERT_NE(GetHoldableExt(member), nullptr);
            EXPECT_NE(GetHoldableExt(member)->GetSlot(), nullptr);
            EXPECT_EQ(StateGarrison::Of(member)->GetLastKnownState(), StateGarrison::STATE_INSLOT);
            EXPECT_TRUE(member->HasEntityFlag(Entity::EF_Visible));
        }
    }
}

TEST_F(GarrisonWorld, TwoRunsGiveTheSameChecksums)
{
    const std::vector<uint32_t> once = Run(200);
    TearDown();
    SetUp();
    EXPECT_EQ(Run(200), once);
}
}  // namespace

namespace
{
// Hold orders from a station's stream that name no hold, a slot the hold lacks or another
// player's squad are refused before they run: the squad, the hold and its reservations stay as
// they were, and the trace names the command, the hold and the slot.
TEST_F(GarrisonWorld, ARefusedHoldOrderChangesNothingAndIsTracedWithItsHoldAndSlot)
{
    bunker = SpawnAt("ebps\\vendrake\\ember_bunker", kVendrake, 0.0f, 0.0f);
    first = Line("sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman", kVendrake, 2,
                 -8.0f, -6.0f);
    enemy = Line("sbps\\ordovar\\quarry_line", "ebps\\ordovar\\quarry_slinger", kOrdovar, 1, 10.0f,
                 20.0f);
    Entity* member = m_world->GetEntityFromID(first->GetMemberIDs()[0]);
    Entity* stranger = m_world->GetEntityFromID(enemy->GetMemberIDs()[0]);
    const auto squadLoad = [&](uint32_t player, Entity& hold)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquad(SCMD_Load, false, m_world->GetPlayerFromID(player), *first);
        LoadData data;
        data.target.SetEntity(hold);
        EXPECT_TRUE(PackCustomData(*command, data));
        return command;
    };
    std::unique_ptr<WorldCommand> toSlot =
        WorldDoCommandEntity(CMD_MoveToSlot, false, m_world->GetPlayerFromID(kVendrake), *member);
    SlotData slot;
    slot.target.SetEntity(*bunker);
    slot.slotID = 9;
    ASSERT_TRUE(PackCustomData(*toSlot, slot));
    struct Case
    {
        const char* what;
        std::unique_ptr<WorldCommand> command;
        std::string traced;
    };
    Case cases[] = {
        {"a unit as the hold", squadLoad(kVendrake, *stranger),
         "refused command " + std::to_string(SCMD_Load) + " for hold " +
             std::to_string(stranger->GetID()) + " slot -1"},
        {"another player's squad", squadLoad(kOrdovar, *bunker),
         "refused command " + std::to_string(SCMD_Load) + " for hold " +
             std::to_string(bunker->GetID()) + " slot -1"},
        {"a slot the bunker lacks", std::move(toSlot),
         "refused command " + std::to_string(CMD_MoveToSlot) + " for hold " +
             std::to_string(bunker->GetID()) + " slot 9"},
    };
    const SquadHoldableExt* holdable = GetSquadHoldableExt(first);
    ASSERT_NE(holdable, nullptr);
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TraceCapture trace("refused command");
        m_world->DoCommand(*c.command);
        m_world->Simulate();
        ASSERT_EQ(trace.Size(), 1u);
        EXPECT_NE(trace.Lines()[0].find(c.traced), std::string::npos) << trace.Lines()[0];
        EXPECT_EQ(holdable->GetHoldableState(), SquadHoldableExt::HS_None);
        EXPECT_FALSE(holdable->HasHoldEntity());
        EXPECT_FALSE(Hold().IsSquadLoading(*first)) << "no reservation";
        EXPECT_FALSE(Hold().IsSquadHeld(*first));
        EXPECT_FALSE(StateGarrison::Of(member)->IsActive());
    }
    // A load order the squad takes brings it in.
    Load(first, bunker);
    for (int tick = 0; tick < 300 && !Hold().IsSquadHeld(*first); ++tick)
    {
        m_world->Simulate();
    }
    EXPECT_TRUE(Hold().IsSquadHeld(*first));
}
}  // namespace

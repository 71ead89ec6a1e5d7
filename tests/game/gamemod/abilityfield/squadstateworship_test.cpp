// Worship: orders absorbed or not by the can-interrupt flag, members animated once they stand,
// a re-setup after a member joins, the end switching every member off, and the shrine's
// destruction ending the worship with the completion actions at the shrine's last position.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "abilityworld.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/worshipaction.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/states/animatingstate.h"
#include "game/gamemod/simulation/states/squadstateworship.h"

namespace
{
using checkstest::kVendrake;

class WorshipTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("EBPs/pilgrim.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_folder.Write("EBPs/shrine.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_folder.Write("EBPs/walker.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\n");
        m_folder.Write("SBPs/pilgrims.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_worship_ext = { on_start_actions = {}, on_completion_actions = { "
                       "<actions\\ability\\delay> { delay = 5 } } }\n");
        m_folder.Write("EBPs/kneeler.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\nposture_ext = {}\n");
        m_folder.Write("formation/two_rows.attr", "formation_bag = {}\n");
        Begin();
        squad = m_world->CreateSquad(Group("sbps\\pilgrims"), kVendrake);
        for (int i = 0; i < 3; ++i)
        {
            squad->AddEntity(*SpawnAt("ebps\\pilgrim", kVendrake, static_cast<float>(i), 0.0f));
        }
        shrine = SpawnAt("ebps\\shrine", kVendrake, 1.0f, 1.0f);
    }
    WorldCommand Worship(bool canInterrupt, int32_t formation = -1) const
    {
        WorldCommand command(SCMD_Worship, WorldCommand::PT_Immediate, kVendrake);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        SlotData data;
        data.target.SetEntity(*shrine);
        data.slotID = formation >= 0 ? formation
                                     : static_cast<int32_t>(Group("formation\\two_rows")->GetID());
        data.flag = canInterrupt;
        EXPECT_TRUE(PackCustomData(command, data, CustomDataKind::WorshipSlotData));
        return command;
    }
    WorldCommand Plain(uint32_t id) const
    {
        WorldCommand command(id, WorldCommand::PT_Immediate, kVendrake);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        return command;
    }
    SquadStateWorship* State() const
    {
        return dynamic_cast<SquadStateWorship*>(squad->GetController()->QIState(SSID_Worship));
    }
    Squad* squad = nullptr;
    Entity* shrine = nullptr;
};

// Without can-interrupt, move, attack-move, load and worship orders are absorbed and an exit
// request is ignored; with it they are not, and an exit request ends the worship.
TEST_F(WorshipTest, CanInterruptDecidesWhatIsAbsorbed)
{
    for (const bool canInterrupt : {false, true})
    {
        m_world->DoCommand(Worship(canInterrupt));
        SquadStateWorship* state = State();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->IsActive());
        EXPECT_FALSE(state->IsDone());
        for (uint32_t id : {uint32_t{SCMD_Move}, uint32_t{SCMD_AttackMove}, uint32_t{SCMD_Load},
                            uint32_t{SCMD_Worship}})
        {
            EXPECT_EQ(state->HandleCommand(Plain(id), false), !canInterrupt) << id;
        }
        EXPECT_FALSE(state->HandleCommand(Plain(SCMD_Stop), false));
        state->RequestExit();
        Step(2);
        EXPECT_EQ(state->IsActive(), !canInterrupt);
        if (state->IsActive())
        {
            m_world->DeleteEntity(shrine->GetID());
            Step(2);
            EXPECT_FALSE(state->IsActive());
            shrine = SpawnAt("ebps\\shrine", kVendrake, 1.0f, 1.0f);
        }
    }
}

// Members standing still are animated; a member joining makes the state set up again with the
// same key; the end leaves nobody animated.
TEST_F(WorshipTest, AnimatesStandingMembersAndSwitchesThemOffAtTheEnd)
{
    m_world->DoCommand(Worship(true));
    SquadStateWorship* state = State();
    ASSERT_NE(state, nullptr);
    int ticks = 0;
    while (state->GetAnimating().GetAnimatedMembers().size() < 3 && ticks < 300)
    {
        Step(1);
        ++ticks;
    }
    EXPECT_EQ(state->GetAnimating().GetAnimatedMembers().size(), 3u);
    const int32_t key = AnimatingState::KeyNumber(state->GetAnimating().GetKey());
    EXPECT_NE(key, 0);
    squad->AddEntity(*SpawnAt("ebps\\pilgrim", kVendrake, 6.0f, 0.0f));
    Step(1);
    EXPECT_EQ(AnimatingState::KeyNumber(state->GetAnimating().GetKey()), key);
    EXPECT_TRUE(state->IsActive());
    state->RequestExit();
    Step(2);
    EXPECT_FALSE(state->IsActive());
    EXPECT_TRUE(state->GetAnimating().GetAnimatedMembers().empty());
}

// A member in the middle of a posture change is switched on only once the change is over.
TEST_F(WorshipTest, AMemberChangingPostureIsAnimatedOnceTheChangeIsOver)
{
    Entity* pilgrim = m_world->GetEntityFromID(squad->GetMemberIDs()[0]);
    Entity* kneeler = SpawnAt("ebps\\kneeler", kVendrake, 4.0f, 0.0f);
    auto* posture = ExtensionCast<PostureExt*>(kneeler->GetController()->QI(EXTID_Posture));
    ASSERT_NE(posture, nullptr);
    posture->SetDecisionDelay(2);
    AnimatingState animating;
    animating.SetUp(dca::GetKey("ability_worship"));
    animating.Enter();
    animating.Update({pilgrim, kneeler});
    EXPECT_EQ(animating.GetAnimatedMembers(), std::vector<uint32_t>{pilgrim->GetID()});
    posture->SetDecisionDelay(0);
    animating.Update({pilgrim, kneeler});
    EXPECT_EQ(animating.GetAnimatedMembers(),
              (std::vector<uint32_t>{pilgrim->GetID(), kneeler->GetID()}));
    animating.Exit();
    EXPECT_TRUE(animating.GetAnimatedMembers().empty());
}

// The worship's destination starts with the squad's members: from the order on each member has
// a spot of its own in the worship's formation (one without would be sent to the shrine itself).
TEST_F(WorshipTest, TheFormationStartsWithTheSquadsMembers)
{
    m_world->DoCommand(Worship(false));
    SquadStateWorship* state = State();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    const DestinationFormationState& destination = state->GetDestination();
    EXPECT_EQ(destination.GetFormationGroup(), Group("formation\\two_rows"));
    std::set<std::pair<float, float>> spots;
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Math::Vector3f spot = destination.GetSpot(id);
        spots.insert({spot.x, spot.z});
    }
    EXPECT_EQ(spots.size(), 3u);
}

// Without a formation blueprint the worship ends at its first update; the shrine destroyed ends
// it and the completion actions run against the shrine's last position.
TEST_F(WorshipTest, EndsWithoutFormationOrShrine)
{
    m_world->DoCommand(Worship(false, 9999));
    SquadStateWorship* state = State();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->IsDone());
    Step(2);
    EXPECT_FALSE(state->IsActive());

    m_world->DoCommand(Worship(false));
    ASSERT_TRUE(state->IsActive());
    const Math::Vector3f where = shrine->GetPosition();
    m_world->DeleteEntity(shrine->GetID());
    Step(1);
    EXPECT_FALSE(state->IsActive());
    const ActionUpdater& updater = m_world->GetActions().GetUpdater();
    // The first worship's completion actions aimed at the shrine itself and end with it; the
    // second's aim at where it stood.
    ASSERT_EQ(updater.GetGroupCount(), 1u);
    const Target& target = updater.GetGroups().back().actions.front()->GetTarget();
    EXPECT_EQ(target.GetKind(), Target::TK_Position);
    EXPECT_FLOAT_EQ(target.GetPosition().x, where.x);
    EXPECT_FLOAT_EQ(target.GetPosition().z, where.z);
}
// The worship action orders the squad once for the same target and formation; stopping its
// state ends the worship and sends the squad to where it stands. With "move_to_exit" it leaves
// no state; a direction in the run moves the worshipped point back by it.
TEST_F(WorshipTest, WorshipActionOrdersOnceAndItsStopEndsTheWorship)
{
    Squad* walkers = m_world->CreateSquad(Group("sbps\\pilgrims"), kVendrake);
    for (int i = 0; i < 2; ++i)
    {
        walkers->AddEntity(
            *SpawnAt("ebps\\walker", kVendrake, 10.0f + static_cast<float>(i), 6.0f));
    }
    SquadController& controller = *walkers->GetController();
    auto* state = dynamic_cast<SquadStateWorship*>(controller.QIState(SSID_Worship));
    ASSERT_NE(state, nullptr);
    WorshipAction action;
    action.formation = Group("formation\\two_rows");
    const ConstOwnerPointer owner(walkers);
    Target at;
    at.SetEntity(*shrine);
    EXPECT_FALSE(action.CheckTarget(ConstOwnerPointer(shrine), at));  // not a squad
    Target player;
    player.SetPlayer(*m_world->GetPlayerFromID(kVendrake));
    EXPECT_FALSE(action.CheckTarget(owner, player));
    std::unique_ptr<Action> running = action.Execute(owner, at, DefaultActionExecuteContext());
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(state->IsActive());
    // "use_initial_position": the shrine's place, not the shrine.
    EXPECT_EQ(state->GetTarget().GetKind(), Target::TK_Position);
    EXPECT_FALSE(state->CanInterrupt());
    EXPECT_EQ(action.Execute(owner, at, DefaultActionExecuteContext()), nullptr);
    EXPECT_TRUE(running->IsAlive());
    EXPECT_TRUE(running->Update());
    Step(1);
    running->Stop();
    EXPECT_FALSE(state->IsActive());
    const WorldCommand* current = controller.GetCommandQueue().GetCurrentCommand();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetCommandID(), uint32_t{SCMD_Move});
    EXPECT_FALSE(running->Update());

    action.moveToExit = true;
    action.useInitialPosition = false;
    Target back;
    back.SetDirection({0.0f, 0.0f, 2.0f});
    const ActionExecuteContext context(nullptr, back, Target());
    EXPECT_EQ(action.Execute(owner, at, context), nullptr);
    ASSERT_TRUE(state->IsActive());
    EXPECT_TRUE(state->CanInterrupt());
    EXPECT_FLOAT_EQ(state->GetTarget().GetPosition().z, shrine->GetPosition().z - 2.0f);
}
// A saved game keeps a running worship: saved while the walkers are on their way, the worship
// ended, then the save read back, the state runs again as it stood (its token and its bytes
// equal the saved ones) and goes on to animate the walkers (one stops short of its spot, is let
// go and worships where it stands).
TEST_F(WorshipTest, ASavedWorshipComesBackAsItStood)
{
    Squad* walkers = m_world->CreateSquad(Group("sbps\\pilgrims"), kVendrake);
    for (int i = 0; i < 2; ++i)
    {
        walkers->AddEntity(
            *SpawnAt("ebps\\walker", kVendrake, 10.0f + static_cast<float>(i), 10.0f));
    }
    squad = walkers;
    m_world->DoCommand(Worship(true));
    SquadStateWorship* state = State();
    ASSERT_NE(state, nullptr);
    Step(3);
    ASSERT_TRUE(state->IsActive());
    const auto token = [&]
    {
        CRCBlock block;
        walkers->GetController()->GetSyncToken(block);
        return block.GetCRCValue();
    };
    const uint32_t savedToken = token();
    const std::vector<uint8_t> saved = simtest::SaveBytes(*walkers->GetController());
    ASSERT_FALSE(saved.empty());

    state->RequestExit();
    Step(2);
    ASSERT_FALSE(state->IsActive());
    ASSERT_TRUE(simtest::LoadBytes(*walkers->GetController(), saved));
    ASSERT_TRUE(state->IsActive());
    EXPECT_FALSE(state->IsDone());
    EXPECT_TRUE(state->CanInterrupt());
    EXPECT_EQ(state->GetTarget().GetEntity(), shrine);
    EXPECT_EQ(token(), savedToken);
    EXPECT_EQ(simtest::SaveBytes(*walkers->GetController()), saved);
    // Every cut of the state's own record is refused and leaves it as it stands.
    EXPECT_TRUE(simtest::RefusesEveryCut(*state, state->SaveMembers()));
    int ticks = 0;
    while (state->GetAnimating().GetAnimatedMembers().size() < 2 && ticks < 300)
    {
        Step(1);
        ++ticks;
    }
    EXPECT_EQ(state->GetAnimating().GetAnimatedMembers().size(), 2u);
    EXPECT_TRUE(state->IsActive());
}
}  // namespace

// The squad ability state: orders it refuses (minimum range, another player), the move-to radii
// from range and close-in distance, the cast handed to the casters through the step list, an
// identical order absorbed, and casters lost when members leave.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "abilityworld.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/stateprocessor.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadabilitytrigger.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/stateability.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

class SquadAbilityTest : public abilitytest::AbilityWorld
{
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        m_folder.Write("EBPs/smoker.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "moving_ext = { speed_max = 4, rotation_rate = 270 }\n"
                       "ability_ext = { abilities = {} }\n");
        m_folder.Write("SBPs/smokers.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_ability_ext = { abilities = { \"ability\\barrage\", "
                       "\"ability\\wide\", \"ability\\near\", \"ability\\back\", "
                       "\"ability\\planned\", \"ability\\keep\", \"ability\\chase\" } }\n");
        const std::string run =
            ", action_list = { start_target_actions = { <actions\\ability\\delay> { delay = 1 } "
            "} }";
        WriteAbility("barrage",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 12, caster_close_in_distance = 2 }" +
                         run);
        WriteAbility("wide",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 12.5 }" +
                         run);
        WriteAbility("near",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 30, min_range = 5 }" +
                         run);
        WriteAbility("back",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 12, move_back = true, move_back_distance = "
                     "6 }" +
                         run);
        m_folder.Write("squad_plan/hold.attr",
                       "squad_plan_bag = { plan_phases = { { plan_actions = { { plan_action = "
                       "<squad_plan\\delay> { per_entity_delay = false, time_to_delay_min = 1, "
                       "time_to_delay_max = 1 }, requirements_filter = {} } } } } }");
        WriteAbility("planned",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"position\", range = 12 }, override_ability_plan = "
                     "\"squad_plan\\hold\"" +
                         run);
        // Entity targets and a long run: the casters keep casting while the target moves.
        const std::string slow =
            ", action_list = { start_target_actions = { <actions\\ability\\delay> { delay = "
            "40 } } }";
        WriteAbility("keep",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"entity\", range = 12, range_ignore_after_ability_start = true }" +
                         slow);
        WriteAbility("chase",
                     "activation = \"targeted\", squad_caster = \"all_entities\", targeted = { "
                     "target = \"entity\", range = 12 }" +
                         slow);
        m_folder.Write("EBPs/crate.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        Begin();
        squad = m_world->CreateSquad(Group("sbps\\smokers"), kVendrake);
        for (int i = 0; i < 3; ++i)
        {
            squad->AddEntity(*SpawnAt("ebps\\smoker", kVendrake, static_cast<float>(i), 0.0f));
        }
    }
    WorldCommand Order(const char* ability, float x, float z, uint32_t player = kVendrake) const
    {
        WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, player);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        AbilityCommandData data;
        data.abilityID = Group(ability)->GetID();
        data.flag = true;
        data.target.SetPosition({x, 0.0f, z});
        EXPECT_TRUE(PackCustomData(command, data));
        return command;
    }
    SquadStateAbility* State() const
    {
        return dynamic_cast<SquadStateAbility*>(squad->GetController()->QIState(SSID_Ability));
    }
    Squad* squad = nullptr;
};

// "min_range" 5 refuses a target 4 m from the squad; another player's order is refused outside
// campaign matches.
TEST_F(SquadAbilityTest, RefusesTooCloseAndForeignOrders)
{
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    const WorldCommand close = Order("ability\\near", 1.0f, 4.0f);
    const WorldCommand far = Order("ability\\near", 1.0f, 6.0f);
    const WorldCommand foreign = Order("ability\\near", 1.0f, 6.0f, kOrdovar);
    EXPECT_FALSE(state->AcceptsCommand(&close));
    EXPECT_TRUE(state->AcceptsCommand(&far));
    EXPECT_FALSE(state->AcceptsCommand(&foreign));
    m_setup.SetGameType(8);
    EXPECT_TRUE(state->AcceptsCommand(&foreign));
}

// Range 12 with close-in 2 gives outer radius 12, its square 144 and inner radius 10; 12.5
// (close-in 2 by default) keeps the inner radius at 10, the fraction dropped.
TEST_F(SquadAbilityTest, MoveToRadiiFromRangeAndCloseIn)
{
    struct Case
    {
        const char* ability;
        float outer;
        float outerSq;
        float inner;
    };
    const Case cases[] = {{"ability\\barrage", 12.0f, 144.0f, 10.0f},
                          {"ability\\wide", 12.5f, 156.25f, 10.0f}};
    for (const Case& c : cases)
    {
        m_world->DoCommand(Order(c.ability, 1.0f, 6.0f));
        SquadStateAbility* state = State();
        ASSERT_NE(state, nullptr);
        Step(1);
        EXPECT_EQ(state->GetEntityCasters().size(), 3u);
        EXPECT_FLOAT_EQ(state->GetMoveTo().GetOuterRadius(), c.outer) << c.ability;
        EXPECT_FLOAT_EQ(state->GetMoveTo().GetOuterRadiusSqr(), c.outerSq) << c.ability;
        EXPECT_FLOAT_EQ(state->GetMoveTo().GetInnerRadius(), c.inner) << c.ability;
        state->RequestExit();
        Step(2);
    }
}

// In range: every caster is handed the entity ability order and uses the ability; an identical
// order is absorbed while a different target starts over.
TEST_F(SquadAbilityTest, CastsThroughTheCastersAndAbsorbsTheSameOrder)
{
    m_world->DoCommand(Order("ability\\barrage", 1.0f, 6.0f));
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    EXPECT_TRUE(state->HandleCommand(Order("ability\\barrage", 1.0f, 6.0f), false));
    EXPECT_FALSE(state->HandleCommand(Order("ability\\barrage", 1.0f, 7.0f), false));
    // Each caster turns to the target, then uses the ability; the squad state ends once every
    // caster's ability has run.
    std::set<uint32_t> activated;
    int ticks = 0;
    while (state->IsActive() && ticks < 200)
    {
        Step(1);
        ++ticks;
        for (uint32_t id : squad->GetMemberIDs())
        {
            const auto* ability = dynamic_cast<const StateAbility*>(
                m_world->GetEntityFromID(id)->GetController()->QIState(ESID_Ability));
            if (ability != nullptr && ability->IsActive() && ability->IsAbilityActivated())
            {
                activated.insert(id);
            }
        }
    }
    EXPECT_EQ(activated.size(), 3u);
    EXPECT_TRUE(state->IsCompleted());
    EXPECT_FALSE(state->IsActive());
    EXPECT_LT(ticks, 200);
}

// Out of range: the casters walk in, and each uses the ability only once it is within the
// ability's range of the target.
TEST_F(SquadAbilityTest, CastersOutOfRangeWalkInBeforeTheyCast)
{
    const Math::Vector3f aim{1.0f, 0.0f, 30.0f};
    m_world->DoCommand(Order("ability\\barrage", aim.x, aim.z));
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    std::set<uint32_t> activated;
    for (int tick = 0; tick < 600 && state->IsActive(); ++tick)
    {
        Step(1);
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = m_world->GetEntityFromID(id);
            const auto* ability =
                dynamic_cast<const StateAbility*>(member->GetController()->QIState(ESID_Ability));
            if (ability != nullptr && ability->IsActive() && ability->IsAbilityActivated() &&
                activated.insert(id).second)
            {
                const float dx = member->GetPosition().x - aim.x;
                const float dz = member->GetPosition().z - aim.z;
                EXPECT_LE(dx * dx + dz * dz, 12.0f * 12.0f) << id;
            }
        }
    }
    EXPECT_EQ(activated.size(), 3u);
    EXPECT_TRUE(state->IsCompleted());
}

// A refused order leaves the running cast alone; the casters' effects mark the running
// ability triggered, and only while it is the squad's active state.
TEST_F(SquadAbilityTest, RefusedOrdersLeaveTheCastAndEffectsMarkItTriggered)
{
    Entity* member = m_world->GetEntityFromID(squad->GetMemberIDs()[0]);
    MarkSquadAbilityTriggered(*member, true);  // no ability state runs: nothing to mark
    m_world->DoCommand(Order("ability\\barrage", 1.0f, 6.0f));
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    EXPECT_FALSE(state->IsTriggered());
    m_world->DoCommand(Order("ability\\near", 1.0f, 6.0f, kOrdovar));
    EXPECT_TRUE(state->IsActive());
    EXPECT_EQ(state->GetAbility(), Group("ability\\barrage"));
    MarkSquadAbilityTriggered(*member, true);
    EXPECT_TRUE(state->IsTriggered());
}

// Members that leave the squad, or whose death the squad is told of, are no longer casters.
TEST_F(SquadAbilityTest, CastersLeaveWithTheirMembers)
{
    m_world->DoCommand(Order("ability\\barrage", 1.0f, 6.0f));
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->GetEntityCasters().size(), 3u);
    Entity* leaver = m_world->GetEntityFromID(squad->GetMemberIDs()[1]);
    squad->RemoveEntity(*leaver);
    Step(1);
    EXPECT_EQ(state->GetEntityCasters().size(), 2u);
    const uint32_t fallen = squad->GetMemberIDs()[0];
    SimEvent notice(SimEvent::SE_DeathNotice);
    notice.values[0] = fallen;
    squad->GetController()->SendEvent(notice);
    EXPECT_EQ(state->GetEntityCasters(), std::vector<uint32_t>{squad->GetMemberIDs()[1]});
}
// The internal states a cast runs through, as each tick leaves them, from the squad at the
// origin: in range 0 then 3; out of range 0, 1 (the squad walks in), 3 (state 0 decides within
// the tick the walk ends); with "move_back" out of range 0, 1, 3 and 4 (having cast, the squad
// steps 6 m back towards where it began, then the state ends); an override plan 0 and 6 (the
// nested plan).
TEST_F(SquadAbilityTest, TheInternalStatesACastRunsThrough)
{
    struct Case
    {
        const char* ability;
        float z;
        std::vector<int32_t> states;
    };
    const Case cases[] = {
        {"ability\\barrage", 6.0f, {0, 3}},
        {"ability\\barrage", 30.0f, {0, 1, 3}},
        {"ability\\back", 30.0f, {0, 1, 3, 4}},
        {"ability\\planned", 6.0f, {0, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.ability) + " at " + std::to_string(c.z));
        for (size_t i = 0; i < squad->GetMemberIDs().size(); ++i)
        {
            m_world->GetEntityFromID(squad->GetMemberIDs()[i])
                ->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
        }
        m_world->DoCommand(Order(c.ability, 1.0f, c.z));
        SquadStateAbility* state = State();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->IsActive());
        std::vector<int32_t> seen{state->GetCurrentState()};
        Target squadTarget;
        squadTarget.SetSquad(*squad);
        float castAt = 0.0f;  // the squad's z when it starts stepping back
        for (int tick = 0; tick < 600 && state->IsActive() && seen.size() < c.states.size(); ++tick)
        {
            Step(1);
            if (state->IsActive() && state->GetCurrentState() != seen.back())
            {
                seen.push_back(state->GetCurrentState());
                castAt = squadTarget.GetPosition().z;
            }
        }
        EXPECT_EQ(seen, c.states);
        if (c.states.back() == SquadStateAbility::STATE_MOVEBACK)
        {
            for (int tick = 0; tick < 300 && state->IsActive(); ++tick)
            {
                Step(1);
            }
            EXPECT_FALSE(state->IsActive());
            EXPECT_TRUE(state->IsCompleted());
            EXPECT_GT(castAt, 15.0f);
            EXPECT_LT(squadTarget.GetPosition().z, castAt - 4.0f);
        }
        // A cast that has started runs to its end; an exit is heard before it starts.
        for (int tick = 0; tick < 300 && state->IsActive(); ++tick)
        {
            state->RequestExit();
            Step(1);
        }
        ASSERT_FALSE(state->IsActive());
    }
}

// The developer drawing of a squad is that of its running state: while the ability runs its
// plan, the plan's delay step shows the squad's countdown at the squad's position on
// "TerrainLine", tick by tick; once the cast has ended the idle squad draws nothing.
TEST_F(SquadAbilityTest, DebugDrawingShowsThePlanTheAbilityRuns)
{
    constexpr const char* kChannel = "TerrainLine";
    const auto draw = [&]
    {
        DebugRender::Clear(kChannel);
        const BaseState* running = squad->GetController()->GetStateProcessor().GetCurrentState();
        if (running != nullptr)
        {
            running->DebugRender();
        }
        return DebugRender::GetWorldTexts(kChannel);
    };
    m_world->DoCommand(Order("ability\\planned", 1.0f, 6.0f));
    SquadStateAbility* state = State();
    ASSERT_NE(state, nullptr);
    std::vector<DebugRender::StoredText3D> texts;
    for (int tick = 0; tick < 100 && state->IsActive() && texts.empty(); ++tick)
    {
        Step(1);
        texts = draw();
    }
    ASSERT_EQ(texts.size(), 1u) << "the plan's countdown is drawn while the ability runs it";
    EXPECT_EQ(state->GetCurrentState(), SquadStateAbility::STATE_PLANABILITY);
    EXPECT_EQ(texts[0].text, "Squad Delay:9") << "the plan's delay of 1 s, on its first tick";
    const Math::Vector3f centre = GetSquadPosition(*squad);
    EXPECT_FLOAT_EQ(texts[0].position.x, centre.x);
    EXPECT_FLOAT_EQ(texts[0].position.z, centre.z);
    Step(1);
    texts = draw();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Squad Delay:8");
    for (int tick = 0; tick < 300 && state->IsActive(); ++tick)
    {
        state->RequestExit();
        Step(1);
    }
    ASSERT_FALSE(state->IsActive());
    EXPECT_TRUE(draw().empty());
}

// The target walks away after the casters were handed the cast. With
// "range_ignore_after_ability_start" the cast stays in its ability state and the casters that
// already have the order are never ordered to close in again; without it the cast falls back
// and the squad walks after the target.
TEST_F(SquadAbilityTest, RangeIgnoreAfterTheStartKeepsTheCastersWhereTheyStand)
{
    for (const char* ability : {"ability\\keep", "ability\\chase"})
    {
        SCOPED_TRACE(ability);
        const bool keep = std::string(ability) == "ability\\keep";
        Entity* crate = SpawnAt("ebps\\crate", kVendrake, 1.0f, 6.0f);
        WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        AbilityCommandData data;
        data.abilityID = Group(ability)->GetID();
        data.flag = true;
        data.target.SetEntity(*crate);
        ASSERT_TRUE(PackCustomData(command, data));
        m_world->DoCommand(command);
        SquadStateAbility* state = State();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->IsActive());
        for (int tick = 0; tick < 20 && state->GetAbilityState().GetPreviousGroup().size() < 3;
             ++tick)
        {
            Step(1);
        }
        ASSERT_EQ(state->GetCurrentState(), SquadStateAbility::STATE_ABILITY);
        ASSERT_EQ(state->GetAbilityState().GetPreviousGroup().size(), 3u);
        crate->SetPosition({1.0f, 0.0f, 40.0f});
        bool walked = false;
        for (int tick = 0; tick < 10; ++tick)
        {
            Step(1);
            walked = walked || state->GetCurrentState() == SquadStateAbility::STATE_MOVEMENT;
        }
        EXPECT_EQ(walked, !keep);
        if (keep)
        {
            EXPECT_EQ(state->GetCurrentState(), SquadStateAbility::STATE_ABILITY);
            EXPECT_EQ(state->GetMoveTo().GetOrdered(), squad->GetMemberIDs());
        }
        state->RequestExit();
        Step(3);
    }
}
}  // namespace

namespace
{
// A cast saved while its casters cast (in the ability link) and while its plan runs, then left
// to run on and read back: the state runs again in the internal state it was saved in, with
// the saved token and bytes, and a cast in its plan observes the squad again (the plan's
// notice marks it triggered). Every cut of the state's own record, and one with a byte too
// many, is refused and leaves it as it stands.
TEST_F(SquadAbilityTest, ASavedCastComesBackAsItStood)
{
    struct Case
    {
        const char* ability;
        int32_t internal;
    };
    const Case cases[] = {{"ability\\keep", SquadStateAbility::STATE_ABILITY},
                          {"ability\\planned", SquadStateAbility::STATE_PLANABILITY}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ability);
        Entity* target = SpawnAt("ebps\\crate", kVendrake, 1.0f, 6.0f);
        WorldCommand order(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
        order.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        AbilityCommandData data;
        data.abilityID = Group(c.ability)->GetID();
        data.flag = true;
        if (c.internal == SquadStateAbility::STATE_ABILITY)
        {
            data.target.SetEntity(*target);
        }
        else
        {
            data.target.SetPosition({1.0f, 0.0f, 6.0f});
        }
        ASSERT_TRUE(PackCustomData(order, data));
        m_world->DoCommand(order);
        SquadStateAbility* state = State();
        ASSERT_NE(state, nullptr);
        for (int tick = 0; tick < 100 && state->GetCurrentState() != c.internal; ++tick)
        {
            Step(1);
        }
        ASSERT_EQ(state->GetCurrentState(), c.internal);
        Step(1);
        ASSERT_TRUE(state->IsActive());
        const auto token = [&]
        {
            CRCBlock block;
            squad->GetController()->GetSyncToken(block);
            return block.GetCRCValue();
        };
        const uint32_t savedToken = token();
        const std::vector<uint8_t> saved = simtest::SaveBytes(*squad->GetController());
        const std::vector<uint8_t> record = state->SaveMembers();
        ASSERT_FALSE(record.empty());
        for (int tick = 0; tick < 300 && state->IsActive(); ++tick)
        {
            state->RequestExit();
            Step(1);
        }
        ASSERT_TRUE(simtest::LoadBytes(*squad->GetController(), saved));
        ASSERT_TRUE(state->IsActive());
        EXPECT_EQ(state->GetCurrentState(), c.internal);
        EXPECT_EQ(state->GetAbility(), Group(c.ability));
        EXPECT_EQ(token(), savedToken);
        EXPECT_EQ(simtest::SaveBytes(*squad->GetController()), saved);
        EXPECT_TRUE(simtest::RefusesEveryCut(*state, record));
        std::vector<uint8_t> longer = record;
        longer.push_back(0);
        EXPECT_FALSE(state->RestoreMembers(longer));
        EXPECT_EQ(state->SaveMembers(), record);
        if (c.internal == SquadStateAbility::STATE_PLANABILITY)
        {
            EXPECT_FALSE(state->IsTriggered());
            squad->GetController()->SendModEvent(
                ModEvent(SquadStateAbility::kPlanPreventRefundMask));
            EXPECT_TRUE(state->IsTriggered());
        }
        for (int tick = 0; tick < 300 && state->IsActive(); ++tick)
        {
            state->RequestExit();
            Step(1);
        }
        ASSERT_FALSE(state->IsActive());
        m_world->DeleteEntity(target->GetID());
    }
}
}  // namespace

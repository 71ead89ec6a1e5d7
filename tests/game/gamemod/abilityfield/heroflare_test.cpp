// The sample mod's targeted squad abilities reach every member: each member of a squad listing
// one can take the ability order (its blueprint has an ability extension, which gives it the
// entity ability state), and the hero's flare, ordered for the hero's squad, runs on all three
// members, is paid for by the squad and recharges.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../mod/statesworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
using checkstest::kVendrake;

// Both tests dereference the blueprint manager or blueprints looked up by name without a null
// check, so the set-up has to have loaded the sample mod before a test body starts.
class HeroFlareTest : public checkstest::StatesWorld
{
protected:
    void SetUp() override { StartStates({}, true); }
};

// Walks the loaded blueprints instead of a fixed list, so a squad added to the mod is covered
// without touching the test. No squad is created here. The expectation doesn't stop the loop, so
// one run names every unit that lacks the extension.
TEST_F(HeroFlareTest, EveryMemberOfASquadWithATargetedAbilityCanTakeTheOrder)
{
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    size_t checked = 0;
    for (uint32_t i = 0; i < groups.GetGroupCount(BGT_Squad); ++i)
    {
        const PropertyBagGroup* squad = groups.GetGroup(BGT_Squad, i);
        const SquadAbilityExtInfo* abilities =
            squad != nullptr ? QuerySquadAbilityExtInfo(*squad) : nullptr;
        if (abilities == nullptr)
        {
            continue;
        }
        for (const PropertyBagGroup* ability : abilities->abilities)
        {
            // The null test has to come first, as the bag lookup dereferences the entry.
            if (ability == nullptr ||
                RequireAbilityBag(*ability)->activation != AbilityBag::AA_Targeted)
            {
                continue;
            }
            for (const auto& unit : RequireSquadLoadoutExtInfo(*squad)->unitList)
            {
                if (unit.entityBlueprint != nullptr)
                {
                    EXPECT_NE(QueryAbilityExtInfo(*unit.entityBlueprint), nullptr)
                        << unit.entityBlueprint->GetFilename() << " of " << squad->GetFilename()
                        << " for " << ability->GetFilename();
                    // Counts pairs of ability and unit entry, not squads: two targeted abilities
                    // on a squad with three unit entries add six.
                    ++checked;
                }
            }
        }
    }
    // Without this the test would pass with nothing checked, for example if no squad listed a
    // targeted ability.
    EXPECT_GT(checked, 0u);
}

TEST_F(HeroFlareTest, TheFlareRunsOnEveryMemberOfTheHerosSquadAndRecharges)
{
    const PropertyBagGroup& flare = *Group("ability\\vendrake\\warden_flare");
    Squad* hero = m_world->CreateSquad(Group("sbps\\vendrake\\ford_warden"), kVendrake);
    hero->AddEntity(*SpawnAt("ebps\\vendrake\\warden_of_the_ford", 0.0f, 0.0f));
    for (int i = 1; i <= 2; ++i)
    {
        hero->AddEntity(
            *SpawnAt("ebps\\vendrake\\ember_rifleman", 1.5f * static_cast<float>(i), 0.0f));
    }
    m_world->Simulate();
    const AbilityContainer& container = FindSquadAbilityExt(hero)->GetAbilities();
    // Shows the flare idle before the order, so the recharge found at the end comes from this
    // order.
    ASSERT_FALSE(container.IsRecharging(flare));

    WorldCommand command(SCMD_Ability, WorldCommand::PT_Immediate, kVendrake);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, hero->GetID());
    AbilityCommandData data;
    data.abilityID = flare.GetID();
    data.flag = true;
    // The squad stands along x at 0, 1.5 and 3, so the target is about 14 units from each member
    // (14.14 from the warden).
    data.target.SetPosition({2.0f, 0.0f, 14.0f});
    ASSERT_TRUE(PackCustomData(command, data));
    m_world->DoCommand(command);
    // There is no simulation step since the command, so the state must already be active when
    // DoCommand returns. A missing state and one of another type both give null here.
    auto* state = dynamic_cast<SquadStateAbility*>(hero->GetController()->QIState(SSID_Ability));
    ASSERT_TRUE(state != nullptr && state->IsActive());

    // A set, because a member stays in the state over several ticks and must count once; the
    // members need not be in it on the same tick.
    std::set<uint32_t> casting;
    // 300 ticks is only a cap: the loop normally ends with the state, and a state that never ends
    // fails the first expectation below instead of hanging.
    for (int tick = 0; tick < 300 && state->IsActive(); ++tick)
    {
        m_world->Simulate();
        for (uint32_t id : hero->GetMemberIDs())
        {
            if (m_world->GetEntityFromID(id)->GetController()->IsStateActive(ESID_Ability) !=
                nullptr)
            {
                casting.insert(id);
            }
        }
    }
    EXPECT_FALSE(state->IsActive());
    EXPECT_TRUE(state->IsCompleted());
    EXPECT_EQ(casting.size(), 3u) << "the warden and both riflemen take the order";
    // Read right after the state ends, so the flare's recharge must outlast the squad's ability
    // state.
    EXPECT_TRUE(container.IsRecharging(flare)) << "the flare ran";
    EXPECT_EQ(state->GetFinishedCount(), 1u);
}
}  // namespace

// The construction and usability checks on the sample mod: the ember line builds the drill
// yard, smoke veil passes or fails by the casting squad's energy, and the grenade toss throws
// the grenades of the pouch it names; the barracks' squads appear at its spawn markers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/math/intersection2.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/actions/useaccessoryweaponaction.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/production/spawnproductionitem.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"

namespace
{
using checkstest::kVendrake;
using Reasons = std::vector<int32_t>;

class SampleModChecks : public checkstest::ChecksWorld
{
protected:
    void SetUp() override { StartWithSampleMod(); }
};

TEST_F(SampleModChecks, TheEmberLineBuildsTheDrillYard)
{
    const PropertyBagGroup* yard = Group("ebps\\vendrake\\drill_yard");
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(*yard);
    ASSERT_NE(construction, nullptr);
    EXPECT_EQ(construction->onConstructionSquad, Group("sbps\\vendrake\\ember_line"));
    EXPECT_EQ(construction->rechargeTime, 100);
    EXPECT_FLOAT_EQ(construction->cancelRefundPercentage, 0.75f);
    EXPECT_TRUE(CanBlueprintBuildStructure(yard, Group("sbps\\vendrake\\ember_line")));
    EXPECT_FALSE(CanBlueprintBuildStructure(yard, Group("sbps\\vendrake\\cinder_assault")));

    Squad* line =
        SquadOf({"ebps\\vendrake\\ember_rifleman", "ebps\\vendrake\\ember_rifleman"}, kVendrake);
    ConstructionReasons reasons;
    EXPECT_TRUE(ValidateSquadConstruction(&Player(kVendrake), line, yard, 1, nullptr, reasons));
    Player(kVendrake).SetResources({100.0f, 500.0f, 0.0f, 0.0f});
    EXPECT_FALSE(ValidateSquadConstruction(&Player(kVendrake), line, yard, 1, nullptr, reasons));
    EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), (Reasons{2, 8}));
}

TEST_F(SampleModChecks, SmokeVeilNeedsTheSquadsEnergy)
{
    const PropertyBagGroup* smoke = Group("ability\\vendrake\\smoke_veil");
    Player(kVendrake).SetAbilityState(smoke, 1);  // granted: no requirement test
    Squad* line = SquadOf({"ebps\\vendrake\\ember_rifleman"}, kVendrake);
    UseReasonList reasons;
    EXPECT_FALSE(CheckUsable(ConstOwnerPointer(line), smoke, false, false, reasons));
    EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), Reasons{9});

    SquadController* controller = line->GetController();
    ASSERT_NE(controller, nullptr);
    auto energy = std::make_unique<SquadEnergyExt>(*controller);
    energy->SetEnergy(15.0f);
    controller->AddExtension(std::move(energy));
    reasons.clear();
    EXPECT_TRUE(CheckUsable(ConstOwnerPointer(line), smoke, false, false, reasons));
}

// Each squad the sample barracks trains appears at a spawn marker of its art, outside its
// walls and facing away from them: the human point for squads that enter holds, the vehicle point
// for the weapon crews.
TEST_F(SampleModChecks, TheBarracksSquadsAppearAtItsSpawnMarkers)
{
    Entity* barracks = Spawn("ebps\\vendrake\\ember_barracks", kVendrake, 20.0f);
    const SpawnerExtInfo* spawner = QuerySpawnerExtInfo(*barracks->GetBlueprint());
    ASSERT_NE(spawner, nullptr);
    ASSERT_EQ(spawner->squadTable.size(), 2u);
    const Math::Vector3f rally{20.0f, 0.0f, 40.0f};
    std::vector<Math::Vector3f> places;
    for (const PropertyBagGroup* squad : spawner->squadTable)
    {
        Math::Vector3f at;
        Math::Vector2f facing;
        EXPECT_TRUE(SpawnProductionItem(squad).GetSpawnPlacement(*barracks, rally, at, facing))
            << squad->GetFilename();
        const Math::OBB2f& box = barracks->GetFootprint();
        EXPECT_FALSE(Math::IsPointInOrientedRect({at.x, at.z}, box)) << squad->GetFilename();
        EXPECT_GT(facing.x * (at.x - box.centre.x) + facing.y * (at.z - box.centre.y), 0.0f)
            << squad->GetFilename() << " faces away from the walls";
        places.push_back(at);
    }
    EXPECT_GT(std::abs(places[0].x - places[1].x), 1.0f) << "two markers side by side";
}

// The sample mod with its action lists read.
class SampleModKit : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        ActionTemplateTable::RegisterAll();
        StartWithSampleMod();
    }
};

TEST_F(SampleModKit, TheGrenadeTossNamesItsPouchThoughAbilitiesLoadFirst)
{
    // The toss names its pouch although abilities load before slot items.
    const AbilityBag* toss = RequireAbilityBag(*Group("ability\\vendrake\\ember_grenade_toss"));
    ASSERT_EQ(toss->startTargetActions.size(), 1u);
    const auto* action = dynamic_cast<const UseAccessoryWeaponAction*>(toss->startTargetActions[0]);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->accessoryItem, Group("slot_item\\vendrake\\ember_grenades"));
    ASSERT_NE(action->GetAccessoryBag(), nullptr);
    ASSERT_NE(action->GetAccessoryBag()->GetAccessoryWeapon(), nullptr);
    EXPECT_EQ(action->GetAccessoryBag()->GetAccessoryWeapon()->weapon,
              Group("weapons\\weapon\\ember_grenade"));
}
}  // namespace

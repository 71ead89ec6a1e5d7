// The hit-object extension (its material and sync token) and the squad jump extension (the
// distance a squad's energy buys, the energy a jump takes, and who may jump).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/hitobjectext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadjumpext.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/squadmove/synclabels.h"

namespace
{
using simtest::kPlayerA;

using squadmovetest::JoinedLabels;

TEST(HitObjectExt, KeepsItsBlueprintsMaterialAndNamesItInItsSyncToken)
{
    simtest::SimWorld sim;
    // The hit material is itself a blueprint, and the bag only points at it. The test can
    // therefore compare pointers later instead of comparing contents.
    const PropertyBagGroup* stone = sim.blueprints.Make("hit_material\\stone", {}, 15);
    const PropertyBagGroup* wall = sim.blueprints.Make("wall", {"hit_object_ext"});
    auto info = std::make_unique<HitObjectExtInfo>();
    info->hitMaterial = stone;
    // Make hands out const blueprints, so the cast is what allows the typed bag to be attached. It
    // has to happen before an entity is spawned from the blueprint, because the extension takes
    // its material from this bag.
    const_cast<PropertyBagGroup*>(wall)->AddBag(HitObjectExtInfo::kKey, std::move(info));
    // The fence carries the same bag with no material set, which is the null case: the extension
    // exists, but it has nothing to name.
    const PropertyBagGroup* fence = sim.blueprints.Make("fence", {"hit_object_ext"});
    const_cast<PropertyBagGroup*>(fence)->AddBag(HitObjectExtInfo::kKey,
                                                 std::make_unique<HitObjectExtInfo>());

    const HitObjectExt* walls = HitObjectExt::Of(*sim.Spawn(wall, kPlayerA, 0.0f, 0.0f));
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->GetHitMaterial(), stone);
    const std::string labels = JoinedLabels(*walls);
    // rfind with start position 0 can only match at index 0, so this is a prefix test: the type
    // label must come first, before any material label.
    EXPECT_EQ(labels.rfind(" Type: HitObjectExt ", 0), 0u) << labels;
    EXPECT_NE(labels.find(" HitMaterial / "), std::string::npos) << labels;

    const HitObjectExt* fences = HitObjectExt::Of(*sim.Spawn(fence, kPlayerA, 5.0f, 0.0f));
    ASSERT_NE(fences, nullptr);
    EXPECT_EQ(fences->GetHitMaterial(), nullptr);
    // A null material leaves the label out altogether instead of writing an empty one.
    EXPECT_EQ(JoinedLabels(*fences).find("HitMaterial"), std::string::npos);
    // A blueprint that does not list hit_object_ext yields no extension, so callers of Of must
    // expect null.
    EXPECT_EQ(HitObjectExt::Of(*sim.Spawn(sim.blueprints.Make("plain", {}), kPlayerA, 9.0f, 0.0f)),
              nullptr);
}

// Modifiers that switch jumping off for the squads the test names.
class JumpModifiers : public BlueprintCostModifiers
{
public:
    bool IsSquadModifierEnabled(const Squad* squad, uint32_t index, bool allowZero) const override
    {
        // The condition groups as (index matches and squad matches) ? false : allowZero. Every
        // other query is answered as if the modifier sum were zero: enabled exactly when the
        // caller accepts zero.
        return index == SquadJumpExt::kJumpEnableSquadModifier && squad == disabled ? false
                                                                                    : allowZero;
    }
    const Squad* disabled = nullptr;
};

// Installs its own modifiers for the length of one test and builds squads with chosen jump costs.
// The modifiers are uninstalled in the destructor body, before the member they point to is
// destroyed.
class SquadJumpExtTest : public ::testing::Test
{
protected:
    SquadJumpExtTest() { BlueprintCostModifiers::Install(&modifiers); }
    ~SquadJumpExtTest() override { BlueprintCostModifiers::Install(nullptr); }

    // A squad whose blueprint has the jump bag, and the energy bag when `energy` is at least 0
    // (the squad then holds that much).
    Squad& NewJumper(float cost, float perDistance, float energy)
    {
        std::vector<std::string> bags = {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                         "squad_jump_ext"};
        if (energy >= 0.0f)
        {
            bags.emplace_back("squad_energy_ext");
        }
        // The running number gives each blueprint a name of its own, so one test can hold several
        // squads with different costs side by side.
        auto* blueprint = const_cast<PropertyBagGroup*>(
            sim.blueprints.Make("sbps\\jumper" + std::to_string(++made), bags, 1));
        auto jump = std::make_unique<SquadJumpExtInfo>();
        jump->energyCost = cost;
        jump->energyPerDistance = perDistance;
        blueprint->AddBag(SquadJumpExtInfo::kKey, std::move(jump));
        if (energy >= 0.0f)
        {
            auto pool = std::make_unique<SquadEnergyExtInfo>();
            pool->startingEnergy = 100.0f;
            // Without regeneration the pool stays at exactly the amount set below, so the expected
            // numbers do not depend on time.
            pool->regenRate = 0.0f;
            blueprint->AddBag(SquadEnergyExtInfo::kKey, std::move(pool));
        }
        Squad& squad = *sim.SpawnSquad(blueprint, walker, kPlayerA, 1, 0.0f, 0.0f);
        // The lookup gives null for a squad built with negative energy, and then no amount is set.
        if (SquadEnergyExt* pool = FindSquadEnergyExt(&squad))
        {
            pool->SetEnergy(energy);
        }
        return squad;
    }

    simtest::SimWorld sim;
    JumpModifiers modifiers;
    // Must stay below sim, because members are initialised in order of declaration and this one
    // calls into sim.blueprints.
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    int made = 0;
};

TEST_F(SquadJumpExtTest, TheDistanceTheEnergyBuys)
{
    struct Case
    {
        const char* what;
        float cost, perDistance, energy, requested, expected;
    };
    // The distance is (energy - cost) / energy per distance, so (10 - 4) / 0.5 = 12. A request of
    // 0 means no limit of its own, 20 is cut to 12, and 5 stays. With a cost of 14 the remainder
    // is -4, which gives 0 and not a negative distance. A rate of 0 skips the division and returns
    // the request.
    const Case cases[] = {
        {"what 10 energy buys after a cost of 4", 4.0f, 0.5f, 10.0f, 0.0f, 12.0f},
        {"a longer request is cut", 4.0f, 0.5f, 10.0f, 20.0f, 12.0f},
        {"a shorter request stays", 4.0f, 0.5f, 10.0f, 5.0f, 5.0f},
        {"a cost above the energy buys nothing", 14.0f, 0.5f, 10.0f, 5.0f, 0.0f},
        {"no energy per distance: the request", 4.0f, 0.0f, 10.0f, 33.0f, 33.0f},
        {"no energy pool: the request", 4.0f, 0.5f, -1.0f, 7.0f, 7.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SquadJumpExt* jump =
            SquadJumpExt::OfSquad(&NewJumper(c.cost, c.perDistance, c.energy));
        ASSERT_NE(jump, nullptr);
        EXPECT_FLOAT_EQ(jump->GetMaxJumpDistance(c.requested), c.expected);
    }
}

TEST_F(SquadJumpExtTest, AJumpTakesItsEnergyAndWhoMayJump)
{
    Squad& squad = NewJumper(4.0f, 0.5f, 10.0f);
    const SquadJumpExt& jump = *SquadJumpExt::OfSquad(&squad);
    EXPECT_TRUE(jump.CanJump());
    jump.SpendJumpEnergy(6.0f);  // 0.5 x 6 + 4
    // The jump took 0.5 x 6 + 4 = 7 of the 10, leaving 3. That is under the fixed cost of 4, which
    // is why the next check turns false.
    EXPECT_FLOAT_EQ(FindSquadEnergyExt(&squad)->GetEnergy(), 3.0f);
    // Below the jump's cost the squad cannot jump, whatever else allows it.
    EXPECT_FALSE(jump.CanJump());

    // With 50 energy the cost is no obstacle, so only the modifier can change the answer below.
    Squad& rested = NewJumper(4.0f, 0.5f, 50.0f);
    const SquadJumpExt& other = *SquadJumpExt::OfSquad(&rested);
    EXPECT_TRUE(other.CanJump());
    modifiers.disabled = &rested;  // its jump enable modifier sums below 0
    EXPECT_FALSE(other.CanJump());
    modifiers.disabled = nullptr;
    EXPECT_TRUE(SquadJumpExt::OfSquad(&NewJumper(4.0f, 0.5f, -1.0f))->CanJump());  // no pool
}
}  // namespace

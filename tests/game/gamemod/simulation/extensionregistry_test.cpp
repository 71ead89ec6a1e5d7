/*
 * Checks that the property bags of a blueprint decide which extensions an entity or a squad gets,
 * and that the two registry tables fill and empty with the registration count. The fixture
 * registers the creators before each test and unregisters them afterwards, so a test body starts
 * with filled tables. Most tests build a blueprint from a list of bag names, pass it to one of the
 * two ID helpers and compare the result with an expected list. These are vector comparisons, so
 * the order of the IDs counts as much as their presence.
 */
#include "game/gamemod/simulation/extensions/extensionregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/createdextensions.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/extensiontable.h"
#include "game/gamemod/simulation/extensions/placeholderentityext.h"
#include "game/gamemod/simulation/testblueprints.h"

namespace
{
std::vector<int32_t> EntityIDs(const PropertyBagGroup* blueprint)
{
    return testsupport::CreatedEntityExtensionIDs(blueprint);
}

std::vector<int32_t> SquadIDs(const PropertyBagGroup* blueprint)
{
    return testsupport::CreatedSquadExtensionIDs(blueprint);
}

class ExtensionRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterExtensionCreators(); }
    void TearDown() override { UnregisterExtensionCreators(); }
    simtest::TestBlueprints blueprints;
};

TEST_F(ExtensionRegistryTest, TablesHoldEveryKindInIdOrder)
{
    // The sizes are asserted, not just expected, because the loops below index up to 41 and 18 and
    // would read past the end of a shorter table.
    ASSERT_EQ(ExtensionRegistry::GetEntityEntries().size(), 42u);
    ASSERT_EQ(ExtensionRegistry::GetSquadEntries().size(), 19u);
    for (size_t i = 0; i < 42; ++i)
    {
        // Position and id must agree, since an id is used directly as an index, as the
        // EXTID_Attribution and EXTID_Ability lookups below do.
        EXPECT_EQ(ExtensionRegistry::GetEntityEntries()[i]->id, static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < 19; ++i)
    {
        EXPECT_EQ(ExtensionRegistry::GetSquadEntries()[i]->id, static_cast<int32_t>(i));
    }
    EXPECT_STREQ(ExtensionRegistry::GetEntityEntries()[EXTID_Attribution]->name, "AttributionExt");
    EXPECT_EQ(ExtensionRegistry::GetEntityEntries()[EXTID_Ability]->flagSet, 7u);
}

TEST_F(ExtensionRegistryTest, BlueprintBagsDecideTheEntityExtensions)
{
    struct Case
    {
        std::vector<std::string> bags;
        std::vector<int32_t> ids;
    };
    // Several bags count only in company. Posture gives nothing alone but appears once moving_ext
    // is there, and melee needs combat_ext in the same way. A bag can also take an extension away:
    // posture with moving yields Holdable, and adding structure_ext removes it again. Spawner and
    // upgrade both lead to the one ProductionQueue.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"combat_ext"}, {EXTID_Combat, EXTID_Attribution}},
        {{"sight_ext"}, {EXTID_Sight}},  // entity-level attention only when its sight data ask
        {{"moving_ext"}, {EXTID_Moving, EXTID_Element}},
        {{"spawner_ext"}, {EXTID_ProductionQueue}},
        {{"upgrade_ext"}, {EXTID_ProductionQueue, EXTID_Upgrade}},
        {{"posture_ext"}, {}},
        {{"posture_ext", "moving_ext"},
         {EXTID_Moving, EXTID_Posture, EXTID_Element, EXTID_Holdable}},
        {{"posture_ext", "moving_ext", "structure_ext"},
         {EXTID_Moving, EXTID_Posture, EXTID_Element}},
        {{"melee_ext"}, {}},
        {{"melee_ext", "combat_ext"}, {EXTID_Combat, EXTID_Melee, EXTID_Attribution}},
        {{"walkable_surface_ext"}, {}},
        {{"cover_ext", "moving_ext"}, {EXTID_Moving, EXTID_Cover, EXTID_Element}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives each case its own blueprint name, e0, e1 and so on, and the filename
        // printed on failure tells which case broke.
        const PropertyBagGroup* blueprint = blueprints.Make("e" + std::to_string(n++), c.bags);
        EXPECT_EQ(EntityIDs(blueprint), c.ids) << blueprint->GetFilename();
    }
    EXPECT_TRUE(EntityIDs(nullptr).empty());
}

TEST_F(ExtensionRegistryTest, ConditionsReadingBagValues)
{
    const PropertyBagGroup* cover = blueprints.Make("cover", {"cover_ext", "moving_ext"});
    // The speed modifier value is not enough for MoveType by itself. The list stays the same here
    // and gains MoveType only after the pathfinding tuning is switched on as well, so both
    // conditions have to hold.
    blueprints.SetValue(cover, "cover_ext", "has_speed_modifiers", 1.0f);
    EXPECT_EQ(EntityIDs(cover), (std::vector<int32_t>{EXTID_Moving, EXTID_Cover, EXTID_Element}));
    blueprints.SetTuning("pathfinding", "enable_speed_and_safety_cost_function", 1.0f);
    EXPECT_EQ(EntityIDs(cover),
              (std::vector<int32_t>{EXTID_Moving, EXTID_MoveType, EXTID_Cover, EXTID_Element}));

    const PropertyBagGroup* surface = blueprints.Make("surface", {"walkable_surface_ext"});
    // The bag alone gave an empty list in the table of cases above; this value is what makes the
    // extension appear.
    blueprints.SetValue(surface, "walkable_surface_ext", "model_resource_valid", 1.0f);
    EXPECT_EQ(EntityIDs(surface), (std::vector<int32_t>{EXTID_WalkableSurface}));
}

TEST_F(ExtensionRegistryTest, BlueprintBagsDecideTheSquadExtensions)
{
    // These five come without any bag, so they also have to appear in each longer list below, with
    // the optional ones slotted in between.
    const std::vector<int32_t> always = {SEXTID_Ability, SEXTID_CombatStance, SEXTID_MoveType,
                                         SEXTID_Attention, SEXTID_Wargear};
    EXPECT_EQ(SquadIDs(blueprints.Make("bare", {})), always);
    // The squad's production queue needs a loadout besides its upgrades or reinforcement.
    EXPECT_EQ(SquadIDs(blueprints.Make("upgrade", {"squad_upgrade_ext"})),
              (std::vector<int32_t>{SEXTID_Ability, SEXTID_Upgrade, SEXTID_CombatStance,
                                    SEXTID_MoveType, SEXTID_Attention, SEXTID_Wargear}));
    // Loadout and reinforcement together bring the production queue, which goes to the front,
    // while Loadout itself goes to the end.
    EXPECT_EQ(
        SquadIDs(blueprints.Make("reinforced", {"squad_loadout_ext", "squad_reinforce_ext"})),
        (std::vector<int32_t>{SEXTID_ProductionQueue, SEXTID_Ability, SEXTID_CombatStance,
                              SEXTID_MoveType, SEXTID_Attention, SEXTID_Wargear, SEXTID_Loadout}));
    // A loadout with neither upgrades nor reinforcement leaves the production queue out; Formation
    // and UI take their places among the five standing extensions.
    EXPECT_EQ(SquadIDs(blueprints.Make(
                  "full", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"})),
              (std::vector<int32_t>{SEXTID_Ability, SEXTID_Formation, SEXTID_CombatStance,
                                    SEXTID_MoveType, SEXTID_UI, SEXTID_Attention, SEXTID_Wargear,
                                    SEXTID_Loadout}));
    EXPECT_TRUE(SquadIDs(nullptr).empty());
}

TEST_F(ExtensionRegistryTest, RequiredSquadBags)
{
    // With all the required bags absent, the loadout is the one reported. The next case supplies
    // loadout and UI and gets the formation bag, so one name is returned at a time, and null once
    // nothing is missing.
    EXPECT_STREQ(ExtensionTable::FindMissingRequiredSquadBag(blueprints.Make("a", {})),
                 "squad_loadout_ext");
    EXPECT_STREQ(ExtensionTable::FindMissingRequiredSquadBag(
                     blueprints.Make("b", {"squad_loadout_ext", "squad_ui_ext"})),
                 "squad_formation_ext");
    EXPECT_EQ(ExtensionTable::FindMissingRequiredSquadBag(blueprints.Make(
                  "c", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"})),
              nullptr);
}

// The count runs 1 from the fixture, 2, 1, 0, still 0 after the surplus call, then 1 again for
// TearDown to take back to 0. The tables stay filled as long as the count is above zero.
TEST_F(ExtensionRegistryTest, RegistrationsAreCounted)
{
    // Registered once by the fixture.
    RegisterExtensionCreators();
    // A second registration must not append the entries again: the size stays 42 and does not
    // become 84.
    EXPECT_EQ(ExtensionRegistry::GetEntityEntries().size(), 42u);
    EXPECT_EQ(ExtensionRegistry::GetSquadEntries().size(), 19u);
    EXPECT_EQ(EntityIDs(blueprints.Make("c", {"combat_ext"})),
              (std::vector<int32_t>{EXTID_Combat, EXTID_Attribution}));
    UnregisterExtensionCreators();
    EXPECT_EQ(ExtensionRegistry::GetEntityEntries().size(), 42u);
    UnregisterExtensionCreators();
    EXPECT_TRUE(ExtensionRegistry::GetEntityEntries().empty());
    EXPECT_TRUE(ExtensionRegistry::GetSquadEntries().empty());
    // One more unregistration does nothing; the fixture's registers again.
    UnregisterExtensionCreators();
    EXPECT_EQ(ExtensionRegistry::GetRegistrationCount(), 0);
    RegisterExtensionCreators();
}
}  // namespace

// The construction bag: defaults, limits and the load-time warnings.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::BlueprintFolder;
using testsupport::ContentCapture;

// WriteEntity puts this in front of each body, so a test only spells out its construction_ext
// table. The trailing newline keeps the two tables on separate lines.
constexpr const char* kEntityCore = "entity_blueprint_ext = { art_name = \"x\" }\n";

// Tests write their blueprints first, then call Load once, then read results through Bag. Anything
// written after Load would not be part of the loaded database.
class ConstructionExtInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: a menu type is stored as its position in this list, so "core" is 0
        // and "defence" is 1 in the checks below.
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\", \"defence\" }\n");
        // This squad exists so that on_construction_squad has one name that resolves. No test
        // writes "sbps\nothing", which covers the failing case.
        m_folder.Write("SBPs/line.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    }
    void TearDown() override
    {
        // Both managers are reached through static calls and outlive the fixture object, so they
        // are torn down here to give the next test a fresh start.
        FamilyManager::Destroy();
        ModifierManager::Destroy();
    }
    void WriteEntity(const std::string& name, const std::string& body)
    {
        m_folder.Write("EBPs/" + name + ".attr", kEntityCore + body);
    }
    // The family manager comes first because menu names are checked against its families during
    // the load. If it cannot be created, && skips loading the folder.
    bool Load() { return FamilyManager::Create(GameBlueprints::kBasePath) && m_folder.Load(); }
    // Call this only after a successful Load and with the name of a blueprint that was written,
    // because both pointers are dereferenced after their checks. The checks are EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    static const ConstructionExtInfo& Bag(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        const ConstructionExtInfo* bag = QueryConstructionExtInfo(*group);
        EXPECT_NE(bag, nullptr) << name;
        return *bag;
    }

    BlueprintFolder m_folder;
};

TEST_F(ConstructionExtInfoTest, DefaultsOfAnEmptyTable)
{
    WriteEntity("bare", "construction_ext = {}");
    ASSERT_TRUE(Load());
    const ConstructionExtInfo& bare = Bag("ebps\\bare");
    EXPECT_TRUE(bare.constructionMenus.empty());
    EXPECT_EQ(bare.gift, ResourceAmount{});  // no gift table: nothing
    EXPECT_EQ(bare.maxEngineers, 6);
    EXPECT_TRUE(bare.useRefundPercentage);
    EXPECT_FLOAT_EQ(bare.cancelRefundPercentage, 1.0f);
    EXPECT_FLOAT_EQ(bare.replaceGhostDistance, 5.0f);
    EXPECT_TRUE(bare.snapToGrid);
    EXPECT_EQ(bare.placementType, ConstructionExtInfo::PT_Structure);
    EXPECT_EQ(bare.iconIndex, -1);
    EXPECT_EQ(bare.onConstructionSquad, nullptr);
    EXPECT_EQ(bare.useSlotItem, nullptr);
    EXPECT_EQ(bare.ghost[ConstructionExtInfo::GK_Valid].diffuse, 0xff000000u);
    EXPECT_EQ(bare.ghost[ConstructionExtInfo::GK_InvalidSecondary].diffuse, 0x80808080u);
    EXPECT_FLOAT_EQ(bare.ghost[ConstructionExtInfo::GK_Invalid].thickness, 0.25f);
    EXPECT_FLOAT_EQ(bare.ghost[ConstructionExtInfo::GK_Invalid].scale, 1.0f);
}

TEST_F(ConstructionExtInfoTest, ValuesLimitsAndWarnings)
{
    // The capture has to exist before Load, since the warnings counted below are issued while the
    // bags are read.
    ContentCapture capture;
    // The raw string passes single backslashes through to the file, so the squad name arrives as
    // sbps\line.
    WriteEntity("wall", R"(construction_ext = {
	construction_menus = {
		{ construction_type = "defence", priority = 2 },
		{ construction_type = "" },
		{ construction_type = "nowhere" },
		{ construction_type = "core" },
	},
	gift = { requisition = 50 },
	cancel_refund_percentage = 40, recharge_time = 2.5, orientation = 180,
	placement_type = "TP_FENCE", spacing_distance = 4, spacing_max_offset = 3,
	can_set_facing = true, random_rotation = true,
	on_construction_squad = "sbps\line",
	max_engineers = 5000,
})");
    // A second entity is needed because one bag holds one placement type and one squad reference.
    // This one covers the names that fail to resolve and the other pair of conflicting flags.
    WriteEntity("field", R"(construction_ext = {
	placement_type = "tp_field", spacing_max_offset = 3,
	on_construction_squad = "sbps\nothing", use_slot_item = "items\nothing",
	force_construction = true, crushability_threshold = 50,
})");
    ASSERT_TRUE(Load());

    const ConstructionExtInfo& wall = Bag("ebps\\wall");
    ASSERT_EQ(wall.constructionMenus.size(), 2u);  // the empty and the unknown type are dropped
    // The surviving rows keep their written order: "defence" (1) came first, then "core" (0).
    EXPECT_EQ(wall.constructionMenus[0].menuType, 1);
    EXPECT_EQ(wall.constructionMenus[0].priority, 2);
    EXPECT_EQ(wall.constructionMenus[1].menuType, 0);
    EXPECT_TRUE(wall.HasConstructionMenu(1));
    EXPECT_EQ(capture.Count("WARNING: ConstructionExtInfo: Invalid construction menu id. "
                            "Family(nowhere)"),
              1u);
    // A gift table that leaves a key out grants the most of it.
    EXPECT_EQ(wall.gift, (ResourceAmount{50.0f, 100000.0f, 100000.0f, 100000.0f}));
    // Written as a percentage and stored as a fraction: 40 / 100 = 0.4.
    EXPECT_FLOAT_EQ(wall.cancelRefundPercentage, 0.4f);
    // Stored as a whole number of tenths: 2.5 * 10 = 25.
    EXPECT_EQ(wall.rechargeTime, 25);
    // Written in degrees and kept in radians, so 180 becomes pi; the tolerance absorbs float
    // rounding.
    EXPECT_NEAR(wall.orientation, 3.1415927f, 1e-5f);
    // 5000 is cut to the upper limit instead of being rejected.
    EXPECT_EQ(wall.maxEngineers, 1000);
    // Names are exact: capitals are not a fence.
    EXPECT_EQ(wall.placementType, ConstructionExtInfo::PT_Structure);
    EXPECT_EQ(capture.Count("WARNING: Invalid placement type TP_FENCE, setting to 'structure'"),
              1u);
    // With a spacing of 4 the limit is 4 / 2 = 2, so the written 3 is lowered to 2.
    EXPECT_FLOAT_EQ(wall.spacingMaxOffset, 2.0f);  // at most half the spacing
    // When both flags are set, the facing chosen by the user wins and random rotation is switched
    // off, with one warning.
    EXPECT_TRUE(wall.canSetFacing);
    EXPECT_FALSE(wall.randomRotation);
    EXPECT_EQ(capture.Count("'construction_ext' has two conflicting flags set (Random rotation "
                            "vs. User-assigned rotation)!"),
              1u);
    // The reference resolves to the very group the manager holds, so comparing pointers is enough.
    EXPECT_EQ(wall.onConstructionSquad,
              PropertyBagGroupManager::Instance()->GetGroup("sbps\\line"));

    const ConstructionExtInfo& field = Bag("ebps\\field");
    EXPECT_EQ(field.placementType, ConstructionExtInfo::PT_Field);
    EXPECT_FLOAT_EQ(field.spacingMaxOffset, 0.0f);  // not read without a spacing
    // A name that does not resolve leaves a null pointer and one message, and the load as a whole
    // still succeeds. Code using these pointers must therefore expect null.
    EXPECT_EQ(field.onConstructionSquad, nullptr);
    EXPECT_EQ(capture.Count("WARNING: construction_ext.on_construction_squad squad name "
                            "\"sbps\\nothing\" failed to load"),
              1u);
    EXPECT_EQ(field.useSlotItem, nullptr);
    EXPECT_EQ(capture.Count("Error loading accessory slot item (items\\nothing), file may not "
                            "exist or have problems loading"),
              1u);
    // Forced construction wins over crushing: the written threshold of 50 is reset to 0.
    EXPECT_FLOAT_EQ(field.crushabilityThreshold, 0.0f);
    EXPECT_EQ(capture.Count("'construction_ext' has two conflicting flags set (force "
                            "construction vs. can crush until built)!"),
              1u);
}
}  // namespace

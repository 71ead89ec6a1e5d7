// The match statistics' unit classifiers over a small mod: which squads are vehicle squads,
// hero and unit-type tests, power producers (never a headquarters or a strategic point) and
// placed structures; null objects and blueprints without the needed bag answer false.
#include "game/gamemod/simulation/queries/unitclassifiers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace
{
using testsupport::BlueprintFolder;

// Writes a small mod to disk and loads it for each test. The blueprints differ by one or two bags
// at a time, so that each answer can be traced to a single piece of data.
class UnitClassifiers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of this list sets the indices the tests pass to `EntityHasUnitTypeIndex`: line
        // is 0, hero 1 and hq 2.
        m_folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hero\", \"hq\" }\n");
        const std::string core = "entity_blueprint_ext = { art_name = \"x\" }\n";
        const std::string power = "resource_ext = { total_amount_of_resources = { power = 5 } }\n";
        m_folder.Write("EBPs/soldier.attr",
                       core + "posture_ext = {}\ntype_ext = { unit_type_list = { \"line\" } }\n");
        m_folder.Write("EBPs/captain.attr",
                       core + "type_ext = { unit_type_list = { \"line\", \"hero\" } }\n");
        // Has neither posture nor structure data, which is what makes a squad led by it a vehicle
        // squad.
        m_folder.Write("EBPs/tank.attr", core);
        m_folder.Write("EBPs/wall.attr", core + "structure_ext = {}\n");
        m_folder.Write("EBPs/generator.attr",
                       core + "structure_ext = {}\nconstruction_ext = {}\n" + power);
        // Yields the same power as the generator, so its hq type is what rules it out as a
        // producer.
        m_folder.Write("EBPs/keep.attr",
                       core + "type_ext = { unit_type_list = { \"hq\" } }\n" + power);
        m_folder.Write("EBPs/point.attr", core + "strategic_point_ext = {}\n" + power);
        m_folder.Write(
            "EBPs/dry_well.attr",
            core + "resource_ext = { total_amount_of_resources = { requisition = 9 } }\n");
        const char* squad = "squad_ui_ext = {}\nsquad_formation_ext = {}\n";
        // Keeps the units in the order given, which matters because the squad test turns on the
        // first entry.
        auto loadout = [&](const std::string& units)
        { return std::string(squad) + "squad_loadout_ext = { unit_list = { " + units + " } }\n"; };
        m_folder.Write("SBPs/tanks.attr", loadout("{ type = \"ebps\\tank\" }, "
                                                  "{ type = \"ebps\\soldier\" }"));
        m_folder.Write("SBPs/riflemen.attr", loadout("{ type = \"ebps\\soldier\" }, "
                                                     "{ type = \"ebps\\tank\" }"));
        m_folder.Write("SBPs/walls.attr", loadout("{ type = \"ebps\\wall\" }"));
        // Names a unit that no file defines.
        m_folder.Write("SBPs/nothing.attr", loadout("{ type = \"ebps\\missing\" }"));
        // The files, with the unit classes among them, are on disk by now, and the family manager
        // exists before the blueprints are loaded. A failed ASSERT in `SetUp` keeps the test body
        // from running.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(m_folder.Load());
    }
    // The manager is shared by the whole process, so each test gives it up before the next `SetUp`
    // creates it anew.
    void TearDown() override { FamilyManager::Destroy(); }
    static const PropertyBagGroup* Group(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }

    BlueprintFolder m_folder;
};

// The tanks and the riflemen list the same two units in opposite order, so only the first entry
// can explain the different answers.
TEST_F(UnitClassifiers, SquadsAreVehicleSquadsByTheirFirstUnitOnly)
{
    const struct
    {
        const char* squad;
        bool vehicle;
    } kCases[] = {
        {"sbps\\tanks", true},      // first unit without posture or structure data
        {"sbps\\riflemen", false},  // first unit with posture data, whatever follows
        {"sbps\\walls", false},     // first unit a building
        {"sbps\\nothing", false},   // only the placeholder entry
    };
    for (const auto& c : kCases)
    {
        // Built directly from an id and a blueprint: the classifier reads blueprint data and needs
        // no world.
        const Squad squad(1, Group(c.squad));
        EXPECT_EQ(IsVehicleSquad(&squad), c.vehicle) << c.squad;
    }
    // A squad without a blueprint and a null squad are separate cases, and both must answer false.
    const Squad unset(2, nullptr);
    EXPECT_FALSE(IsVehicleSquad(&unset));
    EXPECT_FALSE(IsVehicleSquad(nullptr));
}

TEST_F(UnitClassifiers, EntitiesByTypePowerAndPlacement)
{
    const struct
    {
        const char* entity;
        bool line;
        bool hero;
        bool power;
        bool placed;
    } kCases[] = {
        {"ebps\\soldier", true, false, false, false},   {"ebps\\captain", true, true, false, false},
        {"ebps\\tank", false, false, false, false},      // no type, resource or structure data
        {"ebps\\wall", false, false, false, false},      // structure without construction data
        {"ebps\\generator", false, false, true, true},   // power 5, a placed structure
        {"ebps\\keep", false, false, false, false},      // a headquarters yields no power
        {"ebps\\point", false, false, false, false},     // nor does a strategic point
        {"ebps\\dry_well", false, false, false, false},  // resources without power
    };
    for (const auto& c : kCases)
    {
        const Entity entity(1, Group(c.entity));
        EXPECT_EQ(EntityHasUnitTypeIndex(&entity, 0), c.line) << c.entity;
        EXPECT_EQ(IsHeroEntity(&entity), c.hero) << c.entity;
        EXPECT_EQ(IsPowerProducer(&entity), c.power) << c.entity;
        // Takes the blueprint itself, while the three calls above take an entity.
        EXPECT_EQ(IsPlacedStructureBlueprint(Group(c.entity)), c.placed) << c.entity;
    }
    const Entity captain(2, Group("ebps\\captain"));
    // The captain has two types, line and hero. Index 1 shows that later entries of its list count
    // too, and index 2 that a declared class it lacks is refused.
    EXPECT_TRUE(EntityHasUnitTypeIndex(&captain, 1));
    EXPECT_FALSE(EntityHasUnitTypeIndex(&captain, 2));
    EXPECT_FALSE(EntityHasUnitTypeIndex(nullptr, 0));
    EXPECT_FALSE(IsHeroEntity(nullptr));
    EXPECT_FALSE(IsPowerProducer(nullptr));
    EXPECT_FALSE(IsPlacedStructureBlueprint(nullptr));
    // The group exists and its squad fields a wall, but the structure data belongs to that unit,
    // not to the squad blueprint.
    EXPECT_FALSE(IsPlacedStructureBlueprint(Group("sbps\\walls")));  // not an entity blueprint
}
}  // namespace

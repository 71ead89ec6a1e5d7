// Target validation: the loader with its warnings and bounds, the plain types against owners
// and targets of every kind, the composites with their empty and nested forms, the type checks,
// and the restriction answers the area search narrows its query with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/compositetargetvalidation.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/actions/typetargetvalidation.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ContentCapture;

// The validation of the table "v" of an attribute text.
std::unique_ptr<TargetValidation> Load(const std::string& body,
                                       const std::string& blueprint = "tests\\validation")
{
    // The tree lives only as long as this call, so the validation returned must not refer back to
    // it. The parse is checked with EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\nv = " + body + "\n", tree, error)) << error.message;
    // The blueprint name turns up in the loader's warnings; the nesting test passes its own and
    // looks for it there.
    AttributesInterface attributes(tree, blueprint);
    attributes.EnterTable("v");
    std::unique_ptr<TargetValidation> validation = LoadTargetValidation(attributes);
    attributes.LeaveTable();
    return validation;
}

// Builds the text of one typed table: Node("enemy") gives a reference to types\targets\enemy
// followed by empty braces. The type name goes in unchecked, so tests can ask for types that do
// not exist.
std::string Node(const std::string& type, const std::string& settings = "")
{
    return "<types\\targets\\" + type + "> { " + settings + " }";
}

// The children are finished node texts, not type names. Each is followed by a comma, the last one
// too, and with no children the result is an empty targets list. The operation is inserted as it
// stands, so bad names reach the loader.
std::string Binary(const std::string& operation, const std::vector<std::string>& children)
{
    std::string list;
    for (const std::string& child : children)
    {
        list += child + ", ";
    }
    return Node("binary_expr", "operation = \"" + operation + "\", targets = { " + list + "}");
}

// Takes the text of a whole node, so calls can be nested; the nesting test builds its deep chain
// this way.
std::string Not(const std::string& child)
{
    return Node("unary_expr", "operation = \"not\", target = " + child);
}

Target EntityTarget(const Entity& entity)
{
    Target target;
    target.SetEntity(entity);
    return target;
}

Target SquadTarget(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target;
}

// The coordinates are arbitrary but fixed, so two calls give the same position. The ranged target
// test needs that to show that a matching position still fails.
Target PositionTarget()
{
    Target target;
    target.SetPosition({1.0f, 0.0f, 2.0f});
    return target;
}

// Sets up one entity each for player A, an ally and an enemy, plus three squads. The tests mostly
// use "mine" as the owner, so the relations below are all seen from player A.
class TargetValidationTest : public ::testing::Test
{
protected:
    TargetValidationTest()
    {
        unit = sim.blueprints.Make("unit", {"health_ext"});
        bare = sim.blueprints.Make("bare", {});
        // The two extensions are the ones later tests reach through the squad's controller: combat
        // behaviour for the berserk state and holdable for the hold state.
        troop = sim.SquadBlueprint("troop", {"squad_combat_behaviour_ext", "squad_holdable_ext"});
        mine = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        ally = sim.Spawn(unit, simtest::kAllyOfA, 1.0f, 0.0f);
        foe = sim.Spawn(unit, simtest::kEnemy, 2.0f, 0.0f);
        foeSquad = sim.SpawnSquad(troop, unit, simtest::kEnemy, 2, 5.0f, 0.0f);
        // This squad is put together by hand so that the existing entity "mine" becomes its
        // member. The relaxed self check and the berserk test depend on that membership.
        mySquad = sim.world.CreateSquad(troop, simtest::kPlayerA);
        mySquad->AddEntity(*mine);
        // Stays without members, for the cases that ask what a check over all members answers when
        // there are none.
        emptySquad = sim.world.CreateSquad(troop, simtest::kPlayerA);
    }

    // The raw pointers below refer to objects made through sim and are never deleted here. They
    // are good only while sim lives and the object has not been deleted from the world.
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* bare = nullptr;
    const PropertyBagGroup* troop = nullptr;
    Entity* mine = nullptr;
    Entity* ally = nullptr;
    Entity* foe = nullptr;
    Squad* foeSquad = nullptr;
    Squad* mySquad = nullptr;
    Squad* emptySquad = nullptr;
};

TEST_F(TargetValidationTest, PlainTypesByOwnerAndTarget)
{
    const ConstOwnerPointer owner(mine);
    const ConstOwnerPointer none;
    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    // The owner is held by pointer so that each row can name one of the three owners above; these
    // have to outlive the table.
    struct Case
    {
        const char* type;
        const ConstOwnerPointer* owner;
        Target target;
        bool expected;
    };
    // The order of the tests inside a check shows here. A target of kind none fails before
    // anything else. After that an invalid owner passes the relation checks whatever the target
    // is, so with no owner an ally passes "enemy", while "never" still fails. The strict self
    // check wants the owner itself; the relaxed one also takes the squad that "mine" belongs to,
    // or an entity of the player when the owner is a player.
    const Case cases[] = {
        {"all", &owner, Target(), false},  // kind none fails even "all"
        {"all", &owner, PositionTarget(), true},
        {"own", &owner, EntityTarget(*mine), true},
        {"own", &owner, EntityTarget(*ally), false},
        {"own", &owner, PositionTarget(), false},
        {"own", &none, PositionTarget(), true},  // an invalid owner passes every target
        {"allied", &owner, EntityTarget(*ally), true},
        {"allied", &owner, EntityTarget(*foe), false},
        {"allied", &none, EntityTarget(*foe), true},
        {"enemy", &owner, EntityTarget(*foe), true},
        {"enemy", &owner, SquadTarget(*foeSquad), true},
        {"enemy", &owner, EntityTarget(*ally), false},
        {"enemy", &owner, PositionTarget(), false},
        {"enemy", &none, EntityTarget(*ally), true},
        {"never", &none, PositionTarget(), false},
        {"is_entity", &owner, EntityTarget(*foe), true},
        {"is_squad", &owner, EntityTarget(*foe), false},
        {"is_position", &owner, PositionTarget(), true},
        {"has_health_ext", &owner, SquadTarget(*emptySquad), true},  // an empty squad passes
        {"is_conscious", &owner, SquadTarget(*emptySquad), false},   // ... and fails here
        {"is_conscious", &owner, SquadTarget(*foeSquad), true},
        {"is_self", &owner, EntityTarget(*mine), true},
        {"is_self", &owner, SquadTarget(*mySquad), false},
        {"is_self_relaxed", &owner, SquadTarget(*mySquad), true},
        {"is_self", &player, EntityTarget(*mine), false},  // a player owner: only its player
        {"is_self_relaxed", &player, EntityTarget(*mine), true},
        {"melee_target", &owner, EntityTarget(*foe), false},  // no melee extension
        {"melee_target", &none, EntityTarget(*foe), true},
        {"is_building", &owner, EntityTarget(*foe), false},
        {"is_in_hold", &owner, SquadTarget(*foeSquad), false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<TargetValidation> validation = Load(Node(c.type));
        ASSERT_NE(validation, nullptr) << c.type;
        EXPECT_EQ(validation->Check(*c.owner, c.target), c.expected)
            << c.type << " against " << c.target.GetDebugString();
    }
}

TEST_F(TargetValidationTest, AnOwnerThatIsGoneCountsAsInvalid)
{
    // A separate entity is used because the fixture's own ones must stay alive for the target
    // below.
    Entity* doomed = sim.Spawn(unit, simtest::kPlayerA, 9.0f, 0.0f);
    // The owner is taken while the entity still exists and then outlives it. After the deletion
    // "doomed" must not be dereferenced any more; the owner may only be asked whether it is valid.
    const ConstOwnerPointer owner(doomed);
    sim.world.DespawnEntity(*doomed);
    ASSERT_TRUE(sim.world.DeleteEntity(doomed->GetID()));
    EXPECT_FALSE(IsOwnerValid(owner));
    // foe is neither owned by player A nor the owner itself, so both checks would fail for a live
    // owner. They pass solely because the owner counts as invalid.
    EXPECT_TRUE(Load(Node("own"))->Check(owner, EntityTarget(*foe)));
    EXPECT_TRUE(Load(Node("is_self"))->Check(owner, EntityTarget(*foe)));
}

TEST_F(TargetValidationTest, CompositesAndTheirEmptyForms)
{
    const ConstOwnerPointer owner(mine);
    struct Case
    {
        std::string text;
        Target target;
        bool expected;
    };
    // An empty "and" is false, not true as in plain logic. Operation names ignore case, as "OR"
    // shows. An unknown operation fails whatever its children say: "xor" fails over a passing
    // child, and "nor" over "never" fails where "not" would have passed, so it is not taken for
    // "not".
    const Case cases[] = {
        {Binary("and", {}), PositionTarget(), false},
        {Binary("or", {}), PositionTarget(), false},
        {Binary("and", {Node("all"), Node("is_position")}), PositionTarget(), true},
        {Binary("and", {Node("all"), Node("is_entity")}), PositionTarget(), false},
        {Binary("OR", {Node("never"), Node("enemy")}), EntityTarget(*foe), true},
        {Binary("xor", {Node("all")}), PositionTarget(), false},  // operation 2
        {Not(Node("enemy")), PositionTarget(), true},
        // The child's own kind test fails a target of kind none, and "not" turns that round.
        {Not(Node("enemy")), Target(), true},
        {Not(Node("enemy")), EntityTarget(*foe), false},
        {Node("unary_expr", "operation = \"nor\", target = " + Node("never")), PositionTarget(),
         false},
    };
    for (const Case& c : cases)
    {
        // The unknown operations make the loader warn. The capture takes those warnings in, and
        // this test does not look at them.
        ContentCapture content;
        std::unique_ptr<TargetValidation> validation = Load(c.text);
        ASSERT_NE(validation, nullptr) << c.text;
        EXPECT_EQ(validation->Check(owner, c.target), c.expected) << c.text;
    }
}

TEST_F(TargetValidationTest, BerserkOwnersTakeTheirAlliesForEnemies)
{
    const ConstOwnerPointer owner(mine);
    std::unique_ptr<TargetValidation> enemy = Load(Node("enemy"));
    EXPECT_FALSE(enemy->Check(owner, EntityTarget(*ally)));
    // The berserk flag sits on the squad's combat behaviour, not on the entity. QI finds the
    // extension by its ID, and the cast is needed to reach SetBerserk on the concrete class.
    auto* behaviour = dynamic_cast<SquadCombatBehaviourExt*>(
        mySquad->GetController()->QI(SEXTID_CombatBehaviour));
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetBerserk(true);
    // The validation was loaded before the flag changed, so the state is read at each check and
    // not stored at load time. The owner is "mine", whose squad is berserk.
    EXPECT_TRUE(enemy->Check(owner, EntityTarget(*ally)));
    EXPECT_TRUE(enemy->Check(owner, EntityTarget(*foe)));
    EXPECT_FALSE(enemy->Check(ConstOwnerPointer(mySquad), EntityTarget(*ally)))
        << "only an entity owner turns berserk";
}

TEST_F(TargetValidationTest, AttackingConsciousAndHeldTargets)
{
    const ConstOwnerPointer owner(mine);
    // The reference stays in use after the install, so changing a field here changes what the next
    // check sees.
    auto& health = simtest::Install<simtest::FakeHealth>(*foe->GetController());
    health.unconscious = false;
    health.doAttackTick = 0;
    EXPECT_TRUE(Load(Node("is_attacking"))->Check(owner, EntityTarget(*foe)));
    EXPECT_TRUE(Load(Node("is_conscious"))->Check(owner, EntityTarget(*foe)));
    health.unconscious = true;
    EXPECT_FALSE(Load(Node("is_conscious"))->Check(owner, EntityTarget(*foe)));
    // ally did not get the fake, so its answer comes from the extensions it was spawned with and
    // the change to foe leaves it alone.
    EXPECT_TRUE(Load(Node("is_conscious"))->Check(owner, EntityTarget(*ally)));

    // The reference is taken before ownership moves to the controller. Moving the unique_ptr does
    // not move the object, so the reference holds for as long as the controller keeps the
    // extension.
    auto made = std::make_unique<SquadHoldableExt>(*foeSquad->GetController());
    SquadHoldableExt& holdable = *made;
    // The troop blueprint already asks for a holdable extension. It is removed first so that a
    // lookup of SEXTID_Holdable finds the one the test controls.
    foeSquad->GetController()->RemoveExtension(SEXTID_Holdable);
    foeSquad->GetController()->AddExtension(std::move(made));
    Entity* member = sim.world.GetEntityFromID(foeSquad->GetMemberIDs().front());
    std::unique_ptr<TargetValidation> inHold = Load(Node("is_in_hold"));
    // A hold that is still loading does not count as held; the check passes only once the state is
    // HS_Held. foe merely lends its ID as the holder.
    holdable.SetHold(foe->GetID(), SquadHoldableExt::HS_Loading);
    EXPECT_FALSE(inHold->Check(owner, SquadTarget(*foeSquad)));
    holdable.SetHold(foe->GetID(), SquadHoldableExt::HS_Held);
    EXPECT_TRUE(inHold->Check(owner, SquadTarget(*foeSquad)));
    EXPECT_TRUE(inHold->Check(owner, EntityTarget(*member))) << "through the entity's squad";
}

TEST_F(TargetValidationTest, RestrictionsTheAreaSearchReads)
{
    // Asks whether whatever passes the validation is sure to be an enemy. The area search may
    // narrow its query on a yes, so a wrong yes would lose valid targets, while a no merely costs
    // the narrowing.
    const auto& enemy = TargetValidation::SimpleFilterType::Enemy();
    struct Case
    {
        std::string text;
        bool expected;
    };
    // For "and" one restricted child is enough, since a target has to pass them all. For "or" each
    // child must be restricted: with enemy or is_moving, a moving ally would pass too. An empty
    // "or", an unknown operation and "not" make no promise.
    const Case cases[] = {
        {Node("enemy"), true},
        {Node("allied"), false},
        {Binary("and", {Node("enemy"), Node("is_moving")}), true},
        {Binary("or", {Node("enemy"), Node("is_moving")}), false},
        {Binary("or", {Node("enemy"), Node("enemy")}), true},
        {Binary("or", {}), false},
        {Binary("bad", {Node("enemy")}), false},
        {Not(Node("enemy")), false},
        {Node("has_unit_type", "unit_type = \"nothing\""), false},
    };
    for (const Case& c : cases)
    {
        ContentCapture content;
        EXPECT_EQ(Load(c.text)->IsRestrictedTo(enemy), c.expected) << c.text;
    }
    // The question can be put for other filters as well. "allied" fits within the non-neutral
    // filter, whereas "own" does not claim to.
    EXPECT_TRUE(Load(Node("allied"))->IsRestrictedTo(NonNeutralFilterType()));
    EXPECT_FALSE(Load(Node("own"))->IsRestrictedTo(NonNeutralFilterType()));
}

TEST_F(TargetValidationTest, TypeChecksWalkEveryMember)
{
    const ConstOwnerPointer owner(mine);
    // Made directly, without the loader, so no type name was ever resolved. The missing index is
    // tested before the members are walked, which is why even the empty squad fails here, unlike
    // in the race check below.
    HasUnitTypeTargetValidation unknown;  // index -1 fails everything
    EXPECT_FALSE(unknown.Check(owner, SquadTarget(*emptySquad)));
    HasArmourTypeTargetValidation armour;
    EXPECT_FALSE(armour.Check(owner, EntityTarget(*foe)));
    HasRaceTypeTargetValidation race;
    EXPECT_TRUE(race.Check(owner, SquadTarget(*emptySquad))) << "an empty squad passes";
    EXPECT_FALSE(race.Check(owner, EntityTarget(*foe))) << "no type_ext";
    EXPECT_FALSE(race.Check(owner, PositionTarget()));

    // The capture has to exist before the next line, because the race name is looked up, and the
    // warning given, in the constructor. The object is still usable afterwards, with a null race.
    ContentCapture content;
    HasRaceTypeTargetValidation named("racebps\\nobody");
    EXPECT_EQ(named.GetRace(), nullptr);
    EXPECT_EQ(content.Count("Invalid race name instance racebps\\nobody"), 1u);
}

// A melee extension and a combat extension that name their current targets.
class FakeMelee : public EntityExtension, public MeleeRecord
{
public:
    explicit FakeMelee(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    // The ID decides what a lookup on the controller finds, so this fake stands in for the
    // entity's melee extension.
    int32_t GetExtensionID() const override { return EXTID_Melee; }
    const char* GetName() const override { return "FakeMelee"; }
    bool IsMeleeTargetInStrikeRange() const override { return true; }
    float GetWeaponSkill() const override { return 0.0f; }
    const Entity* GetMeleeTarget() const override { return target; }
    // Borrowed, not owned: the test has to keep the entity alive while checks run. Null means that
    // there is no melee target.
    const Entity* target = nullptr;
};

// Reports no hardpoints and no weapon, because the ranged target check in this test depends on the
// attack target alone.
class FakeCombatWeapons : public EntityExtension, public CombatWeaponsRecord
{
public:
    explicit FakeCombatWeapons(EntityController& controller)
        : EntityExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Combat; }
    const char* GetName() const override { return "FakeCombatWeapons"; }
    size_t GetHardpointRecordCount() const override { return 0; }
    Hardpoint GetHardpointRecord(size_t /*index*/) const override { return {}; }
    const WeaponRecord* GetCurrentWeapon() const override { return nullptr; }
    float GetMaxWeaponRange() const override { return 0.0f; }
    Target GetAttackTarget() const override { return target; }
    // Starts out unset, which is the "no attack target" state the test checks before it assigns
    // one.
    Target target;
};

TEST_F(TargetValidationTest, MeleeAndRangedTargetsAreTheOwnersCurrentOnes)
{
    const ConstOwnerPointer owner(mine);
    // Both validations are loaded before the owner has the extensions, so the extensions must be
    // looked up at check time.
    std::unique_ptr<TargetValidation> melee = Load(Node("melee_target"));
    std::unique_ptr<TargetValidation> ranged = Load(Node("ranged_target"));
    simtest::Install<FakeMelee>(*mine->GetController()).target = foe;
    auto& combat = simtest::Install<FakeCombatWeapons>(*mine->GetController());
    EXPECT_TRUE(melee->Check(owner, EntityTarget(*foe)));
    EXPECT_FALSE(melee->Check(owner, EntityTarget(*ally)));
    EXPECT_FALSE(melee->Check(ConstOwnerPointer(mySquad), EntityTarget(*foe))) << "entity owners";
    EXPECT_FALSE(ranged->Check(owner, EntityTarget(*foe))) << "no attack target";
    combat.target = EntityTarget(*foe);
    EXPECT_TRUE(ranged->Check(owner, EntityTarget(*foe)));
    EXPECT_FALSE(ranged->Check(owner, SquadTarget(*foeSquad)));
    // The attack target and the target checked are now the same position, so a plain comparison
    // would pass. The check refuses it because of its kind.
    combat.target = PositionTarget();
    EXPECT_FALSE(ranged->Check(owner, PositionTarget())) << "only entity targets";
}

TEST_F(TargetValidationTest, TypeChecksMatchWhatTheBlueprintSays)
{
    testsupport::TempFolder folder;
    folder.Write("attributes.attr",
                 "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n"
                 "type_armour = { \"infantry\", \"vehicle\" }\n");
    // The alias must be in place before FamilyManager::Create, which is given the path through it.
    fs::FilePath::AddAlias("TargetValidationTest", "folder", folder.Path(), 0);
    ASSERT_TRUE(FamilyManager::Create("TargetValidationTest:"));
    const PropertyBagGroup* hero = sim.blueprints.Make("hero", {"type_ext", "construction_ext"});
    // Index 1 makes this blueprint a "hero", and the armour value 1 makes it a "vehicle". The
    // armour index is set as a float, the unit types as a list of integers.
    sim.blueprints.SetIndexList(hero, "type_ext", "unit_type_list", {1});
    sim.blueprints.SetValue(hero, "type_ext", "armor_type", 1.0f);
    const PropertyBagGroup* line = sim.blueprints.Make("line", {"type_ext"});
    sim.blueprints.SetIndexList(line, "type_ext", "unit_type_list", {0});
    Squad* heroes = sim.SpawnSquad(troop, hero, simtest::kEnemy, 2, -5.0f, 0.0f);
    // One hero is joined by one line entity. The second member lacks the hero type, the vehicle
    // armour and the construction extension, so each check that needs all members to match fails
    // on this squad.
    Squad* mixed = sim.SpawnSquad(troop, hero, simtest::kEnemy, 1, -9.0f, 0.0f);
    mixed->AddEntity(*sim.Spawn(line, simtest::kEnemy, -10.0f, 0.0f));
    const Entity* first = sim.world.GetEntityFromID(heroes->GetMemberIDs().front());

    const ConstOwnerPointer owner(mine);
    struct Case
    {
        std::string text;
        Target target;
        bool expected;
    };
    // A squad passes only if all its members do: heroes passes and mixed fails on the same text.
    // Type names ignore case. The armour "tank" is not in the family, so it matches nothing.
    const Case cases[] = {
        {Node("has_unit_type", "unit_type = \"HERO\""), EntityTarget(*first), true},
        {Node("has_unit_type", "unit_type = \"hero\""), SquadTarget(*heroes), true},
        {Node("has_unit_type", "unit_type = \"hero\""), SquadTarget(*mixed), false},
        {Node("has_unit_type", "unit_type = \"line\""), EntityTarget(*first), false},
        {Node("has_unit_type", "unit_type = \"hero\""), PositionTarget(), false},
        {Node("has_armour_type", "armour_type = \"vehicle\""), SquadTarget(*heroes), true},
        {Node("has_armour_type", "armour_type = \"vehicle\""), SquadTarget(*mixed), false},
        {Node("has_armour_type", "armour_type = \"infantry\""), EntityTarget(*first), false},
        {Node("has_armour_type", "armour_type = \"tank\""), EntityTarget(*first), false},
        {Node("has_construction_ext"), SquadTarget(*heroes), true},
        {Node("has_construction_ext"), SquadTarget(*mixed), false},
        {Node("has_construction_ext"), EntityTarget(*foe), false},
    };
    for (const Case& c : cases)
    {
        ContentCapture content;
        EXPECT_EQ(Load(c.text)->Check(owner, c.target), c.expected)
            << c.text << " against " << c.target.GetDebugString();
        // This covers the unknown armour "tank" too: it fails quietly, whereas an unknown unit
        // type makes the loader warn.
        EXPECT_EQ(content.Count(), 0u) << c.text;
    }
    // The family manager and the alias are global and would outlast this test. The next test
    // expects the unit type "hero" to be unknown, which would no longer hold if these families
    // stayed loaded.
    FamilyManager::Destroy();
    fs::FilePath::RemoveAlias("TargetValidationTest");
}

TEST(TargetValidationLoad, BadNamesWarnAndLoadingGoesOn)
{
    // An empty warnings list is a claim of its own: the load must then report nothing at all.
    struct Case
    {
        std::string text;
        bool loads;
        std::vector<std::string> warnings;
    };
    const std::string longName = "types\\targets\\" + std::string(300, 'x');
    // A bad type name at the top gives no validation, but inside a composite it costs just that
    // child. Bad operations and bad unit types warn and still load. The cases with overlong names
    // list just the fixed start of the message, so they do not depend on how much of the name is
    // printed.
    const Case cases[] = {
        {"<types\\targets\\no_such> {}",
         false,
         {"bad type name types\\targets\\no_such",
          "WARNING: Failed to load target validation types\\targets\\no_such"}},
        {"<" + longName + "> {}", false, {"bad type name", "Failed to load target validation"}},
        {"{}", true, {}},  // no reference: "all"
        {"<TYPES\\TARGETS\\IS_SQUAD> {}", true, {}},
        {Binary("and", {Node("all"), Node("nonsense"), Node("never")}),
         true,
         {"bad type name types\\targets\\nonsense"}},
        {Binary("nand", {}),
         true,
         {"Loading error in binary target validation, bad type name nand"}},
        {Node("unary_expr", "operation = \"" + std::string(40, 'n') + "\""),
         true,
         {"Loading error in unary target validation, bad type name"}},
        {Node("has_unit_type", "unit_type = \"hero\""), true, {"unit_type hero doesn't exist"}},
    };
    for (const Case& c : cases)
    {
        ContentCapture content;
        std::unique_ptr<TargetValidation> validation = Load(c.text);
        EXPECT_EQ(validation != nullptr, c.loads) << c.text;
        for (const std::string& warning : c.warnings)
        {
            EXPECT_EQ(content.Count(warning), 1u) << warning << " for " << c.text;
        }
        if (c.warnings.empty())
        {
            EXPECT_EQ(content.Count(), 0u) << c.text;
        }
    }
    ContentCapture content;
    auto binary = Load(Binary("and", {Node("all"), Node("nonsense"), Node("never")}));
    // The number of children is not visible through the base class, hence the cast. Of the three
    // children listed, "nonsense" is dropped and two remain.
    const auto* composite = dynamic_cast<const BinaryTargetValidation*>(binary.get());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->GetChildCount(), 2u) << "the bad child is left out, the others kept";
    EXPECT_EQ(FindTargetValidationType("types\\targets\\is_in_hold", nullptr), TV_IsInHold);
    EXPECT_EQ(GetTargetValidationTypeName(TV_Enemy), "types\\targets\\enemy");
    // The invalid type has an empty name and creates nothing, and an index below the range is
    // handled the same way, so callers must test the created pointer for null.
    EXPECT_EQ(GetTargetValidationTypeName(TV_Invalid), "");
    EXPECT_EQ(CreateTargetValidation(TV_Invalid), nullptr);
    EXPECT_EQ(CreateTargetValidation(-1), nullptr);
}

TEST(TargetValidationLoad, NestingIsBoundedAndTheRestLoads)
{
    // "or" over "not" inside "not" ... : 32 levels load; the 33rd is reported and skipped.
    for (const uint32_t levels : {32u, 33u})
    {
        // "never" is the innermost level and the "or" below is the outermost, so the loop starts
        // at 2 and adds levels - 2 nodes in between. For 32 that is 1 + 30 + 1 = 32 levels, for 33
        // it is 1 + 31 + 1 = 33.
        std::string text = Node("never");
        for (uint32_t i = 2; i < levels; ++i)
        {
            text = Not(text);
        }
        ContentCapture content;
        std::unique_ptr<TargetValidation> validation =
            Load(Binary("or", {text, Node("is_position")}), "tests\\deep");
        ASSERT_NE(validation, nullptr);
        const auto* top = dynamic_cast<const BinaryTargetValidation*>(validation.get());
        ASSERT_NE(top, nullptr);
        // The count stays 2 even at 33 levels: the node left out is the innermost one, not the
        // child of the "or" that contains it.
        EXPECT_EQ(top->GetChildCount(), 2u) << levels;
        const std::vector<std::string> deep = content.Matching("nested deeper than 32 levels");
        if (levels == 32)
        {
            EXPECT_TRUE(deep.empty());
            continue;
        }
        ASSERT_EQ(deep.size(), 1u);
        EXPECT_NE(deep[0].find("tests\\deep"), std::string::npos) << deep[0];
        // The warning gives the path to the node: table v, the first entry of its targets, then
        // one "target" for each "not" on the way down.
        EXPECT_NE(deep[0].find("v.targets[0].target.target"), std::string::npos) << deep[0];
        // The second child, is_position, still loads and passes, so the "or" holds whatever the
        // shortened chain answers.
        EXPECT_TRUE(validation->Check(ConstOwnerPointer(), PositionTarget()));
    }
}

TEST(TargetValidationLoad, ABinaryNodeReadsAtMostItsChildLimit)
{
    // Three more than the limit: 256 + 3 = 259, the number the warning quotes. The children beyond
    // the limit are left out, and there is one warning for the node, not one for each of them.
    std::vector<std::string> children(BinaryTargetValidation::kMaxChildren + 3, Node("all"));
    ContentCapture content;
    std::unique_ptr<TargetValidation> validation = Load(Binary("and", children));
    const auto* top = dynamic_cast<const BinaryTargetValidation*>(validation.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetChildCount(), BinaryTargetValidation::kMaxChildren);
    EXPECT_EQ(content.Count("lists 259 targets, reading the first 256"), 1u);
}

TEST_F(TargetValidationTest, RelationshipsGoBothWays)
{
    // The order of the arguments differs between these queries: IsEntityHostileToPlayer takes the
    // entity first, the others take the player first.
    const Player* a = sim.world.GetPlayerFromID(simtest::kPlayerA);
    EXPECT_TRUE(IsEntityOwnedOrAllied(a, mine));
    EXPECT_TRUE(IsEntityOwnedOrAllied(a, ally));
    EXPECT_FALSE(IsEntityOwnedOrAllied(a, foe));
    EXPECT_FALSE(IsEntityOwnedOrAllied(nullptr, ally));
    EXPECT_TRUE(IsEntityHostileToPlayer(foe, a));
    EXPECT_FALSE(IsEntityHostileToPlayer(mine, a));
    EXPECT_TRUE(IsSquadHostileToPlayer(a, foeSquad));
    EXPECT_FALSE(IsSquadHostileToPlayer(a, mySquad));
    EXPECT_TRUE(IsSquadOwnedOrAllied(a, mySquad));
    // An entity without an owner is neither hostile nor owned or allied. "Not hostile" therefore
    // must not be read as "friendly", and the two queries are not opposites of each other.
    Entity* unowned = sim.Spawn(bare, Player::InvalidID, 3.0f, 3.0f);
    EXPECT_FALSE(IsEntityHostileToPlayer(unowned, a));
    EXPECT_FALSE(IsEntityOwnedOrAllied(a, unowned));
}
}  // namespace

// Expressions of the functional language that read the world: positions, the union and
// difference of groups, the value getters, the area search and the target choice.

#include <gtest/gtest.h>

#include <string>

#include "combatblueprints.h"
#include "effectactionfixture.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/value.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "support/contentcapture.h"

namespace
{
using namespace FunctionalActions;
using testsupport::ContentCapture;

// Opens a type path and leaves it unfinished: a test appends the rest of the path, the closing
// angle bracket and the braces with the entries. It is a raw string, so the backslashes stand
// single here, while ordinary literals added to it need them doubled.
const std::string kPrefix = R"(<types\actions\value_expressions\)";

// Writes a key value, which stands for the environment variable of that name. The name is looked
// up when the expression is evaluated, so a table may name a variable that was never set; the
// tests use "absent" for that.
std::string Key(const char* name)
{
    return std::string(R"(<types\actions\key> { name = ")") + name + "\" }";
}
// Takes the number as text, so the literal reaches the parser exactly as the test wrote it,
// "1002.7" as well as "-100".
std::string Number(const char* value)
{
    return std::string(R"(<types\actions\value_constants\float> { constant = )") + value + " }";
}

// Sets up a small world and an environment of named targets, then parses expression tables from
// text and evaluates them against that environment. Tests add their own variables through Set
// before they call Evaluate or Printed.
class FunctionalExpressionTest : public simtest::EffectActionTest
{
protected:
    // The expected values below rest on this layout: two members in the first squad and three in
    // the second, 100 hitpoints each, and the squads near enough for a search of radius 10 to
    // reach from one to the other. The first squad is spawned before the second, which the
    // expected lists in ascending id depend on.
    void SetUp() override
    {
        // The base class goes first, since the lines below already use the simulation it provides.
        EffectActionTest::SetUp();
        // A side of 64 centred on the origin runs from -32 to 32; the clamped position in the
        // first test is derived from it.
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        const PropertyBagGroup* unit =
            sim.blueprints.Make("ebps\\ember", {"health_ext", "modifier_ext"});
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100.0f);
        // The squad blueprint carries squad_modifier_ext and the unit blueprint modifier_ext
        // beside its health; neither has a combat extension, so the weapon test uses "first" as a
        // target without weapons.
        const PropertyBagGroup* line = sim.SquadBlueprint("sbps\\embers", {"squad_modifier_ext"});
        own = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
        foes = sim.SpawnSquad(line, unit, simtest::kEnemy, 3, 4.0f, 0.0f);
        Set("own", Of(*own));
        Set("foes", Of(*foes));
        Set("first", Of(Member(*own, 0)));
        // A plain position with three different coordinates, so that swapped axes would show in
        // the results.
        Target place;
        place.SetPosition({1.0f, 2.0f, 3.0f});
        Set("place", place);
    }

    // The index counts in the squad's member order and must be below the number spawned. The
    // result is dereferenced unchecked, so the member must still exist in the world.
    Entity& Member(const Squad& squad, size_t index) const
    {
        return *sim.world.GetEntityFromID(squad.GetMemberIDs()[index]);
    }
    void Set(const char* name, const Target& target)
    {
        // Assigning through the map's index replaces an earlier value of that name; the selection
        // test sets "here" twice this way.
        environment[Dictionary::Instance().GetKey(name)] = MakeValue(target);
    }
    // Takes the bare value table, places it as "v" under "root", parses it and resolves the
    // result, so the caller gets the outcome and not the expression. What Set stored before the
    // call is what the keys in the table see.
    ValuePtr Evaluate(const std::string& table)
    {
        AttributeTree tree;
        AttrReadError error;
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one. After a parse error the test is marked as failed
        // and goes on with whatever the tree holds.
        EXPECT_TRUE(AttrText::Parse("attrib 1\nroot = { v = " + table + " }\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "actions\\expressions");
        attributes.EnterTable("root");
        const ValuePtr value = Value::Parse(attributes, "v");
        return ResolveValue(value, environment);
    }
    std::string Printed(const std::string& table)
    {
        // The printing call appends to its argument, so the text has to start empty.
        std::string text;
        Evaluate(table)->AppendDebugString(text);
        return text;
    }
    // Builds the inside of a printed entity group, without the "EntityGroup:<" and ">" around it,
    // so that two squads can be joined with ", " in one expected list. Members appear in the order
    // given, and the blueprint name is fixed, so it suits squads made of the fixture's unit.
    std::string Ids(const Squad& squad, std::initializer_list<size_t> members) const
    {
        std::string text;
        for (const size_t index : members)
        {
            // The std::string in the middle makes this a string concatenation; the pieces on both
            // sides are plain character pointers, which cannot be added to each other.
            text += (text.empty() ? "" : ", ") + std::string("(id:") +
                    std::to_string(squad.GetMemberIDs()[index]) + ", ebps\\ember)";
        }
        return text;
    }

    // The variables that keys are resolved against: Set writes them, Evaluate reads them. The test
    // framework builds a new fixture for each test, so changes do not carry over.
    ContextMap environment;
    // Both pointers are filled in SetUp and refer to squads living in the simulated world.
    Squad* own = nullptr;
    Squad* foes = nullptr;
};

// Position expressions give a target value even when they fail: a missing or unsuitable operand
// yields an unset target, kind 0, and not an invalid value.
TEST_F(FunctionalExpressionTest, PositionsAndValidity)
{
    struct Case
    {
        std::string table;
        const char* kind;  // the printed target's kind
        // Compared when the result is set; in the rows of kind 0 the zeros are mere fillers.
        float x, y, z;
    };
    // The clamped row follows from the play area: 64 / 2 = 32, less half a cell of 0.5, gives 31.5
    // on either side. A target given as a coordinate makes the whole position unset, whereas the
    // numeric operators count such an operand as 0. A squad's position is not its spawn point: the
    // second squad was spawned at x 4 and answers 5.
    const Case cases[] = {
        {kPrefix + R"(targets\create_position> { x = )" + Number("1") + ", y = " + Number("2") +
             ", z = " + Number("3") + " }",
         "kind 2", 1.0f, 2.0f, 3.0f},
        // Clamped inside the 64 m world (half a cell in from the edge).
        {kPrefix + R"(targets\create_position> { x = )" + Number("100") + ", y = " + Number("0") +
             ", z = " + Number("-100") + " }",
         "kind 2", 31.5f, 0.0f, -31.5f},
        {kPrefix + R"(targets\create_position> { x = )" + Key("place") + ", y = " + Number("0") +
             ", z = " + Number("0") + " }",
         "kind 0", 0.0f, 0.0f, 0.0f},
        {kPrefix + R"(targets\add_positions> { position_1 = )" + Key("place") +
             ", position_2 = " + Key("place") + " }",
         "kind 2", 2.0f, 4.0f, 6.0f},
        {kPrefix + R"(targets\subtract_positions> { position_1 = )" + Key("place") +
             ", position_2 = " + Key("first") + " }",
         "kind 2", 1.0f, 2.0f, 3.0f},
        {kPrefix + R"(targets\add_positions> { position_1 = )" + Key("place") +
             ", position_2 = " + Key("absent") + " }",
         "kind 0", 0.0f, 0.0f, 0.0f},
        {kPrefix + R"(targets\get_position_from_target> { target = )" + Key("foes") + " }",
         "kind 2", 5.0f, 0.0f, 0.0f},
        {kPrefix + R"(targets\new_reset_target> {})", "kind 0", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        const ValuePtr value = Evaluate(c.table);
        // Fatal, because the lines below read the value as a target.
        ASSERT_EQ(value->GetKind(), Value::VK_Target);
        EXPECT_NE(value->GetTarget().GetDebugString().find(c.kind), std::string::npos);
        if (value->GetTarget().IsSet())
        {
            // Exact comparison holds here because the expected numbers, 31.5 included, have an
            // exact binary form.
            EXPECT_EQ(value->GetTarget().GetPosition().x, c.x);
            EXPECT_EQ(value->GetTarget().GetPosition().y, c.y);
            EXPECT_EQ(value->GetTarget().GetPosition().z, c.z);
        }
    }
    EXPECT_EQ(Printed(kPrefix + R"(validation\is_target_valid> { target = )" + Key("foes") + " }"),
              "true");
    // An absent variable makes the check answer false; the result is still a boolean and not an
    // invalid value.
    EXPECT_EQ(
        Printed(kPrefix + R"(validation\is_target_valid> { target = )" + Key("absent") + " }"),
        "false");
    EXPECT_EQ(Printed(kPrefix + R"(validation\is_target_valid> { target = )" + Number("1") +
                      " }"),  // reported, the default "_target" is absent
              "false");
}

// The operand kinds decide the kind of the result: two squads stay a squad group, while an entity
// or an entity group on one side turns a squad on the other side into its members.
TEST_F(FunctionalExpressionTest, UnionAndDifferenceOfGroups)
{
    const auto set = [](const char* op, const std::string& lhs, const std::string& rhs)
    { return kPrefix + "targets\\" + op + "> { lhs = " + lhs + ", rhs = " + rhs + " }"; };
    // Holds nothing, yet its kind matters: a union with it is the way these rows turn a squad into
    // a group of entities.
    const std::string empty = kPrefix + R"(targets\new_empty_entity_group> {})";
    struct Case
    {
        std::string table;
        std::string printed;
    };
    // Duplicates are dropped: the first member joined with its own squad is listed once, and a
    // position joined with itself stays one position. Taking a position from itself leaves an
    // empty group, which is a proper value, while operands that are no targets at all give an
    // invalid one.
    const Case cases[] = {
        {set("union", Key("own"), Key("foes")),
         "SquadGroup:<(id:" + std::to_string(own->GetID()) +
             ", sbps\\embers), (id:" + std::to_string(foes->GetID()) + ", sbps\\embers)>"},
        {set("union", empty, Key("own")), "EntityGroup:<" + Ids(*own, {0, 1}) + ">"},
        {set("union", Key("first"), Key("own")), "EntityGroup:<" + Ids(*own, {0, 1}) + ">"},
        {set("difference", set("union", empty, Key("own")), Key("first")),
         "EntityGroup:<" + Ids(*own, {1}) + ">"},
        {set("union", Key("place"), Key("place")), "PositionsGroup:<<1.00,2.00,3.00>>"},
        {set("difference", Key("place"), Key("place")), "PositionsGroup:<>"},
        {set("union", Number("1"), Number("2")), "<invalid>"},
        {set("difference", Key("absent"), Number("2")), "<invalid>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Printed(c.table), c.printed);
    }
}

// Every getter answers something printable for a target it cannot read, and the fallback differs
// by getter and sometimes by the reason.
TEST_F(FunctionalExpressionTest, GettersReadTheTargetOrGiveTheirFallback)
{
    Entity& wounded = Member(*foes, 1);
    // The cast result is used unchecked, which relies on the unit blueprint listing health_ext.
    dynamic_cast<HealthExt*>(wounded.GetController()->QI(EXTID_Health))->SetHealth(40.0f);
    Set("wounded", Of(wounded));
    // The variable is written by slot and read back by name below, so slot 0 has to be the one
    // that "zeal" names. The other squad is left alone and answers 0.00.
    GetSimVarContainer(Of(*foes))->GetOrInsert(0) = 6.0f;  // "zeal"
    const auto getter = [](const char* name, const char* target)
    { return kPrefix + "getters\\" + name + "> { target = " + Key(target) + " }"; };
    struct Case
    {
        std::string table;
        const char* printed;
    };
    // Setting health to 40 does not count as damage, so the last damage stays 0.00. An entity
    // answers with the size of its squad, 3 for the wounded one. The team getter tells a position
    // (10000) from an absent target (2147483646). A player id of 1002.7 is cut to 1002, and 7,
    // which matches no player here, gives an unset target.
    const Case cases[] = {
        {getter("get_health", "wounded"), "40.00"},
        {getter("get_health", "foes"), "0.00"},  // a squad target gives no entity
        {getter("get_health", "place"), "0.00"},
        {getter("get_health_max", "wounded"), "100.00"},
        {getter("get_health_last_damage", "wounded"), "0.00"},
        {getter("get_squad_size", "wounded"), "3"},
        {getter("get_squad_size", "own"), "2"},
        {getter("get_squad_size", "place"), "0"},
        {getter("get_team_id", "foes"), "1002"},
        {getter("get_team_id", "place"), "10000"},
        {getter("get_team_id", "absent"), "2147483646"},
        {getter("get_player_id", "first"), "1000"},
        {getter("get_player_id", "absent"), "-1"},
        {getter("get_energy", "first"), "0.00"},
        {kPrefix + R"(getters\get_health> {})", "0.00"},  // "_target" is absent
        {kPrefix + R"(getters\get_sim_var> { target = )" + Key("foes") +
             R"(, sim_variable = "zeal" })",
         "6.00"},
        {kPrefix + R"(getters\get_sim_var> { target = )" + Key("own") +
             R"(, sim_variable = "zeal" })",
         "0.00"},
        {kPrefix + R"(getters\get_player_from_id> { player_id = )" + Number("1002.7") + " }",
         "Target:Target: kind 6 id 1002 position 0.000000 0.000000 0.000000\n"},
        {kPrefix + R"(getters\get_player_from_id> { player_id = )" + Number("7") + " }",
         "Target:Target: kind 0 id 0 position 0.000000 0.000000 0.000000\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Printed(c.table), c.printed);
    }
    // Created after the table has run, so the count below concerns the unknown variable alone.
    const ContentCapture capture;
    EXPECT_EQ(Printed(kPrefix + R"(getters\get_sim_var> { target = )" + Key("foes") +
                      R"(, sim_variable = "missing" })"),
              "0.00");
    // The unknown name is reported once and the getter still answers its fallback.
    EXPECT_EQ(capture.Count("Invalid Sim Variable (missing)."), 1u);
}

// Getters as operands of compiled operator trees: each is evaluated by its own expression and
// read as the operators read numbers (an Int converted) or booleans (true when zero).
TEST_F(FunctionalExpressionTest, GettersInsideOperatorTrees)
{
    Entity& wounded = Member(*foes, 1);
    dynamic_cast<HealthExt*>(wounded.GetController()->QI(EXTID_Health))->SetHealth(40.0f);
    Set("wounded", Of(wounded));
    const auto getter = [](const char* name, const char* target)
    { return kPrefix + "getters\\" + name + "> { target = " + Key(target) + " }"; };
    // An empty rhs leaves the entry out altogether, which is how the one-operand "not" is written.
    const auto op = [](const char* name, const std::string& lhs, const std::string& rhs)
    { return kPrefix + name + "> { lhs = " + lhs + (rhs.empty() ? "" : ", rhs = " + rhs) + " }"; };
    struct Case
    {
        std::string table;
        const char* printed;
    };
    // In the "or" row the operands are 40 and -1; neither is zero, so both read as false and the
    // result is false. In the "and" row 40 < 50 is true, and 2 reads as false, which "not" turns
    // into true.
    const Case cases[] = {
        // 40 * 0.5 + 2
        {op("numeric\\add", op("numeric\\mult", getter("get_health", "wounded"), Number("0.5")),
            getter("get_squad_size", "own")),
         "22.00"},
        // (40 < 50) and not 2
        {op("boolean\\and", op("comparison\\lt", getter("get_health", "wounded"), Number("50")),
            op("boolean\\not", getter("get_squad_size", "own"), "")),
         "true"},
        {op("boolean\\or", getter("get_health", "wounded"), getter("get_player_id", "absent")),
         "false"},
        // A target read as a number is 0.
        {op("numeric\\sub", Number("1"),
            kPrefix + R"(getters\get_squad> { target = )" + Key("first") + " }"),
         "1.00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Printed(c.table), c.printed);
    }
}

// The weapon getters: a rifle of 12 per shot every 5 ticks deals 24 a second; a squad sums its
// members' damage, its leader answers the penetration; no weapon of the kind gives 0.
TEST_F(FunctionalExpressionTest, WeaponGettersReadTheActiveWeapons)
{
    simtest::TestWeaponBlueprints weapons;
    // The expected 24 per second fixes the tick rate: 24 / 12 is two shots a second, and two shots
    // of 5 ticks each make ten ticks. The penetration has no parameter here and is set on the bag
    // by the lambda.
    const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 12.0f, 5, 30.0f,
                                                 [](WeaponBag& bag) { bag.armourPenetration = 7; });
    const PropertyBagGroup* shooter = simtest::MakeCombatUnit(
        sim.blueprints, "ebps\\shooter", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}});
    Squad* guns = sim.SpawnSquad(sim.SquadBlueprint("sbps\\guns"), shooter, simtest::kPlayerA, 2,
                                 10.0f, 10.0f);
    Set("guns", Of(*guns));
    // The second member and not the first, so the single-target rows do not depend on asking the
    // squad's first member.
    Set("gunner", Of(Member(*guns, 1)));
    const auto damage = [](const char* target, const char* weapon, const char* kind)
    {
        return kPrefix + R"(getters\get_weapon_damage> { target = )" + Key(target) +
               ", weapon_type = \"" + weapon + "\", damage_type = \"" + kind + "\" }";
    };
    const auto single = [](const char* name, const char* target)
    { return kPrefix + "getters\\" + name + "> { target = " + Key(target) + " }"; };
    struct Case
    {
        std::string table;
        const char* printed;
    };
    // Weapon and damage names are matched without regard to case. The value 24.00 comes about in
    // two ways: 12 twice a second for one gunner, and 12 per hit from each of two members for the
    // squad. The squad's penetration is 7 and not 14, as it is not summed.
    const Case cases[] = {
        {damage("gunner", "any", "damage_per_second"), "24.00"},
        {damage("gunner", "RANGE", "Damage_Per_Hit"), "12.00"},
        {damage("gunner", "melee", "damage_per_hit"), "0.00"},  // no melee weapon
        {damage("gunner", "sling", "per_volley"), "24.00"},     // unknown: any, per second
        {damage("guns", "any", "damage_per_hit"), "24.00"},     // both members
        {damage("first", "any", "damage_per_hit"), "0.00"},     // no combat extension
        {damage("place", "any", "damage_per_hit"), "0.00"},
        {single("get_weapon_armour_penetration", "guns"), "7"},
        {single("get_weapon_armour_penetration", "first"), "0"},
        // No combat tuning in this world: armour takes nothing off.
        {kPrefix + R"(getters\get_armour_damage_mitigation> { target = )" + Key("gunner") +
             ", enemy_armour_penetration = " + Number("3") + " }",
         "0.00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Printed(c.table), c.printed);
    }
}

// The area search lists units in ascending id and leaves out the executer's own squad or
// entity when asked; SelectTarget takes the nearest by a negative distance weight, the first
// of equal scores, and nothing from a value that is no group.
TEST_F(FunctionalExpressionTest, CollectAndSelectTargets)
{
    // Writes a search in a circle of radius 10 around the executer. The filter argument is pasted
    // inside the filter's braces, so a test gives its entries as plain text, and an empty string
    // leaves the filter without any.
    const auto collect = [](const char* executer, const char* filter)
    {
        return kPrefix + R"(targets\collect_targets> { area_info = { radius = )" + Number("10") +
               ", radius_inner = " + Number("0") + ", angle_left = " + Number("0") +
               ", angle_right = " + Number("0") + ", line_length = " + Number("0") +
               R"(, area_type = "circle" }, executer = )" + Key(executer) +
               R"(, filter = <types\filters\collect_targets_units_info> { )" + filter + " } }";
    };
    // With no further entries the filter prefers squads and leaves out the executer's own, so one
    // squad remains.
    EXPECT_EQ(Printed(collect("first", R"(target_info = <types\targets\all> {})")),
              "SquadGroup:<(id:" + std::to_string(foes->GetID()) + ", sbps\\embers)>");
    // With entities wanted, the exclusion shrinks to the executer itself: its squad mate is still
    // listed.
    EXPECT_EQ(
        Printed(collect("first", R"(prefer_squads = false, target_info = <types\targets\all> {})")),
        "EntityGroup:<" + Ids(*own, {1}) + ", " + Ids(*foes, {0, 1, 2}) + ">");
    // A position belongs to no squad and no player, so nothing is left out, and the "enemy" filter
    // lets the units of both players through.
    EXPECT_EQ(Printed(collect("place",
                              R"(prefer_squads = false, target_info = <types\targets\enemy> {})")),
              "EntityGroup:<" + Ids(*own, {0, 1}) + ", " + Ids(*foes, {0, 1, 2}) + ">");
    EXPECT_EQ(Printed(collect("first", "")), "SquadGroup:<>");  // no validation
    // The area type must stay misspelt: an unknown one makes the whole result invalid, in contrast
    // to the empty group of the search above.
    EXPECT_EQ(Printed(kPrefix + R"(targets\collect_targets> { area_info = { area_type = "cirle" },
              executer = )" +
                      Key("first") + " }"),
              "<invalid>");

    // The highest score wins, so the weight of -1 favours the smallest distance; a positive one
    // would favour the farthest. Leaving the executer in has no effect on the result, since the
    // "enemy" filter drops its squad, whose lower ids would otherwise win the tie tested below.
    const std::string nearest =
        kPrefix + R"(targets\select_target> { targets = )" +
        collect("first", R"(prefer_squads = false, exclude_self = false,
                                    target_info = <types\targets\enemy> {})") +
        R"(, priorities = { { weight = -1, priority = <types\priorities\distance> {
                                    position_target = { name = "here" } } } } })";
    Target here;
    here.SetPosition({6.2f, 0.0f, 0.0f});
    Set("here", here);
    // The reference at x 6.2 lies beyond the squad's own position of 5, and the last member is the
    // nearest to it.
    EXPECT_EQ(Evaluate(nearest)->GetTarget().GetObjectID(), foes->GetMemberIDs()[2]);
    Set("here", Target());  // no reference: every candidate scores 0, the first wins
    EXPECT_EQ(Evaluate(nearest)->GetTarget().GetObjectID(), foes->GetMemberIDs()[0]);
    // A number in place of a group gives an unset target, so the result can still be read as a
    // target.
    EXPECT_FALSE(Evaluate(kPrefix + R"(targets\select_target> { targets = )" + Number("3") +
                          ", priorities = {} }")
                     ->GetTarget()
                     .IsSet());
    // The three faulty priorities are each reported once, although the targets are absent and
    // there is nothing to score.
    const ContentCapture capture;
    Evaluate(
        kPrefix + R"(targets\select_target> { targets = )" + Key("absent") +
        R"(, priorities = { { weight = 0 }, { weight = 1, priority = <types\priorities\has_simvar> {
                 sim_variable = "missing" } }, { weight = 1, priority = <types\priorities\odd> {} } } })");
    EXPECT_EQ(capture.Count("Zero Weight at index (0), Priority ignored."), 1u);
    EXPECT_EQ(capture.Count("Invalid Sim Variable (missing)."), 1u);
    EXPECT_EQ(capture.Count("Unsupported Priority Type (types\\priorities\\odd)."), 1u);
}
}  // namespace

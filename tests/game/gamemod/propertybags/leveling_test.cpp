// Level tables, allocation lists and the levelling state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/grantbonusattributepointsaction.h"
#include "game/gamemod/simulation/actions/core/grantexperienceaction.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// Wraps the body in a table and enters it, so the loader finds its keys at the current level. The
// set is returned by value and outlives the tree it was read from.
LevelXPTableSet ReadSet(const std::string& body)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\nset = {\n" + body + "\n}\n", tree, error))
        << error.message;
    AttributesInterface attributes(tree, "tuning\\test");
    attributes.EnterTable("set");
    LevelXPTableSet set;
    LoadLevelTableSet(set, attributes);
    return set;
}

// A levelling object with the rules the tests set.
class TestLeveling : public Leveling::LevelingBase
{
public:
    // Reset is called here and not left to the base constructor: while a base is being
    // constructed, virtual calls do not reach the overrides of this class. By the time this body
    // runs, the table and the fields below are set up.
    explicit TestLeveling(LevelXPTable table) : m_table(std::move(table)) { Reset(); }

    uint32_t GetMaxLevel() const override { return maxLevel; }
    // The category is ignored, so one cap holds for all of them.
    uint32_t GetMaxAttributePoints(uint32_t) const override { return maxPoints; }
    uint32_t GetMaxBonusAttributePoints(uint32_t) const override { return maxBonus; }
    const LevelXPTable& GetLevelTable() const override { return m_table; }
    uint32_t GetAutoAllocationBudget() const override { return budget; }
    uint32_t GetPrimaryCategoryCount() const override { return 1; }
    bool AutoAllocatesDiscretionaryPoints() const override { return false; }
    const std::vector<AutoAllocationEntry>& GetAutoAllocationList() const override { return list; }
    // Gains pass through unchanged, so the tests can compare experience with the exact amounts
    // they grant.
    float ModifyExperienceGain(float amount) const override { return amount; }
    bool SharesExperience() const override { return shares; }
    void CollectExperienceReceivers(std::vector<LevelingBase*>& out) const override
    {
        // Replaces whatever the list held before, and hands over null and repeated entries as the
        // test put them in.
        out = receivers;
    }
    void OnLevelChanged(uint32_t oldLevel, float difference) override
    {
        changes.push_back({oldLevel, difference});
    }
    void OnLevelingUpdated() override { ++updates; }

    uint32_t maxLevel = 100;
    // The largest value stands for no cap.
    uint32_t maxPoints = std::numeric_limits<uint32_t>::max();
    uint32_t maxBonus = 0;
    uint32_t budget = 0;
    bool shares = false;
    // These are plain pointers to objects that the test owns.
    std::vector<LevelingBase*> receivers;
    std::vector<AutoAllocationEntry> list;
    // Holds the old level and the change in experience for each report, in the order they came.
    std::vector<std::pair<uint32_t, float>> changes;
    int updates = 0;

private:
    LevelXPTable m_table;
};

// Rows at 0, 100, ... with one point each.
LevelXPTable Table(const std::vector<float>& experience)
{
    LevelXPTable table;
    // Whatever rows a new table starts with are removed, so it holds exactly the given ones.
    table.Rows().clear();
    // The points are a running total that starts at 0, so row 5 carries 5 points in all.
    uint32_t points = 0;
    for (float xp : experience)
    {
        table.Rows().push_back({xp, points++, 1.0f, 1.0f});
    }
    return table;
}
}  // namespace

// Running point totals, rows raised to the row before with a message naming the level, an empty
// table, the granting methods, and FindLevel with exact, between and NaN amounts.
TEST(LevelTables, RowsMethodsAndFindLevel)
{
    ContentCapture capture;
    const LevelXPTableSet set = ReadSet(R"(level_xp_table = {
            { required_xp_points = 0, discretionary_attrib_points = 1 },
            { required_xp_points = 100, discretionary_attrib_points = 1 },
            { required_xp_points = 50, discretionary_attrib_points = 2 },
        },
        xp_granting_method = <types\leveling\leveling_xp_granting_methods\Attackers_By_Damage_Plus_Heroes> {
            killing_player_hero_percentage = 25, allied_players_hero_percentage = 10 })");
    ASSERT_EQ(set.rows.Rows().size(), 3u);
    EXPECT_EQ(set.rows.GetRow(0).discretionaryPoints, 1u);
    EXPECT_EQ(set.rows.GetRow(1).discretionaryPoints, 2u);
    EXPECT_EQ(set.rows.GetRow(2).discretionaryPoints, 4u);
    EXPECT_EQ(set.rows.GetRow(2).requiredXP, 100.0f);
    EXPECT_EQ(capture.Count("required_xp_points on level <2> greater or equal previous level!"),
              1u);
    EXPECT_EQ(set.grantingMethod, LevelXPTableSet::GM_AttackersByDamagePlusHeroes);
    EXPECT_FLOAT_EQ(set.killingPlayerHeroFraction, 0.25f);
    // The sharing radius is not given in the text, so this is its default.
    EXPECT_EQ(set.sharingRadius, 50.0f);

    // A set without a table still gets one row, so a lookup has a level to return and stays at 0
    // however large the amount. An unknown granting method is reported and replaced by the default
    // one.
    const LevelXPTableSet empty = ReadSet("xp_granting_method = <nothing> {}");
    ASSERT_EQ(empty.rows.Rows().size(), 1u);
    EXPECT_EQ(empty.rows.FindLevel(1e9f), 0u);
    EXPECT_EQ(capture.Count("Tuning table is empty."), 1u);
    EXPECT_EQ(capture.Count("Invalid xp_granting_method: nothing"), 1u);
    EXPECT_EQ(empty.grantingMethod, LevelXPTableSet::GM_AttackersByDamageInflicted);

    // An amount belongs to the last row it reaches: 299 is still level 1 and 300 is level 2.
    // Amounts below the first row and NaN give level 0, and amounts past the last row, infinity
    // included, give the last level.
    const LevelXPTable table = Table({0.0f, 100.0f, 300.0f});
    const struct
    {
        float experience;
        uint32_t level;
    } cases[] = {{-5.0f, 0},   {0.0f, 0},          {50.0f, 0},
                 {100.0f, 1},  {299.0f, 1},        {300.0f, 2},
                 {1000.0f, 2}, {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(table.FindLevel(c.experience), c.level) << c.experience;
    }
    // A row index past the end gives the last row.
    EXPECT_EQ(table.GetRow(99).requiredXP, 300.0f);
}

// Allocation order: by designation, then by fraction, equal ones keeping health before ranged.
TEST(LevelTables, AllocationListsKeepTheirOrderOnTies)
{
    LevelXPTableSet set;
    set.primary = 0.5f;
    set.secondary = 0.7f;
    set.tertiary = 0.1f;
    std::array<int32_t, 5> designations{};  // by category: health, energy, melee, ranged, offense
    designations = {SquadLevelingExtInfo::kPrimary, SquadLevelingExtInfo::kSecondary,
                    SquadLevelingExtInfo::kNone, SquadLevelingExtInfo::kPrimary,
                    SquadLevelingExtInfo::kTertiary};
    AutoAllocationList list;
    BuildAutoAllocationList(list, set, designations);
    ASSERT_EQ(list.entries.size(), 5u);
    const uint32_t order[] = {AttributePoints::kHealth, AttributePoints::kRanged,
                              AttributePoints::kEnergy, AttributePoints::kOffense,
                              AttributePoints::kMelee};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list.entries[i].category, order[i]) << i;
    }
    // The sum is 0.5 + 0.7 + 0 + 0.5 + 0.1. It may exceed 1, and a category without a designation
    // adds nothing.
    EXPECT_FLOAT_EQ(list.sum, 1.8f);
    // Designations are matched ignoring case, and an unknown word counts as none.
    EXPECT_EQ(ParseAllocationDesignation("PRIMARY"), SquadLevelingExtInfo::kPrimary);
    EXPECT_EQ(ParseAllocationDesignation("fourth"), SquadLevelingExtInfo::kNone);
}

// Automatic allocation within the budget, spending with its cap and floor, bonus caps that do
// not wrap, level changes, progress and the sync token.
TEST(LevelingState, AllocationSpendingBonusesAndLevels)
{
    std::vector<float> experience;
    for (int i = 0; i <= 10; ++i)
    {
        experience.push_back(100.0f * static_cast<float>(i));
    }
    TestLeveling leveling(Table(experience));
    // Fractions of 0.5 and 0.4 of a budget of 3 are 1.5 and 1.2. In whole points they come out as
    // 2 for health and 1 for ranged, which uses the budget up.
    leveling.budget = 3;
    leveling.list = {{AttributePoints::kHealth, 0.5f, 0}, {AttributePoints::kRanged, 0.4f, 1}};
    leveling.SetExperience(500.0f);
    EXPECT_EQ(leveling.GetLevel(), 5u);
    EXPECT_EQ(leveling.GetTotalPoints().Get(AttributePoints::kHealth), 2u);
    EXPECT_EQ(leveling.GetTotalPoints().Get(AttributePoints::kRanged), 1u);
    // Going from level 0 to 5 in one call gives a single update, not one per level.
    EXPECT_EQ(leveling.updates, 1);

    // Spend: -5 of 3 spends -3; 0 does nothing and calls nothing.
    leveling.SpendDiscretionaryPoints(AttributePoints::kMelee, 3);
    leveling.SpendDiscretionaryPoints(AttributePoints::kMelee, -5);
    EXPECT_EQ(leveling.GetSpentPoints().Get(AttributePoints::kMelee), 0u);
    const int updates = leveling.updates;
    leveling.SpendDiscretionaryPoints(AttributePoints::kMelee, 0);
    // There is no category 7, so the call is ignored and, like the amount of 0 before it, causes
    // no update.
    leveling.SpendDiscretionaryPoints(7, 4);
    EXPECT_EQ(leveling.updates, updates);
    // The table gives 5 points in all at level 5. The 3 melee points were handed back, and the 3
    // automatic ones are not taken from this number.
    EXPECT_EQ(leveling.GetAvailableDiscretionaryPoints(), 5);
    // Additional points widen the automatic allocation's budget; they are not there to spend.
    leveling.AddAdditionalDiscretionaryPoints(4);
    EXPECT_EQ(leveling.GetAvailableDiscretionaryPoints(), 5);
    // Takes the additional points back, so the budget is 3 again for the steps that follow.
    leveling.AddAdditionalDiscretionaryPoints(-4);

    // A count above a lowered cap is not lowered by a positive amount.
    leveling.SpendDiscretionaryPoints(AttributePoints::kEnergy, 6);
    leveling.maxPoints = 3;
    leveling.SpendDiscretionaryPoints(AttributePoints::kEnergy, 2);
    EXPECT_EQ(leveling.GetSpentPoints().Get(AttributePoints::kEnergy), 6u);

    // Uncapped (-1) plus a bonus cap of 2 stays uncapped: the last index (10) caps it.
    leveling.maxPoints = std::numeric_limits<uint32_t>::max();
    leveling.maxBonus = 2;
    leveling.AddBonusAttributePoints(AttributePoints::kOffense, 5);
    EXPECT_EQ(leveling.GetBonusPoints().Get(AttributePoints::kOffense), 5u);
    EXPECT_EQ(leveling.GetTotalPoints().Get(AttributePoints::kOffense), 5u);

    // Level changes beyond the maximum stop at it and report the old level and the difference.
    leveling.maxLevel = 7;
    // Level 9 is cut to 7, and the experience is set to what row 7 asks for, 700. The reported
    // difference is 700 - 500 = 200.
    Leveling::SetLevelingLevel(9, leveling);
    EXPECT_EQ(leveling.GetLevel(), 7u);
    EXPECT_EQ(leveling.GetExperience(), 700.0f);
    // Only this call is reported. The earlier SetExperience also moved the level, from 0 to 5, but
    // left no entry here.
    ASSERT_EQ(leveling.changes.size(), 1u);
    EXPECT_EQ(leveling.changes[0].first, 5u);
    EXPECT_EQ(leveling.changes[0].second, 200.0f);
    EXPECT_EQ(leveling.GetLevelProgress(), 0.0f);
    // With the maximum raised there is a level above 7 to move towards: 750 lies halfway between
    // the 700 of level 7 and the 800 of level 8.
    leveling.maxLevel = 10;
    leveling.SetExperience(750.0f);
    EXPECT_FLOAT_EQ(leveling.GetLevelProgress(), 0.5f);

    // The same state gives the same sync token twice; a changed one another.
    TestLeveling twin(Table(experience));
    twin.budget = 3;
    twin.list = leveling.list;
    twin.SetExperience(750.0f);
    CRCBlock a;
    CRCBlock b;
    twin.AddToSyncToken(a);
    // The same object is added to two separate blocks, which also shows that adding it does not
    // change its state.
    twin.AddToSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());
    CRCBlock c;
    leveling.AddToSyncToken(c);
    EXPECT_NE(c.GetCRCValue(), a.GetCRCValue());
    std::string text;
    leveling.AppendDebugString(text);
    EXPECT_NE(text.find("EarnedXP: 750.0, Level: 7"), std::string::npos) << text;
}

// Attribute level rows: per-second rates kept per tick, percentages as probabilities, the last
// row beyond the table, and one default row (with an error) for an empty table.
TEST(LevelTables, EntityAttributeLevels)
{
    ContentCapture capture;
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(R"(attrib 1
full = { attrib_levels = {
    { health = { health = 60, regeneration = 2 }, skills = { supression_resistance = 50 } },
    { weapon = { melee_skill = 3 } } }, entity_only = { max_level = -7 } }
empty = {}
)",
                                tree, error));
    AttributesInterface attributes(tree, "ebps\\test");
    const PropertyBagGroup group("ebps\\test", "ebps\\test", 0, 0);
    LevelingExtInfo full;
    attributes.EnterTable("full");
    full.Load(attributes, group);
    // Leaves the first table, so that the second one is looked up from the top level again.
    attributes.LeaveTable();
    ASSERT_EQ(full.rows.size(), 2u);
    EXPECT_EQ(full.GetAttribLevel(0).health, 60.0f);
    EXPECT_FLOAT_EQ(full.GetAttribLevel(0).healthRegeneration, 0.2f);
    EXPECT_FLOAT_EQ(full.GetAttribLevel(0).suppressionResistance, 0.5f);
    // Only two rows exist, so level 9 reads the second one.
    EXPECT_EQ(full.GetAttribLevel(9).meleeSkill, 3);
    // A maximum level below -1 is raised to -1.
    EXPECT_EQ(full.maxLevel, -1);
    LevelingExtInfo empty;
    attributes.EnterTable("empty");
    empty.Load(attributes, group);
    attributes.LeaveTable();
    ASSERT_EQ(empty.rows.size(), 1u);
    // The default row is not all zeros: its energy regeneration is 1.
    EXPECT_EQ(empty.rows[0].energyRegeneration, 1.0f);
    EXPECT_EQ(capture.Count("attrib_levels has no data, creating one default entry"), 1u);
}

namespace
{
// An entity's levelling extension.
class LevelingExtension final : public EntityExtension, public TestLeveling
{
public:
    // Joins the two bases, so that an entity's controller can own the object while the tests keep
    // reaching its fields through the levelling part.
    LevelingExtension(EntityController& controller, LevelXPTable table)
        : EntityExtension(controller, EXTF_None), TestLeveling(std::move(table))
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Leveling; }
    const char* GetName() const override { return "LevelingExtension"; }
};

Target EntityTarget(const Entity& entity)
{
    Target target;
    target.SetEntity(entity);
    return target;
}

// An action description of `path` read from `body` through the registry.
template <class Description>
const Description* ReadAction(const char* path, const std::string& body)
{
    // The tree ends with this function, so the description must hold its own settings. The cast
    // gives null when the registry returns nothing or an action of another type, which is why the
    // callers check the pointer before they use it.
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\naction = {" + body + "}\n", tree, error))
        << error.message;
    AttributesInterface attributes(tree, "abilities\\test");
    attributes.EnterTable("action");
    return dynamic_cast<const Description*>(
        ActionInfoRegistry::Global().CreateActionInfo(path, &attributes));
}
}  // namespace

// Granted experience: the level follows and is reported; a sharing object hands out equal
// shares to its receivers (each once, sharers skipped) and keeps nothing.
TEST(LevelingState, GrantedExperienceAndItsSharing)
{
    // An amount of 150 passes the 100 of level 1, so the report holds the old level 0 and the
    // gain. Taking 100 away leaves 50, which lowers the level again.
    TestLeveling leveling(Table({0.0f, 100.0f, 300.0f}));
    leveling.GrantExperience(150.0f);
    EXPECT_EQ(leveling.GetLevel(), 1u);
    ASSERT_EQ(leveling.changes.size(), 1u);
    EXPECT_EQ(leveling.changes[0], (std::pair<uint32_t, float>{0, 150.0f}));
    EXPECT_EQ(leveling.updates, 1);
    leveling.GrantExperience(-100.0f);
    EXPECT_EQ(leveling.GetLevel(), 0u);

    TestLeveling sharer(Table({0.0f, 100.0f}));
    TestLeveling first(Table({0.0f, 100.0f}));
    TestLeveling second(Table({0.0f, 100.0f}));
    TestLeveling otherSharer(Table({0.0f, 100.0f}));
    otherSharer.shares = true;
    sharer.shares = true;
    // Of the five entries only two count: null, the second "first" and the other sharer are left
    // out before the division. Each receiver gets 90 / 2 = 45; dividing by five entries would give
    // 18.
    sharer.receivers = {&first, nullptr, &second, &first, &otherSharer};
    sharer.GrantExperience(90.0f);
    EXPECT_FLOAT_EQ(first.GetExperience(), 45.0f);
    EXPECT_FLOAT_EQ(second.GetExperience(), 45.0f);
    EXPECT_FLOAT_EQ(sharer.GetExperience(), 0.0f);
    EXPECT_FLOAT_EQ(otherSharer.GetExperience(), 0.0f);
    // As the sharer's own experience stays at 0, no level change is reported for it.
    EXPECT_TRUE(sharer.changes.empty());
}

// The two grant actions read their settings through the registry, pass their target check only
// for an object with levelling, and run their effect on its levelling object.
TEST(LevelingState, GrantActionsReachTheTargetsLevelingObject)
{
    // Registered first, because ReadAction below creates its descriptions through the registry.
    GameActions::RegisterActionCreators();
    const struct
    {
        const char* category;
        uint32_t expected;
    } categories[] = {{"ENERGY", AttributePoints::kEnergy},
                      {"melee", AttributePoints::kMelee},
                      {"luck", AttributePoints::kNone},
                      {"", AttributePoints::kNone}};
    for (const auto& c : categories)
    {
        const auto* bonus = ReadAction<GrantBonusAttributePointsAction>(
            GrantBonusAttributePointsAction::kTemplatePath,
            std::string("add_attribute_points = 2, attrib_points_category = \"") + c.category +
                "\"");
        ASSERT_NE(bonus, nullptr) << c.category;
        EXPECT_EQ(bonus->category, c.expected) << c.category;
        EXPECT_EQ(bonus->amount, 2);
    }
    const auto* bonus = ReadAction<GrantBonusAttributePointsAction>(
        GrantBonusAttributePointsAction::kTemplatePath,
        "add_attribute_points = 2, attrib_points_category = \"Energy\"");
    const auto* experience = ReadAction<GrantExperienceAction>(GrantExperienceAction::kTemplatePath,
                                                               "experience_to_grant = 120");
    ASSERT_NE(bonus, nullptr);
    ASSERT_NE(experience, nullptr);
    EXPECT_FLOAT_EQ(experience->experience, 120.0f);

    World world;
    Entity* plain = corvanetest::MakeEntity(world);
    Entity* leveled = corvanetest::MakeEntity(world);
    ASSERT_NE(leveled->GetController(), nullptr);
    auto extension = std::make_unique<LevelingExtension>(*leveled->GetController(),
                                                         Table({0.0f, 100.0f, 300.0f, 600.0f}));
    // The reference is taken before the pointer is moved. The move hands over ownership only, so
    // the object stays at its address and the test can go on reading it through the controller's
    // lifetime.
    LevelingExtension& leveling = *extension;
    leveling.maxBonus = 5;
    ASSERT_TRUE(leveled->GetController()->AddExtension(std::move(extension)));

    const ConstOwnerPointer owner;
    // Three targets are told apart: one with no entity, an entity without levelling and an entity
    // with it. Only the last one passes.
    EXPECT_FALSE(bonus->CheckTarget(owner, Target()));
    EXPECT_FALSE(bonus->CheckTarget(owner, EntityTarget(*plain)));
    EXPECT_FALSE(experience->CheckTarget(owner, EntityTarget(*plain)));
    EXPECT_TRUE(bonus->CheckTarget(owner, EntityTarget(*leveled)));
    // The extension has two bases, and the comparison converts its address to the levelling part,
    // which is what the lookup has to return.
    EXPECT_EQ(GetTargetLevelingBase(EntityTarget(*leveled)), &leveling);

    bonus->Execute(owner, EntityTarget(*plain), ActionExecuteContext());  // nothing to grant to
    bonus->Execute(owner, EntityTarget(*leveled), ActionExecuteContext());
    // The table has four rows, so the 2 points stay below its last index of 3 and none are cut.
    EXPECT_EQ(leveling.GetBonusPoints().Get(AttributePoints::kEnergy), 2u);
    experience->Execute(owner, EntityTarget(*leveled), ActionExecuteContext());
    // The 120 lies between the 100 of level 1 and the 300 of level 2.
    EXPECT_EQ(leveling.GetLevel(), 1u);
    EXPECT_FLOAT_EQ(leveling.GetExperience(), 120.0f);
}

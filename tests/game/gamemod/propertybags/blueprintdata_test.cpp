// Upgrade, ability and squad bags: the sample mod's values against a golden table, and the edge
// cases of their readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "support/contentcapture.h"

namespace
{
namespace stdfs = std::filesystem;
using testsupport::ContentCapture;

// The sample mod, loaded as the game's database.
class SampleMod : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body. The null check has to come before the path is
    // built, since a path can't be made from a null pointer. The environment must therefore name
    // the source folder for any test of this fixture to run.
    void SetUp() override
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const stdfs::path sample = stdfs::path(source) / "data/GameAssets/Data/Simulation/Attrib";
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        // Two aliases reach the same sample tree. "DATA" points two folders above the attribute
        // folder, at data/GameAssets/Data, while "BagSample" points at the attribute folder
        // itself.
        fs::FilePath::AddAlias("DATA", "sample", (sample / ".." / "..").string(), 0);
        fs::FilePath::AddAlias("BagSample", "folder", sample.string(), 0);
        // The modifier and family managers are created before LoadAll reads the blueprints, and
        // the bag kinds are registered before either. Keep this order when adding a manager.
        ASSERT_TRUE(ModifierManager::Create());
        ASSERT_TRUE(FamilyManager::Create("BagSample:"));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "BagSample:");
        ASSERT_TRUE(manager.LoadAll());
    }
    void TearDown() override
    {
        // Takes things down in the reverse of SetUp: first the database, then the families and
        // modifiers, and the aliases last. Each test thus starts from a newly loaded database.
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        ModifierManager::Destroy();
        fs::FilePath::RemoveAlias("BagSample");
        fs::FilePath::RemoveAlias("DATA", "sample");
    }

    static const PropertyBagGroup& Group(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return *group;
    }

    // A bag read from `body` (the bag's table) as the blueprint `name`.
    template <class Bag>
    static std::unique_ptr<Bag> Read(const std::string& body, const char* name = "test\\bag")
    {
        // The body is wrapped in a table called bag, which is why messages name entries as
        // "bag.abilities[2]". A body that doesn't parse fails the test with the parser's own
        // message.
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\n" + body + "\n}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, name);
        attributes.EnterTable("bag");
        auto bag = std::make_unique<Bag>();
        // The group has the id 7, which the timer test relies on. Tree and group are both gone
        // when this returns, so callers may use only what the bag took from them while loading.
        PropertyBagGroup group(name, name, Bag::kGroupType, 7);
        bag->Load(attributes, group);
        return bag;
    }
};

std::string Costs(const ResourceAmount& cost)
{
    // Four numbers in %g take at most 12 characters each, so with three slashes and the end mark
    // 52 are enough and 96 leaves room. %g also drops trailing zeros, which gives "30/10/0/0" and
    // not "30.000000/...".
    char text[96];
    std::snprintf(text, sizeof(text), "%g/%g/%g/%g", static_cast<double>(cost.requisition),
                  static_cast<double>(cost.power), static_cast<double>(cost.popcap),
                  static_cast<double>(cost.grakka));
    return text;
}

class CheatingPlayers final : public BlueprintCostModifiers
{
public:
    // Says yes for any player, null included, so the test can use an owner without a player. Being
    // installed by pointer, an object of this kind has to outlive its time as the installed one.
    bool HasReducedBuildTimeCheat(const Player*) const override { return true; }
};

// Players holding `resources`.
class RichPlayers final : public BlueprintCostModifiers
{
public:
    explicit RichPlayers(ResourceAmount held) : m_held(held) {}
    // Gives the same amounts whoever is asked about. Returning true tells the caller that the
    // amounts are known and may limit the use count.
    bool GetPlayerResources(const Player*, ResourceAmount& out) const override
    {
        out = m_held;
        return true;
    }

private:
    ResourceAmount m_held;
};

// An action description that answers the queries its settings name (a negative setting gives
// no answer), counting how often it was asked.
class ProbeAction final : public ActionInfo
{
public:
    // The tests write this path between angle brackets as the type of an action entry, and the
    // registry finds the creator by it.
    static constexpr const char* kPath = "actions\\test\\probe";

    // Each setting defaults to -1, which Gather takes as "no answer". An entry written as {} is
    // therefore an action that is asked and stays silent.
    bool Load(AttributesInterface& attributes) override
    {
        prop::GetFloatWithDefault(attributes, "range", -1.0f, m_range);
        prop::GetFloatWithDefault(attributes, "bound", -1.0f, m_bound);
        prop::GetIntWithDefault(attributes, "uses", -1, m_uses);
        prop::GetIntWithDefault(attributes, "personnel", -1, m_personnel);
        return true;
    }
    // Each query kind has its own output type, and std::get throws if the caller passed another
    // one. The setting is tested before the output is touched, so a silent probe never looks at
    // what it was given.
    bool Gather(const ConstOwnerPointer&, int32_t queryKind, const ActionQueryOutput& output,
                int32_t) const override
    {
        // Counts before anything is decided, so unanswered queries count too. The counter is
        // mutable because Gather is const.
        ++asked;
        if (queryKind == AQ_Range && m_range >= 0.0f)
        {
            // Writes the result over whatever an earlier action left there, so with several
            // answering actions the last one's range stands. The bound is set only if this action
            // has one, which leaves an earlier bound alone.
            ActionRangeQuery& query = *std::get<ActionRangeQuery*>(output);
            query.result = m_range;
            if (m_bound >= 0.0f)
            {
                query.upperBound = m_bound;
            }
            return true;
        }
        if (queryKind == AQ_UseCount && m_uses >= 0)
        {
            // Use counts go into a running minimum and the population below into a sum, so the
            // order of the actions doesn't matter for these two.
            std::get<RunningMinimum*>(output)->Add(m_uses);
            return true;
        }
        if (queryKind == AQ_Population && m_personnel >= 0)
        {
            std::get<PopulationPair*>(output)->personnel += m_personnel;
            return true;
        }
        // False means that this action had no answer, and a walk looking for the first answer goes
        // on to the next action.
        return false;
    }

    mutable int asked = 0;

private:
    float m_range = -1.0f;
    float m_bound = -1.0f;
    int32_t m_uses = -1;
    int32_t m_personnel = -1;
};

// Runs while the program's static objects are set up, before any test, so the path is known by the
// time a bag names it. The test that uses probes checks the flag first.
const bool kProbeRegistered = ActionInfoRegistry::RegisterCreator(
    ProbeAction::kPath, [] { return std::make_unique<ProbeAction>(); });
}  // namespace

// Per race: each squad's loadout count, max count and reinforce blueprint with its abilities,
// requirements and upgrades; each upgrade's cost and time; each ability's cost, energy cost and
// recharge.
namespace
{
// " capture" with what the squad may capture and its rate; empty without the bag.
std::string CaptureText(const SquadCaptureExtInfo* capture)
{
    if (capture == nullptr)
    {
        return "";
    }
    char text[64];
    // Reads as can capture / can uncapture and then the rate: "capture 1/0 x0.75" is a squad that
    // captures at three quarters of the rate and can't uncapture.
    std::snprintf(text, sizeof(text), " capture %d/%d x%g", capture->canCapture,
                  capture->canUncapture, static_cast<double>(capture->captureRateMultiplier));
    return text;
}

// The morale tuning: the sizes of its retreat lists (campaign/versus) and its retreat unit
// types.
std::string MoraleText(const ModTuning::MoraleInfo& morale)
{
    std::string text = "morale: toggled " + std::to_string(morale.toggledRetreatActions.size()) +
                       "/" + std::to_string(morale.toggledRetreatActionsPvp.size()) + " moving " +
                       std::to_string(morale.movingRetreatActions.size()) + "/" +
                       std::to_string(morale.movingRetreatActionsPvp.size()) + " retreat to";
    const FamilyTable& classes =
        FamilyManager::Instance()->GetFamily(FamilyManager::kTypeUnitClass);
    for (const int32_t type : morale.retreatTo)
    {
        // The retreat list holds indices into the unit class family, so the names come from its
        // table. In the sample this gives "structure hq". The family manager must still exist when
        // this is called.
        text += " " + classes.typeNames[static_cast<size_t>(type)];
    }
    return text + "\n";
}
}  // namespace

TEST_F(SampleMod, SquadsUpgradesAndAbilitiesMatchTheGoldenTable)
{
    std::string table;
    // An owner without a player, so the costs, times and recharges in the table are those of the
    // blueprints themselves.
    const ConstOwnerPointer owner;
    // The order of the golden table comes from these loops: for each race its squads, then
    // upgrades, then abilities, each in the manager's order. Swapping the races or the loops
    // changes the expected text.
    for (const char* race : {"vendrake", "ordovar"})
    {
        const PropertyBagGroupManager& manager = *PropertyBagGroupManager::Instance();
        for (size_t i = 0; i < manager.GetGroupCount(BGT_Squad); ++i)
        {
            const PropertyBagGroup& squad = *manager.GetGroup(BGT_Squad, static_cast<uint32_t>(i));
            // A squad belongs to the race if its name starts with the race's folder, backslash
            // included. The upgrade and ability loops below are looser and accept the race
            // anywhere in the name.
            if (squad.GetFilename().find(std::string("sbps\\") + race + "\\") != 0)
            {
                continue;
            }
            const SquadLoadoutExtInfo& loadout = *RequireSquadLoadoutExtInfo(squad);
            const PropertyBagGroup* reinforce = loadout.GetReinforceEBP();
            // "units" counts the entries of the squad's unit list and "max" is how many members it
            // may have, so ford_warden with "units 2 max 4" has two kinds of entry and room for
            // four.
            table += squad.GetFilename() + ": units " + std::to_string(loadout.GetUnitCount()) +
                     " max " + std::to_string(loadout.GetMaxCount()) + " reinforce " +
                     (reinforce != nullptr ? reinforce->GetFilename() : "-") + " abilities " +
                     std::to_string(QuerySquadAbilityExtInfo(squad)->abilities.size()) +
                     " requirements " +
                     std::to_string(QuerySquadRequirementExtInfo(squad)->requirements.size()) +
                     " upgrades " +
                     std::to_string(QuerySquadUpgradeExtInfo(squad)->upgrades.size()) +
                     CaptureText(QuerySquadCaptureExtInfo(squad)) + "\n";
        }
        for (size_t i = 0; i < manager.GetGroupCount(BGT_Upgrade); ++i)
        {
            const PropertyBagGroup& upgrade =
                *manager.GetGroup(BGT_Upgrade, static_cast<uint32_t>(i));
            if (upgrade.GetFilename().find(race) == std::string::npos)
            {
                continue;
            }
            const UpgradeBag& bag = *RequireUpgradeBag(upgrade);
            // Times are in ticks, ten to the second: "time 300" is 30 seconds.
            table += upgrade.GetFilename() + ": cost " +
                     Costs(bag.GetCostForOwner(upgrade.GetID(), owner)) + " time " +
                     std::to_string(bag.GetTimeForPlayer(nullptr, upgrade.GetID())) + " button " +
                     std::to_string(bag.buttonIndex) + "\n";
        }
        for (size_t i = 0; i < manager.GetGroupCount(BGT_Ability); ++i)
        {
            const PropertyBagGroup& ability =
                *manager.GetGroup(BGT_Ability, static_cast<uint32_t>(i));
            if (ability.GetFilename().find(race) == std::string::npos)
            {
                continue;
            }
            const AbilityBag& bag = *RequireAbilityBag(ability);
            // Energy is cut to a whole number for the table, so a change in its fraction alone
            // wouldn't show here. The recharge is in ticks like the upgrade times, and the shared
            // timer is noted only where the ability names one.
            table += ability.GetFilename() + ": cost " +
                     Costs(bag.GetCostForOwner(ability.GetID(), owner)) + " energy " +
                     std::to_string(static_cast<int>(bag.GetEnergyCost())) + " recharge " +
                     std::to_string(bag.GetRechargeTicksForOwner(owner, ability.GetID())) +
                     (bag.GetTimerKey().shared ? " shared timer" : "") + "\n";
        }
    }
    table += MoraleText(*GetMoraleTuningBag());
    // Printed before the comparison, so the whole new table can be read from the output when the
    // sample data has changed.
    std::printf("%s", table.c_str());
    EXPECT_EQ(
        table,
        R"(sbps\vendrake\ash_kite_flight: units 1 max 1 reinforce ebps\vendrake\ash_kite abilities 0 requirements 0 upgrades 0
sbps\vendrake\cinder_assault: units 1 max 5 reinforce ebps\vendrake\cinder_raider abilities 1 requirements 1 upgrades 2 capture 1/1 x1.25
sbps\vendrake\ember_line: units 1 max 6 reinforce ebps\vendrake\ember_rifleman abilities 2 requirements 0 upgrades 1 capture 1/1 x1
sbps\vendrake\ember_mortar_team: units 1 max 2 reinforce ebps\vendrake\ember_mortar_crew abilities 1 requirements 0 upgrades 1 capture 1/1 x1
sbps\vendrake\ember_pickets: units 1 max 4 reinforce ebps\vendrake\ember_picket abilities 3 requirements 0 upgrades 1 capture 1/1 x1
sbps\vendrake\ember_shellers: units 1 max 2 reinforce ebps\vendrake\ember_sheller abilities 1 requirements 0 upgrades 1 capture 1/1 x1
sbps\vendrake\ember_stalkers: units 1 max 4 reinforce ebps\vendrake\ember_stalker abilities 0 requirements 0 upgrades 0 capture 1/1 x1
sbps\vendrake\ford_warden: units 2 max 4 reinforce ebps\vendrake\ember_rifleman abilities 3 requirements 1 upgrades 1 capture 1/0 x0.75
upgrade\vendrake\drilled_ranks: cost 30/10/0/0 time 300 button 1
upgrade\vendrake\iron_bound_gates: cost 50/10/0/0 time 200 button 0
upgrade\vendrake\longer_fuses: cost 80/45/0/0 time 300 button 2
upgrade\vendrake\stone_facing: cost 50/10/0/0 time 200 button 0
upgrade\vendrake\tempered_plates: cost 60/20/0/0 time 250 button 0
ability\vendrake\ember_grenade_toss: cost 0/0/0/0 energy 0 recharge 100
ability\vendrake\ember_shelling: cost 0/0/0/0 energy 0 recharge 600
ability\vendrake\ember_smoke_barrage: cost 10/0/0/0 energy 0 recharge 600
ability\vendrake\ember_vigil: cost 0/0/0/0 energy 0 recharge 100
ability\vendrake\ember_watchfire: cost 0/0/0/0 energy 0 recharge 0
ability\vendrake\rally_cry: cost 0/0/0/0 energy 5 recharge 200 shared timer
ability\vendrake\smoke_veil: cost 25/10/0/0 energy 15 recharge 450
ability\vendrake\warden_flare: cost 0/0/0/0 energy 0 recharge 300
ability\vendrake\watch_flare: cost 0/0/0/0 energy 0 recharge 600
sbps\ordovar\deepcut_captain: units 2 max 3 reinforce ebps\ordovar\deepcut_captain abilities 2 requirements 1 upgrades 1 capture 1/0 x0.75
sbps\ordovar\quarry_line: units 1 max 5 reinforce ebps\ordovar\quarry_slinger abilities 1 requirements 0 upgrades 1 capture 1/1 x1
sbps\ordovar\slate_breakers: units 1 max 4 reinforce ebps\ordovar\slate_breaker abilities 1 requirements 1 upgrades 2 capture 1/1 x1.25
upgrade\ordovar\keen_edges: cost 75/50/0/0 time 350 button 1
upgrade\ordovar\layered_shields: cost 55/25/0/0 time 200 button 0
ability\ordovar\stone_skin: cost 0/0/0/0 energy 8 recharge 250 shared timer
ability\ordovar\undermine: cost 30/15/0/0 energy 20 recharge 600
morale: toggled 1/0 moving 0/0 retreat to structure hq
)");
}

// Upgrade readers: a cost table that omits a resource costs the most of it, button indices are
// written from 1, a usage of no known name reads none, and without a re-equip cost the current
// cost is the normal one.
TEST_F(SampleMod, UpgradeCostsButtonsAndReequip)
{
    // The capture has to exist before the first Read, since the messages counted below are written
    // while a bag loads.
    ContentCapture capture;
    const ConstOwnerPointer owner;
    const auto onlyRequisition = Read<UpgradeBag>(
        "time_cost = { cost = { requisition = 10 }, time_seconds = 2 }, requirements = {},"
        "multiplayer_usage = <tech> { button_index = 0, tech_tier = 3 }");
    EXPECT_EQ(onlyRequisition->GetCostForOwner(0, owner),
              (ResourceAmount{10.0f, 100000.0f, 100000.0f, 100000.0f}));
    EXPECT_EQ(onlyRequisition->GetCurrentCostForOwner(0, owner),
              onlyRequisition->GetCostForOwner(0, owner));
    // Button indices are written from 1, but a written 0 gives 0 and not -1.
    EXPECT_EQ(onlyRequisition->buttonIndex, 0);
    EXPECT_EQ(capture.Count("time_cost.cost: power is not given and costs 100000"), 1u);
    // One message for each omitted resource: power, popcap and grakka.
    EXPECT_EQ(capture.Count("is not given"), 3u);
    // Tiers are written from 1 as well, so 3 is held as 2. The time on the next line turns 2
    // seconds into 20 ticks.
    EXPECT_EQ(onlyRequisition->techTier, 2);
    EXPECT_EQ(onlyRequisition->GetTimeForPlayer(nullptr, 0), 20);
    // With no time_cost table at all the upgrade is free. The high price for an omitted resource
    // applies only once a cost table is there.
    const auto free = Read<UpgradeBag>("requirements = {}");
    EXPECT_EQ(free->GetCostForOwner(0, owner), ResourceAmount{});
    const auto unknownUsage =
        Read<UpgradeBag>("requirements = {}, multiplayer_usage = <other> { button_index = 3 }");
    EXPECT_EQ(unknownUsage->multiplayerUsage, UpgradeBag::MU_None);
    // The 3 inside the unknown usage is not read, so the index keeps its default.
    EXPECT_EQ(unknownUsage->buttonIndex, 0);
    const auto reequip = Read<UpgradeBag>(
        "time_cost = { cost = { requisition = 50, power = 5, popcap = 0, grakka = 0 },"
        "time_seconds = 10 }, time_cost_reequip = <reequip> { cost = { requisition = 5,"
        "power = 1, popcap = 0, grakka = 0 }, time_seconds = 1 }, requirements = {}");
    EXPECT_TRUE(reequip->hasReequipCost);
    EXPECT_EQ(reequip->GetCurrentCostForOwner(0, owner), (ResourceAmount{5.0f, 1.0f, 0.0f, 0.0f}));
    // The time follows the re-equip table just as the current cost does: its 1 second gives 10
    // ticks, where the normal 10 seconds would give 100.
    EXPECT_EQ(reequip->GetTimeForPlayer(nullptr, 0), 10);
}

// Ability readers: the recharge is never below the duration, a toggled ability's alternate icon,
// an always-on ability costs nothing, a missing ui_group, the cheat, and the timer keys.
TEST_F(SampleMod, AbilityReadersAndTimers)
{
    ContentCapture capture;
    const auto longer = Read<AbilityBag>(
        "activation = \"timed\", duration_time = 9, recharge_time = 4,"
        "targeted = { target = \"position\" }, ui = { ui_group = \"inventory\" },"
        "squad_caster = \"squad\"");
    // Nine seconds are 90 ticks. The recharge of 4 seconds would be 40, below the duration, and is
    // raised to 90.
    EXPECT_EQ(longer->duration, 90);
    EXPECT_EQ(longer->recharge, 90);
    EXPECT_EQ(longer->uiGroup, AbilityBag::UG_Inventory);
    EXPECT_EQ(capture.Count("WARNING: Invalid ui_group"), 0u);

    const auto toggled = Read<AbilityBag>(
        "activation = \"toggled\", targeted = { target = \"squad\" },"
        "ui = { ui_info = { icon_name = \"veil\" }, ui_group = \"command_panel\" },"
        "squad_caster = \"squad\"");
    // No alternate icon is given, so its name is made from the normal icon with "_off" added.
    EXPECT_EQ(toggled->alternateIcon, "veil_off");

    const auto alwaysOn = Read<AbilityBag>(
        "activation = \"always_on\", targeted = { target = \"squad\" },"
        "cost = { requisition = 5, power = 0, popcap = 0, grakka = 0 }, squad_caster = \"squad\"");
    // The 5 requisition is dropped with a warning, but the ability itself stays usable, as the
    // check on disabled shows.
    EXPECT_EQ(alwaysOn->cost, ResourceAmount{});
    EXPECT_EQ(capture.Count("has a cost which should always be zero"), 1u);
    EXPECT_EQ(alwaysOn->uiGroup, AbilityBag::UG_Invalid);
    // The counts cover everything captured so far. The reads further down give no ui_group either,
    // so this check must stay above them.
    EXPECT_EQ(capture.Count("WARNING: Invalid ui_group "), 1u);
    EXPECT_FALSE(alwaysOn->disabled);

    const auto unknown = Read<AbilityBag>("activation = \"sometimes\"");
    // An activation of no known name still yields a bag, but a disabled one.
    EXPECT_TRUE(unknown->disabled);
    const auto proxy = Read<AbilityBag>(
        "activation = \"targeted\", targeted = { target = \"any\", proxy_caster_range = 5 }");
    // A proxy caster makes sense only with several targets. No number_of_targets is given, so the
    // range of 5 is refused with a message and the ability has no proxy caster.
    EXPECT_FALSE(proxy->HasProxyCaster());
    EXPECT_EQ(capture.Count("proxy_caster_range needs number_of_targets > 1."), 1u);

    // The cheat recharges at once.
    const CheatingPlayers cheat;
    // The installed object is shared by all bags, so it is taken out again with null before the
    // next check. The recharge is worked out on each call: the same bag gives 0 with the cheat and
    // 90 without.
    BlueprintCostModifiers::Install(&cheat);
    EXPECT_EQ(longer->GetRechargeTicksForOwner(ConstOwnerPointer(), 0), 0);
    BlueprintCostModifiers::Install(nullptr);
    EXPECT_EQ(longer->GetRechargeTicksForOwner(ConstOwnerPointer(), 0), 90);

    // Group 7 without a shared timer never shares with the shared timer of index 7, nor with
    // the ability of id 0 that names shared timer 0.
    const auto shared = Read<AbilityBag>(
        "activation = \"timed\", targeted = { target = \"squad\" }, shared_timer = "
        "\"field_orders\"");
    // A key is a pair of "is shared" and a number. The number is the timer's index if shared, here
    // 0 for field_orders, and otherwise the blueprint's id, here the 7 that Read gives.
    EXPECT_EQ(shared->GetTimerKey(), (AbilityBag::TimerKey{true, 0}));
    EXPECT_EQ(longer->GetTimerKey(), (AbilityBag::TimerKey{false, 7}));
    EXPECT_NE(longer->GetTimerKey(), (AbilityBag::TimerKey{true, 7}));
    const auto missingTimer = Read<AbilityBag>(
        "activation = \"timed\", targeted = { target = \"squad\" }, shared_timer = \"nope\"");
    // A shared timer that doesn't exist is reported, and the ability falls back to a timer of its
    // own.
    EXPECT_FALSE(missingTimer->GetTimerKey().shared);
    EXPECT_EQ(capture.Count("refers to non existant shared timer"), 1u);
}

// Squad lists: a name that is no ability, or that no blueprint has, is an error naming the file
// and the entry; an upgrade list naming a weapon warns, and an upgrade named twice is held once.
TEST_F(SampleMod, SquadListsRefuseOtherBlueprints)
{
    ContentCapture capture;
    const auto abilities = Read<SquadAbilityExtInfo>(
        "abilities = { \"ability\\vendrake\\smoke_veil\", \"upgrade\\vendrake\\longer_fuses\", "
        "\"missing\" }",
        "sbps\\test");
    ASSERT_EQ(abilities->abilities.size(), 1u);
    // The errors come in the order of the list. Their indices count the entries as written, from
    // 0, so the refused ones are 1 and 2 although only one ability is held.
    const auto errors = capture.Matching("ERROR");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("sbps\\test"), std::string::npos);
    EXPECT_NE(errors[0].find("abilities[1]"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("sbps\\test: bag.abilities[2]: no blueprint is named "
                             "'missing'"),
              std::string::npos)
        << errors[1];

    const auto upgrades = Read<SquadUpgradeExtInfo>(
        "upgrades = { \"upgrade\\vendrake\\longer_fuses\", \"ebps\\vendrake\\ember_rifleman\","
        "\"upgrade\\vendrake\\longer_fuses\", \"\" }, defaults = { "
        "\"upgrade\\vendrake\\tempered_plates\" }");
    // Of four entries one is left: the rifleman is no upgrade, the second longer_fuses is a repeat
    // and the last name is empty. The defaults are a list of their own, and tempered_plates is
    // held there without being in upgrades.
    ASSERT_EQ(upgrades->upgrades.size(), 1u);
    EXPECT_EQ(upgrades->defaults.size(), 1u);
    EXPECT_EQ(capture.Count("WARNING: Upgrade \"ebps\\vendrake\\ember_rifleman\" failed to load"),
              1u);

    // A loadout without a valid unit: one entry without a blueprint, a max count of 0.
    const auto loadout = Read<SquadLoadoutExtInfo>(
        "unit_list = { { type = \"ebps\\nobody\" } }, squad_type = \"line\"");
    // The entry stays in the list although its blueprint is unknown, so code walking the units has
    // to expect a null blueprint. Such an entry adds nothing to the max count.
    EXPECT_EQ(loadout->GetUnitCount(), 1u);
    EXPECT_EQ(loadout->GetUnitEBP(0), nullptr);
    EXPECT_EQ(loadout->GetMaxCount(), 0);
    EXPECT_EQ(loadout->GetReinforceEBP(), nullptr);
}

// The squad checks read the squad's list and its units' lists; reasons filter them, and the
// unmet ones are collected in order.
TEST_F(SampleMod, SquadBlueprintChecksFollowTheirLists)
{
    const ConstOwnerPointer owner;
    const PropertyBagGroup& line = Group("sbps\\vendrake\\ember_line");
    const PropertyBagGroup& assault = Group("sbps\\vendrake\\cinder_assault");
    const PropertyBagGroup& hero = Group("sbps\\vendrake\\ford_warden");
    // The golden table shows no requirements for this squad, and an empty list passes even for an
    // owner without a player. The next squad has one requirement, which such an owner doesn't
    // meet.
    EXPECT_TRUE(CheckSquadBlueprintRequirements(line, owner, -1));
    EXPECT_FALSE(CheckSquadBlueprintRequirements(assault, owner, -1));
    // Passing 1 as the reason leaves the squad's produce requirement out, so the check that failed
    // with -1 now passes. The hero squad on the next line still fails with the same reason.
    EXPECT_TRUE(CheckSquadBlueprintRequirements(assault, owner, 1));  // a produce requirement
    EXPECT_FALSE(CheckSquadBlueprintRequirements(hero, owner, 1));
    EXPECT_TRUE(CheckUpgradeRequirements(Group("upgrade\\vendrake\\tempered_plates"), owner, -1));
    EXPECT_FALSE(CheckUpgradeRequirements(Group("upgrade\\vendrake\\longer_fuses"), owner, -1));
    const AbilityBag* veil = RequireAbilityBag(Group("ability\\vendrake\\smoke_veil"));
    EXPECT_FALSE(CheckAbilityRequirements(veil, owner));
    // A null ability counts as having nothing to require and passes.
    EXPECT_TRUE(CheckAbilityRequirements(nullptr, owner));
    // Sustaining is checked apart from starting: the same ability fails the check two lines up and
    // passes this one.
    EXPECT_TRUE(CheckAbilitySustainRequirements(owner, veil, Target()));
    RequirementVector unmet;
    CollectSquadBlueprintUnmetRequirements(hero, owner, unmet, -1);
    ASSERT_EQ(unmet.size(), 1u);
    EXPECT_EQ(unmet[0]->GetKindBit(), 0x20u);
}

// The range, use-count and population queries ask the actions: the range is the actions'
// answer within their bound, else the targeted range; the use count is the smallest of the
// actions' counts and what the player's resources cover; the first-answer walk stops early.
TEST_F(SampleMod, AbilityAndUpgradeGettersAskTheirActions)
{
    ASSERT_TRUE(kProbeRegistered);
    // The probe's type tag, ready to be followed by its settings, as in "<...> { range = 45 }".
    const std::string probe = std::string("<") + ProbeAction::kPath + ">";
    const auto silent = Read<AbilityBag>(
        "targeted = { range = 30 }, action_list = {"
        "start_target_actions = { " +
        probe + " {} } }");
    const ConstOwnerPointer nobody;
    // The action is asked but has no range, so the targeted range of 30 is used.
    EXPECT_FLOAT_EQ(silent->GetRange(nobody), 30.0f);
    EXPECT_EQ(silent->GetAffordableUseCount(nobody), -1);  // validate_actions is off

    const auto bounded = Read<AbilityBag>(
        "targeted = { range = 30 }, validate_actions = true,"
        "cost = { requisition = 25, power = 10, popcap = 0, grakka = 0 },"
        "action_list = { start_target_actions = { " +
        probe + " { range = 45, uses = 5 }, " + probe +
        " { range = 40, bound = 42 } },"
        "start_self_actions = { " +
        probe + " { uses = 7 } } }");
    // The probes are asked in list order: the first says 45, the second replaces it with 40 and
    // sets a bound of 42. 40 is within the bound and stands.
    EXPECT_FLOAT_EQ(bounded->GetRange(nobody), 40.0f);
    const auto unbounded = Read<AbilityBag>(
        "targeted = { range = 30 }, action_list = {"
        "start_target_actions = { " +
        probe + " { range = 45 } } }");
    // Without a bound the action's 45 is taken whole, although the targeted range is only 30: that
    // range is a fallback and not a limit.
    EXPECT_FLOAT_EQ(unbounded->GetRange(nobody), 45.0f);

    World world;
    // The world takes over the player, so the plain reference on the next line is good as long as
    // the world lives. Only an owner with a player brings resources into the use count.
    ASSERT_TRUE(world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID)));
    const Player& player = *world.GetPlayerFromID(Player::Base_PlayerID);
    const ConstOwnerPointer owner(&player);
    EXPECT_EQ(bounded->GetAffordableUseCount(nobody), 5);  // no player: the actions decide
    const struct
    {
        ResourceAmount held;
        int32_t uses;
    } cases[] = {
        {{100.0f, 35.0f, 0.0f, 0.0f}, 3},  // power covers 3.5 times
        {{1000.0f, 1000.0f, 0.0f, 0.0f}, 5},
        {{-5.0f, 1000.0f, 0.0f, 0.0f}, 0},
    };
    for (const auto& c : cases)
    {
        const RichPlayers rich(c.held);
        BlueprintCostModifiers::Install(&rich);
        EXPECT_EQ(bounded->GetAffordableUseCount(owner), c.uses) << c.held.requisition;
        // Taken out before the object goes out of scope at the end of the pass, so the installed
        // pointer never outlives it.
        BlueprintCostModifiers::Install(nullptr);
    }
    const RichPlayers rich({100.0f, 35.0f, 0.0f, 0.0f});
    BlueprintCostModifiers::Install(&rich);
    const auto costOnly = Read<AbilityBag>(
        "validate_actions = true, cost = { requisition = 25, power = 0, popcap = 0, grakka = 0 }");
    // 100 requisition at 25 a use gives 4. The resources that cost 0 are left out and set no
    // limit.
    EXPECT_EQ(costOnly->GetAffordableUseCount(owner), 4);
    const auto nothingLimits = Read<AbilityBag>("validate_actions = true");
    // With neither a cost nor an action to limit it, the count is -1, the same answer as when
    // validate_actions is off.
    EXPECT_EQ(nothingLimits->GetAffordableUseCount(owner), -1);
    BlueprintCostModifiers::Install(nullptr);

    const auto upgrade =
        Read<UpgradeBag>("requirements = {}, actions = { " + probe + " { personnel = 2 }, " +
                         probe + " {}, " + probe + " { personnel = 3 } }");
    // The sum of all answers: 2 and 3 make 5, and the silent probe in the middle adds nothing.
    EXPECT_EQ(upgrade->GatherActionPopulation(&player), (PopulationPair{5, 0}));
    for (ActionInfo* info : upgrade->actions)
    {
        // The sum above asked all three probes, so their counters go back to 0 before the next
        // walk is measured. The cast holds because the list contains only probes.
        static_cast<ProbeAction*>(info)->asked = 0;
    }
    PopulationPair first;
    EXPECT_TRUE(GatherFirstFromActionList(upgrade->actions, owner, AQ_Population, &first));
    EXPECT_EQ(first.personnel, 2);
    // The first probe answered, so the third was never reached.
    EXPECT_EQ(static_cast<ProbeAction*>(upgrade->actions[2])->asked, 0);
    // None of these probes has a range, so the walk ends with false. That is also why a population
    // pair can be passed for a range query here: no probe gets as far as reading the output.
    EXPECT_FALSE(GatherFirstFromActionList(upgrade->actions, owner, AQ_Range, &first));
}

// The display readers: their defaults without a table, the values given, the limits, angles in
// radians, and an empty texture that keeps the name a reticule had.
TEST_F(SampleMod, AbilityDisplayReaders)
{
    const auto plain = Read<AbilityBag>("activation = \"timed\"");
    EXPECT_FLOAT_EQ(plain->rangeReticule.radius, 1.0f);
    EXPECT_FLOAT_EQ(plain->rangeDisplay.directionalOffsetForwardMax, 0.5f);
    EXPECT_EQ(plain->rangeReticule.patternRepeat, 1);
    EXPECT_EQ(plain->placementReticule.dotCount, 16);
    EXPECT_EQ(plain->placementReticule.rangeAlpha, 128);
    EXPECT_FLOAT_EQ(plain->placementReticule.dotRadius, 10.0f);
    // Angles are written in degrees and held in radians: the default of 10 becomes about 0.1745.
    EXPECT_FLOAT_EQ(plain->setFacingArrow.dotAngle, 10.0f * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(plain->setFacingArrow.lineUVScale, 0.05f);

    const auto shown = Read<AbilityBag>(
        "activation = \"timed\", ui = {"
        "ui_reticule = { radius = 12, element_count1 = 250, directional = true,"
        "texture1 = \"ui/ring\" },"
        "ui_range = { radius_max = 30, texture2_max_range = \"ui/far\" },"
        "ui_reticule_placement = { dot_count = 8, range_alpha = 999,"
        "arrow_texture_invalid = \"ui/red\" },"
        "ui_setfacing = { dot_angle = 90, centre_texture = \"ui/centre\" } }");
    EXPECT_FLOAT_EQ(shown->rangeReticule.radius, 12.0f);
    // Element counts stop at 100, so 250 is cut down. In the same way the alpha of 999 below ends
    // at 255.
    EXPECT_EQ(shown->rangeReticule.elementCount1, 100);
    EXPECT_TRUE(shown->rangeReticule.directional);
    EXPECT_EQ(shown->rangeReticule.textures[RangeReticuleDisplay::kTexture1], "ui/ring");
    EXPECT_FLOAT_EQ(shown->rangeDisplay.radiusMax, 30.0f);
    EXPECT_EQ(shown->rangeDisplay.textures[RangeReticuleDisplay::kTexture2MaxRange], "ui/far");
    EXPECT_EQ(shown->placementReticule.dotCount, 8);
    EXPECT_EQ(shown->placementReticule.rangeAlpha, 255);
    EXPECT_EQ(shown->placementReticule.arrowTextureInvalid, "ui/red");
    // 90 degrees are half of pi.
    EXPECT_FLOAT_EQ(shown->setFacingArrow.dotAngle, 3.14159265f / 2.0f);
    EXPECT_EQ(shown->setFacingArrow.centreTexture, "ui/centre");

    // The reader is called directly here, since Read always starts from a new bag and this case
    // needs a reticule that already has a texture.
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(
        AttrText::Parse("attrib 1\nr = { texture1 = \"\", texture2 = \"ui/b\" }\n", tree, error));
    AttributesInterface attributes(tree, "test\\reticule");
    attributes.EnterTable("r");
    RangeReticuleDisplay reticule;
    reticule.textures[RangeReticuleDisplay::kTexture1] = "ui/a";
    ReadRangeReticuleDisplay(reticule, attributes);
    EXPECT_EQ(reticule.textures[RangeReticuleDisplay::kTexture1], "ui/a");
    EXPECT_EQ(reticule.textures[RangeReticuleDisplay::kTexture2], "ui/b");
    // A texture the table doesn't mention is left as it was, here empty.
    EXPECT_TRUE(reticule.textures[RangeReticuleDisplay::kDirectionalTexture].empty());
}

// The icon state paths sit in the icon's folder, either separator counting; an ability hands
// the collector its four action lists, then its plan and indicator blueprints.
TEST_F(SampleMod, AbilityIconStatesAndDependencies)
{
    const struct
    {
        const char* path;
        bool made;
        const char* over;
    } cases[] = {
        {"data:ui/textures/veil/icon", true, "data:ui/textures/veil/state_over"},
        {"icons\\veil\\icon", true, "icons\\veil/state_over"},
        {"icon", false, ""},
    };
    for (const auto& c : cases)
    {
        std::string toggledOn;
        std::string over;
        std::string down;
        EXPECT_EQ(MakeIconStatePaths(c.path, toggledOn, over, down), c.made) << c.path;
        EXPECT_EQ(over, c.over) << c.path;
        if (c.made)
        {
            // 17 and 11 are the lengths of the two endings, slash included.
            EXPECT_EQ(toggledOn.substr(toggledOn.size() - 17), "/state_toggled_on");
            EXPECT_EQ(down.substr(down.size() - 11), "/state_down");
        }
    }
    std::string longOn;
    std::string longOver;
    std::string longDown;
    ASSERT_TRUE(MakeIconStatePaths(std::string(300, 'a') + "/icon", longOn, longOver, longDown));
    // The full path would have 317 characters. It is cut to the limit, and the call still reports
    // success.
    EXPECT_EQ(longOn.size(), AbilityBag::kMaxIconPathLength);

    // Records the calls in the order they arrive. Lists are kept as bare addresses, so they must
    // be compared with the members of the very bag that was asked.
    struct Collector final : IPBGDependencyCollector
    {
        void AddActionList(const void* list) override { lists.push_back(list); }
        void AddGroup(const PropertyBagGroup* group) override { groups.push_back(group); }
        std::vector<const void*> lists;
        std::vector<const PropertyBagGroup*> groups;
    } collector;
    const AbilityBag& veil = *RequireAbilityBag(Group("ability\\vendrake\\smoke_veil"));
    veil.CollectDependencies(collector);
    EXPECT_EQ(collector.lists,
              (std::vector<const void*>{&veil.startTargetActions, &veil.startSelfActions,
                                        &veil.endTargetActions, &veil.endSelfActions}));
    ASSERT_EQ(collector.groups.size(), 4u);
    // Groups are compared by address, which works because looking a name up twice gives the same
    // group.
    EXPECT_EQ(collector.groups[1], &Group("ui\\area_outlines\\shapes\\circle\\range_ring"));
}

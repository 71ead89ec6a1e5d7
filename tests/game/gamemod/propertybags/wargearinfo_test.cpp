// The wargear tuning: what it reads and refuses, the drop lists, the two selections with the
// exact draws they take, the message colours, the attachment keys, and what an item's drop
// shows and its recycling gives.
#include "game/gamemod/simulation/propertybags/wargearinfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/contentcapture.h"

namespace
{
using Drop = ModTuning::WargearInfo::DropWorld;

// The fixture writes drop types, races, a drop entity, a handful of items and one tuning table,
// loads them, and gives each test the tuning bag with const cast away so that it can change values
// in place. The selection tests call a selector many times and compare the set of items seen, and
// after the first call they compare the simulation's control log with one built from the expected
// tags. This pins both what can drop and which random draws are taken in which order. The
// remaining tests check the loaded fields, what items derive from the tuning, and the errors for
// bad data.
const PropertyBagGroup* Group(const std::string& name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

// The position in this list is the drop type's index: infantry_drop 0, hero_drop 1, boss 2,
// mission_reward 3, none 4. The type numbers and weight lists in the tests count on this order.
constexpr const char* kFamilies =
    "unit_wargear_drop_type = { \"infantry_drop\", \"hero_drop\", \"boss\", \"mission_reward\", "
    "\"none\" }";

// Some values are out of line on purpose: the race "nobody" has no blueprint, slow_buff_speed
// exceeds its limit, and the consumable colour leaves the range 0 to 1. The offsets -2 and 1 with
// the maximum 20 set the level window that the selection cases trace.
constexpr const char* kTuning = R"(wargear = {
	wargear_drop_entity = "ebps\drop",
	wargear_drop_entity_attachments = {
		vendrake = { weapon = "vw", consumable = "vc" },
		nobody = { weapon = "lost" },
		ordovar = { armour = "oa" },
	},
	wargear_drop_level_absolute_maximum = 20,
	wargear_drop_level_minimum_offset = -2,
	wargear_drop_level_maximum_offset = 1,
	wargear_drop_probabilities = { infantry_drop = 1, hero_drop = 0, boss = 1 },
	wargear_type_drop_probabilities = { weapon = 1, armour = 1, consumable = 1 },
	pickup_lifetime = 2.5,
	message_colours = { rare = { red = 0.2, green = 0.5, blue = 1 },
	                    consumable = { red = 2, green = -1 } },
	buffs = { slow_buff_speed = 3 },
	recycling = { base_reward = 10, epic_multiplier = 4 },
	wargear_tag_names = { "Blade", "Plate" },
	max_damage_vs_buildings = 40,
})";

// A wargear blueprint: its file name and the body of its table.
struct Item
{
    const char* name;
    const char* body;
};
// The levels sit around the window's edges: 18 and 20 are inside 18..20, 21 is just outside, and
// 99 counts only because that item ignores the level. Only w18 and a20 name a campaign, and only
// a20 is unique. Changing an item here changes the expected sets of several tests.
constexpr Item kItems[] = {
    {"w18", R"(type = "weapon", level = 18, race = "racebps\vendrake",
	dropped_by = { "infantry_drop" }, valid_campaigns = { "ember_march" })"},
    {"a20", R"(type = "armour", level = 20, race = "racebps\vendrake", unique = true,
	dropped_by = { "infantry_drop" }, valid_campaigns = { "ember_march" })"},
    {"c21", R"(type = "consumable", level = 21, race = "racebps\vendrake",
	dropped_by = { "infantry_drop" })"},
    {"o19", R"(type = "weapon", level = 19, race = "racebps\ordovar",
	dropped_by = { "infantry_drop" })"},
    {"low", R"(type = "armour", level = 5, race = "racebps\vendrake", dropped_by = { "boss" })"},
    {"any", R"(type = "consumable", level = 99, race = "racebps\vendrake",
	ignore_level_requirement_when_dropping = true, dropped_by = { "hero_drop", "infantry_drop" })"},
    {"h2",
     R"(type = "armour", level = 2, race = "racebps\vendrake", dropped_by = { "hero_drop" })"},
    {"card", R"(type = "accessory", override_drop_entity_model = "card_drop",
	speech = { speech_code_3 = { codes = { "chr" } }, btn_click_speech = "card_click" },
	ui = { icon_name = "lucky_card", traits = {
		{ trait_name = "Lucky", trait_icon = "clover", minion_trait = true }, {} } })"},
};

// The control log of exactly these draw tags, in order.
std::pair<uint32_t, uint32_t> Log(const std::vector<std::string>& tags)
{
    // A separate simulation logs the tags by hand, so its CRC and count are what a selector must
    // leave behind when it starts from an empty log.
    SimManager sim;
    sim.EnableControlLogging();
    for (const std::string& tag : tags)
    {
        FourLetterID id;
        EXPECT_TRUE(FourLetterID::FromString(tag.c_str(), id));
        sim.LogControl(id);
    }
    return {sim.GetControlCRC(), sim.GetControlCount()};
}

// Loads everything anew for each test, so values that a test changes in the tuning or in an item
// do not reach the next one.
class WargearTuning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr", kFamilies);
        m_folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
        m_folder.Write("RaceBPs/ordovar.attr", "race_bag = { race_id = 1 }");
        m_folder.Write("EBPs/drop.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\nwargear_drop_ext = {}");
        for (const Item& item : kItems)
        {
            m_folder.Write(std::string("wargear/wargear/") + item.name + ".attr",
                           std::string("wargear = {\n\t") + item.body + "\n}");
        }
        m_folder.Write("Tuning/tuning.attr", kTuning);
        // Comes after attributes.attr is written and before the blueprints load, since their
        // dropped_by entries are names from that family list.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        // The tuning file holds only its wargear table: the other required tables are missing,
        // but nothing of the wargear is an error.
        m_folder.Load();
        // The load as a whole has errors from the absent tables, so its result is not asserted;
        // only messages that mention wargear count.
        for (const std::string& error : PropertyBagGroupManager::Instance()->GetLoadErrors())
        {
            EXPECT_EQ(error.find("wargear"), std::string::npos) << error;
        }
        // The tests adjust chances, offsets and limits directly, which the const bag would not
        // allow.
        m_info = const_cast<ModTuning::WargearInfo*>(GetWargearTuningBag());
        ASSERT_NE(m_info, nullptr);
        // A fixed seed makes each run take the same draws, so the sets of seen items are
        // repeatable.
        m_sim.SetRandomSeed(1234);
        // The selectors draw from this simulation's generator outside a running game, so it has to
        // be unlocked first.
        m_sim.UnLockRandom();
        // Without logging there would be no CRC or count to compare with the expected tags.
        m_sim.EnableControlLogging();
    }
    void TearDown() override { FamilyManager::Destroy(); }

    const PropertyBagGroup* Race(const char* name)
    {
        return Group(std::string("racebps\\") + name);
    }

    testsupport::ContentCapture m_capture;
    testsupport::BlueprintFolder m_folder;
    ModTuning::WargearInfo* m_info = nullptr;
    SimManager m_sim;
};

// Checks conversion and clamping field by field, then the drop lists, colours and attachment keys
// that are derived from them.
TEST_F(WargearTuning, LoadsEveryFieldAndListsWargearByDropType)
{
    const ModTuning::WargearInfo& info = *m_info;
    EXPECT_EQ(info.wargearDropEntity, Group("ebps\\drop"));
    EXPECT_EQ(info.dropLevelAbsoluteMaximum, 20);
    EXPECT_EQ(info.dropLevelMinimumOffset, -2);
    EXPECT_EQ(info.dropLevelMaximumOffset, 1);
    // Probabilities are keyed by name in the file and stored by drop type index. The two types not
    // mentioned get 0, so they never drop by chance.
    EXPECT_EQ(std::vector<float>(info.dropProbabilities.begin(), info.dropProbabilities.end()),
              (std::vector<float>{1, 0, 1, 0, 0}));
    // The three kinds named in the file fill places 0, 1 and 4; the others stay at 0.
    EXPECT_EQ(info.kindDropProbabilities, (std::array<float, 6>{1, 1, 0, 0, 1, 0}));
    // Stored in tenths of the file's unit: 2.5 * 10 = 25.
    EXPECT_EQ(info.pickupLifetime, 25);
    EXPECT_EQ(info.slowBuffSpeed, 1.0f);  // at most 1
    EXPECT_EQ(info.recyclingBaseReward, 10.0f);
    // Only the epic multiplier is given, at place 2; the other qualities keep 1, which leaves the
    // reward unchanged.
    EXPECT_EQ(info.recyclingMultipliers, (std::array<float, 4>{1, 1, 4, 1}));
    EXPECT_EQ(info.wargearTagNames.size(), 2u);
    EXPECT_EQ(info.maxDamageVsBuildings, 40.0f);

    // Drop lists hold wargear in blueprint (name) order, each once per drop type.
    auto names = [](const std::vector<const PropertyBagGroup*>& list)
    {
        std::string out;
        for (const PropertyBagGroup* group : list)
        {
            out += group->GetFilename().substr(std::string("wargear\\wargear\\").size()) + " ";
        }
        return out;
    };
    // There is one list per drop type, also for types that no item names, so a valid type index
    // can be used without a further check.
    ASSERT_EQ(info.dropLists.size(), 5u);
    // The lists take no account of race, level or campaign, which is why o19 and c21 appear;
    // SelectDrop applies those filters. The item "any" names two drop types and so stands in both
    // lists.
    EXPECT_EQ(names(info.dropLists[0]), "a20 any c21 o19 w18 ");
    EXPECT_EQ(names(info.dropLists[1]), "any h2 ");
    EXPECT_EQ(names(info.dropLists[2]), "low ");
    EXPECT_EQ(names(info.dropLists[3]), "");

    // Colours: the quality's, or the consumable one for consumables; each channel clamped.
    Wargear& item = *const_cast<Wargear*>(RequireWargear(*Group("wargear\\wargear\\w18")));
    EXPECT_EQ(info.GetMessageColour(item).Packed(), 0xFFFFFFFFu);  // absent table: white
    item.quality = kWargearRare;
    // Channels are scaled by 255 and cut down to whole numbers: 0.2 gives 51 (33 hex), 0.5 gives
    // 127.5 and so 127 (7F), and 1 gives FF. The leading FF is alpha.
    EXPECT_EQ(info.GetMessageColour(item).Packed(), 0xFF337FFFu);
    // The quality is still rare, so this shows that the consumable colour takes precedence over
    // the quality's.
    item.kind = kWargearConsumable;
    // Red 2 clamps to FF, green -1 to 00, and the absent blue counts as full.
    EXPECT_EQ(info.GetMessageColour(item).Packed(), 0xFFFF00FFu);

    // Attachments of races that exist, their valid keys in kind order.
    std::vector<dca::Key> keys{dca::GetKey("kept")};
    // Keys are appended, so what the vector already held stays in front. The weapon key of
    // "nobody" is left out because no such race exists.
    info.CollectAttachmentKeys(keys);
    EXPECT_EQ(keys, (std::vector<dca::Key>{dca::GetKey("kept"), dca::GetKey("vw"),
                                           dca::GetKey("vc"), dca::GetKey("oa")}));
    EXPECT_EQ(m_capture.Count("expected >0 wargear tag names"), 0u);
}

// Each row gives a request, the full set of items it may return and the tags its first call must
// log. In the rows, GWDT goes with the drop chance, GWGT with the choice of kind and GWGW with the
// choice of an item of that kind.
TEST_F(WargearTuning, SelectDropDrawsTheseTagsAndPicksFromTheWindow)
{
    Drop open;
    Drop noKinds;
    noKinds.wargearDropMask = 0;
    Drop armourOnly;
    // The mask has one bit per kind, at the kind's index.
    armourOnly.wargearDropMask = 1u << kWargearArmour;
    Drop march;
    march.campaignRunning = true;
    march.campaignName = Dictionary::Instance().GetKey("ember_march");
    // The player holds a20, which is unique, so it may not drop again in this campaign although it
    // is valid there.
    march.holdsWargear = [](const PropertyBagGroup& group)
    { return group.GetFilename() == "wargear\\wargear\\a20"; };
    // Copied after the callback is set, so both worlds hold the same wargear and differ only in
    // the campaign's name.
    Drop ford = march;
    ford.campaignName = Dictionary::Instance().GetKey("cold_ford");

    struct Case
    {
        const char* race;
        int32_t type;
        int32_t level;
        bool ignoreChance;
        const Drop* world;
        std::set<std::string> results;  // empty: null
        std::vector<std::string> tags;
    };
    // For the first row the level 30 is cut to 20, so the low end is 20 - 2 = 18 and the high end
    // 20 + 1 = 21 is cut to 20. The third row shows that a single candidate still takes all three
    // draws, so the number of draws does not depend on how many items fit. In the campaign rows
    // "any" drops out because it names no campaign.
    const Case cases[] = {
        // Level 30 under a maximum of 20: the window 18..20 (c21 above it; o19 another race).
        {"vendrake", 0, 30, false, &open, {"a20", "any", "w18"}, {"GWDT", "GWGT", "GWGW"}},
        // Nothing at 18..20; the window moves to 20..21, beyond the maximum: null.
        {"vendrake", 2, 30, false, &open, {}, {"GWDT"}},
        {"ordovar", 0, 19, false, &open, {"o19"}, {"GWDT", "GWGT", "GWGW"}},
        // No player, or a drop type out of range: null before any draw.
        {nullptr, 0, 19, false, &open, {}, {}},
        {"vendrake", -1, 19, false, &open, {}, {}},
        {"vendrake", 5, 19, false, &open, {}, {}},
        // Chance 0 never drops and draws nothing; ignoring the chance skips its roll.
        {"vendrake", 1, 2, false, &open, {}, {}},
        {"vendrake", 1, 2, true, &open, {"h2", "any"}, {"GWGT", "GWGW"}},
        // The world's kind mask; ignoring the chance ignores the mask too.
        {"vendrake", 0, 30, false, &noKinds, {}, {"GWDT"}},
        {"vendrake", 0, 30, false, &armourOnly, {"a20"}, {"GWDT", "GWGT", "GWGW"}},
        {"vendrake", 1, 2, true, &noKinds, {"h2", "any"}, {"GWGT", "GWGW"}},
        // In a campaign: only items valid for it, and unique ones it holds never.
        {"vendrake", 0, 30, false, &march, {"w18"}, {"GWDT", "GWGT", "GWGW"}},
        {"vendrake", 0, 30, false, &ford, {}, {"GWDT"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.race ? c.race : "null") << " type " << c.type
                                          << " level " << c.level << " ignore " << c.ignoreChance);
        // Only the log starts over for each row. The generator runs on from the row before, so a
        // new or moved row changes the draws of those after it.
        m_sim.RestoreControlLog(0, 0);
        // The draw count is cumulative, so the first call is measured as a difference.
        const uint32_t before = m_sim.GetRandomDrawCount();
        std::set<std::string> seen;
        // Forty calls are enough for each candidate to turn up: with three equally likely ones the
        // chance of missing any is about 3 * (2/3)^40, under one in a million.
        for (int i = 0; i < 40; ++i)
        {
            const PropertyBagGroup* result = m_info->SelectDrop(
                m_sim, *c.world, c.race ? Race(c.race) : nullptr, c.type, c.level, c.ignoreChance);
            if (result != nullptr)
            {
                // Cuts off the prefix "wargear\wargear\", which is 7 + 1 + 7 + 1 = 16 characters.
                seen.insert(result->GetFilename().substr(16));
            }
            // Later calls add to the same log, so only the first can be compared with a single
            // list of tags.
            if (i == 0)
            {
                const auto log = Log(c.tags);
                EXPECT_EQ(m_sim.GetControlCRC(), log.first);
                EXPECT_EQ(m_sim.GetControlCount(), log.second);
                // One random draw per tag: a draw that was not logged would leave the CRC right
                // but fail here.
                EXPECT_EQ(m_sim.GetRandomDrawCount() - before, c.tags.size());
            }
        }
        // Whole sets are compared, so an item that should not drop fails the row just as one that
        // never appears.
        EXPECT_EQ(seen, c.results);
    }
}

// Changes the loaded tuning to reach two corners: kind chances that add up to nothing, and offsets
// that would turn the level window inside out.
TEST_F(WargearTuning, KindChancesAndLevelWindowEdges)
{
    // With every kind chance 0, the draw is 0 and the first non-empty kind (armour) wins.
    m_info->kindDropProbabilities.fill(0.0f);
    // Both h2 and "any" are candidates for this type and level. With the usual chances either
    // could come; with all chances at 0 it has to be h2 every time.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(m_info->SelectDrop(m_sim, Drop{}, Race("vendrake"), 1, 2, true),
                  Group("wargear\\wargear\\h2"));
    }
    // Offsets that put the low end above L + maximum offset: high = low (13..13).
    m_info->kindDropProbabilities.fill(1.0f);
    // For level 10 the low end is 10 + 3 = 13 and the high end 10 + 1 = 11, which is raised to 13
    // so that the window still holds one level.
    m_info->dropLevelMinimumOffset = 3;
    m_info->dropLevelMaximumOffset = 1;
    // The levels are changed after the drop lists were built. This works because the lists ignore
    // the level, which SelectDrop reads from the item on each call.
    const_cast<Wargear*>(RequireWargear(*Group("wargear\\wargear\\w18")))->level = 13;
    const_cast<Wargear*>(RequireWargear(*Group("wargear\\wargear\\a20")))->level = 14;
    std::set<const PropertyBagGroup*> seen;
    for (int i = 0; i < 20; ++i)
    {
        seen.insert(m_info->SelectDrop(m_sim, Drop{}, Race("vendrake"), 0, 10, false));
    }
    // The item at 14 is just above the window and stays out, while "any" is in whatever the window
    // is.
    EXPECT_EQ(seen, (std::set<const PropertyBagGroup*>{Group("wargear\\wargear\\w18"),
                                                       Group("wargear\\wargear\\any")}));
}

// Here the caller's weights choose the drop type and the tuning's own drop chance plays no part:
// hero_drop has chance 0 there and still drops in the first row. A successful call takes two
// draws, GWG2 and GWG3.
TEST_F(WargearTuning, SelectWeightedDropDrawsTheseTags)
{
    struct Case
    {
        const char* race;
        // One weight per drop type index; types past the end of a short list count as 0.
        std::vector<float> weights;
        int32_t level;
        std::set<std::string> results;
        std::vector<std::string> tags;
    };
    // Level 2 gives the window 0..3, which holds h2 and leaves out the boss item at level 5. With
    // all weights 0, no race or nothing in the window the result is null and the generator is left
    // untouched, so such a call does not shift later draws.
    const Case cases[] = {
        {"vendrake", {0, 1, 0, 0, 0}, 2, {"h2", "any"}, {"GWG2", "GWG3"}},
        {"ordovar", {1, 0, 0, 0, 0}, 19, {"o19"}, {"GWG2", "GWG3"}},
        {"vendrake", {0, 0, 0, 0, 0}, 2, {}, {}},
        {"vendrake", {0, 0, 1, 0, 0}, 30, {}, {}},  // nothing in the window: no draw
        {"vendrake", {1}, 30, {"a20", "any", "w18"}, {"GWG2", "GWG3"}},  // short weights
        {nullptr, {1, 1, 1, 1, 1}, 2, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.race ? c.race : "null") << " level " << c.level);
        // Empties the log so that the first call of this row is compared from zero.
        m_sim.RestoreControlLog(0, 0);
        std::set<std::string> seen;
        for (int i = 0; i < 40; ++i)
        {
            const PropertyBagGroup* result = m_info->SelectWeightedDrop(
                m_sim, Drop{}, c.race ? Race(c.race) : nullptr, c.weights, c.level);
            if (result != nullptr)
            {
                seen.insert(result->GetFilename().substr(16));
            }
            if (i == 0)
            {
                const auto log = Log(c.tags);
                EXPECT_EQ(m_sim.GetControlCRC(), log.first);
                EXPECT_EQ(m_sim.GetControlCount(), log.second);
            }
        }
        EXPECT_EQ(seen, c.results);
    }
}

// The items find the tuning bag by themselves, so these calls take no tuning argument. The
// attachment record is chosen by the item's race and the key in it by the item's kind.
TEST_F(WargearTuning, AnItemsDropModelAndRecycleRewardComeFromTheTuning)
{
    struct Case
    {
        const char* item;
        const char* model;  // "" for none
        float reward;       // floor((level + 10) x the quality's multiplier)
    };
    // No item here sets a quality, so the multiplier is 1: w18 gives 18 + 10 = 28 and c21 gives 21
    // + 10 = 31.
    const Case cases[] = {
        {"w18", "vw", 28.0f},  // a Vendrake weapon
        {"c21", "vc", 31.0f},  // a Vendrake consumable
        {"a20", "", 30.0f},    // the Vendrake record names no armour
        {"o19", "", 29.0f},    // the Ordovar record names no weapon
    };
    for (const Case& c : cases)
    {
        const Wargear& wargear =
            *QueryWargearBag(Group(std::string("wargear\\wargear\\") + c.item));
        EXPECT_STREQ(dca::GetString(wargear.GetDropEntityModel()), c.model) << c.item;
        EXPECT_EQ(wargear.GetRecyclingReward(), c.reward) << c.item;
    }
    // The item's own model goes first; an epic item recycles at the epic multiplier.
    Wargear& weapon = const_cast<Wargear&>(*QueryWargearBag(Group("wargear\\wargear\\w18")));
    // The race's record still names "vw" for this weapon, so the result below shows which of the
    // two wins.
    weapon.overrideDropEntityModel = dca::GetKey("own_model");
    weapon.quality = kWargearEpic;
    EXPECT_STREQ(dca::GetString(weapon.GetDropEntityModel()), "own_model");
    // (18 + 10) * 4 = 112.
    EXPECT_EQ(weapon.GetRecyclingReward(), 112.0f);
}

// Covers the fields used to present an item: the icon path is put together from the race and a
// name, while traits and speech are read from nested tables.
TEST_F(WargearTuning, AnItemsCardHasItsIconTraitsAndSpeech)
{
    // The icon lies in the race's texture folder, named by "icon_name" or else by the item's
    // short name; an item of no race takes the neutral folder.
    EXPECT_EQ(QueryWargearBag(Group("wargear\\wargear\\w18"))->iconPath,
              "DATA:UI/textures/vendrake/icon_wargear/w18");
    const Wargear& card = *QueryWargearBag(Group("wargear\\wargear\\card"));
    EXPECT_EQ(card.iconPath, "DATA:UI/textures/neutral/icon_wargear/lucky_card");
    // The empty table in the list still counts as a trait and keeps its place, so two are
    // expected.
    ASSERT_EQ(card.traits.size(), 2u);
    EXPECT_EQ(card.traits[0].icon, "clover");
    EXPECT_TRUE(card.traits[0].minionTrait);
    EXPECT_EQ(card.traits[1].icon, "") << "a trait without keys takes the defaults";
    EXPECT_FALSE(card.traits[1].minionTrait);
    EXPECT_EQ(card.speech.btnClickSpeech, "card_click");
}

// Loads a small database with faults of two sorts: missing types and extensions fail the load,
// while a number out of range is clamped with a message. It does without the fixture, which
// demands a tuning free of wargear errors.
TEST(WargearTuningErrors, BadDataIsALoadErrorOrClamped)
{
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    // Leaves out mission_reward and none, the two types whose absence is reported below.
    folder.Write("attributes.attr", "unit_wargear_drop_type = { \"infantry_drop\", \"boss\" }");
    // The entity exists but has no wargear_drop_ext table, so the reference resolves and only the
    // extension is at fault.
    folder.Write("EBPs/drop.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    folder.Write("Tuning/tuning.attr", R"(wargear = {
	wargear_drop_entity = "ebps\drop",
	wargear_drop_level_absolute_maximum = 2147483647,
	message_colours = { common = { red = 2, green = -1 } },
})");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    EXPECT_FALSE(folder.Load());
    // Joined into one text so that the searches do not depend on the order in which errors were
    // recorded.
    std::string errors;
    for (const std::string& error : PropertyBagGroupManager::Instance()->GetLoadErrors())
    {
        errors += error + "\n";
    }
    EXPECT_NE(errors.find("GAME wargear drop entity ebps\\drop must have a wargeardrop "
                          "extension."),
              std::string::npos);
    // The counterpart of the next two checks: a type that is defined must not be reported.
    EXPECT_EQ(errors.find("must have the type boss"), std::string::npos);
    EXPECT_NE(errors.find("unit_wargear_drop_type must have the type mission_reward defined."),
              std::string::npos);
    EXPECT_NE(errors.find("unit_wargear_drop_type must have the type none defined."),
              std::string::npos);
    // The bag is there in spite of the load errors, so its clamped values can still be examined.
    const ModTuning::WargearInfo* info = GetWargearTuningBag();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dropLevelAbsoluteMaximum, 1000);
    EXPECT_EQ(capture.Count("wargear_drop_level_absolute_maximum 2147483647 is out of 0..1000, "
                            "using 1000"),
              1u);
    EXPECT_EQ(capture.Count("expected >0 wargear tag names. found 0"), 1u);
    // red 2 -> 255, green -1 -> 0, blue absent -> 255, opaque.
    EXPECT_EQ(info->messageColours[ModTuning::WargearInfo::kColourCommon].Packed(), 0xFFFF00FFu);

    // A huge level far beyond the maximum still gives a bounded window and no overflow.
    SimManager sim;
    sim.UnLockRandom();
    auto* mutableInfo = const_cast<ModTuning::WargearInfo*>(info);
    // The level is first cut to the maximum of 1000. Adding this offset gives 1000 + 2147483647,
    // more than an int32_t can hold, so the sum must not be formed in that type.
    mutableInfo->dropLevelMaximumOffset = 2147483647;
    // Chance 1 for both drop types lets the call pass the drop roll and reach the window
    // arithmetic, which is the point here.
    mutableInfo->dropProbabilities.assign(2, 1.0f);
    // The group passed is no race; it only has to be non-null, as a null race returns before any
    // window is computed. This database has no wargear items, so null is the right result.
    EXPECT_EQ(mutableInfo->SelectDrop(sim, Drop{}, Group("ebps\\drop"), 0, 2147483647, false),
              nullptr);
    // No fixture cleans up here, so the manager made above is destroyed by hand before another
    // test creates its own.
    FamilyManager::Destroy();
}
}  // namespace

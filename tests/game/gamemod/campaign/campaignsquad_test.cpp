/*
 * Checks how a campaign squad loads, levels, spends attribute points, wears items and saves
 * itself, and how a reward's army-builder unlock is found, all against blueprints written out as
 * text. The usual path is to write and load the blueprints, turn a short script entry into a squad
 * through LoadProfile, and compare its getters or its serialised bytes with worked values. The
 * blueprints have to be loaded first, since an entry refers to them by name. Binary records of
 * older or broken layouts are put together by hand, because the squad itself writes version 11. A
 * second fixture builds small armies and asks what a given upgrade opens in them.
 */
#include "game/gamemod/campaign/campaignsquad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "support/contentcapture.h"

namespace
{

// Level rows 0, 100, 250 and 500 experience; the first row gives `startingPoints`.
std::string LevelingTuning(int32_t startingPoints)
{
    // The same rows go into both campaign_tables and xp2_campaign_tables, so a test's numbers hold
    // whichever of the two a squad picks. Four rows make levels 0 to 3, and the later rows give no
    // points, which leaves startingPoints as the whole allowance of the tables.
    const std::string rows =
        "level_xp_table = { { required_xp_points = 0, "
        "discretionary_attrib_points = " +
        std::to_string(startingPoints) +
        " }, { required_xp_points = 100 }, { required_xp_points = 250 }, "
        "{ required_xp_points = 500 } },\n"
        "attribute_points_distribution = { primary = 0.5, secondary = 0.3 },\n";
    return "leveling = { campaign_tables = { " + rows + "}, xp2_campaign_tables = { " + rows +
           "} }\n";
}

// The bags every squad blueprint carries.
constexpr const char* kSquadBags = "squad_formation_ext = {}\nsquad_ui_ext = {}\n";

// A squad of one leader with the levelling extension's body `leveling` (none when empty).
std::string Squad(const std::string& leveling)
{
    // The loadout needs its one unit: a squad whose unit_list is empty keeps nothing of its
    // profile entry but the blueprint. An empty `leveling` omits the extension altogether, which
    // is a different case from an extension with closed categories.
    std::string text = std::string(kSquadBags) +
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\leader\" } } }\n";
    if (!leveling.empty())
    {
        text += "squad_leveling_ext = { " + leveling + " }\n";
    }
    return text;
}

// The text ends in a comma and a space so that further fields can be appended directly. With no
// category allocated automatically, the starting points stay free for a test to spend, and a squad
// begins with zero in every category.
constexpr const char* kNoAllocation =
    "auto_allocate_points = { health = \"none\", ranged = \"none\", melee = \"none\", energy = "
    "\"none\", offense = \"none\" }, ";

// The test's blueprints: "sbps\capped" (max level 2; caps health 3, energy 10, the rest
// closed), "sbps\open" (no max level; caps health 3, melee 10, the rest closed), "sbps\alloc"
// (health and ranged primary, melee secondary), "sbps\bare" (no levelling) and "sbps\nounit"
// (no loadout unit).
class CampaignSquadTest : public ::testing::Test
{
protected:
    // Writes the blueprints and loads them, turning the load errors into test failures so that a
    // broken blueprint text shows its own message. Set m_levelingTuning before the call, as its
    // text is written here; when it is set, startingPoints has no effect. Without tuning no tuning
    // file is written, and squads then find no level table.
    bool Load(bool withTuning = true, int32_t startingPoints = 5)
    {
        const std::string tuning = testsupport::EmptyTuningBags();
        if (withTuning)
        {
            m_blueprints.Write("Tuning/tuning.attr",
                               tuning + (m_levelingTuning.empty() ? LevelingTuning(startingPoints)
                                                                  : m_levelingTuning));
        }
        m_blueprints.Write("EBPs/leader.attr",
                           "entity_blueprint_ext = { art_name = \"x\" }\nleader_ext = {}\n");
        // Four table rows would allow level 3, so max_level = 2 is what stops this squad at 250
        // experience. The caps differ on purpose: health is small enough to be reached by
        // spending, while energy at 10 runs out of points first.
        m_blueprints.Write(
            "SBPs/capped.attr",
            Squad(std::string(kNoAllocation) +
                  "max_attribute_points = { health = 3, energy = 10, melee = -1, ranged = -1, "
                  "offense = -1 }, max_level = 2"));
        m_blueprints.Write(
            "SBPs/open.attr",
            Squad(std::string(kNoAllocation) +
                  "max_attribute_points = { health = 3, energy = -1, melee = 10, ranged = -1, "
                  "offense = -1 }"));
        // Caps of 10 everywhere lie above what the allocation hands out from ten starting points,
        // so the shares of primary and secondary decide the result and not the caps.
        m_blueprints.Write(
            "SBPs/alloc.attr",
            Squad("auto_allocate_points = { health = \"primary\", ranged = \"primary\", melee = "
                  "\"secondary\", energy = \"none\", offense = \"none\" }, "
                  "max_attribute_points = { health = 10, energy = 10, melee = 10, ranged = 10, "
                  "offense = 10 }"));
        m_blueprints.Write("SBPs/bare.attr", Squad(""));
        // "sbps\\shifting" fights as "sbps\\open" while it wears "wargear\\wargear\\shell".
        m_blueprints.Write("SBPs/shifting.attr",
                           std::string(kSquadBags) +
                               "squad_loadout_ext = { unit_list = { { type = \"ebps\\leader\" } "
                               "}, terminator_mode_sbp = \"sbps\\open\" }\n");
        m_blueprints.Write("wargear/wargear/shell.attr",
                           "wargear = { type = \"armour\", slot = 1, terminator_armor = true }\n");
        // Armour whose equip actions grant 1 health, take 3 health and grant 2 ranged.
        m_blueprints.Write(
            "wargear/wargear/plate.attr",
            "wargear = { type = \"armour\", slot = 1, leader_equip_type = \"leader_preferred\", "
            "on_equip_squad_actions = {\n"
            "<actions\\ability\\grant_bonus_attribute_points_action> { add_attribute_points = 1, "
            "attrib_points_category = \"health\" },\n"
            "<actions\\ability\\grant_bonus_attribute_points_action> { add_attribute_points = -3, "
            "attrib_points_category = \"health\" },\n"
            "<actions\\ability\\grant_bonus_attribute_points_action> { add_attribute_points = 2, "
            "attrib_points_category = \"ranged\" } } }\n");
        // The extension is present but lists no unit, which is how a squad blueprint that resolves
        // by name can still be refused as a full squad.
        m_blueprints.Write("SBPs/nounit.attr",
                           std::string(kSquadBags) + "squad_loadout_ext = { unit_list = {} }\n");
        if (m_blueprints.Load())
        {
            return true;
        }
        for (const std::string& error : PropertyBagGroupManager::Instance()->GetLoadErrors())
        {
            ADD_FAILURE() << error;
        }
        return false;
    }

    // Reads the profile entry `squad = { ... }`.
    static CampaignSquad Profile(const std::string& body)
    {
        // Each call gets its own script state, so no `squad` table is left over from an earlier
        // entry. LoadProfile reads the table that PushTable has just made current, hence the push
        // before it and the matching pop after it. The checks here do not stop the test, and a
        // squad is returned even when the script fails to run.
        Velloc state("", false);
        EXPECT_TRUE(state.RunString(("squad = { " + body + " }").c_str())) << body;
        CampaignSquad squad;
        EXPECT_TRUE(state.PushTable("squad"));
        squad.LoadProfile(state, nullptr);
        state.PopTable();
        return squad;
    }

    // Serialises the squad into memory and copies the bytes out, because the stream and its buffer
    // end with this function. Comparing two such vectors is how the tests tell whether two squads
    // are equal in everything that is saved.
    static std::vector<uint8_t> Bytes(const CampaignSquad& squad)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(256));
        fs::ByteStreamAdapter out(stream);
        squad.WriteBinary(out);
        return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.Length());
    }

    // Reads a record over the given bytes and returns what ReadBinary answers. `consumed` receives
    // the stream position whether or not the read succeeded; comparing it with the record's size
    // shows that a version's layout was followed to its last byte, with no field skipped at the
    // end.
    static bool Read(CampaignSquad& squad, const std::vector<uint8_t>& bytes,
                     uint64_t* consumed = nullptr)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::ByteStreamAdapter in(stream);
        const bool read = squad.ReadBinary(in, nullptr);
        if (consumed != nullptr)
        {
            *consumed = stream.Tell();
        }
        return read;
    }

    testsupport::BlueprintFolder m_blueprints;
    std::string m_levelingTuning;  // replaces the level tables of LevelingTuning when set
};

// Builds a binary squad record field by field.
class RecordWriter
{
public:
    // The methods return the writer itself, so a record is written as one chain that follows the
    // order of its fields. Nothing checks that order: the caller has to know the layout of the
    // version given to Head.
    RecordWriter() : m_out(m_stream) { EXPECT_TRUE(m_stream.Open(256)); }
    // The version, the blueprint name "sbps\\open", the experience and the level-changed flag.
    RecordWriter& Head(int32_t version, float experience = 0.0f, bool levelChanged = false)
    {
        m_out.WriteInt32(version);
        m_out.WriteString("sbps\\open");
        m_out.WriteFloat(experience);
        m_out.WriteBool(levelChanged);
        return *this;
    }
    RecordWriter& Ints(std::initializer_list<int32_t> values)
    {
        for (const int32_t value : values)
        {
            m_out.WriteInt32(value);
        }
        return *this;
    }
    RecordWriter& Bools(std::initializer_list<bool> values)
    {
        for (const bool value : values)
        {
            m_out.WriteBool(value);
        }
        return *this;
    }
    // `count` empty item entries.
    RecordWriter& EmptySlots(int32_t count)
    {
        // An entry is the integer 1, an empty name and a false flag. The name takes 4 bytes for
        // its length and none for text, so an entry has 4 + 4 + 1 = 9 bytes, the size that the
        // offsets in EachAttributeThroughBothNumberings count on.
        Ints({count});
        for (int32_t i = 0; i < count; ++i)
        {
            Ints({1});
            m_out.WriteString("");
            Bools({false});
        }
        return *this;
    }
    // Returns a copy and not a view, since the chains end on a temporary writer that is gone once
    // the full expression is done.
    std::vector<uint8_t> Bytes() const
    {
        return std::vector<uint8_t>(m_stream.GetBuffer(), m_stream.GetBuffer() + m_stream.Length());
    }

private:
    // Declared before m_out because members are initialised in the order of declaration and m_out
    // is constructed over this stream.
    fs::RamStream m_stream;
    fs::ByteStreamAdapter m_out;
};

// The labels of the squad's checksum entries joined by spaces, a section's end as "/".
std::string ChecksumLabels(const CampaignSquad& squad)
{
    // Walks the entries in the order they were added and keeps the names but not the values, so
    // the result describes the layout of the checksum and not its number. An entry that is neither
    // keyed nor a section end adds nothing. Every label is followed by a space, so expected texts
    // end in a space too.
    CRCBlock block;
    squad.AddToChecksum(block);
    std::string labels;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            labels += std::string(keyed->GetName()) + " ";
        }
        else if (dynamic_cast<const popCRCEntry*>(entry) != nullptr)
        {
            labels += "/ ";
        }
    }
    return labels;
}

// Reads four bytes in the machine's own byte order. The copy is needed because the fields are
// packed: an offset such as 22 is not a multiple of 4, so the bytes cannot simply be read through
// an int32_t pointer.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value = 0;
    EXPECT_LE(offset + 4, bytes.size());
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
}  // namespace

// Progress is the share of the way from the current row to the next. At 175 experience the squad
// stands between 100 and 250, so it is 75 / 150 = 0.5; at 260 without a maximum it is 10 / 250 =
// 0.04. At the top level there is no next row to measure against and progress is 1, as for the
// capped squad at the same 260. Exactly 100 already counts as level 1.
TEST_F(CampaignSquadTest, LevelsFollowTheTableAndTheMaximumLevel)
{
    ASSERT_TRUE(Load());
    const struct
    {
        const char* squad;
        float experience;
        int32_t level;
        int32_t maxLevel;
        float progress;
    } cases[] = {
        {"sbps\\capped", 260.0f, 2, 2, 1.0f}, {"sbps\\capped", 99.0f, 0, 2, 0.99f},
        {"sbps\\capped", 100.0f, 1, 2, 0.0f}, {"sbps\\open", 600.0f, 3, 3, 1.0f},
        {"sbps\\open", 175.0f, 1, 3, 0.5f},   {"sbps\\bare", 260.0f, 2, 3, 0.04f},
    };
    for (const auto& c : cases)
    {
        const CampaignSquad squad = Profile("blueprint = [[" + std::string(c.squad) +
                                            "]], experience = " + std::to_string(c.experience));
        EXPECT_EQ(squad.GetLevel(), c.level) << c.squad << " " << c.experience;
        EXPECT_EQ(squad.GetMaxLevel(), c.maxLevel) << c.squad;
        EXPECT_FLOAT_EQ(squad.GetLevelProgress(), c.progress) << c.squad << " " << c.experience;
    }
}

// AddExperience answers 0 while the squad stays at level 0, and 2 when 50 + 1000 takes it to level
// 2. The sum of 1050 is cut to 250, the threshold of the maximum level, so no surplus is stored
// beyond it.
TEST_F(CampaignSquadTest, ExperienceStopsAtTheMaximumLevel)
{
    ASSERT_TRUE(Load());
    CampaignSquad capped = Profile("blueprint = [[sbps\\capped]]");
    EXPECT_EQ(capped.AddExperience(50.0f), 0);
    EXPECT_FALSE(capped.GetLevelChanged());
    EXPECT_EQ(capped.AddExperience(1000.0f), 2);
    EXPECT_FLOAT_EQ(capped.GetExperience(), 250.0f);
    EXPECT_TRUE(capped.GetLevelChanged());

    // SetExperience does more than store a number: 9000 is cut to 500, the last row, and the two
    // health points read from the profile are cleared. The reset is committed at once, so a revert
    // would have nothing to bring back.
    CampaignSquad open = Profile("blueprint = [[sbps\\open]], attributes = { stamina = 2 }");
    EXPECT_EQ(open.GetSpentAttributePoints(AttributePoints::kHealth), 2u);
    open.SetExperience(9000.0f);
    EXPECT_FLOAT_EQ(open.GetExperience(), 500.0f);
    EXPECT_EQ(open.GetLevel(), 3);
    EXPECT_EQ(open.GetSpentAttributePoints(AttributePoints::kHealth), 0u);
    EXPECT_FALSE(open.HasUncommittedAttributePoints());
    EXPECT_TRUE(open.GetLevelChanged());
}

TEST_F(CampaignSquadTest, WithoutALevelTableASquadStaysAtTheFirstLevel)
{
    ASSERT_TRUE(Load(false));
    // The capture starts after loading and before the profile is read, so the single line it holds
    // comes from reading the squad and not from the blueprints.
    testsupport::ContentCapture capture;
    CampaignSquad squad = Profile(
        "blueprint = [[sbps\\open]], experience = 300, additional_discretionary_points = 1");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("level table"), std::string::npos) << capture.Lines()[0];
    EXPECT_EQ(squad.GetLevel(), 0);
    EXPECT_EQ(squad.GetMaxLevel(), 0);
    EXPECT_FLOAT_EQ(squad.GetLevelProgress(), 1.0f);
    EXPECT_EQ(squad.AddExperience(50.0f), 0);
    EXPECT_FLOAT_EQ(squad.GetExperience(), 350.0f) << "nothing to cap the experience by";
    EXPECT_EQ(squad.GetAvailableAttributePoints(), 1) << "only the additional point";
}

// Here the table exists but has no rows, unlike the case without tuning where there is no table at
// all. Code that takes a non-null GetLevelTable as a promise of a first row would fail on this
// input; level, maximum and points must all come out as 0, and progress as 1.
TEST_F(CampaignSquadTest, AnEmptyLevelTableGivesTheFirstLevelWithoutPoints)
{
    m_levelingTuning =
        "leveling = { campaign_tables = { level_xp_table = {} }, "
        "xp2_campaign_tables = { level_xp_table = {} } }\n";
    ASSERT_TRUE(Load());
    CampaignSquad squad = Profile("blueprint = [[sbps\\open]], experience = 300");
    ASSERT_NE(squad.GetLevelTable(), nullptr);
    EXPECT_EQ(squad.GetLevel(), 0);
    EXPECT_EQ(squad.GetMaxLevel(), 0);
    EXPECT_FLOAT_EQ(squad.GetLevelProgress(), 1.0f);
    EXPECT_EQ(squad.GetAvailableAttributePoints(), 0);
}

// Seven points are available: five from the first level row and two additional ones. A refused
// spend changes nothing and answers the category's present total, so a caller learns of the
// refusal by seeing the same number again. Energy stops at 4 because the pool is empty, 3 + 4 = 7,
// although its cap is 10; health stops at 3 because of its cap, with four points still left.
TEST_F(CampaignSquadTest, SpendingCommittingAndReverting)
{
    ASSERT_TRUE(Load());
    CampaignSquad squad =
        Profile("blueprint = [[sbps\\capped]], additional_discretionary_points = 2");
    EXPECT_EQ(squad.GetAvailableAttributePoints(), 7);
    EXPECT_FALSE(squad.HasUncommittedAttributePoints());

    const struct
    {
        uint32_t category;
        uint32_t total;  // answered by the spend
        int32_t available;
    } spends[] = {
        {AttributePoints::kHealth, 1, 6},
        {AttributePoints::kHealth, 2, 5},
        {AttributePoints::kHealth, 3, 4},
        {AttributePoints::kHealth, 3, 4},  // the cap
        {AttributePoints::kMelee, 0, 4},   // closed
        {AttributePoints::kEnergy, 1, 3},
        {AttributePoints::kEnergy, 2, 2},
        {AttributePoints::kEnergy, 3, 1},
        {AttributePoints::kEnergy, 4, 0},
        {AttributePoints::kEnergy, 4, 0},  // nothing left after 7
        {7, 0, 0},                         // no such category
    };
    for (const auto& s : spends)
    {
        EXPECT_EQ(squad.SpendAttributePoint(s.category), s.total) << s.category;
        EXPECT_EQ(squad.GetAvailableAttributePoints(), s.available) << s.category;
    }
    EXPECT_TRUE(squad.HasUncommittedAttributePoints());
    // A revert returns all points spent since the last commit, so the pool goes from 0 back to 7
    // in one step.
    squad.RevertAttributePoints();
    EXPECT_FALSE(squad.HasUncommittedAttributePoints());
    EXPECT_EQ(squad.GetTotalAttributePoints(AttributePoints::kEnergy), 0u);
    EXPECT_EQ(squad.GetAvailableAttributePoints(), 7);

    // The commit moves the line a later revert goes back to. The energy point lies before it and
    // stays, while the health point spent afterwards is lost.
    squad.SpendAttributePoint(AttributePoints::kEnergy);
    squad.CommitAttributePoints();
    EXPECT_FALSE(squad.HasUncommittedAttributePoints());
    squad.SpendAttributePoint(AttributePoints::kHealth);
    squad.RevertAttributePoints();
    EXPECT_EQ(squad.GetSpentAttributePoints(AttributePoints::kEnergy), 1u);
    EXPECT_EQ(squad.GetSpentAttributePoints(AttributePoints::kHealth), 0u);
}

// A set value replaces what was there and is clamped to the range from 0 to the cap: 12 becomes 10
// and -4 becomes 0. In a closed category the result is 0, which differs from reading a saved
// value, where a closed category keeps its number.
TEST_F(CampaignSquadTest, SetAttributePointsKeepsToTheCap)
{
    ASSERT_TRUE(Load());
    const struct
    {
        const char* squad;
        uint32_t category;
        int32_t value;
        uint32_t stored;
    } cases[] = {
        {"sbps\\capped", AttributePoints::kEnergy, 12, 10},  // cap 10
        {"sbps\\open", AttributePoints::kEnergy, 12, 0},     // closed (-1)
        {"sbps\\capped", AttributePoints::kEnergy, -4, 0},
        {"sbps\\capped", AttributePoints::kHealth, 2, 2},
    };
    for (const auto& c : cases)
    {
        CampaignSquad squad = Profile("blueprint = [[" + std::string(c.squad) + "]]");
        // One uncommitted point is in place before the set. In the last row health therefore goes
        // from 1 to 2 and not to 3, which shows that the value is not added to the points already
        // spent.
        squad.SpendAttributePoint(AttributePoints::kHealth);
        squad.SetAttributePoints(c.category, c.value);
        EXPECT_EQ(squad.GetSpentAttributePoints(c.category), c.stored) << c.squad << c.value;
        EXPECT_EQ(squad.GetTotalAttributePoints(c.category), c.stored) << c.squad << c.value;
        squad.RevertAttributePoints();  // the set value is committed as well
        EXPECT_EQ(squad.GetSpentAttributePoints(c.category), c.stored) << c.squad << c.value;
    }
    // Without the levelling extension the set is ignored and the cap of a valid category is 0. The
    // categories run from 0 to 4, so 5 lies outside them and answers -1, the same value a closed
    // category has.
    CampaignSquad bare = Profile("blueprint = [[sbps\\bare]]");
    bare.SetAttributePoints(AttributePoints::kHealth, 2);
    EXPECT_EQ(bare.GetSpentAttributePoints(AttributePoints::kHealth), 0u) << "no levelling";
    EXPECT_EQ(bare.GetAttributeCap(AttributePoints::kHealth), 0);
    EXPECT_EQ(bare.GetAttributeCap(5), -1);
}

TEST_F(CampaignSquadTest, ReadPointsAreLimitedByTheCaps)
{
    ASSERT_TRUE(Load());
    // sbps\\open: health 3, melee 10, the others closed (-1, which leaves a read value).
    const std::string entry =
        "blueprint = [[sbps\\open]], attributes = { stamina = 5, strength = 12, ranged = 9, will = "
        "-2 }";
    const std::vector<uint8_t> bytes = Bytes(Profile(entry));
    // The index follows the category numbers: health, energy, melee, ranged, offense. Stamina 5 is
    // cut to 3 and strength 12 to 10, ranged 9 stays because its category is closed, and will -2
    // becomes 0.
    const uint32_t expected[AttributePoints::kCategoryCount] = {3, 0, 10, 9, 0};
    CampaignSquad read;
    ASSERT_TRUE(Read(read, bytes));
    // The squad from the profile and the one from the binary record go through the same
    // expectations, so both ways of loading must end in the same points.
    for (const CampaignSquad& squad : {Profile(entry), read})
    {
        for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
        {
            EXPECT_EQ(squad.GetSpentAttributePoints(category), expected[category]) << category;
        }
    }
    // With no levelling extension there are no caps to apply, and 50 points survive the read even
    // though GetAttributeCap answers 0 for this blueprint. A cap of 0 must not be taken as a limit
    // in that case.
    const CampaignSquad bare = Profile("blueprint = [[sbps\\bare]], attributes = { stamina = 50 }");
    EXPECT_EQ(bare.GetSpentAttributePoints(AttributePoints::kHealth), 50u) << "no levelling";
}

// Uses the sample campaign data in place of the fixture's blueprints, so the limits come from a
// full blueprint. Stamina 5 is cut to 3, will 2 just fits its cap of 2, and strength 4 passes
// untouched because melee is closed. An entry that names no owner and no deployment flag gives a
// squad without an owner that will deploy.
TEST(CampaignSquadSample, AnOrdovarHeroFromTheSampleData)
{
    const testsupport::SampleCampaignData sample;
    ASSERT_TRUE(sample.IsLoaded());
    Velloc state("", false);
    ASSERT_TRUE(state.RunString(
        "squad = { blueprint = [[sbps\\ordovar\\deepcut_captain]], experience = 40, "
        "attributes = { stamina = 5, strength = 4, ranged = 1, will = 2, offense = 1 } }"));
    ASSERT_TRUE(state.PushTable("squad"));
    CampaignSquad squad;
    squad.LoadProfile(state, nullptr);
    state.PopTable();
    ASSERT_NE(squad.GetBlueprint(), nullptr);
    EXPECT_EQ(squad.GetLevel(), 0) << "the sample campaign table has one level";
    // Caps health 3, ranged 3, melee closed, energy 2, offense 2.
    const uint32_t expected[AttributePoints::kCategoryCount] = {3, 2, 4, 1, 1};
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        EXPECT_EQ(squad.GetSpentAttributePoints(category), expected[category]) << category;
    }
    EXPECT_EQ(squad.GetAttributeCap(AttributePoints::kMelee), -1);
    EXPECT_EQ(squad.GetOwner(), CampaignSquad::OwnerNone);
    EXPECT_TRUE(squad.GetWillDeploy());
}

// Allocation happens while the profile is read and works as a lower limit for the points in the
// entry. Strength 3 is more than the single melee point allocated, so 3 stays, while health and
// ranged are raised from 0 to 4. The outcome counts as committed.
TEST_F(CampaignSquadTest, StartingPointsAreAllocatedByKind)
{
    ASSERT_TRUE(Load(true, 10));
    CampaignSquad squad = Profile("blueprint = [[sbps\\alloc]], attributes = { strength = 3 }");
    // Primary amount (10 - 2 x 3 - 1) / 2 + 3 = 4; the list runs health, ranged (primary),
    // melee (secondary), then the others; one point stays over. A read value above the
    // allocation stays.
    const uint32_t expected[AttributePoints::kCategoryCount] = {4, 0, 3, 4, 0};
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        EXPECT_EQ(squad.GetSpentAttributePoints(category), expected[category]) << category;
        EXPECT_EQ(squad.GetDeployedAttributePoints().Get(category), expected[category]);
    }
    EXPECT_FALSE(squad.HasUncommittedAttributePoints());

    // The allocation is written into the object passed in, so it can be computed without touching
    // the squad. Starting from empty points gives the bare result, 4 + 4 + 1 = 9 of the ten, with
    // melee at 1 because no read value raises it.
    AttributePoints fresh;
    squad.AutoAllocateAttributePoints(fresh, nullptr);
    const uint32_t allocated[AttributePoints::kCategoryCount] = {4, 0, 1, 4, 0};
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        EXPECT_EQ(fresh.Get(category), allocated[category]) << category;
    }
    // The reset goes back to the allocation and not to zero, nor to what the profile held: the new
    // energy point disappears and melee falls from 3 to 1.
    squad.SpendAttributePoint(AttributePoints::kEnergy);
    squad.ResetAttributePoints();
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        EXPECT_EQ(squad.GetSpentAttributePoints(category), allocated[category]) << category;
    }
}

// The ranged total has three sources: 1 spent, 2 granted by the armour and 4 additional points
// from the profile, 7 together. GetBonusAttributePoints reports the item's part alone. Ranged is
// closed in this blueprint, so the total also shows that a closed category still receives bonuses.
TEST_F(CampaignSquadTest, TheLeadersWargearGrantsBonusPoints)
{
    ASSERT_TRUE(Load());
    CampaignSquad squad = Profile(
        "blueprint = [[sbps\\open]], attributes = { ranged = 1 }, additional_bonus_points = { "
        "ranged = 4 }, inventory = { armor = { blueprint = [[wargear\\wargear\\plate]], new = true "
        "} }");
    ASSERT_NE(squad.GetSlotItem(CampaignSquad::Slot_Armor), nullptr);
    EXPECT_TRUE(squad.GetSlotItem(CampaignSquad::Slot_Armor)->m_New);
    squad.ClearNewFlags();
    EXPECT_FALSE(squad.GetSlotItem(CampaignSquad::Slot_Armor)->m_New);
    // Health: 1 then -3 leaves 0, never below.
    EXPECT_EQ(squad.GetBonusAttributePoints().Get(AttributePoints::kHealth), 0u);
    EXPECT_EQ(squad.GetBonusAttributePoints().Get(AttributePoints::kRanged), 2u);
    EXPECT_EQ(squad.GetTotalAttributePoints(AttributePoints::kRanged), 7u);

    // Taking the armour off must recompute the bonus. The 2 points go, and 1 + 4 = 5 remain, since
    // the additional points belong to the squad and not to the item.
    squad.UnequipSlot(CampaignSquad::Slot_Armor, nullptr);
    EXPECT_EQ(squad.GetTotalAttributePoints(AttributePoints::kRanged), 5u);
}

// Two things have to come together: a worn item with terminator_armor set, and an alternate named
// in the squad's own loadout. The plate lacks the first and the capped squad lacks the second, so
// both keep fighting as their own blueprint.
TEST_F(CampaignSquadTest, AnItemCanSwitchTheBlueprintTheSquadFightsAs)
{
    ASSERT_TRUE(Load());
    const struct
    {
        const char* entry;
        const char* effective;
    } cases[] = {
        {"blueprint = [[sbps\\shifting]]", "sbps\\shifting"},
        {"blueprint = [[sbps\\shifting]], inventory = { armor = { blueprint = "
         "[[wargear\\wargear\\plate]] } }",
         "sbps\\shifting"},
        {"blueprint = [[sbps\\shifting]], inventory = { armor = { blueprint = "
         "[[wargear\\wargear\\shell]] } }",
         "sbps\\open"},
        {"blueprint = [[sbps\\capped]], inventory = { armor = { blueprint = "
         "[[wargear\\wargear\\shell]] } }",
         "sbps\\capped"},  // no alternate in its loadout
    };
    for (const auto& c : cases)
    {
        const CampaignSquad squad = Profile(c.entry);
        ASSERT_NE(squad.GetEffectiveBlueprint(), nullptr) << c.entry;
        EXPECT_EQ(squad.GetEffectiveBlueprint()->GetFilename(), c.effective) << c.entry;
    }
}

TEST_F(CampaignSquadTest, EachAttributeThroughBothNumberings)
{
    ASSERT_TRUE(Load());
    // Binary offsets: version 4, the name "sbps\open" 4 + 9, experience 4, level changed 1;
    // the spent points follow (health, melee, ranged, energy, offense), then the slot count,
    // 7 empty entries of 9 bytes, locked 1, owner, tab and additional points 12; then the
    // additional bonus points in stored order (health, ranged, melee, energy, offense).
    constexpr size_t kSpent = 4 + 13 + 4 + 1;
    // Worked out, the spent points start at byte 22 and the additional bonus points at 22 + 20 + 4
    // + 63 + 1 + 12 = 122. Both offsets depend on the nine-character name of this blueprint and on
    // all seven slots being empty; another blueprint or a worn item would shift them.
    constexpr size_t kBonus = kSpent + 20 + 4 + size_t{7} * 9 + 1 + 12;
    const struct
    {
        const char* profileKey;
        const char* bonusKey;
        uint32_t category;
        size_t spentIndex;
        size_t bonusIndex;
    } cases[] = {
        {"stamina", "health", AttributePoints::kHealth, 0, 0},
        {"strength", "melee", AttributePoints::kMelee, 1, 2},
        {"ranged", "ranged", AttributePoints::kRanged, 2, 1},
        {"will", "energy", AttributePoints::kEnergy, 3, 3},
        {"offense", "offense", AttributePoints::kOffense, 4, 4},
    };
    // One attribute at a time is set, with 2 spent and 5 as bonus, and all others must stay 0.
    // Three orders meet here: the category numbers, the spent points in the record and the bonus
    // points in the record. Melee, for example, has category 2, spent position 1 and bonus
    // position 2, so exchanging two of them moves a value to where a 0 is expected.
    for (const auto& c : cases)
    {
        const CampaignSquad squad =
            Profile("blueprint = [[sbps\\open]], attributes = { " + std::string(c.profileKey) +
                    " = 2 }, additional_bonus_points = { " + c.bonusKey + " = 5 }");
        const std::vector<uint8_t> bytes = Bytes(squad);
        for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
        {
            const bool same = category == c.category;
            EXPECT_EQ(squad.GetSpentAttributePoints(category), same ? 2u : 0u) << c.profileKey;
            EXPECT_EQ(squad.GetAdditionalBonusAttributePoints().Get(category), same ? 5u : 0u)
                << c.bonusKey;
            EXPECT_EQ(squad.GetTotalAttributePoints(category), same ? 7u : 0u) << c.profileKey;
        }
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(IntAt(bytes, kSpent + 4 * i), i == c.spentIndex ? 2 : 0) << c.profileKey;
            EXPECT_EQ(IntAt(bytes, kBonus + 4 * i), i == c.bonusIndex ? 5 : 0) << c.bonusKey;
        }
    }
}

// The other fields of the entry are dropped as a group and the squad keeps its defaults: no owner,
// tab -1, deploying, unlocked, no experience. The name is written in mixed case to show that the
// lookup ignores case and that GetFilename answers the lower-case form.
TEST_F(CampaignSquadTest, ASquadWithoutALoadoutUnitKeepsOnlyItsBlueprint)
{
    ASSERT_TRUE(Load());
    const CampaignSquad squad = Profile(
        "blueprint = [[SBPS\\NoUnit]], experience = 300, owner = 2, squad_tab_index = 4, "
        "will_deploy = false, locked = true, attributes = { stamina = 2 }");
    ASSERT_NE(squad.GetBlueprint(), nullptr);
    EXPECT_EQ(squad.GetBlueprint()->GetFilename(), "sbps\\nounit");
    EXPECT_EQ(squad.GetOwner(), CampaignSquad::OwnerNone);
    EXPECT_EQ(squad.GetSquadTabIndex(), -1);
    EXPECT_TRUE(squad.GetWillDeploy());
    EXPECT_FALSE(squad.IsLocked());
    EXPECT_FLOAT_EQ(squad.GetExperience(), 0.0f);
    EXPECT_EQ(squad.GetSpentAttributePoints(AttributePoints::kHealth), 0u);
    for (int32_t slot = 0; slot < CampaignSquad::kSlotCount; ++slot)
    {
        EXPECT_EQ(squad.GetSlotItem(slot), nullptr) << slot;
    }
    // A name that cannot be found and a name of the wrong kind both leave the blueprint null, so
    // callers have one check to make for either.
    EXPECT_EQ(Profile("blueprint = [[sbps\\unknown]], experience = 5").GetBlueprint(), nullptr);
    EXPECT_EQ(Profile("blueprint = [[ebps\\leader]]").GetBlueprint(), nullptr)
        << "not a squad blueprint";
}

TEST_F(CampaignSquadTest, OwnersAndDeploymentFlags)
{
    ASSERT_TRUE(Load());
    CampaignSquad squad = Profile("blueprint = [[sbps\\open]]");
    // Asking for the client gives the host when no networked campaign is running, but the tab
    // index passed along is still taken. AssignDefaultOwner then puts the tab back to 0.
    squad.SetOwner(CampaignSquad::OwnerClient, 4);
    EXPECT_EQ(squad.GetOwner(), CampaignSquad::OwnerHost) << "no networked campaign";
    EXPECT_EQ(squad.GetSquadTabIndex(), 4);
    squad.AssignDefaultOwner();
    EXPECT_EQ(squad.GetOwner(), CampaignSquad::OwnerHost);
    EXPECT_EQ(squad.GetSquadTabIndex(), 0);

    // A squad is skipped when it is locked, or when it is both in doubt and marked to be locked in
    // that case. Either of the last two flags alone has no effect. The default owner assignment
    // follows the same rule and gives a skipped squad tab -1, so it takes no place among those
    // deployed.
    const struct
    {
        bool locked;
        bool lockedIfDoubting;
        bool inDoubt;
        bool skipped;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {false, true, false, false},
        {false, false, true, false},  {false, true, true, true},
    };
    for (const auto& c : cases)
    {
        squad.SetLocked(c.locked);
        squad.SetLockedIfDoubting(c.lockedIfDoubting);
        squad.SetInDoubt(c.inDoubt);
        EXPECT_EQ(squad.IsSkippedByDeployment(), c.skipped)
            << c.locked << c.lockedIfDoubting << c.inDoubt;
        squad.AssignDefaultOwner();
        EXPECT_EQ(squad.GetSquadTabIndex(), c.skipped ? -1 : 0);
    }
}

// Nearly every saved field is given a value other than its default, because a field left out of
// the writer or the reader would go unnoticed if it came back as its default. Writing the squad
// again after the read must give the same bytes, and the read must end exactly at the end of the
// record. The level is not among the fields in the profile: 1 follows from 120.5 experience.
TEST_F(CampaignSquadTest, BinaryRecordRoundTrips)
{
    ASSERT_TRUE(Load());
    const CampaignSquad squad = Profile(
        "blueprint = [[sbps\\capped]], experience = 120.5, level_changed = true, attributes = { "
        "stamina = 1, will = 3 }, locked = true, will_deploy = false, owner = 1, "
        "squad_tab_index = 3, additional_discretionary_points = 2, additional_bonus_points = { "
        "melee = 4, offense = 1 }, preferred_owner = 2, is_in_doubt = true, locked_if_doubting = "
        "true, keep_during_import = true");
    const std::vector<uint8_t> bytes = Bytes(squad);
    EXPECT_EQ(IntAt(bytes, 0), 11);
    CampaignSquad read;
    uint64_t consumed = 0;
    ASSERT_TRUE(Read(read, bytes, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(Bytes(read), bytes);
    EXPECT_EQ(read.GetBlueprint(), squad.GetBlueprint());
    EXPECT_FLOAT_EQ(read.GetExperience(), 120.5f);
    EXPECT_EQ(read.GetLevel(), 1);
    EXPECT_TRUE(read.GetLevelChanged());
    EXPECT_EQ(read.GetSpentAttributePoints(AttributePoints::kEnergy), 3u);
    EXPECT_EQ(read.GetTotalAttributePoints(AttributePoints::kMelee), 4u);
    EXPECT_EQ(read.GetPreferredOwner(), 2);
    EXPECT_TRUE(read.GetKeepDuringImport());
    EXPECT_FALSE(read.GetWillDeploy());
    EXPECT_FALSE(read.HasUncommittedAttributePoints());
}

// The order of checksum entries is part of what two sides have to agree on, so adding or moving a
// field in AddToChecksum has to be matched here. Empty slots still add their three entries, which
// keeps the length the same whatever the squad wears.
TEST_F(CampaignSquadTest, ChecksumEntriesInTheirOrder)
{
    ASSERT_TRUE(Load());
    const std::string points = "healthLevel rangedLevel meleeLevel energyLevel offenseLevel / ";
    std::string expected = "sbps\\open m_PBG m_Experience m_LevelChanged Inventory Count ";
    for (int32_t slot = 0; slot < CampaignSquad::kSlotCount; ++slot)
    {
        expected += "m_PBG m_New m_Default ";
    }
    expected += "/ m_spentAttributePoints " + points + "m_oldSpentAttributePoints " + points +
                "m_bonusAttributePoints " + points + "m_totalDiscretionaryAttributePoints " +
                points + "m_Locked m_Owner m_SquadTabIndex m_additionalBonusAttributePoints " +
                points +
                "m_additionalDiscretionaryPoints m_PreferredOwner m_InDoubt m_LockedIfDoubting "
                "m_KeepDuringImport m_WillDeploy / ";
    EXPECT_EQ(ChecksumLabels(Profile("blueprint = [[sbps\\open]]")), expected);
    // A squad without a blueprint puts NULL where the name would be, and the prefix of 10
    // characters is just long enough to cover that and the label after it.
    EXPECT_EQ(ChecksumLabels(CampaignSquad()).substr(0, 10), "NULL m_PBG");
}

TEST_F(CampaignSquadTest, AVersion7RecordDropsItsRetiredValues)
{
    ASSERT_TRUE(Load());
    // The retired values 99, 98 and 97 appear nowhere in the expectations, so a reader that stores
    // one instead of dropping it, or that is shifted by one field, fails visibly. Spent and bonus
    // points use different orders: 2 is melee among the spent points, while among the bonus points
    // melee is the third value, 9.
    const std::vector<uint8_t> bytes =
        RecordWriter()
            .Head(7, 150.0f, true)
            .Ints({1, 2, 3, 4, 99})  // health, melee, ranged, energy, dropped; no offense
            .EmptySlots(7)
            .Bools({false})
            .Ints({1, 5, 98})            // owner, tab, dropped
            .Ints({6, 7, 8, 9, 10, 97})  // additional points, bonus h, r, m, e, dropped
            .Ints({2})                   // preferred owner
            .Bools({true, true, true})
            .Bytes();
    CampaignSquad squad;
    uint64_t consumed = 0;
    ASSERT_TRUE(Read(squad, bytes, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    const uint32_t spent[AttributePoints::kCategoryCount] = {1, 4, 2, 3, 0};
    const uint32_t bonus[AttributePoints::kCategoryCount] = {7, 10, 9, 8, 0};
    for (uint32_t category = 0; category < AttributePoints::kCategoryCount; ++category)
    {
        EXPECT_EQ(squad.GetSpentAttributePoints(category), spent[category]) << category;
        EXPECT_EQ(squad.GetAdditionalBonusAttributePoints().Get(category), bonus[category])
            << category;
    }
    EXPECT_FLOAT_EQ(squad.GetExperience(), 150.0f);
    EXPECT_EQ(squad.GetOwner(), 1);
    EXPECT_EQ(squad.GetSquadTabIndex(), 5);
    EXPECT_EQ(squad.GetAdditionalDiscretionaryPoints(), 6);
    EXPECT_EQ(squad.GetPreferredOwner(), 2);
    EXPECT_TRUE(squad.IsInDoubt());
    EXPECT_TRUE(squad.IsLockedIfDoubting());
    EXPECT_TRUE(squad.GetKeepDuringImport());
    // The version 7 record ends before any deployment flag, so the squad has to fall back to
    // deploying.
    EXPECT_TRUE(squad.GetWillDeploy());
}

TEST_F(CampaignSquadTest, OlderVersionsAndExcessSlotEntries)
{
    ASSERT_TRUE(Load());
    // Version 1: no dropped values after the tab, nothing from version 4 on.
    const std::vector<uint8_t> first = RecordWriter()
                                           .Head(1, 10.0f)
                                           .Ints({1, 2, 3, 4, 0})
                                           .EmptySlots(7)
                                           .Bools({true})
                                           .Ints({1, 2})
                                           .Bytes();
    CampaignSquad squad;
    uint64_t consumed = 0;
    ASSERT_TRUE(Read(squad, first, &consumed));
    EXPECT_EQ(consumed, first.size());
    EXPECT_TRUE(squad.IsLocked());
    EXPECT_EQ(squad.GetSquadTabIndex(), 2);

    // Version 3 adds the value dropped after the tab, and nothing more.
    std::vector<uint8_t> third = first;
    // The version is stored with its lowest byte first, so changing byte 0 turns the version 1
    // record into version 3 and leaves its other bytes alone. The appended 77 must be consumed and
    // forgotten, not read as additional points.
    third[0] = 3;
    const std::vector<uint8_t> dropped = RecordWriter().Ints({77}).Bytes();
    third.insert(third.end(), dropped.begin(), dropped.end());
    ASSERT_TRUE(Read(squad, third, &consumed));
    EXPECT_EQ(consumed, third.size());
    EXPECT_EQ(squad.GetAdditionalDiscretionaryPoints(), 0);

    // Version 9 with offense and nine slot entries: the two beyond the seventh are consumed.
    testsupport::ContentCapture capture;
    // In this version offense follows the retired fifth value in both lists of points, which is
    // why 5 and 6 are expected as offense. The record has entries for nine slots and the squad has
    // seven; the surplus must still be read, or every later field would start 18 bytes too early.
    const std::vector<uint8_t> ninth = RecordWriter()
                                           .Head(9, 10.0f)
                                           .Ints({1, 2, 3, 4, 0, 5, 0})
                                           .EmptySlots(9)
                                           .Bools({false})
                                           .Ints({1, 2, 0, 3, 1, 1, 1, 1, 0, 6, 0, 1})
                                           .Bools({false, false, false, false})
                                           .Bytes();
    ASSERT_TRUE(Read(squad, ninth, &consumed));
    EXPECT_EQ(consumed, ninth.size());
    EXPECT_EQ(squad.GetSpentAttributePoints(AttributePoints::kOffense), 5u);
    EXPECT_EQ(squad.GetAdditionalBonusAttributePoints().Get(AttributePoints::kOffense), 6u);
    // The last of the four flags is the deployment flag, and false is not its default, so this
    // shows that reading stayed aligned after the surplus entries.
    EXPECT_FALSE(squad.GetWillDeploy());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("too many items"), std::string::npos);
}

TEST_F(CampaignSquadTest, TheSupportVariantAndDeploymentModeKeepThroughTheSavedGame)
{
    ASSERT_TRUE(Load());
    // Hero mode is the default and is also what the invalid mode 7 falls back to. A support
    // blueprint that does not resolve is left out, so the list holds one entry and no null.
    // Support mode does not require a variant: the second row has the mode with a single
    // blueprint.
    const struct
    {
        const char* profile;
        size_t blueprints;
        int32_t mode;
    } cases[] = {
        {"blueprint = [[sbps\\open]]", 1, CampaignSquad::kDeployHero},
        {"blueprint = [[sbps\\open]], deployment_mode = 0", 1, CampaignSquad::kDeploySupport},
        {"blueprint = [[sbps\\open]], support_blueprint = [[sbps\\capped]], deployment_mode = 0", 2,
         CampaignSquad::kDeploySupport},
        {"blueprint = [[sbps\\open]], support_blueprint = [[sbps\\nothing]], deployment_mode = 7",
         1, CampaignSquad::kDeployHero},
    };
    for (const auto& c : cases)
    {
        const CampaignSquad squad = Profile(c.profile);
        EXPECT_EQ(squad.GetBlueprints().size(), c.blueprints) << c.profile;
        EXPECT_EQ(squad.GetDeploymentMode(), c.mode) << c.profile;
        CampaignSquad read;
        ASSERT_TRUE(Read(read, Bytes(squad))) << c.profile;
        EXPECT_EQ(read.GetBlueprints(), squad.GetBlueprints()) << c.profile;
        EXPECT_EQ(read.GetDeploymentMode(), c.mode) << c.profile;
    }
    // A version 10 record has neither: one blueprint in hero mode.
    const CampaignSquad variant = Profile(cases[2].profile);
    std::vector<uint8_t> tenth = Bytes(variant);
    // Cuts the two fields that version 11 added: 4 bytes for the mode and the support name with
    // its length. For the eleven characters of this name that is 4 + 15 = 19 bytes. Changing the
    // version byte afterwards makes the rest a complete version 10 record.
    tenth.resize(tenth.size() - 4 - (4 + variant.GetSupportBlueprint()->GetFilename().size()));
    tenth[0] = 10;
    CampaignSquad old;
    ASSERT_TRUE(Read(old, tenth));
    EXPECT_EQ(old.GetBlueprints().size(), 1u);
    EXPECT_EQ(old.GetDeploymentMode(), CampaignSquad::kDeployHero);
}

TEST_F(CampaignSquadTest, TruncatedAndGarbageRecordsLeaveTheSquadUnchanged)
{
    ASSERT_TRUE(Load());
    // The two records differ in blueprint, experience, owner, tab and lock, so a field copied from
    // the failed read into the squad would change its bytes.
    const CampaignSquad original =
        Profile("blueprint = [[sbps\\open]], experience = 42, owner = 1, squad_tab_index = 2");
    const std::vector<uint8_t> before = Bytes(original);
    const std::vector<uint8_t> good =
        Bytes(Profile("blueprint = [[sbps\\capped]], experience = 7, locked = true"));
    // Every proper prefix of a good record is tried, the empty one included. The squad must stay
    // as it was at each length, so ReadBinary may not hand over any field until the whole record
    // has been read.
    for (size_t length = 0; length < good.size(); ++length)
    {
        CampaignSquad squad = original;
        EXPECT_FALSE(Read(squad, std::vector<uint8_t>(good.begin(), good.begin() + length)))
            << length;
        EXPECT_EQ(Bytes(squad), before) << length;
    }
    // Version 12 lies above the current 11, and 0 and -3 lie below the first. The counts and
    // lengths that follow are negative or far larger than the data, so they have to be rejected by
    // comparison with the remaining bytes before anything is sized or read by them.
    const std::vector<std::vector<uint8_t>> garbage = {
        RecordWriter().Head(12).Bytes(),
        RecordWriter().Head(0).Bytes(),
        RecordWriter().Ints({-3}).Bytes(),
        RecordWriter().Head(10).Ints({0, 0, 0, 0, 0, -1}).Bytes(),          // slot count
        RecordWriter().Head(10).Ints({0, 0, 0, 0, 0, 0x7fffffff}).Bytes(),  // beyond the bytes
        RecordWriter().Ints({10, 0x7ffffff0}).Bytes(),                      // name length
    };
    for (const std::vector<uint8_t>& bytes : garbage)
    {
        CampaignSquad squad = original;
        EXPECT_FALSE(Read(squad, bytes)) << IntAt(bytes, 0);
        EXPECT_EQ(Bytes(squad), before);
    }
}

namespace
{
// An army-builder army: a headquarters whose starting marker gives each race a spawner, the
// spawners' squads with their requirements and upgrades, and a hero whose unit carries
// abilities.
class ArmyBuilderUnlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The blueprints are written first and loaded once at the end, because they refer to each
        // other by name: headquarters to spawner, spawner to squads, squads to units and upgrades.
        m_blueprints.Write("Tuning/tuning.attr", testsupport::EmptyTuningBags());
        m_blueprints.Write("RaceBPs/kel.attr", "race_bag = { race_id = 0 }");
        for (const char* name : {"reward", "other", "banner"})
        {
            m_blueprints.Write(std::string("Upgrade/") + name + ".attr", "upgrade_bag = {}\n");
        }
        // Two requirements of different scope sit in one upgrade. The player's one makes it an
        // unlock of the reward, while the squad's one is passed over, so a search for `other`
        // finds nothing through it.
        m_blueprints.Write("Upgrade/armour.attr",
                           R"(upgrade_bag = { ui_info = { screen_name = loc(7101) },
	user_interface = { icon_file_path = "armour" }, owner_type = "player", requirements = {
	<requirements\required_player_upgrade> { upgrade_name = "upgrade\reward" },
	<requirements\required_squad_upgrade> { upgrade_name = "upgrade\other" } } }
)");
        // A threshold of 0 is met by a squad at the first level, so the three upgrades below
        // differ in their owner type and in which list of the hero names them.
        const char* met = R"(<requirements\required_leveling> { level_threshold = 0 })";
        for (const auto& [name, owner] :
             {std::pair{"standard", "player"}, {"private", "self"}, {"veteran", "player"}})
        {
            m_blueprints.Write(std::string("Upgrade/") + name + ".attr",
                               std::string("upgrade_bag = { owner_type = \"") + owner +
                                   "\", requirements = { " + met + " } }\n");
        }
        m_blueprints.Write("Upgrade/drill.attr", R"(upgrade_bag = { owner_type = "player",
	requirements = {
	<requirements\required_squad_upgrade> { upgrade_name = "upgrade\reward" } } }
)");
        const std::string squad =
            "squad_formation_ext = {}\n"
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\soldier\", num = 1 } } }\n";
        m_blueprints.Write("EBPs/soldier.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        const auto requirementExt = [](const std::string& table)
        { return "squad_requirement_ext = { requirement_table = { " + table + " } }\n"; };
        const std::string byReward =
            R"(<requirements\required_player_upgrade> { upgrade_name = "upgrade\reward" })";
        m_blueprints.Write("SBPs/met.attr", squad + "squad_ui_ext = {}\n" +
                                                requirementExt(R"(<requirements\required_leveling> {
	level_threshold = 0 })"));
        // The requirement table is present but empty, unlike the bare squad, which has no
        // requirement extension. That difference matters: the search goes on to this squad's
        // upgrades, while the bare squad ends it. The drill stands before the armour so that it
        // has to be passed over.
        m_blueprints.Write(
            "SBPs/open.attr",
            squad + "squad_ui_ext = {}\n" + requirementExt("") +
                R"(squad_upgrade_ext = { upgrades = { "upgrade\drill", "upgrade\armour" } }
)");
        m_blueprints.Write("SBPs/tank.attr",
                           squad +
                               R"(squad_ui_ext = { icon_name = "tank", squad_name = loc(7102),
	squad_type = loc(7103) }
)" + requirementExt(byReward));
        m_blueprints.Write("SBPs/bare.attr", squad + "squad_ui_ext = {}\n");
        // Both abilities ask for the same upgrade and differ in the army_builder flag. The
        // commander lists the plain one first, so a search that ignored the flag would stop at the
        // wrong ability.
        m_blueprints.Write("Ability/rally.attr",
                           R"(ability_bag = { army_builder = true, requirements = {
	<requirements\required_player_upgrade> { upgrade_name = "upgrade\banner" } } }
)");
        m_blueprints.Write("Ability/plain.attr", R"(ability_bag = { requirements = {
	<requirements\required_player_upgrade> { upgrade_name = "upgrade\banner" } } }
)");
        m_blueprints.Write("EBPs/commander.attr", R"(entity_blueprint_ext = { art_name = "x" }
ability_ext = { abilities = { "ability\plain", "ability\rally" } }
)");
        // The order of this list is not the order of the result: the armour and the drill fail
        // their requirements, the private upgrade belongs to the squad itself, and the standard
        // one is left. The veteran upgrade comes from the levelling extension, a separate source.
        m_blueprints.Write("SBPs/hero.attr",
                           R"(squad_formation_ext = {}
squad_loadout_ext = { unit_list = { { type = "ebps\commander", num = 1 } } }
squad_ui_ext = {}
squad_upgrade_ext = { upgrades = { "upgrade\armour", "upgrade\drill", "upgrade\private",
	"upgrade\standard" } }
squad_leveling_ext = { discretionary_upgrades = { "upgrade\veteran" } }
)");
        // The first squad in each table decides how the search reaches the second: `met` has a
        // requirement that the reward plays no part in and is passed over, `bare` has no
        // requirements and blocks what follows.
        const char* spawners[][2] = {{"met_tank", R"("sbps\met", "sbps\tank")"},
                                     {"met_open", R"("sbps\met", "sbps\open")"},
                                     {"bare_tank", R"("sbps\bare", "sbps\tank")"}};
        // For each spawner a headquarters is written whose marker spawns it for the race kel. An
        // army is thus chosen by its headquarters name, and one with another race finds no
        // spawner.
        for (const auto& [name, squads] : spawners)
        {
            m_blueprints.Write(std::string("EBPs/") + name + ".attr",
                               std::string("entity_blueprint_ext = { art_name = \"x\" }\n"
                                           "spawner_ext = { squad_table = { ") +
                                   squads + " } }\n");
            m_blueprints.Write(std::string("EBPs/hq_") + name + ".attr",
                               std::string("entity_blueprint_ext = { art_name = \"x\" }\n"
                                           "starting_marker_ext = { entities_to_spawn = {\n"
                                           "\t{ entity_to_spawn = \"ebps\\") +
                                   name +
                                   "\", race_to_spawn_entity_for = \"racebps\\kel\" } } }\n");
        }
        m_blueprints.Load();  // the tuning lacks its other tables; the blueprints still read
    }

    static const PropertyBagGroup* Blueprint(const char* name)
    {
        // The expectation names the missing blueprint but lets the test go on with null, so a
        // mistyped name shows up in the output together with what it caused.
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    static ArmyBuilderArmy Army(const char* headquarters)
    {
        return {Blueprint(headquarters), Blueprint("racebps\\kel"), Blueprint("sbps\\hero")};
    }

    testsupport::BlueprintFolder m_blueprints;
};

TEST_F(ArmyBuilderUnlockTest, TheFirstSquadUpgradeOrAbilityTheRewardUnlocks)
{
    struct Case
    {
        const char* headquarters;
        const char* reward;
        int32_t result;
        const char* icon;
    };
    const Case cases[] = {
        // The squad met without the reward is passed over for the one it unlocks.
        {"ebps\\hq_met_tank", "upgrade\\reward", kArmyUnlockSquad,
         "DATA:UI/textures/neutral/icon_squads/tank"},
        // The drill's only requirement is of the squad's scope: never reported.
        {"ebps\\hq_met_open", "upgrade\\reward", kArmyUnlockSquadUpgrade,
         "data:ui/textures/armour"},
        // Only the army-builder ability counts.
        {"ebps\\hq_met_tank", "upgrade\\banner", kArmyUnlockAbility, ""},
    };
    testsupport::ContentCapture content;
    for (const Case& c : cases)
    {
        const LocString* name = nullptr;
        const LocString* description = nullptr;
        const LocString* type = nullptr;
        // The old text proves that the icon is written on every success. The ability has no icon,
        // and its row expects an empty string, not the text left from before.
        std::string icon = "stale";
        const ArmyBuilderUnlockInfo info{&name, &description, &type, &icon, Blueprint(c.reward)};
        EXPECT_EQ(CampaignUtil::GetArmyBuilderUnlockedData(info, Army(c.headquarters)), c.result)
            << c.headquarters << " " << c.reward;
        EXPECT_NE(name, nullptr);
        EXPECT_NE(description, nullptr);
        EXPECT_NE(type, nullptr);
        EXPECT_EQ(icon, c.icon);
    }
    // The outputs are optional: null pointers for description, type and icon are accepted and the
    // name is still delivered. It points at the blueprint's own squad_ui_ext entry and is not a
    // copy, so it is good for as long as that blueprint is loaded.
    const LocString* name = nullptr;
    const ArmyBuilderUnlockInfo info{&name, nullptr, nullptr, nullptr,
                                     Blueprint("upgrade\\reward")};
    ASSERT_EQ(CampaignUtil::GetArmyBuilderUnlockedData(info, Army("ebps\\hq_met_tank")),
              kArmyUnlockSquad);
    EXPECT_EQ(name, &GetSquadUIExtInfoOrNull(Blueprint("sbps\\tank"))->squadName);
    EXPECT_EQ(content.Count(), 0u);
}

TEST_F(ArmyBuilderUnlockTest, NothingFoundAndAHiddenArmy)
{
    testsupport::ContentCapture content;
    const LocString* name = nullptr;
    std::string icon = "kept";
    // The name and the icon are shared by all the searches below, and the last checks find them as
    // they were: a search that ends in nothing leaves its outputs alone. A caller has to look at
    // the result before using them.
    ArmyBuilderUnlockInfo info{&name, nullptr, nullptr, &icon, Blueprint("upgrade\\other")};
    EXPECT_EQ(CampaignUtil::GetArmyBuilderUnlockedData(info, Army("ebps\\hq_met_open")),
              kArmyUnlockNothing);
    ASSERT_EQ(content.Count(), 1u);
    EXPECT_NE(content.Lines()[0].find("PBG does not unlock anything, PBG: upgrade\\other"),
              std::string::npos)
        << content.Lines()[0];
    // A squad without requirements hides the tank behind it, without a message; so does a
    // missing army.
    info.reward = Blueprint("upgrade\\reward");
    EXPECT_EQ(CampaignUtil::GetArmyBuilderUnlockedData(info, Army("ebps\\hq_bare_tank")),
              kArmyUnlockNothing);
    // The race is replaced by a blueprint for which the headquarters has no spawner, and then the
    // whole army is empty. Neither adds a message, so the count stays at the one line from the
    // first search, where an army was there to be searched and nothing matched.
    ArmyBuilderArmy otherRace = Army("ebps\\hq_met_tank");
    otherRace.race = Blueprint("sbps\\hero");
    EXPECT_EQ(CampaignUtil::GetArmyBuilderUnlockedData(info, otherRace), kArmyUnlockNothing);
    EXPECT_EQ(CampaignUtil::GetArmyBuilderUnlockedData(info, ArmyBuilderArmy{}),
              kArmyUnlockNothing);
    EXPECT_EQ(content.Count(), 1u);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(icon, "kept");
}

TEST_F(ArmyBuilderUnlockTest, ASquadQualifiesForThePlayerUpgradesItMeets)
{
    Velloc state("", false);
    ASSERT_TRUE(state.RunString("squad = { blueprint = [[sbps\\hero]] }"));
    CampaignSquad squad;
    ASSERT_TRUE(state.PushTable("squad"));
    squad.LoadProfile(state, nullptr);
    state.PopTable();
    // The vector starts with one entry to show that the function appends and does not clear what
    // the caller has collected so far.
    std::vector<const PropertyBagGroup*> out = {nullptr};
    CollectSquadUnlockedUpgrades(out, squad);
    // The armour and the drill need upgrades the squad lacks; the private upgrade is not the
    // player's; the squad upgrades come before the leveling ones.
    const std::vector<const PropertyBagGroup*> expected = {nullptr, Blueprint("upgrade\\standard"),
                                                           Blueprint("upgrade\\veteran")};
    EXPECT_EQ(out, expected);
    // A squad without a blueprint adds nothing and is accepted without a check by the caller.
    CollectSquadUnlockedUpgrades(out, CampaignSquad());
    EXPECT_EQ(out, expected);
}
}  // namespace

// Marker files: how markers are filed into the marker bag, the checks on the model name and on
// each marker, ordering and grouping of slot markers, and broken or missing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/markerfile.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ContentCapture;

// One marker table of a marker file; `rotation` rows, position (x, 0, z); `omit` names a
// transform value left out.
struct MarkerText
{
    // The constructor lets a test write a marker as a short brace list such as {"d", "entrance",
    // "", 11.2f, 0}. The rotation, omit and extra members are not parameters, so a marker needing
    // them has to be a named variable that is changed before it goes into the list.
    MarkerText(std::string name_, std::string type_, std::string subtype_, float x_ = 0.0f,
               float z_ = 0.0f)
        : name(std::move(name_)), type(std::move(type_)), subtype(std::move(subtype_)), x(x_), z(z_)
    {
    }

    std::string name;
    std::string type;
    std::string subtype;
    float x = 0.0f;
    float z = 0.0f;
    float rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Compared with the whole label, such as "transform_m21"; while it is empty no label matches
    // and all twelve values are written.
    std::string omit;
    // Pasted unchanged before the closing brace, after a value that already ends in a comma, so it
    // has to be a run of "key = value," pieces.
    std::string extra;

    std::string Text() const
    {
        std::string text =
            "\t{ name = \"" + name + "\", type = \"" + type + "\", subtype = \"" + subtype + "\",";
        const float position[3] = {x, 0.0f, z};
        // Rows 0 to 2 come from the rotation and row 3 from the position, so x ends up in
        // transform_m30 and z in transform_m32.
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                const std::string label =
                    "transform_m" + std::to_string(row) + std::to_string(column);
                if (label == omit)
                {
                    continue;
                }
                // Nine significant digits bring any float back unchanged. The tolerance test
                // depends on it: plain "%g" keeps six digits and would print 1.000001 as 1.
                char value[32];
                std::snprintf(
                    value, sizeof(value), "%.9g",
                    static_cast<double>(row < 3 ? rotation[row][column] : position[column]));
                text += " " + label + " = " + value + ",";
            }
        }
        return text + extra + " },\n";
    }
};

// Tables are written in the order given, so a test can hand over markers unsorted and see what
// order the loader makes of them.
std::string MarkerFile(const std::vector<MarkerText>& markers)
{
    std::string text = "attrib 1\nMarkers = {\n";
    for (const MarkerText& marker : markers)
    {
        text += marker.Text();
    }
    return text + "}\n";
}

// Joins the names in list order, each followed by a semicolon, so one comparison checks content,
// order and count together. An empty list gives an empty string.
std::string Names(const PropertyBagVector<MarkerRecord>& records)
{
    std::string names;
    for (const MarkerRecord& record : records)
    {
        names += std::string(Dictionary::Instance().GetString(record.name)) + ";";
    }
    return names;
}

// A mod folder with one entity blueprint "EBPs\hold" whose art is `art`; the folder is both
// the blueprint base and "DATA:".
class MarkerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The kinds and both aliases have to be in place before Load, which sets up its database
        // on "MarkerTest:", while the marker file is opened through "DATA:".
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        fs::FilePath::AddAlias("MarkerTest", "folder", m_folder.Path(), 0);
        fs::FilePath::AddAlias("DATA", "marker test", m_folder.Path(), 0);
    }
    void TearDown() override
    {
        // A test whose last step is Reload arrives here with the manager already destroyed, so
        // Destroy also runs when there is none.
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("MarkerTest");
        fs::FilePath::RemoveAlias("DATA", "marker test");
    }

    // Loads the blueprint of art `art`; its marker bag (never null).
    const MarkerExtInfo& Load(const std::string& art)
    {
        // Only quotes gain a backslash. Backslashes in the art name pass through as they are, so
        // art\hold stands in the blueprint with a single separator.
        std::string escaped;
        for (const char c : art)
        {
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        }
        // The blueprint is rewritten on each call, which lets one test try several art names. The
        // empty marker_ext table asks for the bag, and art_name decides which marker file fills
        // it.
        m_folder.Write("EBPs/hold.attr", "attrib 1\nentity_blueprint_ext = { art_name = \"" +
                                             escaped + "\" }\nmarker_ext = {}\n");
        // A test that loads more than once calls Reload in between, so that each Load starts from
        // a new manager. Treat the returned bag as gone after that Reload.
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "MarkerTest:");
        EXPECT_TRUE(manager.LoadAll());
        const PropertyBagGroup* group = manager.GetGroup("ebps\\hold");
        EXPECT_NE(group, nullptr);
        const MarkerExtInfo* bag = QueryMarkerExtInfo(*group);
        EXPECT_NE(bag, nullptr);
        return *bag;
    }
    // Asks the current manager, so it is only usable after a Load and before the next Reload.
    uint32_t ContentChecksum() const
    {
        return PropertyBagGroupManager::Instance()->GetGroup("ebps\\hold")->GetContentChecksum();
    }
    // Loads nothing itself; it drops the manager so that the next Load reads the blueprint and
    // marker file from disk again.
    void Reload() { PropertyBagGroupManager::Destroy(); }

    testsupport::TempFolder m_folder;
};
}  // namespace

TEST_F(MarkerFiles, EveryTypeIsFiledIntoItsList)
{
    MarkerText flag{"flag", "banner", ""};
    flag.extra = " destructionLevel = 2, fieldOfFire = 90,";
    // The slots are listed as b, a, c, so the name order checked below cannot come from the file
    // order.
    m_folder.Write("art/hold.marker", MarkerFile({{"b_slot", "combat slot", "", 0, 0},
                                                  {"a_door", "entrance", "main", 3, 0},
                                                  {"c_slot", "combat slot", "", 6, 0},
                                                  {"build", "synch point", "construction"},
                                                  {"anim", "synch point", "ambient"},
                                                  {"cut", "NIS synch point", ""},
                                                  {"rubble", "remnant object", ""},
                                                  {"men", "spawn point", "human"},
                                                  {"tanks", "spawn point", "vehicle"},
                                                  {"infantry", "spawn point", "infantry"},
                                                  {"kill", "synckill", ""},
                                                  flag}));
    const MarkerExtInfo& bag = Load("art\\hold");

    // Slot markers in name order, each index its position; entrance flag from the type.
    ASSERT_EQ(bag.slotMarkers.size(), 3u);
    const char* const order[] = {"a_door", "b_slot", "c_slot"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const SlotMarker& slot = bag.slotMarkers[i];
        EXPECT_STREQ(Dictionary::Instance().GetString(slot.name), order[i]);
        EXPECT_EQ(slot.index, i);
        EXPECT_EQ(slot.entrance, i == 0);
        // These markers give neither value, so -1 and 0 are what a slot holds when the keys are
        // absent.
        EXPECT_EQ(slot.destructionLevel, -1);
        EXPECT_EQ(slot.fieldOfFire, 0);
    }
    EXPECT_STREQ(Dictionary::Instance().GetString(bag.slotMarkers[0].subtype), "main");
    EXPECT_EQ(bag.slotMarkers[0].position.x, 3.0f);
    // With three slots, index 2 is the last valid one and 3 is just past the end, which yields
    // null instead of a neighbouring marker.
    EXPECT_EQ(bag.GetSlotMarker(2), &bag.slotMarkers[2]);
    EXPECT_EQ(bag.GetSlotMarker(3), nullptr);

    // The comparisons are exact, so they also show what is kept out: "anim" is a synch point but
    // not a construction one, and "infantry" does not join the human spawn points.
    EXPECT_EQ(Names(bag.constructionSynchPoints), "build;");
    EXPECT_EQ(Names(bag.remnantObjects), "rubble;");
    EXPECT_EQ(Names(bag.humanSpawnPoints), "men;");
    EXPECT_EQ(Names(bag.vehicleSpawnPoints), "tanks;");
    EXPECT_EQ(Names(bag.syncKillMarkers), "kill;");
    // Only the unknown type "banner" lands here; "anim", "cut" and "infantry" are not collected as
    // leftovers. The check is fatal because element 0 is read next.
    ASSERT_EQ(Names(bag.otherMarkers), "flag;");
    EXPECT_EQ(bag.otherMarkers[0].destructionLevel, 2);
    EXPECT_EQ(bag.otherMarkers[0].fieldOfFire, 90);
    EXPECT_STREQ(Dictionary::Instance().GetString(bag.otherMarkers[0].type), "banner");
}

TEST_F(MarkerFiles, AMarkerMissingATransformValueIsReportedAndSkipped)
{
    MarkerText broken{"broken", "remnant object", ""};
    // The value left out would have been 0, so a reader that silently filled in zero would produce
    // a correct-looking marker. The test insists on the report instead.
    broken.omit = "transform_m21";
    m_folder.Write(
        "art/hold.marker",
        MarkerFile({{"first", "remnant object", ""}, broken, {"last", "remnant object", ""}}));
    // Must exist before Load, since the message is issued while the blueprint is being loaded.
    ContentCapture content;
    const MarkerExtInfo& bag = Load("art\\hold");
    // Valid markers on both sides of the broken one survive, so a bad marker ends neither the
    // reading nor the list.
    EXPECT_EQ(Names(bag.remnantObjects), "first;last;");
    ASSERT_EQ(content.Lines().size(), 1u);
    EXPECT_EQ(content.Lines()[0], "ERROR [9] ebps\\hold: Unable to read marker 'broken' properly!");
}

TEST_F(MarkerFiles, ARotationIsOrthonormalisedOnlyBeyondItsTolerance)
{
    struct Case
    {
        float scale;  // of the Z axis: the rotation's determinant
        bool kept;
    };
    // The determinants are off from 1 by about 0.000001, 0.00001 and 0.0001. Only the first is
    // kept, so the tolerance lies between the first two, and the third shows that it applies below
    // 1 as well.
    for (const Case& c : {Case{1.000001f, true}, Case{1.00001f, false}, Case{0.9999f, false}})
    {
        MarkerText marker{"slot", "combat slot", ""};
        marker.rotation[2][2] = c.scale;
        m_folder.Write("art/hold.marker", MarkerFile({marker}));
        const MarkerExtInfo& bag = Load("art\\hold");
        ASSERT_EQ(bag.slotMarkers.size(), 1u);
        // The orientation of a scaled Z axis carries the scale; an orthonormal one is exact.
        const Math::Quaternionf& q = bag.slotMarkers[0].orientation;
        // The comparison is exact on purpose: a kept scale shows up only as a tiny difference from
        // the identity, which a near-equality check would hide.
        EXPECT_EQ(q == Math::Quaternionf{}, !c.kept) << c.scale;
        // Kept or corrected, the orientation must still be practically the identity.
        EXPECT_NEAR(q.w, 1.0f, 1e-5f);
        Reload();
    }
}

TEST_F(MarkerFiles, SlotMarkersStandingTogetherShareAGroup)
{
    // A turn of about 0.02 radians around Y; the middle row stays (0, 1, 0), so the up direction
    // does not move.
    const float turned[3][3] = {{0.9998f, 0, -0.0199987f}, {0, 1, 0}, {0.0199987f, 0, 0.9998f}};
    MarkerText tilted{"e", "combat slot", "", 20.4f, 0};
    // A small rotation about X tilts the up direction.
    const float tilt[3][3] = {{1, 0, 0}, {0, 0.9998f, 0.0199987f}, {0, -0.0199987f, 0.9998f}};
    // Arrays cannot be assigned, so the nine floats are copied as one contiguous run.
    std::copy(&tilt[0][0], &tilt[0][0] + 9, &tilted.rotation[0][0]);
    MarkerText spun{"c", "combat slot", "", 10, 0};
    std::copy(&turned[0][0], &turned[0][0] + 9, &spun.rotation[0][0]);
    // In name order the slots stand at x = 0, 0.8, 10, 11.2, 20.4 and 20. The last two are 0.4
    // apart, closer than a and b, so only the tilt can separate them.
    m_folder.Write("art/hold.marker", MarkerFile({{"b", "combat slot", "", 0.8f, 0},
                                                  {"a", "combat slot", "", 0, 0},
                                                  spun,
                                                  {"d", "entrance", "", 11.2f, 0},
                                                  {"f", "combat slot", "", 20, 0},
                                                  tilted}));
    const MarkerExtInfo& bag = Load("art\\hold");
    std::vector<int32_t> groups;
    for (const SlotMarker& slot : bag.slotMarkers)
    {
        groups.push_back(slot.group);
    }
    // a, b 0.8 apart: one group; c, d 1.2 apart: two; e, f at one place, e tilted: two. A turn
    // about the up axis keeps the up direction (c).
    EXPECT_EQ(groups, (std::vector<int32_t>{0, 0, 2, 3, 4, 5}));
}

TEST_F(MarkerFiles, AModelNameOutsideTheDataFolderOrTooLongIsRefused)
{
    // This file sits at the root of the data folder, exactly where art\..\outside leads. The list
    // therefore has to be empty because the name was refused, not because nothing was found.
    m_folder.Write("outside.marker", MarkerFile({{"x", "remnant object", ""}}));
    struct Case
    {
        std::string art;
        const char* reason;
    };
    // The length limit covers the full path. "DATA:" takes 5 bytes and ".marker" 7, so a name of
    // 260 - 5 - 7 = 248 letters makes 260 bytes, one too many.
    const Case cases[] = {
        {"art\\..\\outside", "a '..' part"},
        {"../outside", "a '..' part"},
        {"\\outside", "an absolute path"},
        {"/outside", "an absolute path"},
        {"C:\\outside", "an absolute path"},
        {"data:outside", "an absolute path"},
        {std::string(260 - 5 - 7, 'a'), "longer than 259 bytes"},
    };
    for (const Case& c : cases)
    {
        ContentCapture content;
        const MarkerExtInfo& bag = Load(c.art);
        EXPECT_TRUE(bag.remnantObjects.empty()) << c.art;
        // A refusal gives two lines, first the reason and then the general failure to load; the
        // count is checked first because both are indexed.
        ASSERT_EQ(content.Lines().size(), 2u) << c.art;
        EXPECT_NE(content.Lines()[0].find("Refusing the marker file of model"), std::string::npos);
        EXPECT_NE(content.Lines()[0].find(c.reason), std::string::npos) << content.Lines()[0];
        EXPECT_NE(content.Lines()[1].find("Could not load marker file"), std::string::npos);
        Reload();
    }
    // The longest name that fits is read.
    const std::string longest(259 - 5 - 7, 'a');
    // 247 letters plus the same 12 bytes make exactly 259, so the limit itself is still allowed.
    m_folder.Write(longest + ".marker", MarkerFile({{"x", "remnant object", ""}}));
    EXPECT_EQ(Names(Load(longest).remnantObjects), "x;");
}

TEST_F(MarkerFiles, TheModelNameIgnoresCaseAndTakesEitherSeparator)
{
    // The file is written once in lower case, so every spelling below must lead to this same file.
    m_folder.Write("art/hold.marker", MarkerFile({{"x", "remnant object", ""}}));
    for (const char* art : {"art\\hold", "art/hold", "ART\\Hold"})
    {
        EXPECT_EQ(Names(Load(art).remnantObjects), "x;") << art;
        Reload();
    }
}

TEST_F(MarkerFiles, AMissingOrBrokenFileLeavesTheListsEmptyAndNamesIt)
{
    struct Case
    {
        const char* content;  // null: no file
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "ERROR [9] ebps\\hold: Could not load marker file 'art\\hold.marker'!"},
        {"attrib 1\nMarkers = { {", "MarkerBinLoad: Found binary file (DATA:art\\hold.marker)"},
        {"ChunkyXX garbage", "MarkerBinLoad: Found binary file (DATA:art\\hold.marker)"},
    };
    for (const Case& c : cases)
    {
        // Clears what the previous case wrote, so that a null content really means no file. On the
        // first pass there is nothing to delete, and the result is not looked at.
        std::remove(m_folder.File("art/hold.marker").c_str());
        if (c.content != nullptr)
        {
            m_folder.Write("art/hold.marker", c.content);
        }
        ContentCapture content;
        const MarkerExtInfo& bag = Load("art\\hold");
        EXPECT_TRUE(bag.slotMarkers.empty() && bag.otherMarkers.empty());
        ASSERT_FALSE(content.Lines().empty());
        EXPECT_NE(content.Lines()[0].find(c.message), std::string::npos) << content.Lines()[0];
        // A damaged file reports its own problem first and the general line last. For a missing
        // file the first line is already the general one.
        EXPECT_NE(content.Lines().back().find("Could not load marker file 'art\\hold.marker'!"),
                  std::string::npos);
        Reload();
    }
}

TEST_F(MarkerFiles, BothFormsReadAlikeAndTheFileCountsInTheGroupChecksum)
{
    const std::string text =
        MarkerFile({{"a", "combat slot", "", 1, 2}, {"r", "remnant object", ""}});
    m_folder.Write("art/hold.marker", text);
    const MarkerExtInfo& fromText = Load("art\\hold");
    // Taken as a copy, because the bag it comes from does not outlive the Reload below.
    const Math::Vector3f position = fromText.slotMarkers.at(0).position;
    const uint32_t withText = ContentChecksum();
    Reload();

    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(text, tree, error));
    // The binary form is made from the same parsed text and replaces the file under the same name,
    // so only the encoding differs.
    const std::vector<uint8_t> binary = AttrBinary::Write(tree, "hold");
    m_folder.Write("art/hold.marker", std::string(binary.begin(), binary.end()));
    const MarkerExtInfo& fromBinary = Load("art\\hold");
    ASSERT_EQ(fromBinary.slotMarkers.size(), 1u);
    EXPECT_EQ(fromBinary.slotMarkers[0].position, position);
    EXPECT_EQ(Names(fromBinary.remnantObjects), "r;");
    // Equal checksums mean that the markers' content is counted, not the bytes of the file.
    EXPECT_EQ(ContentChecksum(), withText);
    Reload();

    // Here z goes from 2 to 3 and the remnant marker is gone, while the blueprint stays the same,
    // so a different checksum can only come from the marker file.
    m_folder.Write("art/hold.marker", MarkerFile({{"a", "combat slot", "", 1, 3}}));
    Load("art\\hold");
    EXPECT_NE(ContentChecksum(), withText);
}

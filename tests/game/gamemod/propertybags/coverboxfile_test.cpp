// Cover box files and the object cover data: the box read from the art's file (clamped, in
// either form, counted in the blueprint's checksum), the small default box for a missing,
// broken or refused file, and the validation of the object cover data (the spatial bucket,
// deep cover).
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverboxfile.h"
#include "game/gamemod/simulation/propertybags/objcoverextinfo.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ContentCapture;

// The common part of each failure message. The reason stands elsewhere on the same line, so tests
// can count failures by this text and then search the line for the cause.
constexpr const char* kLoadError = "Error loading the .coverbox file!";

// Builds the text form of a cover box file. The x values end up at index 0 of offset and scale,
// the z values at index 1.
std::string CoverBoxText(float offsetX, float offsetZ, float scaleX, float scaleZ)
{
    return "attrib 1\ncoverbox = { offset = { x = " + std::to_string(offsetX) +
           ", z = " + std::to_string(offsetZ) + " }, scale = { x = " + std::to_string(scaleX) +
           ", z = " + std::to_string(scaleZ) + " } }\n";
}

// A mod folder with one entity blueprint "EBPs\wall" of art "art\wall"; the folder is both the
// blueprint base and "DATA:".
class CoverBoxFiles : public ::testing::Test
{
protected:
    // The bag kinds must be registered before a database is set up. A failed ASSERT here makes
    // gtest skip the test body, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        // Two aliases lead to the same folder: this one is the base for blueprints, and "DATA" is
        // where the art's .coverbox is looked up.
        fs::FilePath::AddAlias("CoverBoxTest", "folder", m_folder.Path(), 0);
        fs::FilePath::AddAlias("DATA", "cover box test", m_folder.Path(), 0);
    }
    void TearDown() override
    {
        // The database goes first, while the aliases it was loaded through still exist. "DATA" is
        // removed together with the label it was added under.
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("CoverBoxTest");
        fs::FilePath::RemoveAlias("DATA", "cover box test");
    }

    // Loads the wall with the entity values and object cover values given; its bag.
    const ObjCoverExtInfo& Load(const std::string& entity = "art_name = \"art\\\\wall\"",
                                const std::string& cover = "is_obj_cover = true")
    {
        // Each call starts a new database, so a reference returned by an earlier Load must not be
        // used after the next one. Tests finish reading one bag before loading again.
        PropertyBagGroupManager::Destroy();
        // Both arguments are pasted between braces, so they are bare "key = value" lists. A
        // backslash in a name is escaped twice, once for C++ and once for the attribute text.
        m_folder.Write("EBPs/wall.attr", "attrib 1\nentity_blueprint_ext = { " + entity +
                                             " }\nobj_cover_ext = { " + cover + " }\n");
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        // The base path has to be set before LoadAll, which finds the blueprints through it.
        GameBlueprints::SetUpDatabase(manager, "CoverBoxTest:");
        EXPECT_TRUE(manager.LoadAll());
        const PropertyBagGroup* group = manager.GetGroup("ebps\\wall");
        EXPECT_NE(group, nullptr);
        const ObjCoverExtInfo* bag = QueryObjCoverExtInfo(*group);
        EXPECT_NE(bag, nullptr);
        return *bag;
    }
    // Reads from the current database, so a Load must come first, and a value needed for
    // comparison must be saved before the next Load.
    uint32_t ContentChecksum() const
    {
        return PropertyBagGroupManager::Instance()->GetGroup("ebps\\wall")->GetContentChecksum();
    }

    testsupport::TempFolder m_folder;
};
}  // namespace

TEST_F(CoverBoxFiles, TheArtsBoxIsReadClampedInEitherFormAndCountsInTheChecksum)
{
    // Two of the four values are over their limits, 2000 against 1000 and 100 against 64, which is
    // why two messages are expected below. The other two must come through unchanged.
    m_folder.Write("art/wall.coverbox", CoverBoxText(2000.0f, -0.5f, 4.5f, 100.0f));
    ContentCapture content;
    const ObjCoverExtInfo& bag = Load();
    EXPECT_EQ(bag.coverBox.offset[0], 1000.0f);  // clamped
    EXPECT_EQ(bag.coverBox.offset[1], -0.5f);
    EXPECT_EQ(bag.coverBox.scale[0], 4.5f);
    EXPECT_EQ(bag.coverBox.scale[1], 64.0f);  // clamped
    EXPECT_EQ(content.Count(kLoadError), 0u);
    EXPECT_EQ(content.Count("the maximum is used"), 2u);
    const uint32_t withText = ContentChecksum();

    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(CoverBoxText(2000.0f, -0.5f, 4.5f, 100.0f).c_str(), tree, error));
    // The same values are rewritten in binary form. The blueprint text stays the same too, so an
    // equal checksum shows that it depends on the box's values and not on the form of the file.
    const std::vector<uint8_t> binary = AttrBinary::Write(tree, "wall");
    m_folder.Write("art/wall.coverbox", std::string(binary.begin(), binary.end()));
    EXPECT_EQ(Load().coverBox.offset[0], 1000.0f);
    EXPECT_EQ(ContentChecksum(), withText);

    // Only the box changes here, so a different checksum can come from nothing else.
    m_folder.Write("art/wall.coverbox", CoverBoxText(0.0f, 0.0f, 4.5f, 2.0f));
    Load();
    EXPECT_NE(ContentChecksum(), withText);
}

TEST_F(CoverBoxFiles, AMissingBrokenOrRefusedFileLeavesTheSmallBoxAndSaysWhy)
{
    struct Case
    {
        // When this is null the file is left deleted; otherwise the text is written as it stands.
        const char* content;  // null: no file
        std::string art;
        // A piece of text that must appear in the single error line, so each case is known to fail
        // for its own cause.
        const char* reason;
    };
    // The first four cases fail on the file itself, the last three on the art name. In the length
    // case "DATA:" takes 5 bytes and ".coverbox" 9, so 242 letters make 256, one too many.
    const Case cases[] = {
        {nullptr, "art\\\\wall", "is no file"},
        {"attrib 1\ncoverbox = { scale = {", "art\\\\wall", "wall.coverbox"},
        {"ChunkyXX garbage", "art\\\\wall", "wall.coverbox"},
        {"attrib 1\nbox = { scale = { x = 3 } }\n", "art\\\\wall", "no table 'coverbox'"},
        {"", "art\\\\..\\\\wall", "a '..' part"},
        {"", "C:\\\\wall", "an absolute path"},
        {"", std::string(256 - 5 - 9, 'a'), "longer than 255 bytes"},
    };
    for (const Case& c : cases)
    {
        // Clears what the previous case left behind, without which the no-file case could find an
        // old file. The result is ignored because the file may not exist.
        std::remove(m_folder.File("art/wall.coverbox").c_str());
        if (c.content != nullptr)
        {
            m_folder.Write("art/wall.coverbox", c.content);
        }
        // A fresh capture in each round keeps the messages of earlier cases out of the count.
        ContentCapture content;
        const ObjCoverExtInfo& bag = Load("art_name = \"" + c.art + "\"");
        // These are the values of a default CoverBox, so a failed read leaves nothing half filled
        // in.
        EXPECT_EQ(bag.coverBox.scale[0], 0.01f) << c.art;
        EXPECT_EQ(bag.coverBox.scale[1], 0.01f);
        EXPECT_EQ(bag.coverBox.offset[0], 0.0f);
        const std::vector<std::string> lines = content.Matching(kLoadError);
        // This must be ASSERT, since lines[0] is read next and would not exist in an empty vector.
        ASSERT_EQ(lines.size(), 1u) << c.art;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
    // The longest name that fits is read.
    const std::string longest(255 - 5 - 9, 'a');
    // 241 letters plus 5 and 9 give exactly 255, the last length accepted. The name has no
    // directory, so the file sits at the top of the folder.
    m_folder.Write(longest + ".coverbox", CoverBoxText(0.0f, 0.0f, 3.0f, 3.0f));
    EXPECT_EQ(Load("art_name = \"" + longest + "\"").coverBox.scale[0], 3.0f);
}

// Calls the reader directly on bytes, with no database involved. On success it fills the box and
// checksum; on failure it sets only the error text.
TEST_F(CoverBoxFiles, TheBytesReaderChangesNothingOnFailure)
{
    const std::string text = CoverBoxText(1.0f, 2.0f, 3.0f, 4.0f);
    const std::vector<uint8_t> good(text.begin(), text.end());
    CoverBox box;
    uint32_t checksum = 0;
    std::string error;
    ASSERT_TRUE(ReadCoverBoxBytes(good, "test", box, checksum, error));
    EXPECT_EQ(box.offset[1], 2.0f);
    EXPECT_EQ(box.scale[1], 4.0f);
    EXPECT_NE(checksum, 0u);
    AttributeTree tree;
    AttrReadError parseError;
    ASSERT_TRUE(AttrText::Parse(text.c_str(), tree, parseError));
    const std::vector<uint8_t> binary = AttrBinary::Write(tree, "box");
    // Cuts after one byte, in the middle and one byte before the end. The last shows that even a
    // nearly complete file is refused.
    for (size_t cut : {size_t{1}, binary.size() / 2, binary.size() - 1})
    {
        const std::vector<uint8_t> truncated(binary.begin(),
                                             binary.begin() + static_cast<std::ptrdiff_t>(cut));
        CoverBox untouched;
        // 7 is an arbitrary marker: finding it again proves that the failed call did not write to
        // the checksum.
        uint32_t unchanged = 7;
        // Emptied so that a message found afterwards must come from this call.
        error.clear();
        EXPECT_FALSE(ReadCoverBoxBytes(truncated, "test", untouched, unchanged, error)) << cut;
        EXPECT_EQ(untouched.scale[0], 0.01f);
        EXPECT_EQ(unchanged, 7u);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(CoverBoxFiles, ValidationDropsCoverOutsideTheSpatialSystemAndFindsDeepCover)
{
    // Deep cover: the box reaches more than twice the search radius (5 by default) beyond the
    // simulation box along the object.
    const struct
    {
        float scaleZ;
        bool deep;
    } depths[] = {{10.5f, false}, {10.6f, true}};
    // With z = 0.5 for the simulation box, 10.5 reaches exactly 10 beyond it, which is not more
    // than 2 * 5. 10.6 reaches 10.1 and counts as deep.
    for (const auto& d : depths)
    {
        m_folder.Write("art/wall.coverbox", CoverBoxText(0.0f, 0.0f, 2.0f, d.scaleZ));
        const ObjCoverExtInfo& bag =
            Load("art_name = \"art\\\\wall\", sim_box = { x = 1, z = 0.5 }");
        EXPECT_TRUE(bag.isObjectCover);
        EXPECT_EQ(bag.deepCover, d.deep) << d.scaleZ;
    }
    // Created after the loop, so only loads from here on are counted.
    ContentCapture content;
    const ObjCoverExtInfo& outside =
        Load("art_name = \"art\\\\wall\", spatial_bucket = false", "is_obj_cover = true");
    // The entity's own spatial_bucket setting overrides is_obj_cover: the flag is cleared and one
    // message is logged, but the bag itself still exists.
    EXPECT_FALSE(outside.isObjectCover);
    EXPECT_EQ(
        content.Count("Entity has object cover turned on but it is not in the spatial system"), 1u);
    // The other values, and an unknown cover type.
    const ObjCoverExtInfo& values =
        Load("art_name = \"art\\\\wall\"",
             "is_obj_cover = true, lengthwise_spots = true, cant_shoot_from_cover = true, "
             "cover_type = \"tp_nowhere\", animation = { state_machine_name = \"cover\", "
             "cover_enabled_state = \"up\", cover_disabled_state = 2 }");
    EXPECT_TRUE(values.lengthwiseSpots && values.cantShootFromCover);
    // A cover type that is not known falls back to 0 and does not stop the load.
    EXPECT_EQ(values.coverType, 0);
    EXPECT_TRUE(values.stateMachineName.IsValid());
    // The state was written as the number 2, not as a string, and is kept as the name "2".
    EXPECT_STREQ(dca::GetString(values.coverDisabledState), "2");
    EXPECT_FALSE(values.hasRequirements);
}

// Walkable surface files: the parts read from the art's file (in file order, clamped, in either
// form, counted in the blueprint's checksum), and no model for a missing, broken, oversized or
// refused file, which the walkable surface bag reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/walkablesurfacefile.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ContentCapture;

// The tests write a surface file and a blueprint that refers to its art into a temporary folder,
// load the whole database, and inspect the resulting bag, its checksum and the logged errors. The
// fixture's Load rebuilds the database on each call, so a changed file takes effect with the next
// call and a bag reference from an earlier call is dead by then. The last test goes around the
// database and hands cut-off text straight to the byte reader.
constexpr const char* kLoadError = "Error loading the .walkablesurface file!";
// The parts are chosen to meet the limits: span is too long at 300 and its lost_at is past the
// range, ramp is too narrow at 0.01, and the keys left out show the defaults. The sizes become
// half extents as they stand, without halving.
constexpr const char* kBridge =
    "attrib 1\n"
    "walkable_surface = {\n"
    "    deck = { offset = { x = 0, z = -3 }, size = { x = 1.5, z = 3 }, height = 2 },\n"
    "    span = { offset = { x = 0, z = 3 }, size = { x = 1.5, z = 300 }, height = 2.5,\n"
    "             lost_at = 9 },\n"
    "    ramp = { size = { x = 0.01 } },\n"
    "}\n";

// A mod folder with one entity blueprint "EBPs\bridge" of art "art\bridge"; the folder is both
// the blueprint base and "DATA:".
class WalkableSurfaceFiles : public ::testing::Test
{
protected:
    // The bag kinds have to be registered before a database is loaded, or the two tables of the
    // blueprint would have no kind to read them.
    void SetUp() override
    {
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        fs::FilePath::AddAlias("WalkableTest", "folder", m_folder.Path(), 0);
        fs::FilePath::AddAlias("DATA", "walkable test", m_folder.Path(), 0);
    }
    // The manager goes first, then the aliases its paths were built on. The aliases outlive a test
    // unless removed, while the folder they point to does not.
    void TearDown() override
    {
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("WalkableTest");
        fs::FilePath::RemoveAlias("DATA", "walkable test");
    }

    // The art name is escaped twice: the literal "art\\\\bridge" puts art\\bridge into the file,
    // which the attribute parser reads as art\bridge. The returned reference belongs to the
    // current manager, so the next call invalidates it.
    const WalkableSurfaceExtInfo& Load(const std::string& art = "art\\\\bridge")
    {
        PropertyBagGroupManager::Destroy();
        m_folder.Write("EBPs/bridge.attr", "attrib 1\nentity_blueprint_ext = { art_name = \"" +
                                               art + "\" }\nwalkable_surface_ext = { }\n");
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "WalkableTest:");
        // Loading must succeed in the failure cases too: a bad surface file is a logged message
        // and not a load error of the database.
        EXPECT_TRUE(manager.LoadAll());
        const PropertyBagGroup* group = manager.GetGroup("ebps\\bridge");
        EXPECT_NE(group, nullptr);
        const WalkableSurfaceExtInfo* bag = QueryWalkableSurfaceExtInfo(*group);
        EXPECT_NE(bag, nullptr);
        return *bag;
    }
    // Reads from the manager of the latest Load, so callers keep the number by value before they
    // load again.
    uint32_t ContentChecksum() const
    {
        return PropertyBagGroupManager::Instance()->GetGroup("ebps\\bridge")->GetContentChecksum();
    }

    testsupport::TempFolder m_folder;
};
}  // namespace

TEST_F(WalkableSurfaceFiles, ThePartsAreReadInFileOrderClampedInEitherFormAndCountInTheChecksum)
{
    m_folder.Write("art/bridge.walkablesurface", kBridge);
    ContentCapture content;
    const WalkableSurfaceExtInfo& bag = Load();
    ASSERT_TRUE(bag.modelLoaded);
    ASSERT_EQ(bag.model.size(), 3u);
    // The model is two-dimensional: z in the file is y in the model, for offsets and half extents
    // alike.
    EXPECT_EQ(bag.model[0].offset.y, -3.0f);
    EXPECT_EQ(bag.model[0].halfExtents.x, 1.5f);
    EXPECT_EQ(bag.model[0].height, 2.0f);
    EXPECT_EQ(bag.model[0].lostAtLevel, WalkableSurfaceSystem::kDestroyed);  // the default
    EXPECT_EQ(bag.model[1].halfExtents.y, 256.0f);                           // clamped
    EXPECT_EQ(bag.model[1].lostAtLevel, WalkableSurfaceSystem::kNeverLost);  // clamped
    EXPECT_EQ(bag.model[2].halfExtents.x, 0.05f);                            // clamped
    EXPECT_EQ(bag.model[2].halfExtents.y, 1.0f);                             // the default
    EXPECT_EQ(content.Count(kLoadError), 0u);
    // The reference value for the comparisons below, taken while the text form is loaded.
    const uint32_t withText = ContentChecksum();

    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(kBridge, tree, error));
    // The same tree in binary form must give the same checksum, so the checksum covers the values
    // read and not the bytes of the file.
    const std::vector<uint8_t> binary = AttrBinary::Write(tree, "bridge");
    // Built from iterators because binary data may hold zero bytes, at which a C string would end.
    m_folder.Write("art/bridge.walkablesurface", std::string(binary.begin(), binary.end()));
    EXPECT_EQ(Load().model.size(), 3u);
    EXPECT_EQ(ContentChecksum(), withText);

    m_folder.Write("art/bridge.walkablesurface",
                   "attrib 1\nwalkable_surface = { deck = { height = 1 } }\n");
    EXPECT_EQ(Load().model.size(), 1u);
    // The blueprint text is unchanged here, so the difference can only come from the surface file.
    EXPECT_NE(ContentChecksum(), withText);
    // An empty list reads: the collision system is the one to refuse it.
    m_folder.Write("art/bridge.walkablesurface", "attrib 1\nwalkable_surface = { }\n");
    EXPECT_TRUE(Load().modelLoaded);
    EXPECT_TRUE(Load().model.empty());
}

TEST_F(WalkableSurfaceFiles, AMissingBrokenOversizedOrRefusedFileGivesNoModelAndSaysWhy)
{
    std::string tooMany = "attrib 1\nwalkable_surface = {\n";
    // The loop includes the limit itself and so writes one part too many: 65 for a limit of 64, as
    // the expected message says.
    for (size_t i = 0; i <= WalkableSurfaceSystem::kMaxParts; ++i)
    {
        tooMany += "    p" + std::to_string(i) + " = { height = 1 },\n";
    }
    tooMany += "}\n";
    struct Case
    {
        const char* content;  // null: no file
        std::string art;
        const char* reason;
    };
    // Each reason is a fragment of the logged line. The last two rows are refused for the art
    // path, so what the file holds does not matter. The oversized row borrows the buffer of
    // tooMany, which must not change while the table is in use.
    const Case cases[] = {
        {nullptr, "art\\\\bridge", "is no file"},
        {"attrib 1\nwalkable_surface = { deck = {", "art\\\\bridge", "bridge.walkablesurface"},
        {"ChunkyXX garbage", "art\\\\bridge", "bridge.walkablesurface"},
        {"attrib 1\nsurface = { deck = { } }\n", "art\\\\bridge", "no table 'walkable_surface'"},
        {"attrib 1\nwalkable_surface = { deck = 3 }\n", "art\\\\bridge", "part 1 is no table"},
        {tooMany.c_str(), "art\\\\bridge", "65 parts, more than 64"},
        {"", "art\\\\..\\\\bridge", "a '..' part"},
        {"", "C:\\\\bridge", "an absolute path"},
    };
    for (const Case& c : cases)
    {
        // Drops the file of the previous row, so that a row without content really finds none
        // wherever it stands in the table. A failed removal just means there was no file.
        std::remove(m_folder.File("art/bridge.walkablesurface").c_str());
        if (c.content != nullptr)
        {
            m_folder.Write("art/bridge.walkablesurface", c.content);
        }
        ContentCapture content;
        const WalkableSurfaceExtInfo& bag = Load(c.art);
        EXPECT_FALSE(bag.modelLoaded) << c.reason;
        EXPECT_TRUE(bag.model.empty()) << c.reason;
        const std::vector<std::string> lines = content.Matching(kLoadError);
        // One line per failure, neither silent nor repeated. The assertion also guards the access
        // to the first line below.
        ASSERT_EQ(lines.size(), 1u) << c.reason;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

TEST(WalkableSurfaceBytes, TruncatedInputNeverReads)
{
    const std::string text = kBridge;
    // The model and the checksum start with recognisable values, so that a write to either by a
    // refused read would show.
    WalkableSurfaceModel model(1);
    uint32_t checksum = 7;
    // The bound leaves off at least the last two characters, the closing brace and the newline.
    // Without the newline alone the text would still be complete.
    for (size_t length = 0; length + 1 < text.size(); length += 7)
    {
        const std::string cut = text.substr(0, length);
        std::string error;
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(cut.data()),
                                             cut.size());
        // A refusal must come with a message and leave both outputs as they were, so a caller can
        // keep its earlier state after a failed read.
        if (!ReadWalkableSurfaceBytes(bytes, "cut", model, checksum, error))
        {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(model.size(), 1u);  // untouched
            EXPECT_EQ(checksum, 7u);
        }
    }
}

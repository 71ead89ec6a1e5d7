// The deformation kinds' data files: the samples read through the manager's reader, bad files
// name their key and define no kind, names never leave the folder, and a reload takes mended
// data and drops broken data.
#include "game/gamemod/mod/deformdatafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"

namespace
{
// Wraps the body in the deform_data assignment and pastes it in unchanged, so a case can put any
// Lua text inside the braces. Cases that need a broken outer shape, such as deform_data = 4, pass
// their own text instead.
std::string Table(const std::string& body)
{
    return "deform_data = { " + body + " }";
}

TEST(DeformData, SamplesReadThroughTheManager)
{
    // The variable has to name the root of the source tree. When it is unset the assertion leaves
    // the test before the alias or the manager exists, so there is nothing to undo.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(fs::FilePath::AddAlias("data", "deformtest",
                                       std::string(source) + "/data/GameAssets/Data", 0));
    TerrainDeformManager::Create();
    // The reader goes in before the first registration, because registering a name is what reads
    // its file.
    TerrainDeformManager::SetKindReader(&DeformData::Load);
    TerrainDeformManager& manager = *TerrainDeformManager::i();
    EXPECT_EQ(manager.RegisterDeformation("crater_small"), TerrainDeformManager::RR_Registered);
    EXPECT_EQ(manager.RegisterDeformation("crater_small"), TerrainDeformManager::RR_Known);
    EXPECT_EQ(manager.RegisterDeformation("crater_large"), TerrainDeformManager::RR_Registered);
    // Taken after the good registrations, so the two errors expected below belong to the two
    // failing names alone, one error each. The second name would climb out of the folder, and the
    // name check refuses its slash and dots.
    const size_t errors = dbContent::GetErrorCount();
    EXPECT_EQ(manager.RegisterDeformation("crater_none"), TerrainDeformManager::RR_Failed);
    EXPECT_EQ(manager.RegisterDeformation("../crater_small"), TerrainDeformManager::RR_Failed);
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 2);

    // The height check below gives 1 as the first height and 0 for the other three, and expects 1
    // - 0.567 = 0.433. So this kind adds its cell, worth -0.567, to the first height.
    const TerrainDeformKind* small = manager.FindKind("crater_small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetMapWidth(), 8);
    EXPECT_EQ(small->GetLayerCount(), 1);
    EXPECT_TRUE(small->IsLimited());
    EXPECT_EQ(small->GetCoverKind(), TerrainDeformKind::kNoCover);
    // The bowl's deepest cells lie at its centre.
    EXPECT_EQ(small->NewHeight(0, 3, 3, 1.0f, 0.0f, 0.0f, 0.0f), 1.0f - 0.567f);
    const TerrainDeformKind* large = manager.FindKind("crater_large");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetLayerCount(), 2);
    EXPECT_EQ(large->GetCoverKind(), 1);
    EXPECT_EQ(large->GetCoverRadius(), 2.0f);

    // The reader is set through a static call and not on the instance, so it is cleared explicitly
    // before the manager goes. The alias is removed last, when nothing can read through it any
    // more.
    TerrainDeformManager::SetKindReader({});
    TerrainDeformManager::Destroy();
    fs::FilePath::RemoveAlias("data", "deformtest");
}

TEST(DeformData, BadFilesNameTheirKeyAndDefineNoKind)
{
    const std::string layer = "layers = { { 1, 2, 3, 4 } }";
    struct Case
    {
        std::string text;
        // The path of the value at fault, with Lua's indices from 1, so layers[1][3] is the third
        // cell of the first layer. It is empty when the script itself fails and no value can be
        // blamed.
        std::string key;
    };
    // A layer needs exactly width times height cells: a 2 x 2 map takes 4, so 3 or 5 values blame
    // layers[1] as a whole, while one bad cell is named by its own index. 1/0 and 0/0 give
    // infinity and NaN, which must be refused like 101. The os.exit case would end the test
    // program if the script could reach that function, and the endless loop would hang it if Parse
    // did not stop the script.
    const std::vector<Case> cases = {
        {"this is not lua", ""},
        {"os.exit(1)", ""},
        {"deform_data = 4", "deform_data"},
        {Table("map_height = 2, " + layer), "map_width"},
        {Table("map_width = 0, map_height = 2, " + layer), "map_width"},
        {Table("map_width = 257, map_height = 2, " + layer), "map_width"},
        {Table("map_width = 1.5, map_height = 2, " + layer), "map_width"},
        {Table("map_width = 2, map_height = '2', " + layer), "map_height"},
        {Table("map_width = 2, map_height = 2"), "layers"},
        {Table("map_width = 2, map_height = 2, layers = {}"), "layers"},
        {Table("map_width = 1, map_height = 1, layers = { {1}, {1}, {1}, {1}, {1} }"), "layers"},
        {Table("map_width = 2, map_height = 2, layers = { { 1, 2, 3 } }"), "layers[1]"},
        {Table("map_width = 2, map_height = 2, layers = { { 1, 2, 3, 4, 5 } }"), "layers[1]"},
        {Table("map_width = 2, map_height = 2, layers = { { 1, 2, 'x', 4 } }"), "layers[1][3]"},
        {Table("map_width = 2, map_height = 2, layers = { { 1, 2, 3, 1/0 } }"), "layers[1][4]"},
        {Table("map_width = 2, map_height = 2, layers = { { 1, 2, 3, 0/0 } }"), "layers[1][4]"},
        {Table("map_width = 2, map_height = 2, layers = { { 1, 2, 3, 101 } }"), "layers[1][4]"},
        {Table("map_width = 2, map_height = 2, layers = { 7 }"), "layers[1]"},
        {Table("map_width = 2, map_height = 2, deform_type = 'sideways', " + layer), "deform_type"},
        {Table("map_width = 2, map_height = 2, deform_type = 1, " + layer), "deform_type"},
        {Table("map_width = 2, map_height = 2, limited = 1, " + layer), "limited"},
        {Table("map_width = 2, map_height = 2, cover_kind = -2, " + layer), "cover_kind"},
        {Table("map_width = 2, map_height = 2, cover_kind = 255, " + layer), "cover_kind"},
        {Table("map_width = 2, map_height = 2, cover_radius = -1, " + layer), "cover_radius"},
        {Table("map_width = 2, map_height = 2, cover_radius = 300, " + layer), "cover_radius"},
        {"while true do end", ""},
    };
    for (const Case& c : cases)
    {
        TerrainDeformKind kind;
        // Starts with a value no case expects, so the cases with an empty key prove that Parse
        // writes the key and does not just leave it alone.
        std::string key = "unset";
        std::string error;
        EXPECT_FALSE(DeformData::Parse(c.text, "=test", kind, key, error)) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_FALSE(error.empty()) << c.text;
        // Holds also where the layers are good and another key is at fault, as with deform_type =
        // 'sideways': a failed parse leaves no layers behind in the kind.
        EXPECT_EQ(kind.GetLayerCount(), 0) << c.text;
    }

    TerrainDeformKind kind;
    std::string key;
    std::string error;
    ASSERT_TRUE(DeformData::Parse(Table("map_width = 2, map_height = 2, deform_type = "
                                        "'additive_from_min', limited = false, " +
                                        layer),
                                  "=test", kind, key, error))
        << key << ": " << error;
    EXPECT_EQ(kind.GetDeformType(), TerrainDeformDesc::DT_AdditiveFromMin);
    EXPECT_FALSE(kind.IsLimited());
    // Cell (1, 1) is the fourth value, 4, and the last height is -1, so the result is 4 - 1 = 3.
    // The three 9s would show up if this type built on one of the other heights.
    EXPECT_EQ(kind.NewHeight(0, 1, 1, 9.0f, 9.0f, 9.0f, -1.0f), 3.0f);
    // Cell (0, 0) is 1 and the heights are 0, so the new height equals the scale itself, and a
    // request for 100 comes back as the maximum.
    EXPECT_EQ(kind.WithVerticalScale(100.0f).NewHeight(0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f),
              TerrainDeformKind::kMaxVerticalScale);
}

TEST(DeformData, NamesStayPlainFileNames)
{
    for (const char* name : {"crater_small", "A-9_b"})
    {
        EXPECT_TRUE(DeformData::IsValidName(name)) << name;
    }
    // The 65 letters are each allowed, so only the length can refuse that name. The dot in a.lua
    // is refused because MakePath adds the extension itself.
    for (const std::string& name :
         {std::string(), std::string("../x"), std::string("a/b"), std::string("c:x"),
          std::string("a.lua"), std::string(65, 'a'), std::string("tab\tname")})
    {
        EXPECT_FALSE(DeformData::IsValidName(name)) << name;
    }
    EXPECT_EQ(DeformData::MakePath("crater_small"),
              "data:simulation\\deformdata\\crater_small.lua");
}

TEST(DeformData, ReloadTakesMendedDataAndDropsBrokenData)
{
    const std::string folder = ::testing::TempDir() + "deformreload";
    // The folders repeat the path MakePath builds below the data alias, and they must exist first
    // because an ofstream creates no folders.
    std::filesystem::create_directories(folder + "/simulation/deformdata");
    const std::string file = folder + "/simulation/deformdata/pit.lua";
    // The stream is a temporary, so each call replaces the old text and closes the file before the
    // next statement can reload it.
    const auto write = [&](const std::string& text) { std::ofstream(file) << text; };
    ASSERT_TRUE(fs::FilePath::AddAlias("data", "reloadtest", folder, 0));
    write(Table("map_width = 1, map_height = 1, layers = { { -1 } }"));
    TerrainDeformManager::Create();
    TerrainDeformManager::SetKindReader(&DeformData::Load);
    TerrainDeformManager& manager = *TerrainDeformManager::i();
    ASSERT_EQ(manager.RegisterDeformation("pit"), TerrainDeformManager::RR_Registered);
    EXPECT_EQ(manager.FindKind("pit")->NewHeight(0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f), -1.0f);

    write(Table("map_width = 1, map_height = 1, layers = { { -2 } }"));
    manager.ReloadData();
    // The kind is looked up again after each reload, and no pointer from before it is used.
    ASSERT_NE(manager.FindKind("pit"), nullptr);
    EXPECT_EQ(manager.FindKind("pit")->NewHeight(0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f), -2.0f);

    // A string stands where a number is needed, so the read fails. The kind must then be gone, not
    // kept with its last good value of -2.
    write(Table("map_width = 1, map_height = 1, layers = { { 'deep' } }"));
    manager.ReloadData();
    EXPECT_EQ(manager.FindKind("pit"), nullptr);
    // A batch that names the dropped kind must queue nothing.
    manager.BatchDeformation({0.0f, 0.0f}, 0.0f, TerrainDeformDesc{"pit"}, {});
    EXPECT_EQ(manager.GetBatchedCount(), 0u);

    TerrainDeformManager::SetKindReader({});
    TerrainDeformManager::Destroy();
    fs::FilePath::RemoveAlias("data", "reloadtest");
}
}  // namespace

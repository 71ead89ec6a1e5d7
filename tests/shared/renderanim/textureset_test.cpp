/*
 * Checks how a texture name becomes a device texture. The name's ending gives a type, and the
 * configuration gives the mip levels to drop for that type, directory and detail level. A search
 * over file extensions then finds the picture, and a resource descriptor wraps the result in a set
 * that it can default or reload. The fixture tests make a configuration with UseConfig and write
 * pictures of differing size or colour into the folder behind "TexTest:", so that the width or a
 * pixel tells which file was taken. The configuration and the drop override are shared by the
 * whole module, so a test that changes them affects later calls.
 */
#include "shared/renderanim/textureset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/texturebuilder.h"
#include "shared/renderanim/textureconfig.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"
#include "texturetestsupport.h"

namespace
{
using texturetest::kRoot;
using texturetest::SolidImage;

// Three levels; "units" drops by type, "fx" always 12 at the lowest detail.
constexpr const char* kConfig = R"(
MipLevels_NumConfig = 3
MipLevels =
{
    { directory = "Art/Units",
      maxDropLevels = {
          { 1, 2, 3 }, { 0, 0, 0 }, { 4, 5, 6 }, { 0, 0, 0 }, { 0, 0, 0 }, { 7, 8, 9 },
          { 20, -3, "x" }, { 11, 11, 11 } } },
    { directory = "art\\units\\big", maxDropLevels = { { 9, 9, 9 } } },
    { maxDropLevels = { { 5, 5, 5 } } },
    { directory = "art\\fx", maxDropLevels = { {}, {}, {}, {}, {}, {}, { 12, 0, 0 } } },
}
)";

class TextureSetTest : public texturetest::TextureFixture
{
protected:
    // Writes an RGBA32 picture as a TGA file under the root.
    void WriteTGA(const std::string& name, uint32_t side, uint32_t argb = 0xFF102030)
    {
        // An empty file is put at the path first and the image writer then fills it. Calling again
        // with the same name replaces the picture, which the reload test relies on. The ASSERT
        // leaves only this helper on failure, not the test that called it.
        m_folder.Write(name, "");
        ASSERT_TRUE(SaveTGAImage(*SolidImage(side, side, argb), m_folder.File(name).c_str()));
    }
    static uint32_t FirstPixel(pm::Texture& texture)
    {
        // Pictures used here have alpha 0xFF, so the 0 returned for a failed conversion cannot be
        // taken for one of their colours. The cast needs Texture2Image to give an RGBA32 image.
        std::unique_ptr<Image> image = ra::TextureBuilder::Texture2Image(texture);
        return image != nullptr ? static_cast<Image_RGBA32&>(*image).GetPixels()[0].Packed() : 0;
    }
    void WritePNG(const std::string& name, uint32_t side)
    {
        m_folder.Write(name, "");
        ASSERT_TRUE(
            SaveImageFile(m_folder.File(name).c_str(), *SolidImage(side, side, 0xFF405060)));
    }
};

// Needs no device or files, hence a plain TEST. Type 6 is the answer when no suffix counts: "xnrm"
// and "_nrm" are only four characters long, so nothing is left in front of the suffix, and
// "a_nrm.tga" ends in its extension. "stonenrm" still gives 2 because the underscore is not
// required.
TEST(TextureTypeTest, SuffixesAreFoundWithoutTheUnderscore)
{
    struct Case
    {
        const char* name;
        int32_t type;
    };
    const Case cases[] = {
        {"stone_dif", 0}, {"stone_emi", 1}, {"stone_nrm", 2}, {"stonenrm", 2},
        {"stone_spc", 3}, {"stone_ocl", 4}, {"stone_tem", 5}, {"_nrm", 6},
        {"xnrm", 6},      {"ab_nrm", 2},    {"a_nrm.tga", 6}, {"stone", 6},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ra::TextureTypeForName(c.name), c.type) << c.name;
    }
}

// The file lists one row per type with a column per detail level, while the loaded table is turned
// round and indexed by level, then type. The row { 4, 5, 6 } of type 2 therefore becomes 4 in
// drops[0], 5 in drops[1] and 6 in drops[2]. The eighth row has no type and leaves no trace.
TEST_F(TextureSetTest, ConfigurationRowsAreReadAndClamped)
{
    ra::TextureConfig& config = UseConfig(kConfig);
    ASSERT_EQ(config.levelCount, 3);
    ASSERT_EQ(config.entries.size(), 3u);  // the entry without a directory is left out
    EXPECT_EQ(config.entries[0].directory, "art\\units");
    EXPECT_EQ(config.entries[1].directory, "art\\units\\big");
    const std::vector<ra::TextureConfig::DropRow>& drops = config.entries[0].drops;
    ASSERT_EQ(drops.size(), 3u);
    // The last column comes from { 20, -3, "x" }: 20 is held to 12, -3 to 0, and a text counts as
    // 0.
    EXPECT_EQ((ra::TextureConfig::DropRow{1, 0, 4, 0, 0, 7, 12}), drops[0]);
    EXPECT_EQ((ra::TextureConfig::DropRow{2, 0, 5, 0, 0, 8, 0}), drops[1]);
    EXPECT_EQ((ra::TextureConfig::DropRow{3, 0, 6, 0, 0, 9, 0}), drops[2]);
    // Without a settings store the detail is 3, held to the last level.
    EXPECT_EQ(config.currentLevel, 2);
}

// Whatever is wrong with the file, the configuration object still exists and lookups through it
// answer 0. The last text loops for ever when run as Lua, so the test can end only if reading it
// is cut off.
TEST_F(TextureSetTest, BadConfigurationFilesLeaveNoEntries)
{
    const char* const files[] = {
        "",                                                               // no level count
        "MipLevels_NumConfig = 100 MipLevels = { { directory = 'a' } }",  // beyond the limit
        "MipLevels_NumConfig = 'many' MipLevels = { { directory = 'a' } }",
        "this is not Lua",
        "while true do end",
    };
    for (const char* file : files)
    {
        ra::TextureConfig& config = UseConfig(file);
        EXPECT_TRUE(config.entries.empty()) << file;
        EXPECT_EQ(ra::MipDropForName("TexTest:a/stone", -1, &config), 0) << file;
    }
    // A root without a configuration file still gives an object, and with no levels the detail is
    // held to 0.
    ra::CreateTextureConfig("TexTest:nowhere");
    EXPECT_TRUE(ra::GetTextureConfig()->entries.empty());
    EXPECT_EQ(ra::GetTextureConfig()->currentLevel, 0);
}

TEST_F(TextureSetTest, DropsFollowNameTypeDetailAndOverride)
{
    ra::TextureConfig& config = UseConfig(kConfig);
    struct Case
    {
        int32_t level;
        const char* name;
        int32_t type;
        int32_t drop;
    };
    const Case cases[] = {
        {0, "TexTest:art/units/tank_nrm", -1, 4},      // row 3 (type 2)
        {1, "TexTest:ART\\UNITS\\tanknrm", -1, 5},     // no underscore, other case and separators
        {2, "TexTest:art/units/_nrm", -1, 0},          // the suffix alone: type 6
        {0, "TexTest:art/units/_nrm", -1, 12},         // 20 is kept as 12
        {1, "TexTest:art/units/tank", -1, 0},          // -3 is kept as 0
        {2, "TexTest:art/units/tank_nrm", 0, 3},       // the type given wins
        {0, "TexTest:art/units/big/tank_dif", -1, 1},  // the first matching entry wins
        {0, "TexTest:art/other/tank_dif", -1, 0},      // no entry matches
    };
    for (const Case& c : cases)
    {
        // Set directly on the object, which skips the settings store, so each case picks its own
        // level.
        config.currentLevel = c.level;
        EXPECT_EQ(ra::MipDropForName(c.name, c.type, &config), c.drop) << c.name;
    }
    // The last case left the level at 0, where type 6 drops 12. An override of 0 takes the place
    // of that value, and -1 lifts it; leaving it set would change the drops of later loads.
    ra::SetMipDropOverride(0);  // the front end is loaded
    EXPECT_EQ(ra::MipDropForName("TexTest:art/units/_nrm", -1, &config), 0);
    ra::SetMipDropOverride(-1);
    EXPECT_EQ(ra::MipDropForName("TexTest:art/units/_nrm", -1, &config), 12);
    // Without a configuration there is nothing to look up and the drop is 0.
    EXPECT_EQ(ra::MipDropForName("TexTest:art/units/_nrm", -1, nullptr), 0);
}

// The setting is stored before the configuration is made, so creation must read it. Later changes
// must reach the existing object through the store's callback, since the test holds the same
// reference throughout.
TEST_F(TextureSetTest, DetailFollowsTheSetting)
{
    SystemConfig::Initialize();
    const Dictionary::Key key = Dictionary::Instance().GetKey("textureDetail");
    SystemConfig::Instance().SetSetting(key, 1);
    ra::TextureConfig& config = UseConfig(kConfig);
    EXPECT_EQ(config.currentLevel, 1);
    struct Case
    {
        int32_t setting;
        int32_t level;
    };
    // With three levels the detail runs from 0 to 2, so 5 becomes 2 and -4 becomes 0. The value -1
    // is different: it gives 2, just as having no setting does.
    for (const Case c : {Case{5, 2}, Case{0, 0}, Case{-4, 0}, Case{-1, 2}, Case{2, 2}})
    {
        SystemConfig::Instance().SetSetting(key, c.setting);
        EXPECT_EQ(config.currentLevel, c.level) << c.setting;
    }
    // The configuration goes before the settings store. The SetSetting that follows would call
    // into a destroyed object if the callback were still registered.
    ra::DestroyTextureConfig();
    SystemConfig::Instance().SetSetting(key, 1);  // no callback left behind
    SystemConfig::Shutdown();
}

// The widths tell the files apart: 2 is the TGA, 4 a PNG and 8 the DDS. A name without an
// extension tries the candidates in turn, while a name with one, in either case, stands for that
// kind alone. So "tex/b.TGA" finds nothing although b.png exists.
TEST_F(TextureSetTest, CandidatesAreTriedInOrder)
{
    UseConfig(kConfig);
    WriteTGA("tex/a.tga", 2);
    WritePNG("tex/a.png", 4);
    WritePNG("tex/b.png", 4);
    struct Case
    {
        const char* path;
        int32_t width;  // 0: nothing loads
    };
    const Case cases[] = {
        {"tex/a", 2}, {"TexTest:tex/a", 2}, {"tex/a.PNG", 4}, {"tex/a.TGA", 2},
        {"tex/b", 4}, {"tex/b.TGA", 0},     {"tex/a.jpg", 0}, {"tex/missing", 0},
    };
    for (const Case& c : cases)
    {
        testsupport::ContentCapture content;
        std::unique_ptr<pm::Texture> texture = ra::LoadDeviceTexture(c.path, 0);
        EXPECT_EQ(texture != nullptr ? texture->GetFormat().width : 0, c.width) << c.path;
    }
    // A DDS file comes before the others.
    std::unique_ptr<pm::Texture> big =
        ra::TextureBuilder::Image2Texture(*SolidImage(8, 8, 0xFF00FF00), 1, false, 1);
    ASSERT_NE(big, nullptr);
    // Saved only after the loop, whose cases expect "tex/a" to give the TGA of width 2.
    ASSERT_TRUE(ra::SaveTextureToFile(*big, "TexTest:tex/a.dds"));
    std::unique_ptr<pm::Texture> texture = ra::LoadDeviceTexture("tex/a", 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat().width, 8);
}

// "spark" has no suffix and so is type 6, whose row for "art\\fx" is { 12, 0, 0 }. At level 0 the
// load gives null although the file is there; at level 1 the drop is 0 and the same file loads.
TEST_F(TextureSetTest, DropOfTwelveIsNeverLoaded)
{
    ra::TextureConfig& config = UseConfig(kConfig);
    WriteTGA("art/fx/spark.tga", 4);
    config.currentLevel = 0;
    EXPECT_EQ(ra::LoadDeviceTexture("art/fx/spark", 0), nullptr);
    config.currentLevel = 1;
    EXPECT_NE(ra::LoadDeviceTexture("art/fx/spark", 0), nullptr);
}

TEST_F(TextureSetTest, SavingChoosesTheWriterByExtension)
{
    UseConfig("");
    std::unique_ptr<pm::Texture> texture =
        ra::TextureBuilder::Image2Texture(*SolidImage(4, 4, 0xFF336699), 1, false, 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(ra::SaveTextureToFile(*texture, "TexTest:out.DDS"));
    ASSERT_TRUE(ra::SaveTextureToFile(*texture, "TexTest:out.tga"));
    // The capital extension must still choose the DDS writer, which the four bytes at the start of
    // the file prove.
    EXPECT_EQ(testsupport::ReadFile(m_folder.File("out.DDS")).substr(0, 4), "DDS ");
    std::unique_ptr<Image> back(LoadTGAImage("TexTest:out.tga"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<Image_RGBA32&>(*back).GetPixels()[5].Packed(), 0xFF336699u);

    // A texture of float vectors has no conversion to an image. Saving it throws, so a caller
    // cannot rely on the returned bool alone.
    pm::Texture::Format floats;
    floats.width = floats.height = 4;
    floats.texelType = pm::Texture::kTexelVector4f;
    std::unique_ptr<pm::Texture> unreadable =
        pm::Device::Instance()->CreateTexture(floats, "floats", 1);
    ASSERT_NE(unreadable, nullptr);
    try
    {
        ra::SaveTextureToFile(*unreadable, "TexTest:floats.tga");
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Unable to convert texture to an image!");
    }
}

TEST_F(TextureSetTest, TypeDescriptorLoadsDefaultsAndReloads)
{
    UseConfig("");
    ra::TextureSetTypeInfo& type = ra::TextureSetTypeInfo::Instance();
    EXPECT_EQ(type.GetTypeId(), 13u);
    EXPECT_TRUE(type.QueryTypeFlag());
    EXPECT_TRUE(type.CanDeferLoading());

    // The default: 8 x 8 S3TC with mips, opaque magenta.
    std::unique_ptr<Inv::NamedResource> fallback(type.GetDefaultResource("tex/none"));
    auto* set = dynamic_cast<ra::TextureSet*>(fallback.get());
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->GetName(), "tex/none");
    EXPECT_EQ(set->GetFileName(), "tex/none");
    const pm::Texture::Format& format = set->GetTexture()->GetFormat();
    EXPECT_EQ(format.width, 8);
    EXPECT_EQ(format.texelType, pm::Texture::kTexelDXT5);
    EXPECT_NE(format.mipFlag, 0);
    // The texels are S3TC blocks and must be unpacked before they can be compared. Magenta
    // survives exactly, because 255 and 0 are both reached by the 5 and 6 bit end colours.
    std::unique_ptr<Image> pixels = ra::TextureBuilder::DecompressTexture(*set->GetTexture());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(static_cast<Image_RGBA32&>(*pixels).GetPixels()[9].Packed(), 0xFFFF00FFu);

    // A missing file gives null here and not the default, which has to be asked for separately.
    EXPECT_EQ(type.LoadResource("tex/none"), nullptr);
    WriteTGA("tex/wall.tga", 4);
    std::unique_ptr<Inv::NamedResource> loaded(type.LoadResource("tex/wall"));
    set = dynamic_cast<ra::TextureSet*>(loaded.get());
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->GetName(), "tex/wall");
    EXPECT_EQ(set->GetFileName(), "tex/wall");
    EXPECT_EQ(set->GetTexture()->GetFormat().width, 4);
}

TEST_F(TextureSetTest, ReloadKeepsTheTextureObject)
{
    UseConfig("");
    ra::TextureSetTypeInfo& type = ra::TextureSetTypeInfo::Instance();
    WriteTGA("tex/wall.tga", 4, 0xFF0000FF);
    std::unique_ptr<Inv::NamedResource> loaded(type.LoadResource("tex/wall"));
    auto* set = dynamic_cast<ra::TextureSet*>(loaded.get());
    ASSERT_NE(set, nullptr);
    // The address is kept to show that a reload puts new pixels into the same texture object, so
    // pointers held elsewhere stay good. ReloadResource returns the set it was given, which
    // `loaded` still owns.
    pm::Texture* texture = set->GetTexture();
    EXPECT_EQ(FirstPixel(*texture), 0xFF0000FFu);

    WriteTGA("tex/wall.tga", 4, 0xFF00FF00);
    EXPECT_EQ(type.ReloadResource(set), set);
    EXPECT_EQ(set->GetTexture(), texture);
    EXPECT_EQ(FirstPixel(*texture), 0xFF00FF00u);

    // Another size cannot go into the same object: the old texture stays as it was.
    WriteTGA("tex/wall.tga", 8, 0xFFFF0000);
    // Begins only now, so the count covers just the message about the size that does not fit.
    testsupport::TraceCapture trace("RENDER ANIM -- ");
    EXPECT_EQ(type.ReloadResource(set), set);
    EXPECT_EQ(set->GetTexture(), texture);
    EXPECT_EQ(FirstPixel(*texture), 0xFF00FF00u);
    EXPECT_EQ(trace.Count(), 1u);

    // A set without a file name, or whose file is gone, stays as it is.
    std::filesystem::remove(m_folder.File("tex/wall.tga"));
    EXPECT_EQ(type.ReloadResource(set), set);
    EXPECT_EQ(set->GetTexture(), texture);
    std::unique_ptr<ra::TextureSet> plain = ra::MakeTextureSet(nullptr);
    EXPECT_EQ(type.ReloadResource(plain.get()), plain.get());
}

TEST_F(TextureSetTest, SetsOwnTheirTextures)
{
    UseConfig("");
    std::unique_ptr<pm::Texture> texture =
        ra::TextureBuilder::Image2Texture(*SolidImage(8, 8, 0xFF0000FF), 1, false, 1);
    // Kept before the move, after which `texture` is null.
    pm::Texture* raw = texture.get();
    std::unique_ptr<ra::TextureSet> set = ra::MakeTextureSet(std::move(texture));
    EXPECT_EQ(set->GetTexture(), raw);
    EXPECT_TRUE(set->GetFileName().empty());
    EXPECT_STREQ(set->GetName(), "");
    EXPECT_EQ(ra::LoadTextureSet("tex/none"), nullptr);
}

// A name must stay below the data root. The root's own alias is accepted in any case, other
// prefixes and leading separators are not, and ".." is refused only as a whole path part, so
// "...dots" passes. Empty names, control characters and names over 259 characters are refused as
// well.
TEST_F(TextureSetTest, OnlyNamesUnderTheDataRootAreSafe)
{
    UseConfig("");
    struct Case
    {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"art/ui/quad_red", true},
        {"TexTest:art\\ui\\quad_red", true},
        {"textest:art/ui/quad_red", true},
        {"art/ui/../../secret", false},
        {"..\\secret", false},
        {"art/..", false},
        {"art/...dots", true},
        {"SCREEN:shot", false},
        {"C:\\windows\\x", false},
        {"TexTest:/etc/passwd", false},
        {"/etc/passwd", false},
        {"\\\\server\\share", false},
        {"", false},
        {"TexTest:", false},
        {"art/tab\tname", false},
        {std::string(259, 'a'), true},
        {std::string(260, 'a'), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ra::IsSafeTextureName(c.name), c.safe) << c.name;
    }

    testsupport::ContentCapture content;
    // This picture lies inside the root, so the refused name does point at a real file. The
    // refusal shows as null together with one content message that quotes the name.
    WriteTGA("secret.tga", 4);
    std::unique_ptr<Inv::NamedResource> loaded(
        ra::TextureSetTypeInfo::Instance().LoadResource("tex/../secret"));
    EXPECT_EQ(loaded, nullptr);
    ASSERT_EQ(content.Count(), 1u);
    EXPECT_NE(content.Lines()[0].find("tex/../secret"), std::string::npos);
}
}  // namespace

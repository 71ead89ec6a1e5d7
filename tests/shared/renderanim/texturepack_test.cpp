/*
 * Drives a real TexturePack through the test device and the resource warehouse and checks where
 * fragments land, which texels reach the pages and what is reported. The usual path is to put
 * sources in the warehouse or on disk, build a pack from a page description, acquire fragments by
 * name, commit, then compare states, rectangles and page texels. Placement happens at commit or at
 * the first query, not at acquisition, so the order of those calls matters. The warehouse, the
 * device and the path aliases are shared by the whole process, so the fixture and some tests empty
 * or restore them afterwards.
 */
#include "shared/renderanim/texturepack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/texturepackfragment.h"
#include "shared/renderanim/textureset.h"
#include "support/contentcapture.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "texturetestsupport.h"

namespace
{
using ra::PackedFragment;
using ra::TexturePack;
using ra::TexturePackRect;
using ra::TexturePackUV;
using Entry = TexturePackPageDesc::Entry;

// FillLevels writes these two types texel by texel, because they take four bytes per texel; the
// other types used here are filled through ResetContents.
constexpr int32_t kRGBA = pm::Texture::kTexelColour32;
constexpr int32_t kRGBAlpha = pm::Texture::kTexelColour32Alpha;
constexpr int32_t kGrey = pm::Texture::kTexelGrey8;
constexpr int32_t kDXT1 = pm::Texture::kTexelDXT1;
// The same tag goes to AddAlias and RemoveAlias, so that TearDown takes away the alias SetUp made.
constexpr const char* kAliasSource = "texturepack-test";

ra::TexturePackFragmentTypeInfo& FragmentType()
{
    return ra::TexturePackFragmentTypeInfo::Instance();
}

// Level l of a source is filled with base + l.
uint32_t LevelColour(uint32_t base, int32_t level)
{
    // The sum can carry out of the low byte, so a base should leave room there for the level
    // number: 0xFF000010 gives 0xFF000012 at level 2.
    return base + static_cast<uint32_t>(level);
}

// Gives each mip level of a 32-bit texture its own colour, so a test can tell from one texel which
// source level was copied. A failed lock records a fatal failure and leaves this helper, but the
// caller runs on.
void FillLevels(pm::Texture& texture, uint32_t base)
{
    if (texture.GetFormat().texelType != kRGBA && texture.GetFormat().texelType != kRGBAlpha)
    {
        // Texels of these types are not four plain bytes, so the device is left to turn the one
        // colour into the texture's own layout.
        texture.ResetContents(&base);
        return;
    }
    for (int32_t level = 0; level < texture.GetLayout().mipLevels; ++level)
    {
        pm::Texture::Region region;
        region.mipLevel = level;
        pm::Texture::LockResult lock;
        ASSERT_TRUE(texture.Lock(region, 1, lock));
        const uint32_t colour = LevelColour(base, level);
        for (int32_t y = 0; y < texture.GetLevelHeight(level); ++y)
        {
            for (int32_t x = 0; x < texture.GetLevelWidth(level); ++x)
            {
                // Rows are stepped by the pitch of the lock, which may be larger than width * 4;
                // the offset is signed like the pitch.
                const ptrdiff_t at = static_cast<ptrdiff_t>(y) * lock.rowPitch + ptrdiff_t{x} * 4;
                std::memcpy(lock.data + at, &colour, 4);
            }
        }
        texture.Unlock();
    }
}

// The 32-bit texel at (x, y) of a level of a face.
uint32_t TexelAt(const pm::Texture& texture, int32_t face, int32_t level, int32_t x, int32_t y)
{
    const std::vector<uint8_t> bytes = texture.GetLevelBytes(face, level);
    const size_t at = (static_cast<size_t>(y) * texture.GetLevelWidth(level) + x) * 4;
    uint32_t texel = 0;
    if (at + 4 <= bytes.size())
    {
        std::memcpy(&texel, bytes.data() + at, 4);
    }
    return texel;
}

// Returns null when the device refuses the format; callers must check before use. The usage is
// kUsageSystem in all calls here, as these textures serve as copy sources or are saved to files.
std::unique_ptr<pm::Texture> MakeTexture(int32_t width, int32_t height, bool mips,
                                         int32_t texelType, uint32_t colour, int32_t usage,
                                         int32_t dimension = pm::Texture::kDimension2D)
{
    pm::Texture::Format format;
    format.width = width;
    format.height = height;
    format.dimension = dimension;
    format.texelType = texelType;
    format.mipFlag = mips ? 1 : 0;
    std::unique_ptr<pm::Texture> texture =
        pm::Device::Instance()->CreateTexture(format, "test source", usage);
    if (texture != nullptr)
    {
        FillLevels(*texture, colour);
    }
    return texture;
}

// The defaults describe flat, mip-mapped pages with exact UVs and no default texture. The fixed 7
// is the key given to the default fragment, which the query test reads back.
TexturePackPageDesc MakeDesc(const std::vector<Entry>& pages, bool allowOverflow, int32_t mipDrop,
                             uint32_t flags, bool useDefaultForMissing = true,
                             const char* defaultTexture = nullptr, bool pageMipMaps = true,
                             bool cubePages = false, int32_t uvMode = 0)
{
    TexturePackPageDesc desc;
    desc.Init(pages, allowOverflow, pageMipMaps, mipDrop, cubePages, useDefaultForMissing, flags,
              uvMode, "pack desc", defaultTexture, 7);
    return desc;
}

Entry Page(uint32_t width, uint32_t height, int32_t texelType = kRGBA)
{
    return Entry{width, height, texelType, "page"};
}

// Edges are inclusive and come in the order left, right, top, bottom: an 8 x 4 block at the page
// origin is Rect(0, 7, 0, 3).
TexturePackRect Rect(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    return {left, right, top, bottom};
}

// Compares edge by edge, so a failure names the edge that is off and, through the added text, the
// fragment.
void ExpectRect(const TexturePackRect& got, const TexturePackRect& want, const std::string& what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

class TexturePackTest : public texturetest::TextureFixture
{
protected:
    // The base fixture comes first because the folders and the alias below are built on m_folder.
    // A failed alias is fatal and the test body is then skipped.
    void SetUp() override
    {
        texturetest::TextureFixture::SetUp();
        std::filesystem::create_directories(m_folder / "packs");
        std::filesystem::create_directories(m_folder / "log");
        ASSERT_TRUE(fs::FilePath::AddAlias("log", kAliasSource, m_folder / "log", 0));
        // This is a setting of the shared warehouse and not of the fixture, so TearDown must turn
        // it on again for tests that run later.
        Inv::Warehouse::Instance().SetDeferredLoading(false);
    }
    void TearDown() override
    {
        // The test's own references are let go before the flush, so that the table is not emptied
        // while they still point into it. The rest undoes SetUp, with the base fixture last.
        m_sources.clear();
        Inv::Warehouse::Instance().Flush(FragmentType());
        Inv::Warehouse::Instance().SetDeferredLoading(true);
        fs::FilePath::RemoveAlias("log", kAliasSource);
        texturetest::TextureFixture::TearDown();
    }

    // A source texture held in the warehouse under the name (as a loaded file would be).
    void AddSource(const std::string& name, int32_t width, int32_t height, bool mips,
                   int32_t texelType, uint32_t colour)
    {
        // AddResource is given no name of its own, so the fragment must carry its name before it
        // is handed over. A pack that later asks for that name finds this texture without any file
        // on disk.
        auto fragment = new TexturePack::Fragment(
            MakeTexture(width, height, mips, texelType, colour, pm::Texture::kUsageSystem));
        ASSERT_NE(fragment->GetTexture(), nullptr) << name;
        fragment->SetName(name.c_str());
        Inv::Resource* resource = Inv::Warehouse::Instance().AddResource(fragment, FragmentType());
        ASSERT_NE(resource, nullptr) << name;
        // This reference holds the source for the length of the test, or until a placement case
        // clears the list.
        m_sources.emplace_back(resource);
    }

    // A texture file under the data folder (32-bit colour with alpha).
    void WriteSource(const std::string& name, int32_t width, int32_t height, bool mips,
                     uint32_t colour)
    {
        // The format is always 32-bit with alpha, so a page meant to take such a file must use
        // kRGBAlpha too.
        std::unique_ptr<pm::Texture> texture =
            MakeTexture(width, height, mips, kRGBAlpha, colour, pm::Texture::kUsageSystem);
        ASSERT_NE(texture, nullptr);
        const std::string path = texturetest::kRoot + name;
        ASSERT_TRUE(pm::Device::Instance()->SaveTexture(*texture, path.c_str())) << path;
    }

    // Returns a pointer that the page's resource goes on owning, or null if the resource holds no
    // pack fragment. Pages are warehouse fragments themselves, which is why a pack should go
    // before the fragment table is flushed.
    static pm::Texture* PageTexture(const TexturePack& pack, size_t page)
    {
        auto* fragment =
            dynamic_cast<TexturePack::Fragment*>(pack.GetPage(page).texture.GetResourceData());
        return fragment != nullptr ? fragment->GetTexture() : nullptr;
    }

    std::vector<Inv::RefBase> m_sources;
};

// One texture to add and acquire. A larger requestedSize is placed earlier; the key matters to the
// case with kRuleOneKeyPerPage, where a page takes fragments of one key.
struct Source
{
    const char* name;
    int32_t width;
    int32_t height;
    bool mips;
    int32_t texelType;
    int32_t requestedSize;
    int32_t key;
};

// Outcomes are listed in the order of acquisition, not of placement. A textureIndex of -1 means
// that the fragment lies in no page.
struct Outcome
{
    PackedFragment::State state;
    TexturePackRect used;
    int32_t textureIndex;
};

struct PlacementCase
{
    const char* what;
    std::vector<Entry> pages;
    bool allowOverflow;
    int32_t mipDrop;
    uint32_t flags;
    uint32_t minSide;  // enforced minimum size; 0 for none
    std::vector<Source> sources;
    std::vector<Outcome> outcomes;
    // Set also when the pack may use a texture on its own: allowOverflow changes what becomes of
    // the fragment, not whether the overflow is recorded.
    bool overflowed;
    // Matched as a part of the message, and it must be counted exactly once.
    const char* message;  // a content message that must appear; null for none
};

// A packed fragment lies in a page, an unpacked one is drawn from its own texture, and a waiting
// one has no place yet or was refused.
constexpr auto kPacked = PackedFragment::kPacked;
constexpr auto kUnpacked = PackedFragment::kUnpacked;
constexpr auto kWaiting = PackedFragment::kWaiting;
// The value-initialised rectangle, which a fragment that found no place still has as its usedRect.
const TexturePackRect kNone{};

// Runs each row of the table on a fresh pack. Blocks are stacked downwards first and a new column
// starts when the rows run out: in a 16 x 16 page the second 8 x 8 block lies at top 8, the third
// at left 8. The fifth finds no room and stays waiting.
TEST_F(TexturePackTest, PlacesFragmentsByTheRulesOfItsDescription)
{
    // Placement order explains several rows. Equal requested sizes put the taller source first, so
    // tall.tga takes columns 0 to 3 and leaves 12, too few for the 16 of wide.tga. In the last row
    // asked.tga takes rows 0 to 3, high.tga 4 to 11 and low.tga 12 to 15. With one key per page,
    // keya.tga goes first, marks page 0 with key 1 although it is too large for it, and lands in
    // page 1; keyb.tga with key 2 must then use page 2.
    const PlacementCase cases[] = {
        {"four quarters of a page, then one too many",
         {Page(16, 16)},
         false,
         0,
         0,
         0,
         {{"q1.tga", 8, 8, false, kRGBA, 0, 0},
          {"q2.tga", 8, 8, false, kRGBA, 0, 0},
          {"q3.tga", 8, 8, false, kRGBA, 0, 0},
          {"q4.tga", 8, 8, false, kRGBA, 0, 0},
          {"q5.tga", 8, 8, false, kRGBA, 0, 0}},
         {{kPacked, Rect(0, 7, 0, 7), 0},
          {kPacked, Rect(0, 7, 8, 15), 0},
          {kPacked, Rect(8, 15, 0, 7), 0},
          {kPacked, Rect(8, 15, 8, 15), 0},
          {kWaiting, kNone, -1}},
         true,
         "Texture 'q5.tga' does not fit in texture pack 'pack' with mipDrop 0!"},
        {"a tall strip uses every row up to its right edge",
         {Page(16, 16)},
         false,
         0,
         0,
         0,
         {{"wide.tga", 16, 1, false, kRGBA, 0, 0}, {"tall.tga", 4, 16, false, kRGBA, 0, 0}},
         {{kWaiting, kNone, -1}, {kPacked, Rect(0, 3, 0, 15), 0}},
         true,
         "Texture 'wide.tga' does not fit in texture pack 'pack' with mipDrop 0!"},
        {"larger than every page and refused",
         {Page(16, 16)},
         false,
         0,
         0,
         0,
         {{"big.tga", 32, 32, false, kRGBA, 0, 0}},
         {{kWaiting, kNone, -1}},
         true,
         "with mipDrop 0!"},
        {"larger than every page and used on its own",
         {Page(16, 16)},
         true,
         0,
         0,
         0,
         {{"big.tga", 32, 32, false, kRGBA, 0, 0}},
         {{kUnpacked, Rect(0, 31, 0, 31), -1}},
         true,
         "Texture 'big.tga' does not fit in texture pack 'pack'!"},
        {"another texel type, used on its own",
         {Page(16, 16, kGrey)},
         true,
         0,
         0,
         0,
         {{"colour.tga", 8, 8, false, kRGBA, 0, 0}},
         {{kUnpacked, Rect(0, 7, 0, 7), -1}},
         true,
         "could not be packed in texture pack 'pack'!"},
        {"a mip drop of 1 halves the block",
         {Page(64, 64)},
         false,
         1,
         0,
         0,
         {{"mipped.tga", 64, 32, true, kRGBA, 0, 0}},
         {{kPacked, Rect(0, 31, 0, 15), 0}},
         false,
         nullptr},
        {"a source without mip levels is copied whole",
         {Page(64, 64)},
         false,
         1,
         0,
         0,
         {{"flat.tga", 16, 16, false, kRGBA, 0, 0}},
         {{kPacked, Rect(0, 15, 0, 15), 0}},
         false,
         "Texture does not have mip-mapping!"},
        {"a page keeps the key of a fragment that did not fit in it",
         {Page(16, 16), Page(32, 32), Page(16, 16)},
         false,
         0,
         TexturePackPageDesc::kRuleOneKeyPerPage,
         0,
         {{"keya.tga", 32, 32, false, kRGBA, 2, 1}, {"keyb.tga", 8, 8, false, kRGBA, 1, 2}},
         {{kPacked, Rect(0, 31, 0, 31), 1}, {kPacked, Rect(0, 7, 0, 7), 2}},
         false,
         nullptr},
        {"only fragments as wide as the page",
         {Page(16, 16)},
         false,
         0,
         TexturePackPageDesc::kRuleMatchWidth,
         0,
         {{"narrow.tga", 8, 8, false, kRGBA, 0, 0}, {"band.tga", 16, 4, false, kRGBA, 0, 0}},
         {{kWaiting, kNone, -1}, {kPacked, Rect(0, 15, 0, 3), 0}},
         true,
         nullptr},
        {"only fragments as tall as the page",
         {Page(16, 16)},
         false,
         0,
         TexturePackPageDesc::kRuleMatchHeight,
         0,
         {{"column.tga", 4, 16, false, kRGBA, 0, 0}, {"short.tga", 4, 8, false, kRGBA, 0, 0}},
         {{kPacked, Rect(0, 3, 0, 15), 0}, {kWaiting, kNone, -1}},
         true,
         nullptr},
        {"a minimum size reserves more than the texels",
         {Page(32, 32)},
         false,
         0,
         0,
         16,
         {{"dot1.tga", 4, 4, false, kRGBA, 0, 0}, {"dot2.tga", 4, 4, false, kRGBA, 0, 0}},
         {{kPacked, Rect(0, 3, 0, 3), 0}, {kPacked, Rect(0, 3, 16, 19), 0}},
         false,
         nullptr},
        {"larger requested sizes first, then taller sources",
         {Page(16, 16)},
         false,
         0,
         0,
         0,
         {{"low.tga", 8, 4, false, kRGBA, 0, 0},
          {"high.tga", 8, 8, false, kRGBA, 0, 0},
          {"asked.tga", 4, 4, false, kRGBA, 5, 0}},
         {{kPacked, Rect(0, 7, 12, 15), 0},
          {kPacked, Rect(0, 7, 4, 11), 0},
          {kPacked, Rect(0, 3, 0, 3), 0}},
         false,
         nullptr},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TexturePackPageDesc desc = MakeDesc(c.pages, c.allowOverflow, c.mipDrop, c.flags);
        if (c.minSide != 0)
        {
            // The minimum widens the reserved block but not the used rectangle: with 16, a 4 x 4
            // source still reports 4 texels a side, while the next one starts at row 16 instead of
            // 4.
            desc.enforceMinSize = 1;
            desc.minWidth = c.minSide;
            desc.minHeight = c.minSide;
        }
        m_sources.clear();
        // Steps of 0x100 give the sources of a case different colours and leave the low byte to
        // LevelColour.
        uint32_t colour = 0xFF102030;
        for (const Source& s : c.sources)
        {
            AddSource(s.name, s.width, s.height, s.mips, s.texelType, colour += 0x100);
        }
        // Opened before the pack is built, so that messages from construction, acquisition and
        // commit are all counted.
        testsupport::ContentCapture content;
        auto pack = std::make_unique<TexturePack>("pack", desc);
        ASSERT_EQ(pack->GetPageTextureCount(), c.pages.size());
        std::vector<int32_t> indices;
        for (const Source& s : c.sources)
        {
            indices.push_back(pack->AcquireFragment(s.name, s.requestedSize, s.key, true));
            // Indices count up in the order of acquisition even though placement sorts by size,
            // which lets outcomes[i] be compared with fragment i below.
            ASSERT_EQ(indices.back(), static_cast<int32_t>(indices.size() - 1));
        }
        // Placement waits until here because the order depends on the whole set: a fragment
        // acquired last may be placed first.
        pack->CommitPending();
        for (size_t i = 0; i < c.outcomes.size(); ++i)
        {
            const PackedFragment& f = pack->GetPackedFragment(i);
            const std::string what = c.sources[i].name;
            EXPECT_EQ(f.state, c.outcomes[i].state) << what;
            EXPECT_EQ(f.textureIndex, c.outcomes[i].textureIndex) << what;
            ExpectRect(f.usedRect, c.outcomes[i].used, what);
        }
        EXPECT_EQ(pack->HasOverflowed(), c.overflowed);
        if (c.message != nullptr)
        {
            EXPECT_EQ(content.Count(c.message), 1u) << c.message;
        }
        // The pack goes first, then the sources, then the warehouse table. Sources left behind
        // would be found by name in the next case.
        pack.reset();
        m_sources.clear();
        Inv::Warehouse::Instance().Flush(FragmentType());
    }
}

// With a mip drop of 1, source level n + 1 becomes page level n. The 64 x 32 source thus takes 32
// x 16 texels of the page, and each level's own colour shows where it went.
TEST_F(TexturePackTest, CopiesTheLevelsBelowTheMipDropIntoThePage)
{
    AddSource("levels.tga", 64, 32, true, kRGBA, 0xFF000010);
    TexturePack pack("pack", MakeDesc({Page(64, 64)}, false, 1, 0));
    ASSERT_EQ(pack.AcquireFragment("levels.tga", 0, 0, true), 0);
    pack.CommitPending();
    const pm::Texture* page = PageTexture(pack, 0);
    ASSERT_NE(page, nullptr);
    // Source level 1 (32 x 16) is page level 0; source level 2 is page level 1.
    EXPECT_EQ(TexelAt(*page, 0, 0, 0, 0), LevelColour(0xFF000010, 1));
    EXPECT_EQ(TexelAt(*page, 0, 0, 31, 15), LevelColour(0xFF000010, 1));
    // The first texels to the right of the block and below it must still be clear, so the copy may
    // not spill over its rectangle.
    EXPECT_EQ(TexelAt(*page, 0, 0, 32, 0), 0u);
    EXPECT_EQ(TexelAt(*page, 0, 0, 0, 16), 0u);
    // The block halves with the page: at level 1 it is 16 x 8, so (15, 7) is its last texel and
    // column 16 is outside.
    EXPECT_EQ(TexelAt(*page, 0, 1, 15, 7), LevelColour(0xFF000010, 2));
    EXPECT_EQ(TexelAt(*page, 0, 1, 16, 0), 0u);
    // Source level 6 is 1 x 1, the last one; page level 5 is 2 x 2, so the copy reaches down to
    // the smallest source level.
    EXPECT_EQ(TexelAt(*page, 0, 5, 0, 0), LevelColour(0xFF000010, 6));
}

// Names are compared after folding case, turning slashes into backslashes and dropping doubled
// separators and single dots, so the three spellings meet in one fragment.
TEST_F(TexturePackTest, AcquiringOneFileTwiceGivesOneFragment)
{
    AddSource("fx/spark.tga", 8, 8, false, kRGBA, 0xFF00FF00);
    TexturePack pack("pack", MakeDesc({Page(16, 16)}, false, 0, 0));
    EXPECT_EQ(pack.AcquireFragment("fx/spark.tga", 2, 0, true), 0);
    EXPECT_EQ(pack.AcquireFragment("FX\\\\.\\Spark.TGA", 5, 0, true), 0);
    EXPECT_EQ(pack.AcquireFragment("fx/spark.tga", 3, 0, true), 0);
    EXPECT_EQ(pack.FindFragment("Fx/SPARK.tga"), 0);
    EXPECT_EQ(pack.FindFragment("fx/other.tga"), -1);
    EXPECT_EQ(pack.GetFragmentCount(), 1u);
    // Repeated requests keep the largest size: 2, then 5, then 3 leaves 5. A later smaller request
    // may not push the fragment back in the placement order.
    EXPECT_EQ(pack.GetPackedFragment(0).requestedSize, 5);
    EXPECT_EQ(pack.GetPackedFragment(0).name, "fx\\spark.tga");
    // An empty name is refused with -1 and adds no fragment.
    EXPECT_EQ(pack.AcquireFragment("", 0, 0, true), -1);
    EXPECT_EQ(pack.GetFragmentCount(), 1u);
}

// Checks building on demand, the half-texel inset and the answers for bad indices. No commit is
// made, so the item, asked for first, gets the top of the page and the default goes below it.
TEST_F(TexturePackTest, QueriesAnswerForTheDefaultFragmentOnABadIndex)
{
    AddSource("default.tga", 8, 8, false, kRGBA, 0xFFFF0000);
    AddSource("item.tga", 8, 8, false, kRGBA, 0xFF0000FF);
    TexturePack pack("pack", MakeDesc({Page(16, 16)}, false, 0, 0, true, "default.tga", true, false,
                                      TexturePackPageDesc::kUVInset));
    ASSERT_NE(pack.GetDefaultFragment(), nullptr);
    // The 7 comes from MakeDesc, not from an AcquireFragment call; the default is made with the
    // pack and has no index among the acquired fragments.
    EXPECT_EQ(pack.GetDefaultFragment()->key, 7);
    ASSERT_EQ(pack.AcquireFragment("item.tga", 0, 0, true), 0);
    // Not committed: a query builds the fragment it asks about, and only that one.
    TexturePackUV uv;
    int32_t face = -1;
    int32_t textureIndex = -1;
    ASSERT_TRUE(pack.GetFragmentPlacement(0, uv, face, textureIndex));
    EXPECT_EQ(face, 0);
    EXPECT_EQ(textureIndex, 0);
    EXPECT_EQ(pack.GetDefaultFragment()->state, kWaiting);
    // Inset by half a texel; the exact rectangle is kept beside it.
    EXPECT_FLOAT_EQ(uv.u, 0.5f / 16);
    EXPECT_FLOAT_EQ(uv.v, 0.5f / 16);
    // The inset takes half a texel off each end, so 8 texels span 7: du is 7 / 16 = 0.4375, where
    // the exact rectangle has 8 / 16 = 0.5.
    EXPECT_FLOAT_EQ(uv.du, 7.0f / 16);
    EXPECT_FLOAT_EQ(uv.dv, 7.0f / 16);
    const PackedFragment& item = pack.GetPackedFragment(0);
    EXPECT_FLOAT_EQ(item.uv.u, 0.0f);
    EXPECT_FLOAT_EQ(item.uv.v, 0.0f);
    EXPECT_FLOAT_EQ(item.uv.du, 0.5f);
    EXPECT_FLOAT_EQ(item.uv.dv, 0.5f);

    // A bad index stands for the default, built below the item at its first use.
    for (const int32_t bad : {-1, 1, 1000})
    {
        ASSERT_TRUE(pack.GetFragmentUV(bad, uv)) << bad;
        // The default takes rows 8 to 15, under the item, so its inset v is (8 + 0.5) / 16 =
        // 0.53125. The later rounds must find it in the same place.
        EXPECT_FLOAT_EQ(uv.v, 8.5f / 16) << bad;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(pack.GetFragmentSize(bad, width, height));
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 8);
        EXPECT_EQ(pack.GetFragmentResource(bad), PageTexture(pack, 0));
    }
    pm::Texture* texture = nullptr;
    ASSERT_TRUE(pack.GetFragmentTextureAndUV(0, texture, uv));
    EXPECT_EQ(texture, PageTexture(pack, 0));
    EXPECT_EQ(TexelAt(*texture, 0, 0, 7, 7), 0xFF0000FFu);
    // Row 8 is the first row of the default, which shows that the bad-index queries copied its
    // texels too and did not just reserve a place.
    EXPECT_EQ(TexelAt(*texture, 0, 0, 0, 8), 0xFFFF0000u);

    // Without a default there is nothing to answer with.
    TexturePack bare("bare", MakeDesc({Page(16, 16)}, false, 0, 0));
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(bare.GetFragmentUV(0, uv));
    EXPECT_FALSE(bare.GetFragmentSize(-1, width, height));
    EXPECT_FALSE(bare.GetFragmentPlacement(3, uv, face, textureIndex));
    EXPECT_FALSE(bare.GetFragmentTextureRef(0).IsValid());
    EXPECT_EQ(bare.GetFragmentResource(0), nullptr);
    EXPECT_FALSE(bare.GetFragmentTextureAndUV(0, texture, uv));
}

TEST_F(TexturePackTest, MissingTexturesFollowTheDefaultRule)
{
    AddSource("default.tga", 8, 8, false, kRGBA, 0xFFFF0000);
    struct Case
    {
        const char* what;
        bool useDefaultForMissing;
        const char* defaultTexture;
        PackedFragment::State state;
        bool textureValid;
        const char* message;
    };
    const Case cases[] = {
        {"shown with the default fragment", true, "default.tga", kPacked, true,
         "NOTE [13] absent.tga: Content Missing!"},
        {"packed as it is without a default", true, nullptr, kPacked, true,
         "Texture 'absent.tga' packed in 'pack' without a proper default texture to use!"},
        {"refused", false, nullptr, kWaiting, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TexturePack pack("pack", MakeDesc({Page(32, 32)}, false, 0, 0, c.useDefaultForMissing,
                                          c.defaultTexture));
        // Acquiring succeeds in all three cases. Whether the file exists is judged at commit, so
        // the capture opened after this line still sees the messages.
        ASSERT_EQ(pack.AcquireFragment("absent.tga", 0, 0, true), 0);
        testsupport::ContentCapture content;
        pack.CommitPending();
        const PackedFragment& missing = pack.GetPackedFragment(0);
        EXPECT_EQ(missing.state, c.state);
        EXPECT_EQ(pack.GetFragmentTextureRef(0).IsValid(), c.textureValid);
        if (c.message != nullptr)
        {
            EXPECT_EQ(content.Count(c.message), 1u) << c.message;
        }
        // Null in the cases without a default texture, which selects between the two checks below.
        const PackedFragment* stand = pack.GetDefaultFragment();
        if (c.state == kPacked && stand != nullptr)
        {
            // No second copy is made: the missing fragment takes over the default's rectangle and
            // is marked, so it uses no page space of its own.
            EXPECT_TRUE(missing.sourceWasDefault);
            ExpectRect(missing.usedRect, stand->usedRect, "same place as the default");
        }
        if (c.state == kPacked && stand == nullptr)
        {
            // The magenta stand-in of the warehouse is packed itself.
            EXPECT_EQ(
                TexelAt(*PageTexture(pack, 0), 0, 0, missing.usedRect.left, missing.usedRect.top),
                ra::TexturePackFragmentTypeInfo::kMissingColour);
        }
    }
}

// A path that climbs out, one with a drive letter and one with an alias prefix are each refused as
// a file. The caller still gets a usable index, and the fragment shows the default.
TEST_F(TexturePackTest, NamesOutsideTheDataRootStandAsMissing)
{
    AddSource("default.tga", 8, 8, false, kRGBA, 0xFFFF0000);
    TexturePack pack("pack", MakeDesc({Page(32, 32)}, false, 0, 0, true, "default.tga"));
    for (const char* name : {"../outside.tga", "c:/windows/system.tga", "data:packs/other.tga"})
    {
        testsupport::ContentCapture content;
        const int32_t index = pack.AcquireFragment(name, 0, 0, true);
        ASSERT_GE(index, 0) << name;
        // The name is judged while it is acquired, unlike a missing file, which is reported at
        // commit.
        EXPECT_EQ(content.Count("is not a path under the data root"), 1u) << name;
        pack.CommitPending();
        EXPECT_TRUE(pack.GetPackedFragment(static_cast<size_t>(index)).sourceWasDefault) << name;
    }
}

// The 16 x 8 page has room for exactly two 8 x 8 blocks. The default must come back at the left
// both times, or the green fragment would end up in its place.
TEST_F(TexturePackTest, ClearAndRebuildPlaceTheDefaultAgain)
{
    AddSource("default.tga", 8, 8, false, kRGBA, 0xFFFF0000);
    AddSource("green.tga", 8, 8, false, kRGBA, 0xFF00FF00);
    TexturePack pack("pack", MakeDesc({Page(16, 8)}, false, 0, 0, true, "default.tga"));
    pack.CommitPending();
    // The pointer is kept across Clear and Rebuild, so the checks below also rely on both reusing
    // the page texture instead of making a new one.
    const pm::Texture* page = PageTexture(pack, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TexelAt(*page, 0, 0, 0, 0), 0xFFFF0000u);

    // Drops the acquired fragments but keeps the default, which is why the next acquisition starts
    // at index 0 again.
    pack.Clear();
    EXPECT_EQ(pack.GetFragmentCount(), 0u);
    ASSERT_EQ(pack.AcquireFragment("green.tga", 0, 0, true), 0);
    pack.CommitPending();
    ExpectRect(pack.GetDefaultFragment()->usedRect, Rect(0, 7, 0, 7), "default after Clear");
    // The page is 8 rows high, so the default fills the first column and the next block moves
    // right to column 8.
    ExpectRect(pack.GetPackedFragment(0).usedRect, Rect(8, 15, 0, 7), "green after Clear");
    EXPECT_EQ(TexelAt(*page, 0, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(*page, 0, 0, 8, 0), 0xFF00FF00u);

    // Unlike Clear, Rebuild keeps the acquired fragments with their indices and places them anew;
    // with the same mip drop they land where they were.
    pack.Rebuild(0);
    EXPECT_EQ(pack.GetDefaultFragment()->state, kPacked);
    EXPECT_EQ(pack.GetPackedFragment(0).state, kPacked);
    EXPECT_EQ(TexelAt(*page, 0, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(*page, 0, 0, 8, 0), 0xFF00FF00u);
}

// Two 16 x 16 sources cannot share a 16 x 16 page. With a mip drop of 1 each shrinks to 8 x 8 and
// both fit, the second starting at row 8.
TEST_F(TexturePackTest, RebuildWithAnotherMipDropPlacesWhatOverflowed)
{
    AddSource("one.tga", 16, 16, true, kRGBA, 0xFF000100);
    AddSource("two.tga", 16, 16, true, kRGBA, 0xFF000200);
    TexturePack pack("pack", MakeDesc({Page(16, 16)}, false, 0, 0));
    pack.AcquireFragment("one.tga", 0, 0, true);
    pack.AcquireFragment("two.tga", 0, 0, true);
    pack.CommitPending();
    EXPECT_TRUE(pack.HasOverflowed());
    EXPECT_EQ(pack.GetPackedFragment(1).state, kWaiting);

    pack.Rebuild(1);
    // The overflow mark belongs to the last placement, so a rebuild in which everything fits
    // clears it.
    EXPECT_FALSE(pack.HasOverflowed());
    EXPECT_EQ(pack.GetMipDrop(), 1);
    ExpectRect(pack.GetPackedFragment(0).usedRect, Rect(0, 7, 0, 7), "one");
    ExpectRect(pack.GetPackedFragment(1).usedRect, Rect(0, 7, 8, 15), "two");
    // Level 1 of two.tga lies here, so the texel is 0xFF000200 + 1; the full-size level would give
    // 0xFF000200.
    EXPECT_EQ(TexelAt(*PageTexture(pack, 0), 0, 0, 0, 8), LevelColour(0xFF000200, 1));
}

// Loads real files instead of warehouse entries. The 8 x 8 one fits the page; the 32 x 32 one is
// too large and, as overflow is allowed, is drawn from its own texture.
TEST_F(TexturePackTest, FragmentsFromFilesAreDrawnFromManagedTextures)
{
    WriteSource("packs/small.dds", 8, 8, true, 0xFF336699);
    // Names are kept in lower case; the file is found whatever its spelling.
    WriteSource("packs/Large.dds", 32, 32, false, 0xFF996633);
    TexturePack pack("pack", MakeDesc({Page(16, 16, kRGBAlpha)}, true, 0, 0));
    const int32_t small = pack.AcquireFragment("packs/small.dds", 0, 0, true);
    const int32_t large = pack.AcquireFragment("Packs/LARGE.dds", 0, 0, true);
    pack.CommitPending();
    EXPECT_EQ(pack.GetPackedFragment(static_cast<size_t>(small)).state, kPacked);
    EXPECT_EQ(TexelAt(*PageTexture(pack, 0), 0, 0, 7, 7), 0xFF336699u);
    // Level 1 of the 8 x 8 file is 4 x 4, so (3, 3) is its last texel. The mip levels must survive
    // both the saving and the packing.
    EXPECT_EQ(TexelAt(*PageTexture(pack, 0), 0, 1, 3, 3), 0xFF336699u + 1);
    EXPECT_EQ(pack.GetPackedFragment(static_cast<size_t>(large)).state, kUnpacked);
    pm::Texture* own = pack.GetFragmentResource(large);
    ASSERT_NE(own, nullptr);
    // The files were made from system textures, but a texture drawn on its own must be one the
    // device can draw from, so its usage is checked.
    EXPECT_EQ(own->GetUsage(), pm::Texture::kUsageManaged);
    EXPECT_EQ(own->GetFormat().width, 32);
    EXPECT_EQ(TexelAt(*own, 0, 0, 31, 31), 0xFF996633u);

    std::vector<pm::Texture*> all;
    pack.CollectTextures(all, false);
    // The order counts as well: page textures come first, then those of unpacked fragments.
    // Passing true leaves out the pages, which fragments share.
    EXPECT_EQ(all, (std::vector<pm::Texture*>{PageTexture(pack, 0), own}));
    std::vector<pm::Texture*> unshared;
    pack.CollectTextures(unshared, true);
    EXPECT_EQ(unshared, std::vector<pm::Texture*>{own});

    std::string text;
    pack.AppendStatistics(text);
    // The page has 16 * 16 = 256 texels and small.dds uses 64, so 192 are free: 192 / 256 is 75
    // percent. The overflowed file is counted apart from the page.
    EXPECT_EQ(text, std::string("Page [0] : (16 x 16) [") + pm::GetTexelTypeAsString(kRGBAlpha) +
                        "]: freePixels = 192 : percent un-used = [75.000000]\n"
                        "Overflow Entries = 1, Overflow Texels[32 x 32]\n");
}

// A page the device will not make is traced and skipped, and the pack works on with the rest.
TEST_F(TexturePackTest, PagesThatCannotBeMadeAreLeftOut)
{
    testsupport::TraceCapture traces("TEXTUREPACK -- Unable to create texture pack page");
    TexturePack flat("flat", MakeDesc({Page(9000, 16), Page(16, 16)}, false, 0, 0));
    EXPECT_EQ(flat.GetPageTextureCount(), 1u);
    EXPECT_EQ(flat.GetPageCount(), 1u);
    // Texture indices count the textures that were made, not the entries of the description: the
    // second entry gets index 0 because the first one failed.
    EXPECT_EQ(flat.GetPage(0).textureIndex, 0);
    EXPECT_EQ(traces.Count(), 1u);

    // Cube faces must be square: six attempts, no page.
    TexturePack cube("cube", MakeDesc({Page(32, 16)}, false, 0, 0, true, nullptr, false, true));
    EXPECT_EQ(cube.GetPageCount(), 0u);
    // The capture is still open, so the one trace of the flat pack and the six of the cube add up
    // to 7; the count below singles out the six.
    EXPECT_EQ(traces.Count(), 7u);
    EXPECT_EQ(traces.Count("[page [32x16/"), 6u);
}

// A cube entry gives six pages, one per face of a single texture. A 16 x 16 block fills a face, so
// each further fragment moves to the next face.
TEST_F(TexturePackTest, DumpsCompressedPagesToTheLogFolder)
{
    AddSource("block0.dds", 16, 16, false, kDXT1, 0xFF0000FF);
    AddSource("block1.dds", 16, 16, false, kDXT1, 0xFF00FF00);
    AddSource("block2.dds", 16, 16, false, kDXT1, 0xFFFF0000);
    TexturePack cube("cube",
                     MakeDesc({Page(16, 16, kDXT1)}, false, 0, 0, true, nullptr, false, true));
    ASSERT_EQ(cube.GetPageCount(), 6u);
    for (const char* name : {"block0.dds", "block1.dds", "block2.dds"})
    {
        cube.AcquireFragment(name, 0, 0, true);
    }
    cube.CommitPending();
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cube.GetPackedFragment(i).face, static_cast<int32_t>(i));
    }
    cube.DumpCompressedTextures();
    // All six pages lie in this one cube texture, so the loop reads the faces from it and compares
    // each with its own dumped file.
    const pm::Texture* page = PageTexture(cube, 0);
    for (int32_t face = 0; face < 6; ++face)
    {
        // The cube is written as six flat files numbered by face, found again through the log
        // alias that SetUp made.
        const std::string name = "log:FX_TexturePack[" + std::to_string(face) + "].dds";
        std::unique_ptr<pm::Texture> dumped =
            pm::Device::Instance()->LoadTexture(name.c_str(), 0, 0);
        ASSERT_NE(dumped, nullptr) << name;
        EXPECT_EQ(dumped->GetFormat().dimension, pm::Texture::kDimension2D);
        EXPECT_EQ(dumped->GetLevelBytes(0, 0), page->GetLevelBytes(face, 0)) << name;
    }

    // A flat page that is not compressed is not written; a compressed one is.
    std::filesystem::remove_all(m_folder / "log");
    // The cube dump left files with the same names in the folder; without emptying it, the checks
    // on [0] and [1] would see those instead.
    std::filesystem::create_directories(m_folder / "log");
    // The colour page comes first on purpose: the compressed one keeps number 1, so the file
    // number follows the page's place in the pack and not the count of files written.
    TexturePack colour("colour", MakeDesc({Page(16, 16), Page(16, 16, kDXT1)}, false, 0, 0));
    colour.DumpCompressedTextures();
    EXPECT_FALSE(std::filesystem::exists(m_folder / "log/FX_TexturePack[0].dds"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "log/FX_TexturePack[1].dds"));
}

// A failed copy is traced but does not stop the remaining levels, and the fragment keeps its
// place.
TEST_F(TexturePackTest, AFailedLevelCopyIsTracedAndTheNextLevelsFollow)
{
    // A "generic" texture may go into a page of another texel type when overflow is not
    // allowed; the device refuses to copy between the types, level after level.
    AddSource("generic:tile.tga", 8, 8, true, kRGBA, 0xFF808080);
    TexturePack pack("pack", MakeDesc({Page(16, 16, kGrey)}, false, 0, 0));
    testsupport::TraceCapture traces("Could not copy new mip");
    ASSERT_EQ(pack.AcquireFragment("generic:tile.tga", 0, 0, true), 0);
    pack.CommitPending();
    EXPECT_EQ(pack.GetPackedFragment(0).state, kPacked);
    const std::vector<std::string> lines = traces.Lines();
    // An 8 x 8 source has the levels 8, 4, 2 and 1, so four copies fail and four lines are
    // expected, in level order.
    ASSERT_EQ(lines.size(), 4u);
    for (size_t level = 0; level < lines.size(); ++level)
    {
        EXPECT_NE(lines[level].find("[" + std::to_string(level) + "] for texture [generic:tile"),
                  std::string::npos)
            << lines[level];
    }
}

// A reload request must give back the same object with its texture still in place, and leave just
// one trace. The fragment is owned by the test and is not in the warehouse.
TEST_F(TexturePackTest, FragmentResourcesAreNotReloadedByTheWarehouse)
{
    auto fragment = std::make_unique<TexturePack::Fragment>(
        MakeTexture(8, 8, false, kRGBA, 0xFF000000, pm::Texture::kUsageSystem));
    fragment->SetName("kept.tga");
    testsupport::TraceCapture traces("TEXTUREPACK -- kept.tga");
    EXPECT_EQ(FragmentType().ReloadResource(fragment.get()), fragment.get());
    EXPECT_NE(fragment->GetTexture(), nullptr);
    EXPECT_EQ(traces.Count(), 1u);
    EXPECT_EQ(FragmentType().GetTypeId(), 13u);
}

// Texture sets and pack fragments share their type id; the warehouse keys its tables by the
// descriptor, so one file name gives each kind its own resource.
TEST_F(TexturePackTest, SetsAndFragmentsOfOneNameStayApartInTheWarehouse)
{
    WriteSource("packs/shared.dds", 8, 8, false, 0xFF123456);
    Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
    ra::TextureSetTypeInfo& sets = ra::TextureSetTypeInfo::Instance();
    ASSERT_EQ(sets.GetTypeId(), FragmentType().GetTypeId());
    // The first round loads both resources. The second asks again when both are present, where a
    // lookup by type id and name alone could return the wrong kind.
    for (int round = 0; round < 2; ++round)
    {
        Inv::Resource* fragment = warehouse.GetResource("packs/shared.dds", FragmentType(),
                                                        Inv::Warehouse::kGetImmediate);
        Inv::Resource* set =
            warehouse.GetResource("packs/shared.dds", sets, Inv::Warehouse::kGetImmediate);
        ASSERT_NE(fragment, nullptr);
        ASSERT_NE(set, nullptr);
        EXPECT_NE(fragment, set) << round;
        EXPECT_NE(dynamic_cast<TexturePack::Fragment*>(fragment->GetData()), nullptr) << round;
        EXPECT_NE(dynamic_cast<ra::TextureSet*>(set->GetData()), nullptr) << round;
    }
    // TearDown flushes the fragment table but not the table of texture sets, so that one must be
    // emptied here.
    warehouse.Flush(sets);
    warehouse.Flush(FragmentType());
}

// Without a device no page can be made and the default cannot load, yet the constructor must
// finish and leave a pack whose queries fail cleanly.
TEST(TexturePackWithoutDevice, AMissingDefaultIsReportedAndLeftOut)
{
    testsupport::StopTestDevice();
    testsupport::ContentCapture content;
    TexturePack pack("pack", MakeDesc({Page(16, 16)}, false, 0, 0, true, "nodefault.tga"));
    EXPECT_EQ(pack.GetPageCount(), 0u);
    EXPECT_EQ(pack.GetDefaultFragment(), nullptr);
    EXPECT_EQ(content.Count("Engine is unable to load 'nodefault.tga'!"), 1u);
    TexturePackUV uv;
    EXPECT_FALSE(pack.GetFragmentUV(0, uv));
    // This test does not use the fixture, so it must empty the fragment table itself.
    Inv::Warehouse::Instance().Flush(FragmentType());
}

// Each change is applied to a fresh copy of the base, so a failure points at the one field that
// the comparison overlooks.
TEST(TexturePackPageDesc, EqualityComparesEveryField)
{
    TexturePackPageDesc base;
    base.Init({Entry{64, 64, kDXT1, "FX Tex1"}}, false, true, 1, true, true, 4, 0, "fx",
              "fx/fx_invisible", 1);
    EXPECT_TRUE(TexturePackPageDescEquals(base, base));
    struct Change
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(TexturePackPageDesc&);
    };
    // Each change must set a value the base does not have, or the copy stays equal and the check
    // fails: mipDrop goes from 1 to 2, and flags from 4 to 0.
    const Change changes[] = {
        {"cubePages", [](TexturePackPageDesc& d) { d.cubePages = 0; }},
        {"entry name", [](TexturePackPageDesc& d) { d.entries[0].name = "FX Tex2"; }},
        {"entry size", [](TexturePackPageDesc& d) { d.entries[0].height = 32; }},
        {"entry texel type", [](TexturePackPageDesc& d) { d.entries[0].texelType = kRGBA; }},
        {"entry count", [](TexturePackPageDesc& d) { d.entries.push_back(d.entries[0]); }},
        {"mipDrop", [](TexturePackPageDesc& d) { d.mipDrop = 2; }},
        {"flags", [](TexturePackPageDesc& d) { d.flags = 0; }},
        {"uvMode", [](TexturePackPageDesc& d) { d.uvMode = 1; }},
        {"name", [](TexturePackPageDesc& d) { d.name = "fx2"; }},
        {"defaultTexture", [](TexturePackPageDesc& d) { d.defaultTexture.clear(); }},
        {"minimum size", [](TexturePackPageDesc& d) { d.minWidth = 4; }},
        {"allowOverflow", [](TexturePackPageDesc& d) { d.allowOverflow = 1; }},
        {"defaultKey", [](TexturePackPageDesc& d) { d.defaultKey = 2; }},
    };
    for (const Change& change : changes)
    {
        TexturePackPageDesc other = base;
        change.apply(other);
        EXPECT_FALSE(TexturePackPageDescEquals(base, other)) << change.what;
    }

    TexturePackPageDesc longName;
    // The temporary string lives until the end of this statement, so Init must copy the name. It
    // cuts the 300 characters to kMaxNameLength and turns a null default texture into an empty
    // string.
    longName.Init({}, false, false, 0, false, false, 0, 0, std::string(300, 'n').c_str(), nullptr,
                  0);
    EXPECT_EQ(longName.name.size(), TexturePackPageDesc::kMaxNameLength);
    EXPECT_TRUE(longName.defaultTexture.empty());
}
}  // namespace

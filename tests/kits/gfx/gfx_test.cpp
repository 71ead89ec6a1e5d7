/*
 * Checks the kit's small value and helper types without a renderer or a movie. Colour transforms
 * and URL building run through tables of inputs and expected results, while the display list, font
 * map and image info are built up by hand and then inspected. Reference-counted objects come from
 * GFxNew and are held by GFxPtr, which gives their reference back at the end of the test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kits/gfx/gfx.h"

namespace
{
// Takes the four multipliers and then the four offsets, both in red, green, blue, alpha order.
// Multipliers are plain factors and offsets are in colour steps of 0 to 255: multiplier 0 with
// offset 255 gives a full channel.
GFxCxform Transform(float r, float g, float b, float a, float ar, float ag, float ab, float aa)
{
    GFxCxform cxform;
    const float mul[4] = {r, g, b, a};
    const float add[4] = {ar, ag, ab, aa};
    for (int i = 0; i < 4; ++i)
    {
        cxform.mul[i] = mul[i];
        cxform.add[i] = add[i];
    }
    return cxform;
}

TEST(GFxCxformTest, AppliesAndComposesLikeNestedClips)
{
    struct Case
    {
        const char* what;
        GFxCxform outer;
        GFxCxform inner;
        uint32_t colour;
        uint32_t expected;
    };
    const GFxCxform identity;
    // Colours are packed as alpha, red, green, blue from the top byte down. The tint row takes red
    // from 255 to 200, or C8, and blue to 0. Alpha in the nested row is 255 x 0.25 = 63.75, which
    // rounds to 64, or 40 in hex.
    const Case cases[] = {
        {"identity", identity, identity, 0x80402010u, 0x80402010u},
        {"fill keeps alpha", Transform(0, 0, 0, 1, 255, 0, 128, 0), identity, 0x7F123456u,
         0x7FFF0080u},
        {"tint by offsets", Transform(1, 1, 1, 1, -55, 0, -255, 0), identity, 0xFFFFFFFFu,
         0xFFC8FF00u},
        {"clamped above", Transform(2, 1, 1, 1, 100, 0, 0, 0), identity, 0xFFC00000u, 0xFFFF0000u},
        {"half alpha inside half alpha", Transform(1, 1, 1, 0.5f, 0, 0, 0, 0),
         Transform(1, 1, 1, 0.5f, 0, 0, 0, 0), 0xFF000000u, 0x40000000u},
        // The inner offset is scaled by the outer multiplier: (0 + 100) x 0.5 + 10.
        {"offsets compose", Transform(0.5f, 1, 1, 1, 10, 0, 0, 0),
         Transform(1, 1, 1, 1, 100, 0, 0, 0), 0xFF000000u, 0xFF3C0000u},
        {"NaN reads as 0", Transform(NAN, 1, 1, 1, 0, 0, 0, 0), identity, 0xFFFFFFFFu, 0xFF00FFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The argument is the transform applied first, as for a clip inside another one; swapping
        // the two would change the row that composes offsets.
        const GFxCxform combined = c.outer.Concatenate(c.inner);
        EXPECT_EQ(combined.Apply(c.colour), c.expected);
        // One combined step has to match two nested ones. This holds for rows whose inner result
        // needs no clamping: a channel cut at 255 halfway would lose what the combined form still
        // carries.
        EXPECT_EQ(combined.Apply(c.colour), c.outer.Apply(c.inner.Apply(c.colour)) & 0xFFFFFFFF);
    }
    EXPECT_TRUE(identity.IsIdentity());
    // An alpha offset of a single step is enough to stop being the identity, so the offsets are
    // tested as well as the multipliers.
    EXPECT_FALSE(Transform(1, 1, 1, 1, 0, 0, 0, 1).IsIdentity());
}

TEST(GFxDisplayListTest, KeepsTheDrawingOrderAcrossKinds)
{
    GFxDisplayList list;
    GFxDisplayQuad quad;
    quad.scissor = list.AddScissor({0, 0, 10, 10});
    list.AddQuad(quad);
    GFxGlyphRun run;
    run.text = u"Hi";
    list.AddGlyphRun(run);
    list.AddQuad(quad);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[1].kind, GFxDisplayList::GlyphRunItem);
    EXPECT_EQ(list.items[2].kind, GFxDisplayList::QuadItem);
    // The index counts within the item's own kind: this is the third item but the second quad,
    // hence 1.
    EXPECT_EQ(list.items[2].index, 1u);
    EXPECT_EQ(list.quads[0].scissor, 0);
    list.Clear();
    EXPECT_TRUE(list.items.empty() && list.quads.empty() && list.scissors.empty());
}

TEST(GFxFontMapTest, MapsNamesWithoutCaseOnce)
{
    GFxPtr<GFxFontMap> map(GFxNew<GFxFontMap>());
    EXPECT_TRUE(map->MapFont("$TitleFont", "DejaVu Sans", GFxFontMap::MFF_Bold, 1.25f));
    // The first mapping wins: a second one under the same name in another case is refused, and the
    // lookup below still finds the first font.
    EXPECT_FALSE(map->MapFont("$titlefont", "Other"));
    EXPECT_FALSE(map->MapFont(nullptr, "Other"));
    GFxFontMap::MapEntry entry;
    ASSERT_TRUE(map->GetFontMapping("$TITLEFONT", &entry));
    EXPECT_EQ(entry.fontName, "DejaVu Sans");
    EXPECT_EQ(entry.flags, GFxFontMap::MFF_Bold);
    EXPECT_EQ(entry.scale, 1.25f);
    EXPECT_FALSE(map->GetFontMapping("$BodyFont", &entry));
    EXPECT_EQ(entry.fontName, "DejaVu Sans");  // a miss leaves the entry alone
}

TEST(GFxURLBuilderTest, PutsRelativeNamesUnderTheParent)
{
    struct Case
    {
        const char* name;
        const char* parent;
        const char* url;
    };
    const Case cases[] = {
        {"icons.uid", "DATA:ui/movies/", "DATA:ui/movies/icons.uid"},
        {"DATA:ui/x.uid", "DATA:ui/movies/", "DATA:ui/x.uid"},
        {"img://portrait", "DATA:ui/", "img://portrait"},
        {"/abs/x.uid", "DATA:ui/", "/abs/x.uid"},
        {"x.uid", "", "x.uid"},
    };
    for (const Case& c : cases)
    {
        GFxURLBuilder::LocationInfo location;
        location.fileName = c.name;
        location.parentPath = c.parent;
        std::string url;
        GFxURLBuilder::DefaultBuildURL(&url, location);
        EXPECT_EQ(url, c.url) << c.name;
    }
}

TEST(GImageInfoTest, EveryPictureHasItsOwnTextureId)
{
    // A new image starts with one reference, which the image info takes over instead of adding its
    // own. The count therefore stays at 1 and the test must not release the image itself.
    GImage* image = GFxNew<GImage>();
    image->width = 8;
    image->height = 4;
    GFxPtr<GImageInfo> a(GFxNew<GImageInfo>(image, "img://a"));
    // An info without a picture still gets its own non-zero id.
    GFxPtr<GImageInfo> b(GFxNew<GImageInfo>());
    EXPECT_NE(a->GetTextureId(), 0u);
    EXPECT_NE(a->GetTextureId(), b->GetTextureId());
    EXPECT_EQ(a->GetWidth(), 8u);
    EXPECT_EQ(a->GetHeight(), 4u);
    EXPECT_EQ(a->GetImage()->GetRefCount(), 1);  // adopted
    EXPECT_EQ(b->GetImage(), nullptr);
}
}  // namespace

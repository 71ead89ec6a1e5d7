/*
 * Builds images by kind code, fills them and derives mip levels. Both templateGenerateMipMip
 * overloads and CreateMipMapInPlace go through GenerateMip, which averages 2 x 2 cells and leaves
 * the pixel format to two callbacks: identity for RGBA32, palette lookup and nearest-entry search
 * for palette images. CreateMipMap allocates the destination and then picks the overload, which
 * checks the size before writing; the in-place form shrinks the image's own fields once the pixels
 * are written.
 */
#include "shared/renderanim/image.h"

#include "engine/debug/trace.h"

// Has to accept the same codes as the switch in CreateImage, where 3 has no case and falls through
// to the fatal stop.
bool IsValidImageType(int32_t kind)
{
    return kind >= IMAGETYPE_RGBA32 && kind <= IMAGETYPE_S3TC128_OTHER && kind != 3;
}

void ReportBltOfOtherType()
{
    dbPrintf("IMAGE -- Can only Blt images of same type");
}

void ReportBltOnChunkmap()
{
    dbPrintf("IMAGE -- Blt function not supported in Chunkmap images");
}

// The new image has zero width and height and a null data pointer until Allocate gives it storage.
Image* CreateImage(int32_t kind)
{
    switch (kind)
    {
        case IMAGETYPE_RGBA32:
            return new Image_RGBA32;
        case IMAGETYPE_L8:
            return new Image_L8;
        case IMAGETYPE_PAL8:
            return new Image_Palette;
        case IMAGETYPE_FLOAT32:
            return new Image_Float32;
        case IMAGETYPE_VECTOR2F:
            return new Image_Vector2f;
        case IMAGETYPE_VECTOR4F:
            return new Image_Vector4f;
        case IMAGETYPE_RGB565:
            return new Image_RGB565;
        case IMAGETYPE_ARGB1555:
            return new Image_ARGB1555;
        case IMAGETYPE_ARGB4444:
            return new Image_ARGB4444;
        case IMAGETYPE_RGB888:
            return new Image_RGB888;
        case IMAGETYPE_DXT1:
            return new Image_DXT1;
        case IMAGETYPE_DXT3:
            return new Image_DXT3;
        case IMAGETYPE_DXT5:
            return new Image_DXT5;
        case IMAGETYPE_S3TC128_OTHER:
            return new Image_S3TC128Other;
        default:
            break;
    }
    dbFatalf("Invalid image type specified");
}

void Fill(Image& image, const Math::Colour& colour)
{
    if (image.GetType() != IMAGETYPE_RGBA32)
    {
        dbFatalf("Fill only handles IMAGETYPE_RGBA32");
    }
    auto& rgba = static_cast<Image_RGBA32&>(image);
    // Widened before multiplying, so the pixel count does not wrap at 32 bits where size_t is 64
    // bits wide.
    const size_t count = size_t{image.GetWidth()} * image.GetHeight();
    for (size_t i = 0; i < count; ++i)
    {
        rgba.GetPixels()[i] = colour;
    }
    image.m_dataSize = static_cast<uint32_t>(count * 4u);
}

namespace
{
// Averages each channel on its own and rounds down: 1, 2, 2, 2 sum to 7 and give 1. The sum is at
// most 1020, so it needs more than the eight bits of a channel.
Math::Colour Average4(const Math::Colour& a, const Math::Colour& b, const Math::Colour& c,
                      const Math::Colour& d)
{
    const auto avg = [](uint8_t p, uint8_t q, uint8_t r, uint8_t s)
    { return static_cast<uint8_t>((unsigned{p} + q + r + s) >> 2); };
    return {avg(a.blue, b.blue, c.blue, d.blue), avg(a.green, b.green, c.green, d.green),
            avg(a.red, b.red, c.red, d.red), avg(a.alpha, b.alpha, c.alpha, d.alpha)};
}

// Tries each entry for the smallest squared distance over all four channels, alpha weighing as
// much as a colour. The largest distance, 4 * 255 * 255 = 260100, fits easily in 32 bits. The
// strict comparison lets the lowest index win a tie.
uint8_t NearestPaletteIndex(const Math::Colour* palette, const Math::Colour& colour)
{
    const auto sq = [](uint8_t p, uint8_t q)
    {
        const int d = int{p} - int{q};
        return static_cast<uint32_t>(d * d);
    };
    uint32_t best = UINT32_MAX;
    uint8_t bestIndex = 0;
    for (size_t i = 0; i < Image_Palette::kPaletteSize; ++i)
    {
        const Math::Colour& p = palette[i];
        const uint32_t distance = sq(p.blue, colour.blue) + sq(p.green, colour.green) +
                                  sq(p.red, colour.red) + sq(p.alpha, colour.alpha);
        if (distance < best)
        {
            best = distance;
            bestIndex = static_cast<uint8_t>(i);
        }
    }
    return bestIndex;
}

// The next mip level of w x h source elements into `out`, dw = (w + 1) / 2 a row. `colour` maps
// an element to its colour, `store` writes an averaged colour. The output never overtakes the
// input, so source and destination may be the same buffer.
template <class Element, class ToColour, class Store>
void GenerateMip(Element* out, const Element* in, uint32_t w, uint32_t h, ToColour colour,
                 Store store)
{
    // Rounds up so that an odd last column gets a pixel of its own: w = 5 gives dw = 3 but halfW =
    // 2, the count of full column pairs.
    const size_t dw = (size_t{w} + 1) / 2;
    const size_t halfW = w / 2;
    for (size_t pair = 0; pair < h / 2; ++pair)
    {
        // In place, row `pair` is written from pair * dw and read from 2 * pair * w, so writes
        // stay at or behind the reads. With w = 4, pair 1 reads from element 8 and writes from
        // element 2. Going backwards would overwrite pixels not yet read.
        const Element* upper = in + 2 * pair * w;
        const Element* lower = upper + w;
        Element* row = out + pair * dw;
        for (size_t x = 0; x < halfW; ++x)
        {
            row[x] = store(Average4(colour(upper[2 * x]), colour(upper[2 * x + 1]),
                                    colour(lower[2 * x]), colour(lower[2 * x + 1])));
        }
        // The odd last column has no right neighbour, so its two pixels count twice each, which
        // gives their plain average. Here halfW is the last index of the output row.
        if (w % 2 != 0)
        {
            const Math::Colour a = colour(upper[w - 1]);
            const Math::Colour b = colour(lower[w - 1]);
            row[halfW] = store(Average4(a, a, b, b));
        }
    }
    // An odd last row has no row below it, so each horizontal pair is averaged alone. With h = 3
    // it is source row 2 and becomes output row 1.
    if (h % 2 != 0)
    {
        const Element* last = in + size_t{h - 1} * w;
        Element* row = out + size_t{h / 2} * dw;
        for (size_t x = 0; x < halfW; ++x)
        {
            const Math::Colour a = colour(last[2 * x]);
            const Math::Colour b = colour(last[2 * x + 1]);
            row[x] = store(Average4(a, a, b, b));
        }
        if (w % 2 != 0)
        {
            // The corner pixel is copied as an element, without the callbacks, so a palette image
            // keeps its exact index here. A 1 x 1 source therefore reduces to itself.
            row[halfW] = last[w - 1];
        }
    }
}

void CheckMipDestination(const Image& destination, const Image& source)
{
    // The sum is taken in 64 bits because adding 1 to a width of UINT32_MAX would wrap to 0 and
    // let a tiny destination pass.
    if (destination.GetWidth() < (uint64_t{source.GetWidth()} + 1) / 2 ||
        destination.GetHeight() < (uint64_t{source.GetHeight()} + 1) / 2)
    {
        dbFatalf("templateGenerateMipMip() : Destination image is too small.");
    }
}
}  // namespace

void templateGenerateMipMip(Image_RGBA32& destination, const Image_RGBA32& source)
{
    CheckMipDestination(destination, source);
    GenerateMip(
        destination.GetPixels(), source.GetPixels(), source.GetWidth(), source.GetHeight(),
        [](const Math::Colour& c) { return c; }, [](const Math::Colour& c) { return c; });
}

void templateGenerateMipMip(Image_Palette& destination, const Image_Palette& source)
{
    CheckMipDestination(destination, source);
    // Indices are looked up and chosen in the source's palette, and the destination's is left
    // alone. The caller has to give the destination the same colours, as CreateMipMap does with
    // its memcpy.
    const Math::Colour* palette = source.GetPalette();
    GenerateMip(
        destination.GetPixels(), source.GetPixels(), source.GetWidth(), source.GetHeight(),
        [palette](uint8_t index) { return palette[index]; },
        [palette](const Math::Colour& c) { return NearestPaletteIndex(palette, c); });
}

Image* CreateMipMap(const Image& source)
{
    // Tested before the kind, so an odd-sized image of an unsupported kind stops the program
    // instead of returning null. Zero counts as even and yields an empty mip.
    if (source.GetWidth() % 2 != 0 || source.GetHeight() % 2 != 0)
    {
        dbFatalf("CreateMipMap only handles images with even width & height");
    }
    if (source.GetType() == IMAGETYPE_RGBA32)
    {
        auto* mip = new Image_RGBA32;
        mip->Allocate(source.GetWidth() / 2, source.GetHeight() / 2, true);
        templateGenerateMipMip(*mip, static_cast<const Image_RGBA32&>(source));
        return mip;
    }
    if (source.GetType() == IMAGETYPE_PAL8)
    {
        const auto& palette = static_cast<const Image_Palette&>(source);
        auto* mip = new Image_Palette;
        mip->Allocate(source.GetWidth() / 2, source.GetHeight() / 2, true);
        std::memcpy(mip->GetPalette(), palette.GetPalette(),
                    sizeof(Math::Colour) * Image_Palette::kPaletteSize);
        templateGenerateMipMip(*mip, palette);
        return mip;
    }
    dbPrintf(
        "IMAGE -- CreateMipMap: Unsupported image type (only supports 32bit or paletted "
        "textures)");
    return nullptr;
}

void CreateMipMapInPlace(Image& image)
{
    if (image.GetType() != IMAGETYPE_RGBA32)
    {
        dbFatalf("CreateMipMap only handles IMAGETYPE_RGBA32");
    }
    auto& rgba = static_cast<Image_RGBA32&>(image);
    const uint32_t w = image.GetWidth();
    const uint32_t h = image.GetHeight();
    // Odd sizes are accepted here, unlike in CreateMipMap. The fields change only afterwards, as
    // the source is still read through the old width and height.
    GenerateMip(
        rgba.GetPixels(), rgba.GetPixels(), w, h, [](const Math::Colour& c) { return c; },
        [](const Math::Colour& c) { return c; });
    image.m_width = (w + 1) / 2;
    image.m_height = (h + 1) / 2;
    // A 5 x 3 image becomes 3 x 2 with 24 bytes. The buffer and its allocated count stay as they
    // were, and a 1 x 1 image stays 1 x 1, so a loop over levels needs its own end condition.
    image.m_dataSize = image.m_width * image.m_height * 4u;
}

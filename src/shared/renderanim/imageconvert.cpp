/*
 * Converts images between kinds by building a new image and leaving the source as it was.
 * ConvertImage picks the path: an equal kind is copied, an RGBA32 target unpacks the source, and a
 * palette target goes through QuantizeToPalette. Compressed sources are decoded block by block,
 * with the colours and alphas worked out per block and then looked up per pixel. The quantizer
 * splits boxes of colour space and then maps each pixel to the box that holds it. The functions
 * share no state, and an image returned by ConvertImage belongs to the caller.
 */
#include "shared/renderanim/imageconvert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/debug/fatal.h"

namespace
{
// Assembling the value from single bytes makes the result little-endian on any host and puts no
// alignment demand on the pointer.
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Blue sits in the low five bits and red in the high five. The fields are scaled by shifting
// weight only, without filling the low bits, so 0xFFFF becomes blue 248, green 252, red 248.
Math::Colour Expand565(uint16_t c)
{
    return {static_cast<uint8_t>((c & 0x1F) * 8), static_cast<uint8_t>(((c >> 5) & 0x3F) * 4),
            static_cast<uint8_t>(((c >> 11) & 0x1F) * 8), 255};
}

uint8_t Lerp(uint8_t a, uint8_t b, float t)
{
    // The float result is cut, not rounded: from 0 to 248 at 0.33 the value is 81.84 and the
    // result 81.
    const float value = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    return static_cast<uint8_t>(static_cast<int>(value));
}

Math::Colour LerpColour(const Math::Colour& a, const Math::Colour& b, float t)
{
    return {Lerp(a.blue, b.blue, t), Lerp(a.green, b.green, t), Lerp(a.red, b.red, t), 255};
}

// The four colours of an 8-byte colour block.
std::array<Math::Colour, 4> BlockColours(const uint8_t* block, bool allowThreeColour)
{
    const uint16_t c0 = ReadU16(block);
    const uint16_t c1 = ReadU16(block + 2);
    std::array<Math::Colour, 4> colours{Expand565(c0), Expand565(c1), {}, {}};
    // The order of the two stored colours selects the mode. With c0 above c1 there are two blends
    // between them; otherwise, where the caller allows it, there is one halfway blend and index 3
    // means transparent black. The raw 16-bit values are compared, as the expanded colours have no
    // such order.
    if (!allowThreeColour || c0 > c1)
    {
        colours[2] = LerpColour(colours[0], colours[1], 0.33f);
        colours[3] = LerpColour(colours[0], colours[1], 0.66f);
    }
    else
    {
        colours[2] = LerpColour(colours[0], colours[1], 0.5f);
        colours[3] = Math::Colour{0, 0, 0, 0};
    }
    return colours;
}

// The sixteen alphas of a block's alpha half, pixel 4r + c.
std::array<uint8_t, 16> BlockAlphas(int32_t kind, const uint8_t* block)
{
    std::array<uint8_t, 16> alphas{};
    if (kind == IMAGETYPE_DXT3)
    {
        for (int r = 0; r < 4; ++r)
        {
            // Each row is one 16-bit word with the leftmost pixel in the low four bits. A nibble
            // becomes the high half of the alpha, so 0xF gives 240 and 0x8 gives 128.
            const uint16_t word = ReadU16(block + 2 * r);
            for (int c = 0; c < 4; ++c)
            {
                alphas[static_cast<size_t>(4 * r + c)] =
                    static_cast<uint8_t>(((word >> (4 * c)) & 0xF) << 4);
            }
        }
        return alphas;
    }
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    std::array<uint8_t, 8> table{};
    table[0] = static_cast<uint8_t>(a0);
    table[1] = static_cast<uint8_t>(a1);
    // The order of the endpoints selects the table. With a0 = 70 and a1 = 0 the six entries
    // between are 60, 50, 40, 30, 20 and 10. With a0 = 0 and a1 = 50 there are four, 10, 20, 30
    // and 40, and the last two entries are fixed at 0 and 255.
    if (a0 > a1)
    {
        for (unsigned i = 1; i < 7; ++i)
        {
            table[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
        }
    }
    else
    {
        for (unsigned i = 1; i < 5; ++i)
        {
            table[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        }
        table[6] = 0;
        table[7] = 255;
    }
    // The 48 index bits are read as two groups of 24, each serving eight pixels, or two rows, at
    // three bits apiece. The second group starts at byte 5 of the block. Masking with 7 keeps the
    // lookup inside the eight table entries.
    for (int half = 0; half < 2; ++half)
    {
        const uint8_t* bits = block + 2 + 3 * half;
        const uint32_t word = uint32_t{bits[0]} | uint32_t{bits[1]} << 8 | uint32_t{bits[2]} << 16;
        for (int i = 0; i < 8; ++i)
        {
            alphas[static_cast<size_t>(8 * half + i)] = table[(word >> (3 * i)) & 7];
        }
    }
    return alphas;
}

// Expects an output already allocated to the source's size, and one of the three DXT kinds as
// source.
void DecodeS3TC(const Image& source, Image_RGBA32& out)
{
    const int32_t kind = source.GetType();
    const size_t blockBytes = kind == IMAGETYPE_DXT1 ? 8 : 16;
    const uint32_t width = source.GetWidth();
    const uint32_t height = source.GetHeight();
    const uint32_t perRow = Image_DXT1::BlocksPerRow(width);
    const size_t blocks = source.GetDataSize() / blockBytes;
    Math::Colour* pixels = out.GetPixels();
    for (size_t i = 0; i < blocks; ++i)
    {
        const uint8_t* block = source.GetData() + i * blockBytes;
        // In a 16-byte block the alpha half comes first and the colour half starts at byte 8; a
        // DXT1 block is the colour half alone.
        const uint8_t* colourBlock = blockBytes == 16 ? block + 8 : block;
        const std::array<Math::Colour, 4> colours =
            BlockColours(colourBlock, kind == IMAGETYPE_DXT1);
        std::array<uint8_t, 16> alphas{};
        if (blockBytes == 16)
        {
            alphas = BlockAlphas(kind, block);
        }
        const uint32_t indices = ReadU32(colourBlock + 4);
        // Blocks run left to right, then down. With four blocks per row, block 6 starts at x = 8,
        // y = 4.
        const size_t x0 = 4 * (i % perRow);
        const size_t y0 = 4 * (i / perRow);
        for (size_t r = 0; r < 4; ++r)
        {
            for (size_t c = 0; c < 4; ++c)
            {
                // Blocks at the right and bottom edges may reach past the image. At a width of 6
                // the second block starts at x = 4, and its columns 2 and 3 are dropped; writing
                // them would spill into the next row or past the buffer.
                if (x0 + c >= width || y0 + r >= height)
                {
                    continue;
                }
                // Two bits per pixel, top left pixel lowest: row 1, column 2 uses bits 12 and 13.
                Math::Colour colour = colours[(indices >> (8 * r + 2 * c)) & 3];
                if (blockBytes == 16)
                {
                    // The separate alpha replaces the one from the colour table. DXT1 keeps the
                    // table's alpha, 255 or, for transparent black, 0.
                    colour.alpha = alphas[4 * r + c];
                }
                pixels[(y0 + r) * width + x0 + c] = colour;
            }
        }
    }
}

// The result is the caller's to delete. An RGBA32 source has no case here, because ConvertImage
// copies equal kinds before it gets this far.
Image_RGBA32* ToRGBA32(const Image& source)
{
    auto out = std::make_unique<Image_RGBA32>();
    out->Allocate(source.GetWidth(), source.GetHeight(), true);
    const size_t count = size_t{source.GetWidth()} * source.GetHeight();
    Math::Colour* pixels = out->GetPixels();
    switch (source.GetType())
    {
        case IMAGETYPE_L8:
        {
            const uint8_t* in = source.GetData();
            for (size_t i = 0; i < count; ++i)
            {
                pixels[i] = {in[i], in[i], in[i], 255};
            }
            break;
        }
        case IMAGETYPE_PAL8:
        {
            const auto& palette = static_cast<const Image_Palette&>(source);
            for (size_t i = 0; i < count; ++i)
            {
                // A byte index cannot leave the 256-entry palette, so no range check is needed.
                // The alpha comes from the palette entry as well.
                pixels[i] = palette.GetPalette()[palette.GetPixels()[i]];
            }
            break;
        }
        case IMAGETYPE_RGB888:
        {
            const Colour_RGB888* in = static_cast<const Image_RGB888&>(source).GetPixels();
            for (size_t i = 0; i < count; ++i)
            {
                pixels[i] = {in[i].blue, in[i].green, in[i].red, 255};
            }
            break;
        }
        case IMAGETYPE_DXT1:
        case IMAGETYPE_DXT3:
        case IMAGETYPE_DXT5:
            DecodeS3TC(source, *out);
            break;
        case IMAGETYPE_RGB565:
        case IMAGETYPE_ARGB1555:
        case IMAGETYPE_ARGB4444:
            dbFatalf("TBD");
        default:
            dbFatalf("Conversion not handled");
    }
    return out.release();
}

Image* CopyImage(const Image& source)
{
    Image* copy = CreateImage(source.GetType());
    copy->Allocate(source.GetWidth(), source.GetHeight(), true);
    if (source.GetDataSize() != 0)
    {
        // Taking the smaller of the two sizes keeps the copy within both buffers.
        std::memcpy(copy->GetData(), source.GetData(),
                    std::min(source.GetDataSize(), copy->GetDataSize()));
    }
    if (source.GetType() == IMAGETYPE_PAL8)
    {
        // The data buffer holds just the indices, so the palette has to be copied on its own.
        std::memcpy(static_cast<Image_Palette*>(copy)->GetPalette(),
                    static_cast<const Image_Palette&>(source).GetPalette(),
                    sizeof(Math::Colour) * Image_Palette::kPaletteSize);
    }
    return copy;
}

// Numbers the channels 0 blue, 1 green, 2 red and 3 alpha. SetChannel must use the same numbering,
// since the box code reads with one and writes with the other.
uint8_t Channel(const Math::Colour& c, int channel)
{
    switch (channel)
    {
        case 0:
            return c.blue;
        case 1:
            return c.green;
        case 2:
            return c.red;
        default:
            return c.alpha;
    }
}

void SetChannel(Math::Colour& c, int channel, uint8_t value)
{
    switch (channel)
    {
        case 0:
            c.blue = value;
            break;
        case 1:
            c.green = value;
            break;
        case 2:
            c.red = value;
            break;
        default:
            c.alpha = value;
            break;
    }
}

// A region of colour space with four channels, whose bounds are both inclusive. Two boxes that
// differ by one step in a channel, such as 10..25 and 26..41, therefore do not overlap.
struct Box
{
    Math::Colour min;
    Math::Colour max;
    uint32_t count = 0;

    bool Contains(const Math::Colour& c) const
    {
        for (int ch = 0; ch < 4; ++ch)
        {
            if (Channel(c, ch) < Channel(min, ch) || Channel(c, ch) > Channel(max, ch))
            {
                return false;
            }
        }
        return true;
    }
};

// Shrinks a box to the smallest bounds around the listed colours it contains. A box from 0 to 255
// that holds just blues 10 and 40 ends up with blue 10..40.
void Tighten(Box& box, const std::vector<Math::Colour>& colours)
{
    // The starting bounds are inverted so that the first colour found sets both of them.
    Math::Colour lo{255, 255, 255, 255};
    Math::Colour hi{0, 0, 0, 0};
    uint32_t count = 0;
    for (const Math::Colour& c : colours)
    {
        if (!box.Contains(c))
        {
            continue;
        }
        ++count;
        for (int ch = 0; ch < 4; ++ch)
        {
            SetChannel(lo, ch, std::min(Channel(lo, ch), Channel(c, ch)));
            SetChannel(hi, ch, std::max(Channel(hi, ch), Channel(c, ch)));
        }
    }
    box.count = count;
    // An empty box keeps its old bounds; storing lo and hi would leave it with a minimum above its
    // maximum.
    if (count != 0)
    {
        box.min = lo;
        box.max = hi;
    }
}

// A strict order over all four channels, which puts equal colours next to each other, as
// std::unique needs.
bool BytewiseLess(const Math::Colour& a, const Math::Colour& b)
{
    for (int ch = 0; ch < 4; ++ch)
    {
        if (Channel(a, ch) != Channel(b, ch))
        {
            return Channel(a, ch) < Channel(b, ch);
        }
    }
    return false;
}
}  // namespace

void QuantizeToPalette(const Image_RGBA32& source, Image_Palette& output, uint32_t maxColours)
{
    output.Allocate(source.GetWidth(), source.GetHeight(), true);
    const size_t count = size_t{source.GetWidth()} * source.GetHeight();
    if (count == 0)
    {
        return;
    }
    // The cap keeps the box count within the array below and each index within a byte.
    maxColours = std::min<uint32_t>(maxColours, Image_Palette::kPaletteSize);
    std::vector<Math::Colour> colours(source.GetPixels(), source.GetPixels() + count);
    // Duplicates are removed, so how often a colour occurs has no influence on where the boxes are
    // cut, and Tighten scans each distinct colour once.
    std::sort(colours.begin(), colours.end(), BytewiseLess);
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());

    std::array<Box, Image_Palette::kPaletteSize> boxes{};
    size_t boxCount = 1;
    boxes[0].min = {0, 0, 0, 0};
    boxes[0].max = {255, 255, 255, 255};
    Tighten(boxes[0], colours);
    if (maxColours >= 2)
    {
        while (boxCount < maxColours)
        {
            size_t bestBox = 0;
            int bestChannel = 0;
            int bestExtent = -1;
            for (size_t b = 0; b < boxCount; ++b)
            {
                for (int ch = 0; ch < 4; ++ch)
                {
                    const int extent = Channel(boxes[b].max, ch) - Channel(boxes[b].min, ch);
                    // Ties go to the later box and channel. A plain greater-than would choose
                    // other cuts and so produce a different palette.
                    if (extent >= bestExtent)
                    {
                        bestExtent = extent;
                        bestBox = b;
                        bestChannel = ch;
                    }
                }
            }
            Box& box = boxes[bestBox];
            const uint8_t lo = Channel(box.min, bestChannel);
            const uint8_t hi = Channel(box.max, bestChannel);
            // If the widest extent is zero, each box holds a single colour and there is nothing
            // left to split. This is how an image with few colours ends early and exact.
            if (lo == hi)
            {
                break;
            }
            // Bounds 10 and 41 give mid 25 and the halves 10..25 and 26..41. The box was
            // tightened, so some colour lies on each bound and neither half is empty.
            const auto mid = static_cast<uint8_t>(lo + (hi - lo) / 2);
            Box& added = boxes[boxCount++];
            // The whole box is copied before either bound moves, so both halves keep the limits of
            // the other three channels. The reference stays valid because the boxes live in a
            // fixed array.
            added = box;
            SetChannel(box.max, bestChannel, mid);
            SetChannel(added.min, bestChannel, static_cast<uint8_t>(mid + 1));
            // A cut in one channel can narrow the others too, and the next choice of the widest
            // box depends on tight bounds.
            Tighten(box, colours);
            Tighten(added, colours);
        }
    }
    for (size_t k = 0; k < boxCount; ++k)
    {
        Math::Colour entry;
        for (int ch = 0; ch < 4; ++ch)
        {
            SetChannel(
                entry, ch,
                static_cast<uint8_t>((Channel(boxes[k].min, ch) + Channel(boxes[k].max, ch)) / 2));
        }
        output.GetPalette()[k] = entry;
    }
    const Math::Colour* pixels = source.GetPixels();
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t index = 0;
        for (size_t k = 0; k < boxCount; ++k)
        {
            // The boxes do not overlap and together hold all source colours, so exactly one
            // matches and the search can stop there.
            if (boxes[k].Contains(pixels[i]))
            {
                index = static_cast<uint8_t>(k);
                break;
            }
        }
        output.GetPixels()[i] = index;
    }
}

Image* ConvertImage(int32_t targetKind, const Image& source)
{
    const int32_t from = source.GetType();
    if (targetKind == from)
    {
        return CopyImage(source);
    }
    switch (targetKind)
    {
        case IMAGETYPE_RGBA32:
            return ToRGBA32(source);
        case IMAGETYPE_L8:
        {
            if (from != IMAGETYPE_PAL8)
            {
                return nullptr;
            }
            auto* grey = new Image_L8;
            grey->Allocate(source.GetWidth(), source.GetHeight(), true);
            if (source.GetDataSize() != 0)
            {
                // The palette indices themselves become the grey values; the palette's colours are
                // not consulted.
                std::memcpy(grey->GetData(), source.GetData(), source.GetDataSize());
            }
            return grey;
        }
        case IMAGETYPE_PAL8:
        {
            if (from == IMAGETYPE_RGBA32)
            {
                auto* palette = new Image_Palette;
                QuantizeToPalette(static_cast<const Image_RGBA32&>(source), *palette, 256);
                return palette;
            }
            if (from == IMAGETYPE_RGB888)
            {
                // The quantizer takes RGBA32, so the picture is widened first, with alpha 255
                // throughout. The temporary is freed on return.
                const std::unique_ptr<Image_RGBA32> rgba(ToRGBA32(source));
                auto* palette = new Image_Palette;
                QuantizeToPalette(*rgba, *palette, 256);
                return palette;
            }
            return nullptr;
        }
        case IMAGETYPE_ARGB4444:
        {
            if (from != IMAGETYPE_RGBA32)
            {
                dbFatalf("Conversion not handled");
            }
            auto* out = new Image_ARGB4444;
            out->Allocate(source.GetWidth(), source.GetHeight(), true);
            const Math::Colour* in = static_cast<const Image_RGBA32&>(source).GetPixels();
            const size_t count = size_t{source.GetWidth()} * source.GetHeight();
            for (size_t i = 0; i < count; ++i)
            {
                // Each channel keeps its high four bits. Blue 0x12, green 0x34, red 0x56 and alpha
                // 0x78 pack to 0x7531.
                out->GetPixels()[i].bits =
                    static_cast<uint16_t>((in[i].blue >> 4) | (in[i].green >> 4) << 4 |
                                          (in[i].red >> 4) << 8 | (in[i].alpha >> 4) << 12);
            }
            return out;
        }
        case IMAGETYPE_RGB888:
        {
            if (from != IMAGETYPE_RGBA32)
            {
                dbFatalf("Conversion not handled");
            }
            auto* out = new Image_RGB888;
            out->Allocate(source.GetWidth(), source.GetHeight(), true);
            const Math::Colour* in = static_cast<const Image_RGBA32&>(source).GetPixels();
            const size_t count = size_t{source.GetWidth()} * source.GetHeight();
            for (size_t i = 0; i < count; ++i)
            {
                // The alpha is dropped, and the order turns from blue first to red first.
                out->GetPixels()[i] = {in[i].red, in[i].green, in[i].blue};
            }
            return out;
        }
        default:
            dbFatalf("Conversion not handled");
    }
}

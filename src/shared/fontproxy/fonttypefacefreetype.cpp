/*
 * Rasterises letters on demand from a FreeType face and keeps them in texture pages. GetLetter
 * tries the cache of finished letters, then the list of failed codes, and only then makes a letter
 * through Measure, FindRoom and Rasterise. Measure leaves its glyph in the face's single slot and
 * Rasterise renders it from there, so nothing that loads another glyph may run between the two. A
 * letter's image is a whole cell, as wide as the advance and as tall as the face's cell, with the
 * glyph already placed on the baseline. The cache and the failed list stay sorted by code, because
 * both are searched by halving.
 */
#include "shared/fontproxy/fonttypefacefreetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"

namespace
{
// Gives the first entry whose code is not below the one asked for. That is either the match or the
// place where a new entry keeps the order, so the caller must compare the code itself.
template <class Entry>
auto LowerBoundByCode(std::vector<Entry>& entries, uint16_t code)
{
    return std::lower_bound(entries.begin(), entries.end(), code,
                            [](const Entry& entry, uint16_t key) { return entry.first < key; });
}

// One texel of coverage: white, the coverage in the alpha bits.
uint32_t CoverageTexel(uint8_t coverage, const pm::Texture::Layout& layout)
{
    // Keeps the top bits of the coverage. With 8 alpha bits at bit 24, coverage 0x80 becomes
    // 0x80FFFFFF; with 4 bits at bit 12 it becomes 0x8FFF.
    const uint32_t alpha =
        layout.alphaBits == 0 ? 0u : (static_cast<uint32_t>(coverage) >> (8 - layout.alphaBits));
    // Sets all bits below the alpha. A 32-bit value must not be shifted by 32 or more, hence the
    // separate case.
    const uint32_t colourBits = layout.alphaShift >= 32 ? ~0u : (1u << layout.alphaShift) - 1u;
    return (alpha << layout.alphaShift) | colourBits;
}
}  // namespace

// Takes ownership of the face, which must already have its pixel size and Unicode charmap set:
// Measure uses whatever is current in it.
FontTypefaceFreeType::FontTypefaceFreeType(const char* name, std::string definitionPath,
                                           FT_FaceRec_* face, const FaceMetrics& metrics,
                                           FontTypefaceFactoryFreeType& factory)
    : m_definitionPath(std::move(definitionPath)),
      m_face(face),
      m_metrics(metrics),
      m_factory(factory)
{
    SetName(name);
}

FontTypefaceFreeType::~FontTypefaceFreeType()
{
    if (m_face != nullptr)
    {
        FT_Done_Face(m_face);
    }
}

// The returned pointer stays good while the cache grows: the vector holds pointers to letters, so
// an insertion moves those pointers and not the letters.
const FontTypeface::Letter* FontTypefaceFreeType::GetLetter(uint16_t code)
{
    const auto cached = LowerBoundByCode(m_letters, code);
    if (cached != m_letters.end() && cached->first == code)
    {
        return cached->second.get();
    }
    // Without this check, text that repeats an unavailable character would load its glyph and
    // print the failure again at each request.
    if (HasFailed(code))
    {
        return nullptr;
    }
    std::unique_ptr<Letter> letter = MakeLetter(code);
    if (!letter)
    {
        RememberFailure(code);
        return nullptr;
    }
    // The search above is still valid: making a letter does not touch the cache.
    return m_letters.emplace(cached, code, std::move(letter))->second.get();
}

// The next letter is ignored, so there is no kerning: the distance depends on this letter alone.
uint16_t FontTypefaceFreeType::GetAdvance(const Letter* letter, const Letter*) const
{
    if (letter == nullptr)
    {
        return 0;
    }
    return static_cast<uint16_t>(std::clamp<int32_t>(letter->metrics.advanceX, 0, 0xFFFF));
}

// A cell of 23 pixels with a gap of 2 gives 25.
uint16_t FontTypefaceFreeType::GetLineHeight() const
{
    return static_cast<uint16_t>(
        std::clamp<int32_t>(m_metrics.cellHeight + m_metrics.lineGap, 0, 0xFFFF));
}

// Only measures the missing character, so it takes no page space. It does load a glyph on each
// call and so replaces the one in the face's slot.
bool FontTypefaceFreeType::IsValid()
{
    LetterMetrics metrics;
    return Measure(m_missingChar, metrics);
}

uint16_t FontTypefaceFreeType::GetSpecialChar(int32_t index) const
{
    switch (index)
    {
        case kMissingChar:
            return m_missingChar;
        case kSpaceChar:
            return m_spaceChar;
        default:
            return 0;
    }
}

void FontTypefaceFreeType::SetSpecialChar(int32_t index, uint16_t code)
{
    if (index == kMissingChar)
    {
        m_missingChar = code;
    }
    else if (index == kSpaceChar)
    {
        m_spaceChar = code;
    }
}

const pm::Texture* FontTypefaceFreeType::GetPageTexture(uint32_t pageIndex) const
{
    return pageIndex < m_pages.size() ? m_pages[pageIndex]->texture.get() : nullptr;
}

bool FontTypefaceFreeType::Measure(uint16_t code, LetterMetrics& out)
{
    // Index 0 is the font's own "missing glyph" image. It is refused, so that the layout draws the
    // configured missing character instead.
    const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
    if (glyph == 0)
    {
        return false;
    }
    // Counted before the load, so failed loads are included.
    m_factory.CountGlyphLoad();
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_DEFAULT) != 0)
    {
        return false;
    }
    // Rounds 1/64 pixels to the nearest whole pixel: 525 gives 8 and 550 gives 9.
    const auto advance = static_cast<int32_t>((m_face->glyph->advance.x + 32) >> 6);
    if (advance < 0)
    {
        return false;
    }
    const int32_t height = m_metrics.cellHeight;
    // In field order: cell, bitmap, origin, advance. The bitmap size is that of the cell, not of
    // the inked part: an advance of 9 in a 23 pixel cell gives {9, 23, 9, 23, 0, 0, 9, 0}.
    out = {advance, height, advance, height, 0, 0, advance, 0};
    return true;
}

bool FontTypefaceFreeType::FindRoom(int32_t width, int32_t height, Placement& out)
{
    // The cell is written at the top left of the space, so the two extra texels lie to its right
    // and below it and separate it from its neighbours. A 9 x 23 cell takes 11 x 25.
    const uint32_t needWidth = static_cast<uint32_t>(width) + 2;
    const uint32_t needHeight = static_cast<uint32_t>(height) + 2;
    // Tested first, because a letter larger than an empty page would otherwise create a page for
    // nothing.
    if (kPageSide < needWidth || kPageSide < needHeight)
    {
        dbPrintf("Unable to allocate letter of size %d x %d using texture of size %d x %d",
                 static_cast<int32_t>(needWidth), static_cast<int32_t>(needHeight),
                 static_cast<int32_t>(kPageSide), static_cast<int32_t>(kPageSide));
        return false;
    }
    // Earlier pages are tried first, so gaps left in them are filled before another texture is
    // created.
    for (size_t index = 0; index < m_pages.size(); ++index)
    {
        if (m_pages[index]->packer.Allocate(needWidth, needHeight, out.x, out.y))
        {
            out.pageIndex = static_cast<uint32_t>(index);
            return true;
        }
    }

    pm::Device* device = pm::Device::Instance();
    auto page = std::make_unique<Page>();
    if (device != nullptr)
    {
        pm::Texture::Format format;
        format.width = static_cast<int32_t>(kPageSide);
        format.height = static_cast<int32_t>(kPageSide);
        format.depth = 0;
        format.dimension = pm::Texture::kDimension2D;
        format.texelType = pm::Texture::kTexelColour32Alpha;
        format.mipFlag = 0;
        const int32_t usage = device->IsFormatSupported(format, pm::Texture::kUsageDefault)
                                  ? pm::Texture::kUsageManaged
                                  : pm::Texture::kUsageSystem;
        page->texture = device->CreateTexture(format, "Font texture page", usage);
    }
    // Covers both a missing device and a texture that could not be created.
    if (!page->texture)
    {
        dbPrintf("Unable to allocate texture page");
        return false;
    }
    // The page joins m_pages only after this succeeds; on failure it is released with its texture.
    if (!page->packer.Allocate(needWidth, needHeight, out.x, out.y))
    {
        dbPrintf("Unable to find space in texture page");
        return false;
    }
    // The size before the push is the index the new page gets.
    out.pageIndex = static_cast<uint32_t>(m_pages.size());
    m_pages.push_back(std::move(page));
    return true;
}

bool FontTypefaceFreeType::Rasterise(uint16_t code, const LetterMetrics& metrics,
                                     const Placement& at)
{
    pm::Texture* texture = m_pages[at.pageIndex]->texture.get();
    if (texture == nullptr)
    {
        dbPrintf("No texture to copy image into of letter (0x%04x) for font (%s).",
                 static_cast<unsigned>(code), GetName());
        return false;
    }
    const int32_t width = metrics.bitmapWidth;
    const int32_t height = metrics.bitmapHeight;
    // A letter with no advance has no image but still succeeds, so it is cached as a letter and
    // not as a failure.
    if (width == 0 || height == 0)
    {
        return true;
    }
    // The glyph measured is still in the face's slot: rendered there, not loaded again.
    if (FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0 ||
        m_face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        // The copy below reads one byte per pixel, so a bitmap in another layout, such as the one
        // bit per pixel of some embedded bitmaps, is refused.
        return false;
    }
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    // The glyph's image in the cell: its left edge at bitmap_left, its top bitmap_top above the
    // baseline, which lies `ascent` below the cell's top.
    const int32_t glyphLeft = m_face->glyph->bitmap_left;
    // With an ascent of 18 and a bitmap_top of 14 the image starts in cell row 4. A glyph that
    // rises above the ascent gives a negative value, and its rows above the cell are not copied.
    const int32_t glyphTop = m_metrics.ascent - m_face->glyph->bitmap_top;
    const auto glyphWidth = static_cast<int32_t>(bitmap.width);
    const auto glyphRows = static_cast<int32_t>(bitmap.rows);
    const int32_t pitch = bitmap.pitch;

    pm::Texture::Region region;
    region.x = static_cast<int32_t>(at.x);
    region.y = static_cast<int32_t>(at.y);
    region.width = width;
    region.height = height;
    pm::Texture::LockResult lock;
    if (!texture->Lock(region, 1, lock))
    {
        dbPrintf("Unable to lock texture for copying letter.");
        return false;
    }
    const pm::Texture::Layout& layout = texture->GetLayout();
    // An unsuitable texel size skips the copy loop but still reaches Unlock, which has to follow
    // the successful Lock.
    bool copied = layout.bitsPerTexel == 16 || layout.bitsPerTexel == 32;
    if (!copied)
    {
        dbPrintf("Texture doesn't have an acceptable format.");
    }
    for (int32_t row = 0; copied && row < height; ++row)
    {
        uint8_t* out = lock.data + static_cast<ptrdiff_t>(row) * lock.rowPitch;
        const int32_t glyphRow = row - glyphTop;
        const uint8_t* source = nullptr;
        if (glyphRow >= 0 && glyphRow < glyphRows)
        {
            // A negative pitch stores the rows bottom-up.
            const int32_t stored = pitch >= 0 ? glyphRow : glyphRows - 1 - glyphRow;
            source = bitmap.buffer + static_cast<ptrdiff_t>(stored) * std::abs(pitch);
        }
        // Writes every column of the cell, with coverage 0 wherever the glyph has no pixel, so
        // nothing the page held there before shows through.
        for (int32_t column = 0; column < width; ++column)
        {
            // With a glyphLeft of 2, cell column 5 reads glyph column 3, and columns 0 and 1 are
            // blank. Parts of the glyph left of the pen or beyond the advance fall outside the
            // cell and are dropped.
            const int32_t glyphColumn = column - glyphLeft;
            const uint8_t coverage =
                source != nullptr && glyphColumn >= 0 && glyphColumn < glyphWidth
                    ? source[glyphColumn]
                    : 0;
            const uint32_t texel = CoverageTexel(coverage, layout);
            if (layout.bitsPerTexel == 32)
            {
                // Copied as bytes, so the row address needs no particular alignment.
                std::memcpy(out + column * 4, &texel, 4);
            }
            else
            {
                const auto texel16 = static_cast<uint16_t>(texel);
                std::memcpy(out + column * 2, &texel16, 2);
            }
        }
    }
    texture->Unlock();
    if (!copied)
    {
        dbPrintf("Unable to copy glyph image into texture for letter (0x%04x) of font (%s).",
                 static_cast<unsigned>(code), GetName());
    }
    return copied;
}

// Nothing is stored until every step has succeeded; on null, GetLetter records the code as failed
// and does not try it again.
std::unique_ptr<FontTypeface::Letter> FontTypefaceFreeType::MakeLetter(uint16_t code)
{
    const auto printCode = static_cast<unsigned>(code);
    LetterMetrics metrics;
    if (!Measure(code, metrics))
    {
        dbPrintf("Unable to determine texture size for letter (0x%04x) of font (%s).", printCode,
                 GetName());
        return nullptr;
    }
    // The factory already refuses faces with a taller cell, so for its typefaces this catches
    // letters that are too wide.
    const int32_t limit = FontTypefaceFactoryFreeType::kMaxLetterSide;
    if (metrics.bitmapWidth > limit || metrics.bitmapHeight > limit)
    {
        dbPrintf("Letter (0x%04x) of font (%s) is too big to be rasterized.", printCode, GetName());
        return nullptr;
    }
    Placement at;
    if (!FindRoom(metrics.bitmapWidth, metrics.bitmapHeight, at))
    {
        dbPrintf("Unable to allocate texture space for letter (0x%04x) of font (%s). Size: %dx%d.",
                 printCode, GetName(), metrics.cellWidth, metrics.cellHeight);
        return nullptr;
    }
    if (!Rasterise(code, metrics, at))
    {
        // The space taken in the page stays taken.
        dbPrintf("Unable to rasterize letter (0x%04x) of font (%s).", printCode, GetName());
        return nullptr;
    }
    auto letter = std::make_unique<Letter>();
    const auto side = static_cast<float>(kPageSide);
    letter->code = code;
    letter->pageIndex = at.pageIndex;
    // Texture positions are fractions of the page side: on a page of 256 texels, x = 64 would give
    // 0.25.
    letter->textureLeft = static_cast<float>(at.x) / side;
    letter->textureTop = static_cast<float>(at.y) / side;
    letter->textureWidth = static_cast<float>(metrics.bitmapWidth) / side;
    letter->textureHeight = static_cast<float>(metrics.bitmapHeight) / side;
    // The letter's xOffset and yOffset stay 0, because the glyph's own offsets were applied inside
    // the cell when it was copied.
    letter->metrics = metrics;
    letter->width = static_cast<uint16_t>(metrics.bitmapWidth);
    letter->height = static_cast<uint16_t>(metrics.bitmapHeight);
    return letter;
}

bool FontTypefaceFreeType::HasFailed(uint16_t code) const
{
    return std::binary_search(m_failed.begin(), m_failed.end(), code);
}

void FontTypefaceFreeType::RememberFailure(uint16_t code)
{
    // Inserted in place to keep the order HasFailed searches by. GetLetter has already checked
    // that the code is absent, so no duplicates arise.
    m_failed.insert(std::lower_bound(m_failed.begin(), m_failed.end(), code), code);
}

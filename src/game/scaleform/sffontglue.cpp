/*
 * Supplies letter widths, font metrics and textured glyph quads from FreeType typefaces. These
 * queries lock the mutex and ask FindFace for a face, which comes from the cache or is made on
 * first request: ResolveFamily turns the requested name into a family and MakeTypeface builds it
 * at a pixel size. Faces stay until destruction and their number is bounded, so a request may get
 * a face of another size plus a scale for its measures. Without a typeface, widths and metrics
 * come from the base class and no quads are added.
 */
#include "game/scaleform/sffontglue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fonttypeface.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "shared/fontproxy/fonttypefacefreetype.h"

namespace
{
constexpr const char* kFontFolder = "DATA:Font/";

// Font and family names go into a definition text: letters, digits, spaces and a few marks only.
bool IsPlainFamily(std::string_view family)
{
    // Quotes, braces and slashes are refused, since the name is pasted between quotes in Lua text
    // and into a file path.
    if (family.empty() || family.size() > 64)
    {
        return false;
    }
    return std::all_of(family.begin(), family.end(),
                       [](char c)
                       {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' ||
                                  c == '.';
                       });
}

// The pixel size of a requested size: rounded, at least 1.
int32_t PixelSizeOf(float size)
{
    // Written as a negated comparison so that NaN also ends up here, as 1. Sizes from 4096 up
    // become 4096, which keeps the rounding within int32_t; 12.5 becomes 13.
    if (!(size >= 1.0f))
    {
        return 1;
    }
    if (!(size < 4096.0f))
    {
        return 4096;
    }
    return static_cast<int32_t>(std::lround(size));
}
}  // namespace

SFFontGlue::SFFontGlue() : m_factory(std::make_unique<FontTypefaceFactoryFreeType>()) {}

// Counts cache entries, including those whose typeface could not be made.
size_t SFFontGlue::GetFaceCount()
{
    const std::lock_guard lock(m_mutex);
    return m_faces.size();
}

SFFontGlue::~SFFontGlue()
{
    // Typefaces draw with the factory's FreeType library: they go first.
    m_faces.clear();
}

// Starts with the requested name as the family, so each early return leaves a usable answer. The
// definition can replace the family and can switch bold on, but never off: a bold request stays
// bold even if the definition says false.
void SFFontGlue::ResolveFamily(const char* fontName, bool& bold, std::string& family) const
{
    family = fontName != nullptr ? fontName : "";
    if (!IsPlainFamily(family))
    {
        return;
    }
    // The database's definition of the font, or the font folder's file of that name when the
    // database does not hold it.
    FontDB* fonts = FontDB::Instance();
    FontTypeface* known = fonts != nullptr ? fonts->FindTypeface(family) : nullptr;
    const std::string path =
        known != nullptr ? known->GetDefinitionPath() : std::string(kFontFolder) + family + ".fnt";
    Velloc definition("", false);
    if (fs::FilePath::GetFileType(path) != fs::FileTypeFile ||
        !VellocSave::LoadLua(definition, path.c_str()) || !definition.PushTable("font"))
    {
        return;
    }
    std::string name;
    if (definition.GetString("name", name))
    {
        family = name;
    }
    bool definitionBold = false;
    if (definition.GetBoolean("bold", definitionBold))
    {
        bold = bold || definitionBold;
    }
}

// Builds a small font definition as Lua text and lets the factory create the typeface from it.
// Null at any failed step, which FindFace answers with the fallback family.
std::unique_ptr<FontTypeface> SFFontGlue::MakeTypeface(const std::string& family, bool bold,
                                                       int32_t pixelSize)
{
    // Checked again here because the family may now be the name read from a definition file, which
    // ResolveFamily does not check.
    if (!IsPlainFamily(family))
    {
        return nullptr;
    }
    std::string file;
    int32_t faceIndex = 0;
    // Only asks whether the factory has a face file for this family and weight; the path and index
    // found are not used further.
    if (!m_factory->FindFaceFile(family, bold, file, faceIndex))
    {
        return nullptr;
    }
    const std::string text = "font = { type = \"FreeType\", name = \"" + family +
                             "\", bold = " + (bold ? "true" : "false") +
                             ", sizeDefault = " + std::to_string(pixelSize) + ", sizeLock = true }";
    Velloc definition("", false);
    if (!VellocSave::LoadLuaText(definition, text, "ui font") || !definition.PushTable("font"))
    {
        return nullptr;
    }
    // The typeface name carries family, size and weight, such as "ui:Arial:24b", so different
    // variants get different names.
    const std::string name = "ui:" + family + ":" + std::to_string(pixelSize) + (bold ? "b" : "");
    std::unique_ptr<FontTypeface> typeface = m_factory->Create(name.c_str(), "ui font", definition);
    if (typeface == nullptr || !typeface->IsValid())
    {
        return nullptr;
    }
    return typeface;
}

// Callers must hold m_mutex, as the cache is searched and extended here. The returned typeface
// pointer stays valid when m_faces grows, because the vector moves the owning pointers and not the
// typefaces.
SFFontGlue::FaceUse SFFontGlue::FindFace(const char* fontName, float size, uint8_t style)
{
    const int32_t pixelSize = PixelSizeOf(size);
    bool bold = (style & GFxGlyphRun::Bold) != 0;
    const std::string name = base::ToLowerAscii(fontName != nullptr ? fontName : "");
    // The key uses the lower-case requested name, the rounded size and the requested weight:
    // "Arial" at 23.7 in bold gives "arial:24b". Style bits other than Bold do not separate faces.
    const std::string key = name + ':' + std::to_string(pixelSize) + (bold ? "b" : "");
    const auto use = [pixelSize](const Face& face)
    {
        FaceUse out;
        out.typeface = face.typeface.get();
        // Converts measures at the made size to the requested size: a face made at 24 and asked
        // for at 30 gives 1.25.
        out.scale = static_cast<float>(pixelSize) / static_cast<float>(face.madeSize);
        out.ascent = face.ascent;
        return out;
    };
    for (const Face& face : m_faces)
    {
        if (face.key == key)
        {
            return use(face);
        }
    }
    // With a full cache no face is added. The closest made size of the same name and weight is
    // scaled instead, or an empty FaceUse is returned when there is none.
    if (m_faces.size() >= kMaxFaces)
    {
        const Face* nearest = nullptr;
        for (const Face& face : m_faces)
        {
            if (face.typeface != nullptr && face.name == name && face.bold == bold &&
                (nearest == nullptr ||
                 std::abs(face.madeSize - pixelSize) < std::abs(nearest->madeSize - pixelSize)))
            {
                nearest = &face;
            }
        }
        return nearest != nullptr ? use(*nearest) : FaceUse();
    }

    std::string family;
    // ResolveFamily may turn bold on, so the requested weight is kept for the cache entry; the
    // nearest-size search above compares against requests, not against the resolved weight.
    const bool askedBold = bold;
    ResolveFamily(fontName, bold, family);
    Face face;
    face.key = key;
    face.name = name;
    face.bold = askedBold;
    // Larger requests share the largest made size and reach their own through the scale, though
    // each still takes a cache entry under its own key.
    face.madeSize = std::min(pixelSize, kLargestPixelSize);
    face.typeface = MakeTypeface(family, bold, face.madeSize);
    if (face.typeface == nullptr && !base::EqualsNoCase(family, kFallbackFamily))
    {
        face.typeface = MakeTypeface(kFallbackFamily, bold, face.madeSize);
    }
    if (const auto* freeType = dynamic_cast<const FontTypefaceFreeType*>(face.typeface.get()))
    {
        face.ascent = freeType->GetFaceMetrics().ascent;
    }
    // Stored even without a typeface, so a font that cannot be made is not looked up and loaded
    // again on each request.
    m_faces.push_back(std::move(face));
    return use(m_faces.back());
}

float SFFontGlue::GetAdvance(const char* fontName, float size, uint8_t style, char32_t codePoint)
{
    const std::lock_guard lock(m_mutex);
    const FaceUse face = FindFace(fontName, size, style);
    if (face.typeface == nullptr)
    {
        return GFxGlyphSource::GetAdvance(fontName, size, style, codePoint);
    }
    // Letters are looked up by 16-bit code, so code points above 0xFFFF become 0 and are measured
    // as the missing character.
    const uint16_t code = codePoint <= 0xFFFF ? static_cast<uint16_t>(codePoint) : 0;
    const FontTypeface::Letter* letter = code != 0 ? face.typeface->GetLetter(code) : nullptr;
    if (letter == nullptr)
    {
        letter =
            face.typeface->GetLetter(face.typeface->GetSpecialChar(FontTypeface::kMissingChar));
    }
    return static_cast<float>(face.typeface->GetAdvance(letter, nullptr)) * face.scale;
}

GFxFontMetrics SFFontGlue::GetMetrics(const char* fontName, float size, uint8_t style)
{
    const std::lock_guard lock(m_mutex);
    const FaceUse face = FindFace(fontName, size, style);
    if (face.typeface == nullptr)
    {
        return GFxGlyphSource::GetMetrics(fontName, size, style);
    }
    const auto* freeType = dynamic_cast<const FontTypefaceFreeType*>(face.typeface);
    GFxFontMetrics metrics;
    if (freeType != nullptr)
    {
        const FontTypefaceFreeType::FaceMetrics& m = freeType->GetFaceMetrics();
        metrics.ascent = static_cast<float>(m.ascent) * face.scale;
        // Descent is what the cell has below the baseline: ascent 20 in a cell of 26 at scale 0.5
        // gives 10 and 3. A typeface of another kind keeps the default ascent and descent.
        metrics.descent = static_cast<float>(m.cellHeight - m.ascent) * face.scale;
    }
    metrics.lineHeight = static_cast<float>(face.typeface->GetLineHeight()) * face.scale;
    return metrics;
}

void SFFontGlue::AppendGlyphQuads(const GFxGlyphRun& run, std::vector<GlyphQuad>& out)
{
    const std::lock_guard lock(m_mutex);
    const FaceUse face = FindFace(run.fontName.c_str(), run.size, run.style);
    if (face.typeface == nullptr || run.text.empty())
    {
        return;
    }
    FontTypeface& typeface = *face.typeface;
    const float scale = face.scale;
    // Given positions count only when there is one per UTF-16 unit; otherwise the letters are laid
    // out from the run's origin by their advances.
    const bool placed = run.positions.size() == run.text.size();
    float penX = run.origin.x;
    for (size_t i = 0; i < run.text.size(); ++i)
    {
        const char16_t code = run.text[i];
        // Half of a surrogate pair is no character by itself, so it is drawn as the missing
        // character.
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        const FontTypeface::Letter* letter =
            surrogate ? nullptr : typeface.GetLetter(static_cast<uint16_t>(code));
        if (letter == nullptr)
        {
            letter = typeface.GetLetter(typeface.GetSpecialChar(FontTypeface::kMissingChar));
        }
        const GFxPoint pen = placed ? run.positions[i] : GFxPoint{penX, run.origin.y};
        // Advanced before the skips below, so spaces and letters without a picture still move the
        // pen.
        penX = pen.x + static_cast<float>(typeface.GetAdvance(letter, nullptr)) * scale;
        if (letter == nullptr || code == u' ' || letter->width == 0 || letter->height == 0)
        {
            continue;
        }
        const pm::Texture* page = typeface.GetPageTexture(letter->pageIndex);
        if (page == nullptr)
        {
            continue;
        }
        // Whole pixels at the made size keep the glyphs crisp.
        GlyphQuad quad;
        // The pen is floored before the scaled offsets are added. With scale 1, pen (10.6, 100.4),
        // ascent 20 and offsets 2 and 3, left is 10 + 2 = 12 and top is 80 + 3 = 83.
        quad.left = std::floor(pen.x) + static_cast<float>(letter->xOffset) * scale;
        quad.top = std::floor(pen.y - static_cast<float>(face.ascent) * scale) +
                   static_cast<float>(letter->yOffset) * scale;
        quad.right = quad.left + static_cast<float>(letter->width) * scale;
        quad.bottom = quad.top + static_cast<float>(letter->height) * scale;
        quad.uLeft = letter->textureLeft;
        quad.vTop = letter->textureTop;
        quad.uRight = letter->textureLeft + letter->textureWidth;
        quad.vBottom = letter->textureTop + letter->textureHeight;
        quad.page = page;
        out.push_back(quad);
    }
}

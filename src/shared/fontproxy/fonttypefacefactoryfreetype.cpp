/*
 * Turns a font definition into a ready typeface. Create reads the size, scales it, finds a font
 * file through fontconfig, opens it with FreeType and converts the face's measures to whole
 * pixels; the first step that fails ends the call with a trace and null. The FreeType library and
 * the font set are opened once, in the constructor, and shared by the calls to Create. If either
 * did not start, the factory still exists but Create returns null. An opened face belongs to
 * Create until the typeface is built, and to the typeface from then on.
 */
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/velloc/velloc.h"
#include "shared/fontproxy/fonttypefacefreetype.h"

namespace
{
constexpr int32_t kReferenceDisplayHeight = 600;

// The display height sizes scale with; the reference height (no scaling) without a mode.
int32_t DisplayHeight()
{
    const pm::Device* device = pm::Device::Instance();
    // Read only while a typeface is being created, so a later change of display mode does not
    // resize typefaces that already exist.
    if (device == nullptr || !device->HasMode() || device->GetMode().height <= 0)
    {
        return kReferenceDisplayHeight;
    }
    return device->GetMode().height;
}

// The special character a definition key gives: the first byte of a non-empty string,
// sign-extended to 16 bits.
void ReadSpecialChar(const Velloc& definition, const char* key, FontTypeface& typeface,
                     int32_t index)
{
    std::string text;
    // An absent or empty string leaves the typeface's own default in place.
    if (definition.GetString(key, text) && !text.empty())
    {
        // The cast to signed char gives the same result whether or not the platform's plain char
        // is signed: "A" gives 0x0041, and a first byte of 0xE9 gives 0xFFE9.
        const auto first = static_cast<int16_t>(static_cast<signed char>(text[0]));
        typeface.SetSpecialChar(index, static_cast<uint16_t>(first));
    }
}
}  // namespace

FontTypefaceFactoryFreeType::FontTypefaceFactoryFreeType()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        dbPrintf("Unable to start FreeType");
    }
    else
    {
        // Stored only on success, so a null m_library is the sign Create checks before it opens a
        // face.
        m_library = library;
    }
    m_fontConfig = FcInitLoadConfigAndFonts();
    if (m_fontConfig == nullptr)
    {
        dbPrintf("Unable to start fontconfig");
    }
}

FontTypefaceFactoryFreeType::~FontTypefaceFactoryFreeType()
{
    if (m_library != nullptr)
    {
        // This also destroys the faces still open in the library, which is why a typeface has to
        // be gone first: its destructor would release its face a second time.
        FT_Done_FreeType(m_library);
    }
    if (m_fontConfig != nullptr)
    {
        FcConfigDestroy(m_fontConfig);
    }
}

// Returns 0 for a refused size, which Create treats as failure. With sizeDefault 12 and a display
// height of 1080, 12 * 1080 / 600 = 21.6 gives 21 pixels; with sizeLock the result is 12 at any
// height.
int32_t FontTypefaceFactoryFreeType::ScaledPixelSize(float sizeDefault, bool sizeLock,
                                                     int32_t displayHeight)
{
    float size = sizeDefault;
    if (!sizeLock)
    {
        size = sizeDefault * static_cast<float>(displayHeight) * 0.0016666667f;
    }
    // Truncation keeps 1 .. 100.999 inside 1..100; NaN fails both tests.
    if (!(size >= 1.0f) || !(size < static_cast<float>(kMaxLetterSide + 1)))
    {
        return 0;
    }
    return static_cast<int32_t>(size);
}

bool FontTypefaceFactoryFreeType::FindFaceFile(const std::string& family, bool bold,
                                               std::string& file, int32_t& faceIndex) const
{
    if (family.empty() || m_fontConfig == nullptr)
    {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
    {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // The configuration's rules and then the defaults have to be applied before FcFontMatch, which
    // expects a completed pattern.
    FcConfigSubstitute(m_fontConfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(m_fontConfig, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
    {
        return false;
    }
    // Only a face of the family asked for: fontconfig falls back to another one silently.
    bool sameFamily = false;
    FcChar8* matchedFamily = nullptr;
    // A font can carry several family names, for example one per language, so each is compared
    // until one matches or the list ends.
    for (int n = 0;
         !sameFamily && FcPatternGetString(match, FC_FAMILY, n, &matchedFamily) == FcResultMatch;
         ++n)
    {
        sameFamily = FcStrCmpIgnoreCase(matchedFamily,
                                        reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    }
    FcChar8* path = nullptr;
    int index = 0;
    const bool found = sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found)
    {
        // The path belongs to the match pattern, so it is copied into `file` before the pattern is
        // destroyed below.
        file = reinterpret_cast<const char*>(path);
        // One file can hold several faces; without an index in the pattern the first one is used.
        faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    }
    FcPatternDestroy(match);
    return found;
}

std::unique_ptr<FontTypeface> FontTypefaceFactoryFreeType::Create(const char* fontName,
                                                                  const char* definitionPath,
                                                                  Velloc& definition)
{
    std::string faceName;
    definition.GetString("name", faceName);
    bool bold = false;
    definition.GetBoolean("bold", bold);

    float sizeDefault = 0.0f;
    if (!VellocGetFloat(definition, "sizeDefault", sizeDefault))
    {
        dbTracef("Failed to read font size, %s:%s", fontName, definitionPath);
        return nullptr;
    }
    bool sizeLock = false;
    VellocGetBool(definition, "sizeLock", sizeLock);
    const int32_t pixelSize = ScaledPixelSize(sizeDefault, sizeLock, DisplayHeight());
    // Checked before any font lookup, so a bad size never opens a file.
    if (pixelSize == 0)
    {
        dbTracef("Font size outside 1..%d pixels, %s:%s", kMaxLetterSide, fontName, definitionPath);
        return nullptr;
    }

    std::string file;
    int32_t faceIndex = 0;
    if (!FindFaceFile(faceName, bold, file, faceIndex))
    {
        dbPrintf("Font face (%s) is not installed", faceName.c_str());
        return nullptr;
    }
    FT_Face face = nullptr;
    if (m_library == nullptr || FT_New_Face(m_library, file.c_str(), faceIndex, &face) != 0)
    {
        dbPrintf("Unable to create FreeType font (%s)", faceName.c_str());
        return nullptr;
    }
    // A width of 0 makes FreeType use the height for both. Size and charmap stay set in the face,
    // and the typeface relies on both when it looks up and loads glyphs.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        dbPrintf("Unable to create FreeType font (%s)", faceName.c_str());
        // No typeface owns the face yet, so each failure from here to the construction below has
        // to release it.
        FT_Done_Face(face);
        return nullptr;
    }

    // Scalable faces round the ascender up and the descender down to whole pixels.
    const FT_Size_Metrics& size = face->size->metrics;
    FontTypefaceFreeType::FaceMetrics metrics;
    metrics.pixelSize = pixelSize;
    // FreeType gives these in 1/64 pixel. Ascender 1152 and descender -320 give (1152 + 63) >> 6 =
    // 18 and (320 + 63) >> 6 = 5, so the cell is 23 pixels tall.
    metrics.ascent = static_cast<int32_t>((size.ascender + 63) >> 6);
    const auto descent = static_cast<int32_t>((-size.descender + 63) >> 6);
    metrics.cellHeight = metrics.ascent + descent;
    // The line height is rounded to the nearest pixel: 1600 gives 25, which leaves a gap of 2 over
    // a 23 pixel cell. The lower bound of 0 keeps lines at least one cell apart when a face asks
    // for less.
    metrics.lineGap =
        std::max(0, static_cast<int32_t>((size.height + 32) >> 6) - metrics.cellHeight);
    // Every letter is a cell this tall: a taller one could not draw any of them.
    if (metrics.cellHeight > kMaxLetterSide)
    {
        dbTracef("Font cell of %d pixels is taller than %d, %s:%s", metrics.cellHeight,
                 kMaxLetterSide, fontName, definitionPath);
        FT_Done_Face(face);
        return nullptr;
    }

    // The typeface takes over the face and keeps a reference to this factory, through which it
    // counts its glyph loads.
    auto typeface =
        std::make_unique<FontTypefaceFreeType>(fontName, definitionPath, face, metrics, *this);
    ReadSpecialChar(definition, "missingChar", *typeface, FontTypeface::kMissingChar);
    ReadSpecialChar(definition, "spaceChar", *typeface, FontTypeface::kSpaceChar);
    return typeface;
}

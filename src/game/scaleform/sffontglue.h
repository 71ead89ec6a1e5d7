#pragma once

// The glyphs of the movies' texts: the metrics the UI runtime lays text out with and the glyph
// quads the UI renderer draws, both from FreeType typefaces made at the size a text asks for.
//
// A glyph run names a font of the font database (the movies' names are mapped to those by the
// font mapping of the language); the database's definition of that name gives the family and
// the weight (the font folder "DATA:Font" serves when the database does not hold the name),
// and a name without a definition is taken as a family itself. A family
// fontconfig does not have falls back to kFallbackFamily. Typefaces are made on first use per
// (font, pixel size, weight), at most kMaxFaces of them (beyond, the nearest size made is
// scaled); sizes above kLargestPixelSize are drawn from that size scaled up. Italic is drawn
// upright (the typeface factory has no slant).
//
// Views may lay text out on the loader thread that makes them: every call holds the glue's
// lock (the typefaces' letter caches are not shared otherwise).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kits/gfx/gfx.h"

class FontTypeface;
class FontTypefaceFactoryFreeType;

namespace pm
{
class Texture;
}

class SFFontGlue : public GFxGlyphSource
{
public:
    static constexpr const char* kFallbackFamily = "DejaVu Sans";
    static constexpr int32_t kLargestPixelSize = 64;
    static constexpr size_t kMaxFaces = 64;

    // One glyph's picture on a page of its typeface: screen pixels and page coordinates.
    struct GlyphQuad
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float uLeft = 0.0f;
        float vTop = 0.0f;
        float uRight = 0.0f;
        float vBottom = 0.0f;
        const pm::Texture* page = nullptr;  // white, the coverage in alpha
    };

    SFFontGlue();

    // Layout metrics (the fixed-pitch defaults of the kit when no typeface can be made).
    float GetAdvance(const char* fontName, float size, uint8_t style, char32_t codePoint) override;
    GFxFontMetrics GetMetrics(const char* fontName, float size, uint8_t style) override;

    // Appends the quads of the run's glyphs; each glyph's pen position lies on the baseline.
    // Characters without a letter draw the typeface's missing character; spaces draw nothing.
    void AppendGlyphQuads(const GFxGlyphRun& run, std::vector<GlyphQuad>& out);

    size_t GetFaceCount();

protected:
    ~SFFontGlue() override;

private:
    struct Face
    {
        std::string key;   // lower-case font name, pixel size and weight
        std::string name;  // lower-case font name
        bool bold = false;
        int32_t madeSize = 1;                    // the pixel size the typeface was made at
        std::unique_ptr<FontTypeface> typeface;  // null when it could not be made
        int32_t ascent = 0;
    };
    // A typeface as one request draws it.
    struct FaceUse
    {
        FontTypeface* typeface = nullptr;  // null: none
        float scale = 1.0f;                // drawn size / made size
        int32_t ascent = 0;                // at the made size
    };

    // The typeface of the font at the size. Beyond kMaxFaces, the nearest size made of the
    // same font and weight, scaled; none when there is no such face.
    FaceUse FindFace(const char* fontName, float size, uint8_t style);
    // Makes the typeface of the family; null when fontconfig or FreeType cannot.
    std::unique_ptr<FontTypeface> MakeTypeface(const std::string& family, bool bold,
                                               int32_t pixelSize);
    // The family and weight the font database's definition of the name gives; the name itself
    // (and the run's weight) when the database has no such font.
    void ResolveFamily(const char* fontName, bool& bold, std::string& family) const;

    std::mutex m_mutex;  // guards the factory, the faces and their typefaces
    std::unique_ptr<FontTypefaceFactoryFreeType> m_factory;
    std::vector<Face> m_faces;  // in the order made
};

#pragma once

// The typeface factory of type "FreeType": faces are found by fontconfig and rasterised by
// FreeType. A definition's "font" table gives:
// - "name": the family asked of fontconfig; a face it would substitute under another family
//   is refused, so a font's metrics never change with the machine's fonts;
// - "bold": the bold style (absent: regular);
// - "sizeDefault" (required): the height in pixels at a display height of 600, scaled with the
//   display's height unless "sizeLock" is true; sizes outside 1..100 pixels are refused, and
//   so is a face whose cell (ascent + descent) at that size is taller than 100 pixels;
// - "missingChar", "spaceChar": their first byte replaces characters without a letter and
//   tabs ("?" and " " by default).
// The factory owns the FreeType library its typefaces draw with and its own fontconfig set;
// typefaces must not outlive it.

#include <cstdint>
#include <memory>
#include <string>

#include "shared/fontproxy/fonttypefacefactory.h"

struct FT_LibraryRec_;
struct _FcConfig;

class FontTypefaceFactoryFreeType : public FontTypefaceFactory
{
public:
    static constexpr const char* kTypeName = "FreeType";
    // The largest letter cell and pixel size, in pixels.
    static constexpr int32_t kMaxLetterSide = 100;

    FontTypefaceFactoryFreeType();
    ~FontTypefaceFactoryFreeType() override;
    FontTypefaceFactoryFreeType(const FontTypefaceFactoryFreeType&) = delete;
    FontTypefaceFactoryFreeType& operator=(const FontTypefaceFactoryFreeType&) = delete;

    const char* GetName() const override { return kTypeName; }
    std::unique_ptr<FontTypeface> Create(const char* fontName, const char* definitionPath,
                                         Velloc& definition) override;

    // The pixel size a definition asks for on a display of that height: sizeDefault scaled
    // per 600 pixels unless locked, truncated.
    static int32_t ScaledPixelSize(float sizeDefault, bool sizeLock, int32_t displayHeight);
    // The font file fontconfig gives for the family and style; false when it has none of that
    // family (a substitute is not taken).
    bool FindFaceFile(const std::string& family, bool bold, std::string& file,
                      int32_t& faceIndex) const;

    // Glyph loads FreeType made for this factory's typefaces.
    uint32_t GetGlyphLoadCount() const { return m_glyphLoads; }
    void CountGlyphLoad() { ++m_glyphLoads; }

    // Null when FreeType did not start.
    FT_LibraryRec_* GetLibrary() const { return m_library; }

private:
    FT_LibraryRec_* m_library = nullptr;
    _FcConfig* m_fontConfig = nullptr;  // owned: the fonts fontconfig knows
    uint32_t m_glyphLoads = 0;
};

#pragma once

// A typeface: one loaded font, a named warehouse resource that hands out letters (glyph
// coverage in texture pages, with metrics) for 16-bit character codes, rasterising each letter
// at its first request. Made by a FontTypefaceFactory from a font definition; used only under
// the font database's lock.

#include <cstdint>
#include <string>

#include "engine/util/resource/namedresource.h"

namespace pm
{
class Texture;
}

class FontTypeface : public Inv::NamedResource
{
public:
    // A letter's sizes in pixels.
    struct LetterMetrics
    {
        int32_t cellWidth = 0;
        int32_t cellHeight = 0;
        int32_t bitmapWidth = 0;
        int32_t bitmapHeight = 0;
        int32_t bitmapOriginX = 0;
        int32_t bitmapOriginY = 0;
        int32_t advanceX = 0;
        int32_t advanceY = 0;
    };

    // One rasterised character, owned by its typeface's letter cache: its image lies in page
    // `pageIndex` at (textureLeft, textureTop), textureWidth x textureHeight (fractions of the
    // page), and is drawn at (xOffset, yOffset) pixels from the pen.
    struct Letter
    {
        uint16_t code = 0;
        uint32_t pageIndex = 0;
        float textureLeft = 0.0f;
        float textureTop = 0.0f;
        float textureWidth = 0.0f;
        float textureHeight = 0.0f;
        LetterMetrics metrics;
        int16_t xOffset = 0;
        int16_t yOffset = 0;
        uint16_t width = 0;
        uint16_t height = 0;
    };

    // Special characters by index
    static constexpr int32_t kMissingChar = 0;  // drawn for characters without a letter
    static constexpr int32_t kSpaceChar = 1;    // drawn for tabs

    FontTypeface() = default;
    ~FontTypeface() override = default;

    // The letter of the character, rasterised at the first request; null when it cannot be
    // made (the layout then draws the missing character).
    virtual const Letter* GetLetter(uint16_t code) = 0;
    // Pixels from this letter's pen position to the next letter's; 0 for no letter.
    virtual uint16_t GetAdvance(const Letter* letter, const Letter* next) const = 0;
    // Pixels from one line's top to the next.
    virtual uint16_t GetLineHeight() const = 0;
    // The font definition file the typeface was made from.
    virtual const std::string& GetDefinitionPath() const = 0;
    // Whether the typeface can draw its missing character.
    virtual bool IsValid() = 0;
    // kMissingChar or kSpaceChar; 0 for another index, which SetSpecialChar ignores.
    virtual uint16_t GetSpecialChar(int32_t index) const = 0;
    virtual void SetSpecialChar(int32_t index, uint16_t code) = 0;

    // Pages of the letters, as the font renderer draws them
    virtual uint32_t GetPageCount() const = 0;
    // The page's texture; null for an index past the pages.
    virtual const pm::Texture* GetPageTexture(uint32_t pageIndex) const = 0;
    // The colour channel (0 red .. 3 alpha) of the page texture that holds the coverage.
    virtual int32_t GetPageChannel(uint32_t pageIndex) const = 0;
};

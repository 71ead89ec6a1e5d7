#pragma once

// How one text is laid out and coloured: its font, the rectangles it sits in, wrapping,
// alignment, spacing, colours, shadow, selection and caret. Every position and size is a
// fraction of the layout area (0..1 across and down, y downwards); colours are 0xAARRGGBB.

#include <cstdint>

struct FontTextFormat
{
    static constexpr uint32_t kFontNameSize = 32;  // at most 31 characters and a zero

    // Wrap modes
    static constexpr int32_t kWrapNone = 0;       // lines break at line feeds only
    static constexpr int32_t kWrapLayout = 1;     // and at the layout rectangle's width
    static constexpr int32_t kWrapWrapWidth = 2;  // and at wrapWidth (alignment within it)

    // Horizontal alignments
    static constexpr int32_t kAlignLeft = 0;
    static constexpr int32_t kAlignRight = 1;
    static constexpr int32_t kAlignCentre = 2;
    static constexpr int32_t kAlignJustify = 3;

    // Paragraph formats (vertical alignment)
    static constexpr int32_t kParagraphTop = 0;
    static constexpr int32_t kParagraphBottom = 1;
    static constexpr int32_t kParagraphCentre = 2;

    struct Rect
    {
        float left = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    FontTextFormat() = default;
    // Copies at most 31 characters of the name (null: empty).
    void SetFontName(const char* name);

    char fontName[kFontNameSize] = {};
    // The text's origin is the left top corner; grown by one pixel it is the clip rectangle.
    Rect position;
    // Its width is the wrapping and alignment width, its height the paragraph height.
    Rect layout;
    int32_t wrapMode = kWrapNone;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    int32_t horizontalAlignment = kAlignLeft;
    int32_t paragraphFormat = kParagraphTop;
    float lineSpacingAbove = 0.0f;
    float lineSpacingBelow = 0.0f;
    uint32_t textColourTop = 0xFFFFFFFF;
    uint32_t textColourBottom = 0xFFFFFFFF;
    uint32_t selectedTextColourTop = 0xFF000000;
    uint32_t selectedTextColourBottom = 0xFF000000;
    uint32_t selectionColourTop = 0xFFFFFFFF;
    uint32_t selectionColourBottom = 0xFFFFFFFF;
    uint32_t caretColourTop = 0xFF808080;
    uint32_t caretColourBottom = 0xFF808080;
    bool shadow = false;
    bool caret = false;
    bool selection = false;
    uint32_t selectionStart = 0;  // character indexes; the end is exclusive
    uint32_t selectionEnd = 0;
    uint32_t caretIndex = 0;
    float wrapWidth = 0.0f;  // used by kWrapWrapWidth
};

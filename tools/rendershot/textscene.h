#pragma once

// The "text" scene of rendershot, shared with its picture test: two texts in the sample fonts
// (with shadow, one with a selection and a caret), a debug frame, the statistics graph with two
// channels and a frame of the sample movie, each in its own part of the 1280 x 720 picture.
// The debug frame is drawn with the ground view of the "ui" scene: world x along the columns,
// world z down the rows, one unit a pixel.

#include <array>
#include <cstdint>

#include "rendershot/rendershotscene.h"
#include "shared/font/fonttextformat.h"

namespace rendershot::text
{
inline constexpr uint32_t kClearColour = 0xFF3A4452u;

// One text, placed at a pixel of the picture (its layout rectangle runs to the picture's edge).
struct Label
{
    const char* font;
    const char16_t* text;
    int32_t x, y;
    uint32_t colour;
    bool selection;
    uint32_t selectionStart, selectionEnd;  // character indexes, the end exclusive
    bool caret;                             // the caret stands after the last character
};

inline constexpr uint32_t kSelectionColour = 0xFF1848D0u;
inline constexpr uint32_t kSelectedTextColour = 0xFFFFFFFFu;
inline constexpr uint32_t kCaretColour = 0xFFFF3030u;

inline constexpr std::array<Label, 2> kLabels = {{
    {"Default", u"Ashfall II draws its text", 40, 40, 0xFFF0E070u, true, 11, 16, true},
    {"DebugFixedFont", u"DebugFixedFont 0123456789 {}[]", 40, 100, 0xFF80F0A0u, false, 0, 0, false},
}};

// The label's format on a layout of width x height pixels: shadow on, the selection and the
// caret as the label asks, the position and layout rectangle from its pixel to the edge.
inline FontTextFormat MakeLabelFormat(const Label& label, uint32_t textLength, int32_t width,
                                      int32_t height)
{
    FontTextFormat format;
    format.SetFontName(label.font);
    format.position = {static_cast<float>(label.x) / static_cast<float>(width), 1.0f,
                       static_cast<float>(label.y) / static_cast<float>(height), 1.0f};
    format.layout = format.position;
    format.textColourTop = format.textColourBottom = label.colour;
    format.shadow = true;
    format.selection = label.selection;
    format.selectionStart = label.selectionStart;
    format.selectionEnd = label.selectionEnd;
    format.selectionColourTop = format.selectionColourBottom = kSelectionColour;
    format.selectedTextColourTop = format.selectedTextColourBottom = kSelectedTextColour;
    format.caret = label.caret;
    format.caretIndex = textLength;
    format.caretColourTop = format.caretColourBottom = kCaretColour;
    return format;
}

// Nothing but the texts is drawn in this part of the picture.
inline constexpr Rect kTextArea = {0, 0, 800, 180};

// The debug frame: an outline with a grid of lines, a filled cube and a sphere, a label on the
// screen and one at a point of the world.
inline constexpr const char* kDebugFrame = "rendershot";
inline constexpr Rect kDebugArea = {40, 240, 560, 300};
inline constexpr Rect kCubeSquare = {120, 320, 140, 140};  // the cube seen from above
inline constexpr uint32_t kCubeColour = 0xFFE07020u;
inline constexpr int32_t kSphereX = 440;
inline constexpr int32_t kSphereZ = 390;
inline constexpr float kSphereRadius = 70.0f;
inline constexpr uint32_t kSphereColour = 0xFF40C0F0u;
inline constexpr uint32_t kLineColour = 0xFFC8C8C8u;
inline constexpr uint32_t kLabelColour = 0xFFFFFFFFu;
inline constexpr int32_t kDebugPrimitives = 14;

// The statistics graph: its box (75..95 % across, 5..25 % down) and its two channels.
inline constexpr Rect kGraphBox = {960, 36, 256, 144};
inline constexpr uint32_t kGraphBackgroundAlpha = 0xC0;
inline constexpr float kChannelMaximum = 100.0f;

// The movie: the sample clip's frame at 1.5 s, its pixels 1:1.
inline constexpr const char* kMovieDescription = "Data:movies/testpattern.lua";
inline constexpr float kMovieSeconds = 1.5f;
inline constexpr int32_t kMovieFrame = 45;
inline constexpr Rect kMovieRect = {880, 440, 320, 180};
// The most a bar's colour may differ per channel from the pattern's.
inline constexpr int32_t kMovieBarTolerance = 8;
}  // namespace rendershot::text

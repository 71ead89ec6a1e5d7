#pragma once

// One clip of a playing movie: the description's node it was made from (kind, text
// properties, labels, keyframes, frame actions) and everything a view changes on it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"

// An affine map of points: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct GFxMatrix
{
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    GFxPoint Apply(GFxPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // `this` after `inner`.
    GFxMatrix Concatenate(const GFxMatrix& inner) const;
    // False for a map that squashes the plane (a scale of 0).
    bool Invert(GFxMatrix* inverse) const;
    // How much a length along the clip's y axis grows (text sizes follow it).
    float VerticalScale() const;
};

// The controls a movie makes on request of the game ("Receive_CreateSlider"...).
enum class GFxControlKind : uint8_t
{
    None,
    CustomButton,
    Slider,
    DropDownBox,
};

struct GFxControlState
{
    GFxControlKind kind = GFxControlKind::None;
    bool madeByRequest = false;  // the clip was made by the create call (and goes with destroy)
    bool toggledOn = false;
    double position = 0.0;  // Slider: 0..1
    struct Item
    {
        std::u16string text;
        bool enabled = true;
    };
    std::vector<Item> items;  // DropDownBox
    int32_t selected = -1;
    bool open = false;
    int32_t rolledOver = -1;
};

struct GFxClipInstance
{
    const GFxClipNode* node = nullptr;  // static data; never null
    std::string name;                   // empty for the root
    std::string path;                   // "/" for the root
    int32_t parent = -1;
    std::vector<int32_t> children;  // bottom first
    bool alive = true;              // false once destroyed; its slot is never reused

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float alpha = 1.0f;
    bool visible = true;
    bool hit = false;
    uint32_t fillColor = 0u;
    uint32_t lineColor = 0u;
    float lineWidth = 0.0f;
    uint32_t textColor = 0xFFFFFFFFu;
    GFxCxform cxform;

    std::string image;              // picture name; empty for none
    GFxPtr<GImageInfo> picture;     // the loaded picture of `image`
    bool pictureRequested = false;  // the image loader was asked for `image`
    std::u16string text;            // Text clips
    bool html = false;

    uint32_t frame = 1;
    bool playing = false;

    bool hasTooltip = false;
    double tooltipNumber = 0.0;
    std::array<std::string, 4> tooltipTexts;  // UTF-8

    GFxControlState control;

    // The clip's own coordinates into its parent's: origin at (x, y); rotation and scale act
    // about the pivot.
    GFxMatrix LocalMatrix() const;
};

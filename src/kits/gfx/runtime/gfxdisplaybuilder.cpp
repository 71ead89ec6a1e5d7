// The display list of a view: the shown clips from the bottom up, as quads (flat fills and
// pictures) and glyph runs in buffer pixels, each with the colour transform of its clip and
// every clip above it; a text field's runs are clipped to its box by a scissor.

#include <algorithm>
#include <cmath>

#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/runtime/gfxtextlayout.h"

namespace
{
// Colours are ARGB with the alpha in the top byte, as HasAlpha reads them; these four are opaque.
constexpr uint32_t kControlFill = 0xFF3C4650u;
constexpr uint32_t kControlHighlight = 0xFF6E8CA0u;
constexpr uint32_t kControlKnob = 0xFFD0D0D0u;
constexpr uint32_t kControlText = 0xFFFFFFFFu;

// Tests the clip's own colour before any colour transform: 0x00FFFFFF is skipped as invisible,
// 0x01000000 is not.
bool HasAlpha(uint32_t argb)
{
    return (argb >> 24) != 0u;
}

// Gives the upright rectangle around four corners that may be rotated. A 10 by 10 box turned by 45
// degrees about its corner at the origin gives about -7.07 to 7.07 across and 0 to 14.14 down,
// which is more than the box itself covers.
GFxRect BoundingRect(const GFxPoint (&corners)[4])
{
    GFxRect rect{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const GFxPoint& p : corners)
    {
        rect.left = std::min(rect.left, p.x);
        rect.right = std::max(rect.right, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.bottom = std::max(rect.bottom, p.y);
    }
    return rect;
}
}  // namespace

void GFxMovieViewImpl::Display()
{
    AssertMainThread("Display");
    // The list is rebuilt on every call, with or without a renderer, so m_displayList follows the
    // clips even when nothing is drawn.
    BuildDisplayList();
    if (m_renderConfig && m_renderConfig->GetRenderer() != nullptr)
    {
        m_renderConfig->GetRenderer()->Draw(m_displayList);
    }
}

void GFxMovieViewImpl::BuildDisplayList()
{
    m_displayList.Clear();
    m_displayList.viewport = m_viewport;
    m_displayList.backgroundAlpha = m_backgroundAlpha;
    m_displayList.backgroundColour = m_data.backgroundColor;

    // Movie pixels to buffer pixels: the stage stretched over the viewport's rectangle.
    GFxMatrix stage;
    // Each axis is scaled by itself, so the stage's proportions are not kept. A 640 by 360 movie
    // in a 1280 by 720 viewport at left 100, top 0 gets a scale of 2, and its point (10, 10) lands
    // on (120, 20).
    stage.a = static_cast<float>(m_viewport.width) / m_data.width;
    stage.d = static_cast<float>(m_viewport.height) / m_data.height;
    stage.tx = static_cast<float>(m_viewport.left);
    stage.ty = static_cast<float>(m_viewport.top);
    AddClipToList(0, stage, GFxCxform{});
}

// Adds a clip and then, by recursion, its children. The order of the calls is the paint order, so
// children cover their parent and later siblings cover earlier ones. A dead or hidden clip takes
// its whole subtree out of the list.
void GFxMovieViewImpl::AddClipToList(int32_t index, const GFxMatrix& parentMatrix,
                                     const GFxCxform& parentCxform)
{
    GFxClipInstance& clip = m_clips[static_cast<size_t>(index)];
    if (!clip.alive || !clip.visible)
    {
        return;
    }
    const GFxMatrix matrix = parentMatrix.Concatenate(clip.LocalMatrix());
    // Works on a copy: multiplying the alpha into the clip's own cxform would fade it further with
    // each draw. An alpha of 0.5 on a multiplier of 0.8 gives 0.4, which the children inherit
    // through `cxform`.
    GFxCxform own = clip.cxform;
    own.mul[3] *= clip.alpha;  // alpha is the clip's own transparency on top of its cxform
    const GFxCxform cxform = parentCxform.Concatenate(own);
    const GFxRect box{0.0f, 0.0f, clip.width, clip.height};

    // The picture is requested when the clip is first shown, not before. This stands ahead of the
    // drawing below, so a picture that is there at once gets into this same list.
    if (clip.node->kind == GFxClipKind::Image && !clip.pictureRequested && !clip.image.empty())
    {
        LoadPicture(clip, clip.image);
    }
    // A control's look replaces the fill, outline, picture and text of the clip; its children are
    // still added on top.
    if (clip.control.kind != GFxControlKind::None)
    {
        AddControl(clip, matrix, cxform);
    }
    else
    {
        if ((clip.node->kind == GFxClipKind::Rect || clip.node->kind == GFxClipKind::Button) &&
            HasAlpha(clip.fillColor))
        {
            AddBox(matrix, box, clip.fillColor, cxform, nullptr);
        }
        if (clip.lineWidth > 0.0f && HasAlpha(clip.lineColor))
        {
            // Half the shorter side is the limit, so opposite strips cannot overlap: on a 100 by
            // 20 clip a line width of 15 becomes 10. The side strips are then 0 high and AddBox
            // drops them.
            const float w = std::min(clip.lineWidth, std::min(clip.width, clip.height) * 0.5f);
            AddBox(matrix, {0.0f, 0.0f, clip.width, w}, clip.lineColor, cxform, nullptr);
            AddBox(matrix, {0.0f, clip.height - w, clip.width, clip.height}, clip.lineColor, cxform,
                   nullptr);
            // The side strips run between the top and bottom ones, so no corner is painted twice,
            // which would show with a translucent line colour.
            AddBox(matrix, {0.0f, w, w, clip.height - w}, clip.lineColor, cxform, nullptr);
            AddBox(matrix, {clip.width - w, w, clip.width, clip.height - w}, clip.lineColor, cxform,
                   nullptr);
        }
        if (clip.picture)
        {
            AddBox(matrix, box, 0xFFFFFFFFu, cxform, clip.picture.Get());
        }
        if (clip.node->kind == GFxClipKind::Text && !clip.text.empty())
        {
            AddText(clip, matrix, cxform, clip.text, clip.textColor, box);
        }
    }
    // Nothing a draw calls makes or removes clips, so the list stays as it is.
    for (const int32_t child : clip.children)
    {
        AddClipToList(child, matrix, cxform);
    }
}

void GFxMovieViewImpl::AddBox(const GFxMatrix& matrix, const GFxRect& box, uint32_t colour,
                              const GFxCxform& cxform, const GImageInfo* image)
{
    // An empty or inverted box adds nothing, so callers can pass the strips they compute without
    // checking them.
    if (box.Width() <= 0.0f || box.Height() <= 0.0f)
    {
        return;
    }
    GFxDisplayQuad quad;
    // The corners go round the box from the top left, and each is mapped by itself, so rotation
    // and uneven scale are kept.
    quad.corners[0] = matrix.Apply({box.left, box.top});
    quad.corners[1] = matrix.Apply({box.right, box.top});
    quad.corners[2] = matrix.Apply({box.right, box.bottom});
    quad.corners[3] = matrix.Apply({box.left, box.bottom});
    quad.image = image;
    quad.textureId = image != nullptr ? image->GetTextureId() : 0u;
    // The colour and its transform stay separate in a quad, while AddText applies the transform to
    // the colour of each glyph run.
    quad.colour = colour;
    quad.cxform = cxform;
    m_displayList.AddQuad(quad);
}

void GFxMovieViewImpl::AddText(const GFxClipInstance& clip, const GFxMatrix& matrix,
                               const GFxCxform& cxform, const std::u16string& text, uint32_t colour,
                               GFxRect box)
{
    GFxGlyphSource* glyphs = m_renderConfig ? m_renderConfig->GetGlyphSource() : nullptr;
    if (glyphs == nullptr)
    {
        // The fallback source is made on first need and kept, so later texts and draws share it.
        if (!m_fallbackGlyphs)
        {
            m_fallbackGlyphs = GFxPtr<GFxGlyphSource>(GFxNew<GFxGlyphSource>());
        }
        glyphs = m_fallbackGlyphs.Get();
    }
    const GFxTextProperties& properties = clip.node->text;
    std::string fontName = properties.font;
    uint8_t style = 0;
    float size = properties.size;
    if (m_fontMap)
    {
        GFxFontMap::MapEntry entry;
        // The lookup uses the font name from the clip's description. Without a mapping, that name,
        // its size and the plain style stay in force.
        if (m_fontMap->GetFontMapping(properties.font.c_str(), &entry))
        {
            fontName = entry.fontName;
            style = static_cast<uint8_t>(
                ((entry.flags & GFxFontMap::MFF_Italic) != 0 ? GFxGlyphRun::Italic : 0) |
                ((entry.flags & GFxFontMap::MFF_Bold) != 0 ? GFxGlyphRun::Bold : 0));
            // A scale that is zero, negative or not finite is ignored. Otherwise it multiplies the
            // size before layout, so size 20 with scale 1.5 is measured and wrapped as 30.
            if (std::isfinite(entry.scale) && entry.scale > 0.0f)
            {
                size *= entry.scale;
            }
        }
    }

    GFxTextLayoutParams params;
    params.fontName = fontName.c_str();
    params.size = size;
    params.align = properties.align;
    params.wrap = properties.wrap;
    // Layout works in the clip's own units, with the matrix applied only afterwards, so resizing
    // the viewport does not move the line breaks.
    params.width = box.Width();
    const std::vector<GFxLaidOutRun> runs =
        GFxLayoutText(GFxParseFieldText(text, clip.html, colour), params, *glyphs);

    // -1 stands for no scissor, which is what a box without area gets. Otherwise all runs of this
    // call share one, the upright rectangle around the mapped box.
    int32_t scissor = -1;
    if (box.Width() > 0.0f && box.Height() > 0.0f)
    {
        const GFxPoint corners[4] = {
            matrix.Apply({box.left, box.top}), matrix.Apply({box.right, box.top}),
            matrix.Apply({box.right, box.bottom}), matrix.Apply({box.left, box.bottom})};
        scissor = m_displayList.AddScissor(BoundingRect(corners));
    }
    const float scale = matrix.VerticalScale();
    for (const GFxLaidOutRun& laid : runs)
    {
        // An empty run has nothing to draw, and penX.front() below needs at least one position.
        if (laid.text.empty())
        {
            continue;
        }
        GFxGlyphRun run;
        run.fontName = fontName;
        // The matrix enters the size here: a laid out size of 30 under a vertical scale of 2 is
        // drawn at 60.
        run.size = size * scale;
        run.style = style;
        run.colour = cxform.Apply(laid.colour);
        run.text = laid.text;
        run.origin = matrix.Apply({box.left + laid.penX.front(), box.top + laid.baseline});
        run.positions.reserve(laid.penX.size());
        for (float pen : laid.penX)
        {
            // Each pen position is mapped by itself, so the glyphs of a rotated field follow its
            // slope. Offsets count from the box's corner, which lets AddControl place rows: a
            // baseline of 16 in a box with top 40 lies at y 56.
            run.positions.push_back(matrix.Apply({box.left + pen, box.top + laid.baseline}));
        }
        run.scissor = scissor;
        m_displayList.AddGlyphRun(std::move(run));
    }
}

void GFxMovieViewImpl::AddControl(const GFxClipInstance& clip, const GFxMatrix& matrix,
                                  const GFxCxform& cxform)
{
    const GFxControlState& control = clip.control;
    const float w = clip.width;
    const float h = clip.height;
    // A clip without a visible fill of its own gets the default one, so the control can be seen.
    const uint32_t fill = HasAlpha(clip.fillColor) ? clip.fillColor : kControlFill;
    switch (control.kind)
    {
        case GFxControlKind::CustomButton:
            AddBox(matrix, {0.0f, 0.0f, w, h}, control.toggledOn ? kControlHighlight : fill, cxform,
                   nullptr);
            break;
        case GFxControlKind::Slider:
        {
            // The track is the middle third of the height: 10 to 20 for a clip 30 high.
            AddBox(matrix, {0.0f, h / 3.0f, w, h * 2.0f / 3.0f}, fill, cxform, nullptr);
            const float knob = std::min(h, w);
            // The knob travels over the width less its own size, so it stays inside for positions
            // from 0 to 1. With w 200 and h 20 the knob is 20 wide; position 0.5 puts it at 90 to
            // 110, and 1 at 180 to 200.
            const float left = static_cast<float>(control.position) * (w - knob);
            AddBox(matrix, {left, 0.0f, left + knob, h}, kControlKnob, cxform, nullptr);
            break;
        }
        case GFxControlKind::DropDownBox:
        {
            AddBox(matrix, {0.0f, 0.0f, w, h}, fill, cxform, nullptr);
            // The selection is -1 for none and is also checked against the item count; outside it,
            // the closed box is drawn without text.
            if (control.selected >= 0 &&
                static_cast<size_t>(control.selected) < control.items.size())
            {
                AddText(clip, matrix, cxform,
                        control.items[static_cast<size_t>(control.selected)].text, kControlText,
                        {0.0f, 0.0f, w, h});
            }
            if (control.open)
            {
                for (size_t i = 0; i < control.items.size(); ++i)
                {
                    // Rows lie below the clip's own box, each as high as the clip: with h 20, item
                    // 0 covers 20 to 40 and item 2 covers 60 to 80. Each row's text is clipped to
                    // that row.
                    const float top = h * static_cast<float>(i + 1);
                    const bool lit = static_cast<int32_t>(i) == control.rolledOver;
                    AddBox(matrix, {0.0f, top, w, top + h}, lit ? kControlHighlight : fill, cxform,
                           nullptr);
                    AddText(clip, matrix, cxform, control.items[i].text, kControlText,
                            {0.0f, top, w, top + h});
                }
            }
            break;
        }
        // AddClipToList does not call this for None; the case lets the switch name every kind.
        case GFxControlKind::None:
            break;
    }
}

#pragma once

// The drawing interface of the font database: glyph quads and untextured rectangles from the
// text layout become triangles drawn through the render device, inside the renderer's own 2D
// view (Begin / End). Besides drawing at once it keeps render data: geometry collected into
// batches of (key, texture) and drawn again later. Main thread, under the database's lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/fontproxy/textquad.h"

class FontTypeface;

class FontRender
{
public:
    // Retained geometry; a handle shares it, and it is gone with its last handle.
    class RenderData
    {
    public:
        virtual ~RenderData() = default;
    };
    using RenderDataHandle = std::shared_ptr<RenderData>;

    // The device's viewport as fractions of the display.
    struct Viewport
    {
        float left = 0.0f;
        float right = 1.0f;
        float top = 0.0f;
        float bottom = 1.0f;
    };

    virtual ~FontRender() = default;

    virtual void DrawRenderData(RenderDataHandle data) = 0;
    virtual void DrawRects(const std::vector<TextRect>& rects) = 0;
    // The quads' letters lie on pages of the typeface.
    virtual void DrawQuads(FontTypeface& typeface, const std::vector<TextQuad>& quads) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual bool IsRenderDataValid(RenderDataHandle data) const = 0;
    virtual RenderDataHandle CreateRenderData() = 0;
    virtual void ClearRenderData(RenderDataHandle data) = 0;
    virtual void AddRectsToRenderData(RenderDataHandle data, uint32_t batchKey,
                                      const std::vector<TextRect>& rects) = 0;
    virtual void AddQuadsToRenderData(RenderDataHandle data, uint32_t batchKey,
                                      FontTypeface& typeface,
                                      const std::vector<TextQuad>& quads) = 0;
    virtual Viewport GetViewport() const = 0;
};

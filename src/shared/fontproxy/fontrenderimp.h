#pragma once

// The font renderer over the render device. Quads are drawn with the "font" shader, which
// samples "tex0" and takes the coverage from the channel "channelSelect" picks; the quads of
// one page are drawn together (pages in the order of their first quad, text order within a
// page) in batches of up to 64 quads. Rectangles are drawn untextured in batches of up to 4.
// Render data is drawn through the device's immediate draws.

#include <memory>

#include "shared/fontproxy/fontrender.h"

class FontRenderImp : public FontRender
{
public:
    static constexpr size_t kQuadBatchVertices = 384;
    static constexpr size_t kRectBatchVertices = 24;

    FontRenderImp();
    ~FontRenderImp() override;
    FontRenderImp(const FontRenderImp&) = delete;
    FontRenderImp& operator=(const FontRenderImp&) = delete;

    void DrawRenderData(RenderDataHandle data) override;
    void DrawRects(const std::vector<TextRect>& rects) override;
    void DrawQuads(FontTypeface& typeface, const std::vector<TextQuad>& quads) override;
    void Begin() override;
    void End() override;
    bool IsRenderDataValid(RenderDataHandle data) const override;
    RenderDataHandle CreateRenderData() override;
    void ClearRenderData(RenderDataHandle data) override;
    void AddRectsToRenderData(RenderDataHandle data, uint32_t batchKey,
                              const std::vector<TextRect>& rects) override;
    void AddQuadsToRenderData(RenderDataHandle data, uint32_t batchKey, FontTypeface& typeface,
                              const std::vector<TextQuad>& quads) override;
    Viewport GetViewport() const override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

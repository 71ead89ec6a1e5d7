#pragma once

// The world render view over the match's visual side (SimVisInterface): the drag box becomes
// the screen rectangle that side draws for one frame, cut to the world's viewport, and the
// per-frame step is the visual side's Update. Main thread.

#include "game/gamemodui/panels/worldrenderview.h"

class SimVisInterface;

class SimVisRenderView final : public WorldRenderView
{
public:
    // `simVis` is not owned and must outlive the view.
    explicit SimVisRenderView(SimVisInterface& simVis) : m_simVis(simVis) {}

    void SetViewport(const Viewport& viewport) override { m_viewport = viewport; }
    // A box that lies wholly outside the viewport draws nothing. Without a viewport (or a
    // window size) the box is not cut.
    void SetSelectionBox(const Math::Rect2f& box, const Math::Colour& edge,
                         const Math::Colour& fill) override;
    void Update() override;

    const Viewport& GetViewport() const { return m_viewport; }

private:
    SimVisInterface& m_simVis;
    Viewport m_viewport;
};

#pragma once

// The match's visual side as the in-game UI sees it (SimVisInterface): a screen rectangle
// outlined for one frame, movie capture (one screenshot per frame while the scripts'
// "capturemoviestart" / "capturemoviestop" have it on), and the animator visuals of the visual
// manager. The two script functions live in the shared global Lua state as long as the object
// does. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/prismel/devicetypes.h"
#include "game/gamemodui/simvisinterface.h"

class MovieCapture;

class GameSimVis final : public SimVisInterface
{
public:
    // Draws a closed outline (`count` points of a line strip) in clip coordinates.
    using OutlineDrawer = std::function<void(const pm::ImmediateVertex* points, int32_t count)>;
    using Outline = std::array<pm::ImmediateVertex, 5>;

    // Binds the capture functions when the global Lua state exists.
    GameSimVis();
    ~GameSimVis() override;
    GameSimVis(const GameSimVis&) = delete;
    GameSimVis& operator=(const GameSimVis&) = delete;

    // SimVisInterface
    void SetValue(uint32_t value) override;
    void SetFactor(float value) override;
    void DrawScreenRect(const ScreenRect& rect, uint32_t colourA, uint32_t colourB) override;
    // The movie frame while capturing, then the pending rectangle, drawn once.
    void Update() override;
    void CollectAnimatorVisuals(std::vector<Visual*>& visuals) override;

    bool HasPendingRect() const { return m_rectPending; }
    const MovieCapture& GetMovieCapture() const { return *m_capture; }
    // Replaces the device drawing (null restores it); for a caller that draws elsewhere.
    void SetOutlineDrawer(OutlineDrawer drawer) { m_drawer = std::move(drawer); }

    // The rectangle's corners in clip coordinates, the first repeated: the left and top edges
    // at 2v - 0.999, the right and bottom at 2v - 1.001, y pointing up.
    static Outline MakeOutline(const ScreenRect& rect, uint32_t colour);

private:
    void DrawOutline(const Outline& outline) const;

    std::unique_ptr<MovieCapture> m_capture;
    ScreenRect m_rect;
    uint32_t m_colourA = 0xFFFFFFFFu;
    uint32_t m_colourB = 0xFFFFFFFFu;
    bool m_rectPending = false;
    OutlineDrawer m_drawer;
};

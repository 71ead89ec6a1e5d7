#pragma once

// The full-window movie of the world view ("ui\movies\simvis"): transparent, one hit-tested
// clip over the whole stage, kept the movie manager's top movie while a match's interface
// lives. Through it the 3D world takes part in the movie layering: the mouse and keyboard
// events that no HUD movie consumed reach it (the "SimVisInput" handler) and go on to the
// world input it is bound to; unbound, nothing takes them. Main thread.

#include <cstdint>
#include <functional>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class SimVisPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\simvis";

    // Answers whether the world consumed the event.
    using WorldInput = std::function<bool(const Plat::InputEvent& event)>;

    SimVisPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit SimVisPanel(GFxMovieView* view);
    ~SimVisPanel() override;

    // Where the events go from now on (empty: nowhere).
    void Bind(WorldInput input) { m_worldInput = std::move(input); }

    // SFMovie
    // The movie covers the whole cell from its top left corner.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    // Events that reached the panel.
    uint32_t GetInputEventCount() const { return m_inputEvents; }

private:
    WorldInput m_worldInput;
    uint32_t m_inputEvents = 0;
};

#pragma once

// The full-window movie of the world view ("ui\movies\simvis"): transparent, one hit-tested
// clip over the whole stage, kept the movie manager's top movie while a match's interface
// lives. Through it the 3D world takes part in the movie layering: the mouse and keyboard
// events that no HUD movie consumed reach it (the "SimVisInput" handler) and go on to the
// world-view state machine it is bound to; unbound, nothing takes them. It keeps the world's
// viewport equal to the movie's area (a new area ends a running box drag) and, before the
// movies are drawn, hands the render view the drag box and steps the world view's trackers.
// Main thread.

#include <cstdint>
#include <functional>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class WorldRenderView;
class WorldViewSM;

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

    // Binds the world: neither is owned, both must outlive the binding, either may be null.
    // The render view's viewport becomes the window (0 to its width, 0 to its height), the
    // state machine's drag box gets the same area (a running box drag ends), and the state
    // machine and its selection's picking become active. Replaces an input sink.
    void Bind(WorldViewSM* worldView, WorldRenderView* renderView);
    // Where the events go in place of a state machine (empty: nowhere); unbinds the world.
    void Bind(WorldInput input);

    WorldViewSM* GetWorldView() const { return m_worldView; }
    WorldRenderView* GetRenderView() const { return m_renderView; }

    // SFMovie
    // The drag box while one is dragged, the render view's step, then (while the state
    // machine is active) its trackers.
    void PreRender() override;
    // The movie covers the whole cell from its top left corner; the world's viewport becomes
    // the cell and a running box drag ends.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    // The state machine's (or the sink's) answer; false when unbound.
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    // Events that reached the panel.
    uint32_t GetInputEventCount() const { return m_inputEvents; }

private:
    // The world is drawn in (0, width) x (0, height) of the window.
    void SetWorldArea(int32_t width, int32_t height);

    WorldViewSM* m_worldView = nullptr;
    WorldRenderView* m_renderView = nullptr;
    WorldInput m_worldInput;
    uint32_t m_inputEvents = 0;
};

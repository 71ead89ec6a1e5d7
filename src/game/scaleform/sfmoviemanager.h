#pragma once

// The movie manager: the single owner of every Flash movie on screen. Movies live in numbered
// layers; the manager updates them once per frame, draws them layer by layer, routes mouse
// input from the top layer down and keyboard input from the bottom layer up, polls them for
// the tooltip under the pointer, and keeps one top movie outside the layers. Movies come and
// go through a lock-free request queue that any thread may post to (screens are built on a
// loader thread); requests take effect on the main thread at the start and the end of the
// next Update. One global instance, made by the "UI System" start-up step.
//
// Lock: m_lock (recursive: screen callbacks reached from an update call back into the
// manager on the same thread) guards the layers, the top movie and the dispatch state.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/interlockedlist.h"
#include "engine/platform/recursivemutex.h"
#include "game/scaleform/sfmovie.h"

class TooltipPanel;

class SFMovieManager
{
public:
    // Life
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static SFMovieManager* Instance();

    // Reads "HorizontalMonitorCount" and "VerticalMonitorCount" from the settings store when
    // it exists (a value below 2 gives 1).
    SFMovieManager();
    // Deletes every movie it holds and every pending request.
    ~SFMovieManager();
    SFMovieManager(const SFMovieManager&) = delete;
    SFMovieManager& operator=(const SFMovieManager&) = delete;

    // Requests (lock-free, any thread; applied in the order posted). The manager owns every
    // movie handed to it and deletes it when it leaves.
    void AddMovie(SFMovie* movie, int32_t layer);
    void SetTopMovie(SFMovie* movie);
    void DeleteTopMovie();
    // Deletes the movie when it is in layer 0; movies of other layers leave only by Clear.
    void RemoveMovie(SFMovie* movie);
    void SetLayerVisible(int32_t layer, bool visible);
    // Switching off sends the layer's movies a move to (-1, -1), ending their roll-overs.
    void SetLayerInputEnabled(int32_t layer, bool enabled);
    void SetLayerSorted(int32_t layer, bool sorted);

    // Lookups (the top movie is not searched)
    SFMovie* FindMovie(int32_t id);
    SFMovie* FindMovieInLayer(int32_t id, int32_t layer);
    // The first movie of the name (without case; '/' and '\\' alike) in any layer.
    SFMovie* FindMovieByName(std::string_view name);
    bool IsLayerInputEnabled(int32_t layer);
    // The applied visibility; a layer not made yet reads as visible, as it will be made.
    bool IsLayerVisible(int32_t layer);
    SFMovie* GetTopMovie();
    int32_t GetMovieUnderPointer() const { return m_movieUnderPointer; }
    bool IsPointerOverUI() const { return m_pointerOverUI; }
    // The tooltip asked for this frame (reset and filled at the start of each Update).
    const TooltipRequest& GetTooltipRequest() const { return m_tooltip; }
    TooltipRequest& GetTooltipRequest() { return m_tooltip; }
    // The UI's one tooltip panel, registered by the panel itself while it lives (null: none).
    void SetTooltipPanel(TooltipPanel* panel) { m_tooltipPanel = panel; }
    TooltipPanel* GetTooltipPanel() const { return m_tooltipPanel; }
    int32_t GetHorizontalMonitorCount() const { return m_horizontalMonitors; }
    int32_t GetVerticalMonitorCount() const { return m_verticalMonitors; }
    float GetUIScale() const { return m_uiScale; }
    // The scale the movies' viewports are laid out with (RelayoutAll applies a new one).
    void SetUIScale(float scale) { m_uiScale = scale; }

    // Flags
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    // Hover states are refreshed by a synthetic move at the cursor after the next Update.
    // Any thread (a screen shown while it is built on the loader thread).
    void RequestRelayout() { m_relayoutPending.store(true); }
    bool IsRelayoutPending() const { return m_relayoutPending.load(); }
    void SetShuttingDown(bool shuttingDown) { m_shuttingDown = shuttingDown; }
    // Suspending with the left button held first releases it far outside the window;
    // resuming sends a move at the cursor.
    void SuspendMouse(bool suspend);
    bool IsMouseSuspended() const { return m_mouseSuspended; }
    // The world view's drags: suspending with the first mouse button marked down first hands
    // the movies its release far outside the window (no click), then HandleInput ignores
    // every event (it still notes whether a pointer event lies over a movie); resuming hands
    // them a move at the cursor, bringing hover states up to date.
    void SuspendInput(bool on);
    bool IsInputSuspended() const { return m_inputSuspended; }
    // Set by each press of the first mouse button that reaches the movies, cleared by its
    // release.
    bool IsMouseButtonDown() const { return m_leftButtonHeld; }
    // The last pointer event handed to HandleInput lay over a HUD movie.
    bool DidLastInputHitMovie() const { return m_lastInputHitMovie; }

    // Frame (main thread)
    // Applies the pending requests now (a screen set-up that needs its movies in place).
    void ProcessRequestQueue();
    void Update(float dt);
    void RenderLayers();
    void RenderTopMovie();
    void RelayoutAll();

    // Input: the handler registered as "Scaleform", and the top movie's handler. `flag` is
    // the input stack's flag. Key and character events reach every movie's view first, then
    // OnInputEvent from the lowest layer up.
    bool HandleInput(const Plat::InputEvent& event, bool flag);
    bool HandleTopMovieInput(const Plat::InputEvent& event, bool flag);

    // Deletes every movie, layer and pending request, clears the mouse flags and the input
    // stack's focus owners.
    void Clear();

private:
    struct Layer
    {
        int32_t id = 0;
        std::vector<std::unique_ptr<SFMovie>> movies;  // in order of addition
        bool visible = true;
        bool inputEnabled = true;
        bool sorted = false;  // drawn by descending depth
    };

    enum RequestCode : int32_t
    {
        Request_AddMovie = 0,
        Request_SetTopMovie = 1,
        Request_DeleteTopMovie = 2,
        Request_RemoveMovie = 3,
        Request_SetLayerVisible = 4,
        Request_SetLayerInputEnabled = 5,
        Request_SetLayerSorted = 6,
    };

    struct Request : Plat::InterlockedList::Item
    {
        RequestCode code = Request_AddMovie;
        SFMovie* movie = nullptr;
        int32_t layer = 0;
        bool visible = false;
        bool input = false;
        bool sorted = false;
    };

    void Post(RequestCode code, SFMovie* movie, int32_t layer, bool value);
    void ProcessRequests();
    void ApplyRequest(const Request& request);
    // Empties the queue; returns the movies that the dropped requests handed over.
    std::vector<std::unique_ptr<SFMovie>> DropRequests();
    Layer& FindOrCreateLayer(int32_t id);
    Layer* FindLayer(int32_t id);
    bool Holds(const SFMovie* movie) const;

    // Walks over the lists: what leaves during one (a screen's callback clearing the manager)
    // dies when the outermost walk ends.
    void BeginWalk() { ++m_walkDepth; }
    void EndWalk();
    void Retire(std::unique_ptr<SFMovie> movie);
    void RetireTopMovie();

    bool DispatchMouse(const Plat::InputEvent& event);
    // Whether a visible movie of an input-enabled layer answers the hit test at the event's
    // position; nothing is sent to the movies.
    bool HitsAnyMovie(const Plat::InputEvent& event);
    bool DispatchKeyboard(const Plat::InputEvent& event, bool flag);
    // Key and character events for every movie's view (the former window hook).
    void SendKeyToViews(const Plat::InputEvent& event);
    void SyntheticMouse(Plat::InputEventType type, Plat::InputKey key, float x, float y);

    std::vector<std::unique_ptr<Layer>> m_layers;  // ascending id
    Plat::InterlockedList m_requests;
    bool m_active = true;
    bool m_inputEnabled = true;
    float m_uiScale = 1.0f;
    bool m_pointerOverUI = false;
    TooltipRequest m_tooltip;
    TooltipPanel* m_tooltipPanel = nullptr;
    std::unique_ptr<SFMovie> m_topMovie;
    bool m_mouseSuspended = false;
    bool m_inputSuspended = false;
    bool m_lastInputHitMovie = false;
    float m_leftPressX = 0.0f;  // fractions of the window
    float m_leftPressY = 0.0f;
    bool m_leftButtonHeld = false;
    std::atomic<bool> m_relayoutPending{false};
    Plat::RecursiveMutex m_lock;
    bool m_shuttingDown = false;
    int32_t m_horizontalMonitors = 1;
    int32_t m_verticalMonitors = 1;
    int32_t m_movieUnderPointer = -1;

    int32_t m_walkDepth = 0;
    uint64_t m_generation = 0;  // counts Clear calls; a walk stops when it changes
    std::vector<std::unique_ptr<SFMovie>> m_retiredMovies;
    std::vector<std::unique_ptr<Layer>> m_retiredLayers;
    char16_t m_pendingHighSurrogate = 0;  // the first half of a typed surrogate pair
};

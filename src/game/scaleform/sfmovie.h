#pragma once

// One Flash movie of the game: it owns the kit's movie view, routes the movie's FSCommands to
// named callbacks, owns the widgets that stand for clips inside it, places its viewport on the
// window, draws it and answers hit tests. It never updates or draws on its own: the movie
// manager calls Update, Render, HitTest and OnInputEvent. Every operation that talks to the
// player does nothing while the movie has no view (the movie could not be loaded).
//
// Threads: a movie may be constructed on a loader thread (the id counter is atomic and the
// command handler is a reference-counted heap object); everything else runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "engine/localizer/locstring.h"
#include "engine/platform/input.h"
#include "engine/util/dictionary.h"

class GFxMovieView;
class SFButton;
class SFMovie;
class SFText;
class SFWidget;

// The tooltip the UI is asked for this frame: filled each frame by SFMovie::QueryTooltipInfo
// for the movie manager from the movie under the pointer, read by the tooltip panel (which
// writes the hover text of a unit into it when no widget asks for a tooltip).
struct TooltipRequest
{
    // Bytes of the identifier kept (a longer one is cut; it names the tooltip, e.g. the clip
    // path of the widget, and equal identifiers keep a shown tooltip).
    static constexpr size_t kMaxIdentifier = 511;
    static constexpr size_t kTextCount = 4;  // title, text, first and second extra text

    SFMovie* movie = nullptr;
    std::string identifier;
    SFWidget* widget = nullptr;  // the hovered widget; null when it is none of the movie's
    int32_t kind = -1;           // -1: no tooltip this frame
    LocString texts[kTextCount];

    // Cut to kMaxIdentifier bytes.
    void SetIdentifier(std::string_view text);
    // No movie, empty identifier, no widget, kind -1, empty texts.
    void Reset();
};

class SFMovie
{
public:
    // A command callback receives the FSCommand's argument text (never null).
    using CommandDelegate = fastdelegate::FastDelegate<void(const char*)>;
    // The movie's FSCommand handler, a kit state object shared by reference count with the
    // view; defined beside the movie's code.
    class FSCommandHandler;

    static constexpr size_t kMaxCommandArgs = 1024;  // bytes of an FSCommand argument kept

    // Life
    // Loads the movie by name (without "DATA:" and ".gfx", e.g. "ui\\movies\\front_end\\x")
    // through the movie loader; without a loader or a definition the movie has no view.
    explicit SFMovie(const char* movieName);
    // A movie around a view made elsewhere (a test's recording view, a loader's instance):
    // takes one reference to it and installs the command handler. A null view is no view.
    SFMovie(GFxMovieView* view, const char* movieName);
    virtual ~SFMovie();
    SFMovie(const SFMovie&) = delete;
    SFMovie& operator=(const SFMovie&) = delete;

    // Per-frame step (manager, visible movies): OnUpdate, Advance(dt, 2), enabled widgets.
    virtual void Update(float dt);
    // Entering a layer or becoming the top movie: Advance(0, 2), then UpdateViewport.
    virtual void OnAdded();
    // Does the point, in movie pixels relative to the viewport, lie on an opaque part of the
    // movie ("Receive_HitTest")?
    virtual bool HitTest(float x, float y);

    // Hooks
    virtual void OnUpdate(float dt);
    virtual void PreRender();
    // Places and sizes the movie inside a width x height area; the default changes nothing.
    virtual void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                int32_t& top, int32_t& movieWidth, int32_t& movieHeight);
    virtual void OnViewportChanged();
    virtual void OnVisibilityChanged();
    // An input event offered by the manager; true when consumed. `flag` is the input stack's
    // flag for keyboard events, false for mouse events.
    virtual bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag);

    // Access
    // The view with one reference added (null without one); the caller releases it.
    GFxMovieView* GetMovieView() const;
    bool HasMovieView() const { return m_view != nullptr; }
    int32_t GetMovieId() const { return m_movieId; }
    const std::string& GetMovieName() const { return m_movieName; }

    bool IsVisible() const { return m_visible; }
    // On a change: stores it; becoming visible updates the viewport and asks the manager for
    // a relayout; then OnVisibilityChanged.
    void SetVisible(bool visible);
    void SetVisibleQuiet(bool visible) { m_visible = visible; }

    float GetDepth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    bool IsPointerInputEnabled() const { return m_pointerInput; }
    void SetPointerInputEnabled(bool enabled) { m_pointerInput = enabled; }

    // Placement
    void UpdateViewport();
    void Render();
    // Where the movie's viewport lies: no view or an empty viewport (or a frame buffer under 2
    // pixels), outside the window, or meeting the window inside its one-pixel border, edges
    // included.
    enum class ViewportPlace
    {
        None,
        OffScreen,
        OnScreen,
    };
    ViewportPlace GetViewportPlace() const;
    // Viewport height over the movie's native height (1 without a view or a native height).
    float GetViewScale() const;
    int32_t CentreOffsetX(int32_t width) const;
    int32_t BottomOffsetY(int32_t height) const;
    int32_t GetHorizontalMonitorCount() const { return m_horizontalMonitors; }
    int32_t GetVerticalMonitorCount() const { return m_verticalMonitors; }
    void SetHorizontalMonitorCount(int32_t count);  // counts below 1 are 1
    void SetVerticalMonitorCount(int32_t count);

    // Calls into the movie
    void AdvanceZero();
    void GotoAndPlay(const char* label);
    // The clip path the movie gives for a logical name; empty when it gives none.
    std::string ConvertNameToTarget(const char* name);
    void QueryTooltipInfo(TooltipRequest& query);

    // Widgets (the movie owns every widget added to it)
    void AddWidget(SFWidget* widget);
    SFWidget* AddBoundWidget(SFWidget* widget);
    SFWidget* CreateNamedWidget(const char* name);
    // Null for a null or empty path and for a path never interned (nothing is interned).
    SFWidget* FindWidget(const char* clipPath) const;
    SFWidget* FindWidgetByKey(Dictionary::Key key) const;
    SFText* FindTextWidget(const char* clipPath) const;
    SFButton* FindButtonWidget(const char* clipPath) const;
    // Deletes the widget and nulls the pointer when this movie owns it; otherwise nothing.
    void DeleteWidget(SFWidget*& widget);
    // Unbinds the widget from this movie as owner, then DeleteWidget.
    void RemoveWidget(SFWidget* widget);
    size_t GetWidgetCount() const { return m_widgets.size(); }

    // Commands
    // Inserts or replaces the callback of an FSCommand.
    void AddCallback(Dictionary::Key command, CommandDelegate callback);
    void RemoveCallback(Dictionary::Key command);

private:
    void InstallCommandHandler();
    void RegisterDefaultCommands();

    // Default commands: the widget of the clip path in `args`.
    void OnCommandPress(const char* args);
    void OnCommandRelease(const char* args);
    void OnCommandReleaseOutside(const char* args);
    void OnCommandRollOver(const char* args);
    void OnCommandRollOut(const char* args);
    void OnCommandDragOver(const char* args);
    void OnCommandDragOut(const char* args);
    void OnCommandLoadMovieComplete(const char* args);
    void OnCommandPlaySound(const char* args);

    GFxMovieView* m_view = nullptr;  // one reference held; null without a movie
    int32_t m_movieId = 0;
    std::string m_movieName;
    // In order of addition; the key is that of the widget's clip path.
    std::vector<std::pair<Dictionary::Key, std::unique_ptr<SFWidget>>> m_widgets;
    FSCommandHandler* m_commandHandler = nullptr;  // one reference held
    bool m_visible = true;
    float m_depth = 0.0f;  // larger is further back in a depth-sorted layer
    bool m_pointerInput = true;
    int32_t m_horizontalMonitors = 1;
    int32_t m_verticalMonitors = 1;
};

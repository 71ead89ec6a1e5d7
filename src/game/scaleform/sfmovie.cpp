/*
 * Runs one Flash movie: holds a reference to its view, owns the widgets of its clips, advances,
 * places and draws it. Commands raised by the movie arrive in FSCommandHandler, which finds a
 * delegate by dictionary key; most default commands then look up the widget whose clip path is the
 * argument and pass the event on. In the other direction, methods invoke functions of the movie
 * and check the kind of the answer before using it. UpdateViewport has to have placed the view
 * before Render draws, because an empty or off-window viewport is skipped.
 */
#include "game/scaleform/sfmovie.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/base/utf.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/atomic.h"
#include "engine/platform/window.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
std::atomic<int32_t> g_lastMovieId{0};

constexpr size_t kMaxTooltipText = 1024;    // UTF-16 units of a tooltip text kept
constexpr size_t kMaxUnhandledNames = 256;  // names traced once each, per movie
constexpr int32_t kFrameCatchUp = 2;
constexpr int kContentTypeMovie = 14;  // content messages about movies

// The default commands, interned once.
struct DefaultCommands
{
    Dictionary::Key press = Dictionary::Instance().GetKey("OnPress");
    Dictionary::Key release = Dictionary::Instance().GetKey("OnRelease");
    Dictionary::Key releaseOutside = Dictionary::Instance().GetKey("OnReleaseOutside");
    Dictionary::Key rollOver = Dictionary::Instance().GetKey("OnRollOver");
    Dictionary::Key rollOut = Dictionary::Instance().GetKey("OnRollOut");
    Dictionary::Key dragOver = Dictionary::Instance().GetKey("OnDragOver");
    Dictionary::Key dragOut = Dictionary::Instance().GetKey("OnDragOut");
    Dictionary::Key loadMovieComplete = Dictionary::Instance().GetKey("OnLoadMovieComplete");
    Dictionary::Key playSound = Dictionary::Instance().GetKey("OnPlaySound");
};
// Built during static initialisation, so Dictionary::Instance() has to work that early.
const DefaultCommands g_commands;

// A number that a movie answered, as an int: a finite number within the int range is
// truncated; anything else (another kind, NaN, infinity, out of range) reads as no answer.
bool ReadInteger(const GFxValue& value, int32_t& out)
{
    // Converting a double outside the int range is undefined, hence the test first. The limits lie
    // one beyond the range because the cast truncates toward zero: 2147483647.9 is accepted and
    // gives 2147483647, while 2147483648.0 is refused.
    if (!value.IsNumber() || !std::isfinite(value.number) ||
        value.number <= static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 ||
        value.number >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0)
    {
        return false;
    }
    out = static_cast<int32_t>(value.number);
    return true;
}

// A text that a movie answered: UTF-8 or wide, cut at `limit` units; another kind is empty.
std::u16string ReadWideText(const GFxValue& value, size_t limit)
{
    std::u16string text;
    if (value.IsString() && value.string != nullptr)
    {
        text = base::Utf8ToUtf16(value.string);
    }
    else if (value.IsStringW() && value.stringW != nullptr)
    {
        text = value.stringW;
    }
    if (text.size() > limit)
    {
        // Never leave half of a surrogate pair.
        size_t cut = limit;
        // With a limit of 1024, a leading surrogate at index 1023 would lose its partner, so the
        // text is cut to 1023 units. The test for zero keeps a limit of 0 from indexing before the
        // start.
        if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
        {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}
}  // namespace

// ----------------------------------------------------------------------------------------
// The command handler

class SFMovie::FSCommandHandler : public GFxFSCommandHandler
{
public:
    explicit FSCommandHandler(std::string movieName) : m_movieName(std::move(movieName)) {}

    // Setting a command again replaces its callback, which is how a default command can be
    // overridden.
    void Set(Dictionary::Key command, CommandDelegate callback)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callbacks[command] = callback;
    }

    void Remove(Dictionary::Key command)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callbacks.erase(command);
    }

    // The movie is going: nothing is routed to it any more.
    void Detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callbacks.clear();
        // Emptying the map alone would make later commands count as unhandled and be traced; the
        // flag drops them silently.
        m_detached = true;
    }

    // Routes a command in three steps: name to key, key to delegate under the lock, then the call
    // outside it. A known name without a callback in this movie is traced.
    void Callback(GFxMovieView* view, const char* command, const char* args) override
    {
        if (command == nullptr)
        {
            return;
        }
        Dictionary::Key key;
        if (!Dictionary::Instance().FindKey(command, key))
        {
            return;  // a text nobody registered
        }
        // Copied out so that the call runs unlocked: std::mutex is not recursive, and a callback
        // that adds or removes a command takes the same lock.
        CommandDelegate callback;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_detached)
            {
                return;
            }
            const auto it = m_callbacks.find(key);
            if (it != m_callbacks.end())
            {
                callback = it->second;
            }
        }
        if (callback)
        {
            const char* text = args != nullptr ? args : "";
            // When nothing was cut off, the original text is passed on without an allocation. A
            // shortened view has no terminator at its end, so it needs a copy before it can go out
            // as a C string.
            const std::string_view cut = GFxCutFSCommandArgs(text);
            if (cut.size() == std::strlen(text))
            {
                callback(text);
            }
            else
            {
                const std::string copy(cut);
                callback(copy.c_str());
            }
            return;
        }
        TraceUnhandled(view, command);
    }

private:
    // Once per command name and movie, so that a movie raising a command every frame does
    // not flood the log.
    void TraceUnhandled(GFxMovieView* view, const char* command)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The size is tested first, so a full set takes no further names and the memory stays
            // bounded; from then on even new names go untraced.
            if (m_traced.size() >= kMaxUnhandledNames || !m_traced.insert(command).second)
            {
                return;
            }
        }
        // The URL of the view's definition names the file that raised the command; the movie's own
        // name serves when there is none.
        const GFxMovieDef* definition = view != nullptr ? view->GetMovieDef() : nullptr;
        const char* url = definition != nullptr && definition->GetFileURL() != nullptr
                              ? definition->GetFileURL()
                              : m_movieName.c_str();
        dbTracef("Unhandled callback \"%s\" from movie \"%s\"", command, url);
    }

    std::mutex m_mutex;  // guards everything below
    std::unordered_map<Dictionary::Key, CommandDelegate> m_callbacks;
    std::set<std::string> m_traced;
    bool m_detached = false;
    const std::string m_movieName;
};

// ----------------------------------------------------------------------------------------
// The tooltip query

void TooltipRequest::SetIdentifier(std::string_view text)
{
    identifier.assign(text.substr(0, kMaxIdentifier));
}

void TooltipRequest::Reset()
{
    movie = nullptr;
    identifier.clear();
    widget = nullptr;
    // Stays -1 unless a movie answers; QueryTooltipInfo stores 0 when a movie answers without a
    // usable number.
    kind = -1;
    for (LocString& text : texts)
    {
        text.Clear();
    }
}

// ----------------------------------------------------------------------------------------
// Life

SFMovie::SFMovie(const char* movieName)
    : m_movieId(Plat::AtomicIncrement(g_lastMovieId)),
      m_movieName(movieName != nullptr ? movieName : "")
{
    // Comes before anything that can fail, so that AddCallback and the destructor find a handler
    // even in a movie without a view.
    InstallCommandHandler();
    GFxMovieDef* definition = SFMovieLoader::CreateMovieDef(m_movieName.c_str());
    if (definition == nullptr)
    {
        // The object remains usable without a view: the methods test for it, and Render stops
        // because GetViewportPlace answers None.
        return;
    }
    m_view = definition->CreateInstance(true);
    // Drops the creation reference whether or not a view was made; later code reaches the
    // definition through the view.
    definition->Release();
    if (m_view == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTypeMovie, m_movieName.c_str(),
                              "ERROR - Failed to create a Movie!");
        return;
    }
    m_view->SetBackgroundAlpha(0.0f);
    m_view->SetFSCommandHandler(m_commandHandler);
}

SFMovie::SFMovie(GFxMovieView* view, const char* movieName)
    : m_view(view),
      m_movieId(Plat::AtomicIncrement(g_lastMovieId)),
      m_movieName(movieName != nullptr ? movieName : "")
{
    InstallCommandHandler();
    if (m_view != nullptr)
    {
        // The caller keeps its own reference here, so the movie adds one; the destructor's Release
        // balances it, as it balances the creation reference in the other constructor.
        m_view->AddRef();
        m_view->SetBackgroundAlpha(0.0f);
        m_view->SetFSCommandHandler(m_commandHandler);
    }
}

SFMovie::~SFMovie()
{
    // First of all, since the delegates point at this object: a command raised during the teardown
    // must not reach a movie half destroyed.
    m_commandHandler->Detach();
    // Widgets first: their destructors may still talk to the view (a render target detaching
    // its texture from the movie's definition). Out of the list before they die, so that a
    // lookup from a destructor finds none of them.
    auto widgets = std::move(m_widgets);
    m_widgets.clear();
    widgets.clear();
    if (m_view != nullptr)
    {
        // Read before the Release below, because the count and the name live in the view.
        if (const size_t unknown = m_view->GetUnknownCallCount(); unknown > 0)
        {
            dbTracef("UI -- %s: %zu unknown movie calls (the first '%s')", GetMovieName().c_str(),
                     unknown, m_view->GetFirstUnknownCall().c_str());
        }
        // The view may outlive this movie through other references, so it must not keep this
        // handler; a handler someone else has set since is left in place.
        if (m_view->GetFSCommandHandler() == m_commandHandler)
        {
            m_view->SetFSCommandHandler(nullptr);
        }
        m_view->Release();
        m_view = nullptr;
    }
    // Last, as the comparison above still needs the handler's address.
    m_commandHandler->Release();
}

void SFMovie::InstallCommandHandler()
{
    m_commandHandler = GFxNew<FSCommandHandler>(m_movieName);
    RegisterDefaultCommands();
}

// The delegates bind `this` without owning it, which is why the destructor detaches the handler.
// Subclasses or owners may replace any of these by adding a callback under the same key.
void SFMovie::RegisterDefaultCommands()
{
    AddCallback(g_commands.press, fastdelegate::MakeDelegate(this, &SFMovie::OnCommandPress));
    AddCallback(g_commands.release, fastdelegate::MakeDelegate(this, &SFMovie::OnCommandRelease));
    AddCallback(g_commands.releaseOutside,
                fastdelegate::MakeDelegate(this, &SFMovie::OnCommandReleaseOutside));
    AddCallback(g_commands.rollOver, fastdelegate::MakeDelegate(this, &SFMovie::OnCommandRollOver));
    AddCallback(g_commands.rollOut, fastdelegate::MakeDelegate(this, &SFMovie::OnCommandRollOut));
    AddCallback(g_commands.dragOver, fastdelegate::MakeDelegate(this, &SFMovie::OnCommandDragOver));
    AddCallback(g_commands.dragOut, fastdelegate::MakeDelegate(this, &SFMovie::OnCommandDragOut));
    AddCallback(g_commands.loadMovieComplete,
                fastdelegate::MakeDelegate(this, &SFMovie::OnCommandLoadMovieComplete));
    AddCallback(g_commands.playSound,
                fastdelegate::MakeDelegate(this, &SFMovie::OnCommandPlaySound));
}

// ----------------------------------------------------------------------------------------
// Frame

void SFMovie::Update(float dt)
{
    // The order within a frame: the hook first, so that what it sends is in the movie before the
    // time advances, then the view, then the widgets, which see the movie after its step.
    OnUpdate(dt);
    if (m_view != nullptr)
    {
        // Advancing can raise commands, and their callbacks run inside this call; the extra
        // reference keeps the view alive until it returns.
        GFxPtr<GFxMovieView> view(GetMovieView());
        view->Advance(dt, kFrameCatchUp);
    }
    // By index: a widget's update may add widgets.
    for (size_t i = 0; i < m_widgets.size(); ++i)
    {
        // Fetched anew in each round, because an added widget can reallocate the list. The widget
        // itself is on the heap and does not move with its entry.
        SFWidget* widget = m_widgets[i].second.get();
        if (widget->IsEnabled())
        {
            widget->Update(dt);
        }
    }
}

void SFMovie::OnAdded()
{
    if (GFxPtr<GFxMovieView> view(GetMovieView()); view)
    {
        view->Advance(0.0f, kFrameCatchUp);
    }
    UpdateViewport();
}

bool SFMovie::HitTest(float x, float y)
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (!view)
    {
        return false;
    }
    const GFxValue args[2] = {GFxValue::MakeNumber(x), GFxValue::MakeNumber(y)};
    GFxValue result;
    // A failed call or an answer of another kind counts as a miss, even a number 1.
    return view->Invoke("Receive_HitTest", &result, args, 2) && result.IsBool() && result.boolean;
}

void SFMovie::OnUpdate(float) {}

void SFMovie::PreRender() {}

void SFMovie::AdjustViewport(int32_t, int32_t, float, int32_t&, int32_t&, int32_t&, int32_t&) {}

void SFMovie::OnViewportChanged() {}

void SFMovie::OnVisibilityChanged() {}

bool SFMovie::OnInputEvent(const Plat::InputEvent&, bool, bool)
{
    return false;
}

// ----------------------------------------------------------------------------------------
// Access

GFxMovieView* SFMovie::GetMovieView() const
{
    if (m_view != nullptr)
    {
        m_view->AddRef();
    }
    return m_view;
}

void SFMovie::SetVisible(bool visible)
{
    if (visible == m_visible)
    {
        return;
    }
    m_visible = visible;
    if (visible)
    {
        // Placed again on showing, from the window size and UI scale of this moment.
        UpdateViewport();
        if (SFMovieManager* manager = SFMovieManager::Instance())
        {
            manager->RequestRelayout();
        }
    }
    // Called after the flag and the placement are up to date, so an override sees the new state.
    OnVisibilityChanged();
}

// ----------------------------------------------------------------------------------------
// Placement

void SFMovie::UpdateViewport()
{
    // The movie's own reference keeps the view while it is placed (no callback runs here).
    GFxMovieView* const view = m_view;
    if (!view)
    {
        return;
    }
    const int32_t windowWidth = Plat::Window::GetWidth();
    const int32_t windowHeight = Plat::Window::GetHeight();
    const SFMovieManager* manager = SFMovieManager::Instance();
    const float scale = manager != nullptr ? manager->GetUIScale() : 1.0f;

    int32_t movieWidth = 0;
    int32_t movieHeight = 0;
    // The native stage size is the starting value; AdjustViewport may change it, and with the
    // default hook the movie is shown unscaled.
    if (const GFxMovieDef* definition = view->GetMovieDef())
    {
        movieWidth = static_cast<int32_t>(definition->GetWidth());
        movieHeight = static_cast<int32_t>(definition->GetHeight());
    }
    // The share of one monitor: a window of 5760 x 1080 over three monitors side by side gives
    // 1920 x 1080.
    const int32_t width = windowWidth / m_horizontalMonitors;
    const int32_t height = windowHeight / m_verticalMonitors;
    int32_t left = 0;
    int32_t top = 0;
    // The hook works in the coordinates of a single monitor; the offsets for the others are added
    // to its result.
    AdjustViewport(width, height, scale, left, top, movieWidth, movieHeight);
    // Moves the movie to the middle: with three monitors of 1920 the offset is 2 * 960 = 1920, the
    // left edge of the second one. With one monitor it is 0.
    left += (m_horizontalMonitors - 1) * (width / 2);
    // Stacked monitors use the lowest: two of 1080 give a top of 1080.
    top += (m_verticalMonitors - 1) * height;

    GFxViewport viewport;
    // Read first so that the viewport fields not assigned below keep their values.
    view->GetViewport(&viewport);
    viewport.bufferWidth = windowWidth;
    viewport.bufferHeight = windowHeight;
    viewport.left = left;
    viewport.top = top;
    viewport.width = movieWidth;
    viewport.height = movieHeight;
    view->SetViewport(viewport);
    OnViewportChanged();
}

void SFMovie::Render()
{
    // Runs for hidden and off-screen movies too, so an override must not assume that a picture
    // follows.
    PreRender();
    if (!m_visible)
    {
        return;
    }
    if (GetViewportPlace() != ViewportPlace::OnScreen)
    {
        return;
    }
    // Needs no null test: OnScreen is answered only when there is a view.
    GFxPtr<GFxMovieView> view(GetMovieView());
    view->Display();
}

// None means no view or a size too small to draw; OffScreen means a proper size wholly outside the
// buffer.
SFMovie::ViewportPlace SFMovie::GetViewportPlace() const
{
    const GFxMovieView* const view = m_view;
    if (!view)
    {
        return ViewportPlace::None;
    }
    GFxViewport viewport;
    view->GetViewport(&viewport);
    if (viewport.width < 1 || viewport.height < 1 || viewport.bufferWidth < 2 ||
        viewport.bufferHeight < 2)
    {
        return ViewportPlace::None;
    }
    // Summed in 64 bits, as left plus width could overflow an int32_t.
    const int64_t right = int64_t{viewport.left} + viewport.width;
    const int64_t bottom = int64_t{viewport.top} + viewport.height;
    // Right and bottom are exclusive edges. A viewport 100 wide at left -100 has its right edge at
    // 0 and is off screen; at -99 one column shows. On a buffer 1920 wide, left 1919 still
    // overlaps and 1920 does not.
    const bool overlaps = right >= 1 && viewport.left <= viewport.bufferWidth - 1 && bottom >= 1 &&
                          viewport.top <= viewport.bufferHeight - 1;
    return overlaps ? ViewportPlace::OnScreen : ViewportPlace::OffScreen;
}

// Taken from the height alone: a stage 720 high shown 1080 high gives 1.5. Without a view or a
// stage height the answer is 1.
float SFMovie::GetViewScale() const
{
    const GFxMovieView* const view = m_view;
    if (!view)
    {
        return 1.0f;
    }
    const GFxMovieDef* definition = view->GetMovieDef();
    const float nativeHeight = definition != nullptr ? definition->GetHeight() : 0.0f;
    // Written as a negation so that a NaN height is caught as well.
    if (!(nativeHeight > 0.0f))
    {
        return 1.0f;  // no division by a zero stage
    }
    GFxViewport viewport;
    view->GetViewport(&viewport);
    return static_cast<float>(viewport.height) / nativeHeight;
}

// The same offset that UpdateViewport adds to the left edge; `width` is that of one monitor. For
// two monitors of 1920 it is 960, which centres the movie across both.
int32_t SFMovie::CentreOffsetX(int32_t width) const
{
    return (m_horizontalMonitors - 1) * (width / 2);
}

int32_t SFMovie::BottomOffsetY(int32_t height) const
{
    return height * (m_verticalMonitors - 1);
}

void SFMovie::SetHorizontalMonitorCount(int32_t count)
{
    // At least one, because UpdateViewport divides by the count. The new count shows at the next
    // UpdateViewport; nothing is placed here.
    m_horizontalMonitors = std::max(count, 1);
}

void SFMovie::SetVerticalMonitorCount(int32_t count)
{
    m_verticalMonitors = std::max(count, 1);
}

// ----------------------------------------------------------------------------------------
// Calls into the movie

void SFMovie::AdvanceZero()
{
    if (GFxPtr<GFxMovieView> view(GetMovieView()); view)
    {
        view->Advance(0.0f, kFrameCatchUp);
    }
}

void SFMovie::GotoAndPlay(const char* label)
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (!view)
    {
        return;
    }
    const GFxValue arg = GFxValue::MakeString(label != nullptr ? label : "");
    view->Invoke("gotoAndPlay", nullptr, &arg, 1);
}

// Asks the movie for the target path of a name. Empty without a view, when the call fails, or when
// the answer is not a UTF-8 string; a wide one is refused too.
std::string SFMovie::ConvertNameToTarget(const char* name)
{
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (!view)
    {
        return {};
    }
    const GFxValue arg = GFxValue::MakeString(name != nullptr ? name : "");
    GFxValue result;
    if (!view->Invoke("ConvertNameToTarget", &result, &arg, 1) || !result.IsString() ||
        result.string == nullptr)
    {
        return {};
    }
    return result.string;
}

// Two steps: the function answers whether there is a tooltip, then the details are read from the
// return value array as identifier, kind and texts. Each early return leaves the request reset,
// with a null movie.
void SFMovie::QueryTooltipInfo(TooltipRequest& query)
{
    query.Reset();
    if (!m_visible)
    {
        return;
    }
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (!view)
    {
        return;
    }
    GFxValue answer;
    if (!view->Invoke("Receive_GetTooltipInfo", &answer, nullptr, 0) || !answer.IsBool() ||
        !answer.boolean)
    {
        return;
    }
    GFxValue values[6];
    // Six values: one identifier, one kind and the texts from index 2 on, so kTextCount can be at
    // most 4 without more slots here.
    if (!view->GetVariableArray(kGFxReturnValueArray, 0, values, 6))
    {
        return;
    }
    query.movie = this;
    if (values[0].IsString() && values[0].string != nullptr)
    {
        query.SetIdentifier(values[0].string);
    }
    // Null when the identifier names no widget of this movie; the tooltip is still reported.
    query.widget = FindWidget(query.identifier.c_str());
    int32_t number = 0;
    query.kind = ReadInteger(values[1], number) ? number : 0;
    for (size_t i = 0; i < TooltipRequest::kTextCount; ++i)
    {
        query.texts[i] =
            Localizer::ConvertLocIDToString(ReadWideText(values[2 + i], kMaxTooltipText));
    }
}

// ----------------------------------------------------------------------------------------
// Widgets

void SFMovie::AddWidget(SFWidget* widget)
{
    if (widget == nullptr)
    {
        return;
    }
    widget->Refresh();
    // GetKey interns the path, which is what lets FindWidget and DeleteWidget find it later. The
    // key is that of the path at this moment.
    const Dictionary::Key key = Dictionary::Instance().GetKey(widget->GetClipPath());
    // The list owns the widget from here on, so it must come from `new` and must not be deleted by
    // the caller. A second widget with the same path is accepted, but lookups find the earlier
    // one.
    m_widgets.emplace_back(key, std::unique_ptr<SFWidget>(widget));
}

SFWidget* SFMovie::AddBoundWidget(SFWidget* widget)
{
    if (widget == nullptr)
    {
        return nullptr;
    }
    AddWidget(widget);
    // Bound after it joined the list, so a lookup during Bind already finds it.
    widget->Bind(widget->GetMovie());
    return widget;
}

SFWidget* SFMovie::CreateNamedWidget(const char* name)
{
    const std::string target = ConvertNameToTarget(name);
    // The list owns the new widget; the returned pointer is only for use.
    return AddBoundWidget(new SFWidget(this, target.c_str()));
}

SFWidget* SFMovie::FindWidget(const char* clipPath) const
{
    if (clipPath == nullptr || clipPath[0] == '\0')
    {
        return nullptr;
    }
    Dictionary::Key key;
    // A path that was never interned cannot belong to a widget, so the list need not be searched.
    if (!Dictionary::Instance().FindKey(clipPath, key))
    {
        return nullptr;
    }
    return FindWidgetByKey(key);
}

SFWidget* SFMovie::FindWidgetByKey(Dictionary::Key key) const
{
    // A linear search in the order of adding; the first match wins.
    for (const auto& [widgetKey, widget] : m_widgets)
    {
        if (widgetKey == key)
        {
            return widget.get();
        }
    }
    return nullptr;
}

SFText* SFMovie::FindTextWidget(const char* clipPath) const
{
    // Null both when there is no such widget and when it is of another type.
    return dynamic_cast<SFText*>(FindWidget(clipPath));
}

SFButton* SFMovie::FindButtonWidget(const char* clipPath) const
{
    return dynamic_cast<SFButton*>(FindWidget(clipPath));
}

// Destroys a widget of this movie and nulls the caller's pointer. A widget not in the list is left
// alive and the pointer unchanged.
void SFMovie::DeleteWidget(SFWidget*& widget)
{
    if (widget == nullptr)
    {
        return;
    }
    Dictionary::Key key;
    if (!Dictionary::Instance().FindKey(widget->GetClipPath(), key))
    {
        return;
    }
    // Matches the pointer as well as the key, because several widgets may share a clip path.
    const auto it = std::find_if(m_widgets.begin(), m_widgets.end(),
                                 [&](const auto& entry)
                                 { return entry.first == key && entry.second.get() == widget; });
    if (it == m_widgets.end())
    {
        return;
    }
    // Out of the list before it dies, so that its destructor finds no stale entry.
    std::unique_ptr<SFWidget> doomed = std::move(it->second);
    m_widgets.erase(it);
    doomed.reset();
    widget = nullptr;
}

void SFMovie::RemoveWidget(SFWidget* widget)
{
    if (widget == nullptr)
    {
        return;
    }
    // Unbound while it is still alive and in the list.
    widget->Unbind(this);
    // Nulls only this function's copy of the pointer; the caller must forget its own.
    DeleteWidget(widget);
}

// ----------------------------------------------------------------------------------------
// Commands

void SFMovie::AddCallback(Dictionary::Key command, CommandDelegate callback)
{
    m_commandHandler->Set(command, callback);
}

void SFMovie::RemoveCallback(Dictionary::Key command)
{
    m_commandHandler->Remove(command);
}

void SFMovie::OnCommandPress(const char* args)
{
    // Press, release, roll over and roll out reach the widget only while pointer input is on. The
    // argument is the clip path; one that names no widget is ignored.
    if (SFWidget* widget = FindWidget(args); widget != nullptr && m_pointerInput)
    {
        widget->OnPress(args);
    }
}

void SFMovie::OnCommandRelease(const char* args)
{
    if (SFWidget* widget = FindWidget(args); widget != nullptr && m_pointerInput)
    {
        widget->OnRelease(args);
    }
}

void SFMovie::OnCommandReleaseOutside(const char* args)
{
    // Not held back by the pointer input flag, so a widget pressed before input went off still
    // learns of the release. The drag commands below pass in the same way.
    if (SFWidget* widget = FindWidget(args))
    {
        widget->OnReleaseOutside(args);
    }
}

void SFMovie::OnCommandRollOver(const char* args)
{
    if (SFWidget* widget = FindWidget(args); widget != nullptr && m_pointerInput)
    {
        widget->OnRollOver();
    }
}

void SFMovie::OnCommandRollOut(const char* args)
{
    if (SFWidget* widget = FindWidget(args); widget != nullptr && m_pointerInput)
    {
        widget->OnRollOut();
    }
}

void SFMovie::OnCommandDragOver(const char* args)
{
    if (SFWidget* widget = FindWidget(args))
    {
        widget->OnDragOver(args);
    }
}

void SFMovie::OnCommandDragOut(const char* args)
{
    if (SFWidget* widget = FindWidget(args))
    {
        widget->OnDragOut(args);
    }
}

void SFMovie::OnCommandLoadMovieComplete(const char* args)
{
    // The argument is the path of the clip that finished loading, not the name of what was loaded.
    if (SFWidget* widget = FindWidget(args))
    {
        widget->OnLoadMovieComplete();
    }
}

void SFMovie::OnCommandPlaySound(const char* args)
{
    if (args == nullptr || args[0] == '\0')
    {
        return;
    }
    // Lives only for this call: the movie keeps nothing by which to stop or change the sound
    // afterwards.
    murmel::PooledHandle handle;
    murmel::play(args, handle, -1);
}

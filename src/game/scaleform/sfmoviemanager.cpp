/*
 * Keeps the game's movies in layers sorted by id, plus one top movie, and leads frames and input
 * through them. Changes are posted as requests and take effect when the queue is drained, under
 * m_lock, at the start and end of Update or by ProcessRequestQueue. Drawing goes through the
 * layers upwards and the pointer downwards, so what is drawn last is hit first. Walks over the
 * lists run between BeginWalk and EndWalk and stop when Clear changes m_generation; what leaves
 * during a walk is destroyed at its end. HandleTopMovieInput relies on the pointer result
 * HandleInput left, so HandleInput comes first for an event.
 */
#include "game/scaleform/sfmoviemanager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/util/systemconfig.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "kits/gfx/gfx.h"

namespace
{
SFMovieManager* g_instance = nullptr;

// Far outside any window: a release there hits no movie.
constexpr float kFarAway = -1000000.0f;
// Where a layer's movies are sent when its input is switched off: no clip stays rolled over.
constexpr float kOutside = -1.0f;

// Gives at least 1: settings of 0 or below become 1, a setting of 3 stays 3. Before the system
// configuration is initialised the answer is 1 as well.
int32_t ReadMonitorCount(const char* name)
{
    if (!SystemConfig::IsInitialized())
    {
        return 1;
    }
    const int32_t value = SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
    return value < 2 ? 1 : value;
}

// The kit's mouse event of a platform mouse event; false when there is none.
bool ToKitMouseEvent(const Plat::InputEvent& event, GFxEvent& out)
{
    // Moves and wheel steps are settled here; the types that break out need a button and go on to
    // the second switch. The positions stay 0 because DispatchMouse fills them in anew for each
    // movie.
    switch (event.type)
    {
        case Plat::InputEvent_MouseMove:
        case Plat::InputEvent_DragBegin:
            out = GFxEvent::Mouse(GFxEvent::MouseMove, 0.0f, 0.0f);
            return true;
        case Plat::InputEvent_Wheel:
        {
            // A wheel value that is not finite counts as 0 and the rest is clamped, because
            // casting a float beyond the range of int32_t is undefined. The cast drops fractions:
            // 2.7 becomes 2 and -0.5 becomes 0.
            const float wheel = std::isfinite(event.wheel) ? event.wheel : 0.0f;
            out = GFxEvent::Wheel(0.0f, 0.0f,
                                  static_cast<int32_t>(std::clamp(wheel, -1.0e6f, 1.0e6f)));
            return true;
        }
        case Plat::InputEvent_KeyRelease:
        case Plat::InputEvent_KeyPress:
        case Plat::InputEvent_Character:
        case Plat::InputEvent_DoubleClick:
            break;
        default:
            return false;
    }
    uint8_t button = 0;
    switch (event.key)
    {
        case Plat::Key_MouseLeft:
            button = 0;
            break;
        case Plat::Key_MouseRight:
            button = 1;
            break;
        case Plat::Key_MouseMiddle:
            button = 2;
            break;
        default:
            return false;
    }
    // Only a key release becomes MouseUp, so a double click reaches the views as one more press.
    const GFxEvent::Type type =
        event.type == Plat::InputEvent_KeyRelease ? GFxEvent::MouseUp : GFxEvent::MouseDown;
    out = GFxEvent::Mouse(type, 0.0f, 0.0f, button);
    return true;
}

// Keys that reach a movie's view as key events (editing, navigation, modifiers and function
// keys); letters, digits and punctuation reach it as characters only.
bool IsMovieKey(Plat::InputKey key)
{
    // The comparison needs F1 to F12 to be consecutive, ascending values of the enum.
    if (key >= Plat::Key_F1 && key <= Plat::Key_F12)
    {
        return true;
    }
    switch (key)
    {
        case Plat::Key_Backspace:
        case Plat::Key_Tab:
        case Plat::Key_Enter:
        case Plat::Key_Shift:
        case Plat::Key_Control:
        case Plat::Key_Alt:
        case Plat::Key_CapsLock:
        case Plat::Key_Escape:
        case Plat::Key_PageUp:
        case Plat::Key_PageDown:
        case Plat::Key_End:
        case Plat::Key_Home:
        case Plat::Key_Left:
        case Plat::Key_Up:
        case Plat::Key_Right:
        case Plat::Key_Down:
        case Plat::Key_Insert:
        case Plat::Key_Delete:
        case Plat::Key_NumLock:
        case Plat::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

// The character a movie key types, 0 when none.
uint8_t KeyCharacter(Plat::InputKey key)
{
    switch (key)
    {
        case Plat::Key_Backspace:
        case Plat::Key_Tab:
        case Plat::Key_Enter:
        case Plat::Key_Escape:
            // The key's own number is passed on as the character, so these four enum values have
            // to equal the character codes the views expect.
            return static_cast<uint8_t>(key);
        default:
            return 0;
    }
}

// Reads the keys as they are held at the time of the call; the input event itself is not asked.
uint8_t HeldModifiers()
{
    uint8_t modifiers = 0;
    if (Plat::Input::IsKeyPressed(Plat::Key_Shift))
    {
        modifiers |= GFxEvent::Shift;
    }
    if (Plat::Input::IsKeyPressed(Plat::Key_Control))
    {
        modifiers |= GFxEvent::Control;
    }
    if (Plat::Input::IsKeyPressed(Plat::Key_Alt))
    {
        modifiers |= GFxEvent::Alt;
    }
    return modifiers;
}

bool IsControlCharacter(char32_t c)
{
    // Covers 0x00 to 0x1F and 0x7F to 0x9F. SendKeyToViews drops these as characters, so
    // Backspace, Tab, Enter and Escape reach a view once, as key events carrying the code from
    // KeyCharacter.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void SendToView(SFMovie& movie, const GFxEvent& event)
{
    // The pointer holds the view for the length of the call; a movie without a view gets nothing.
    if (GFxPtr<GFxMovieView> view(movie.GetMovieView()); view)
    {
        view->HandleEvent(event);
    }
}
}  // namespace

// ----------------------------------------------------------------------------------------
// Life

void SFMovieManager::Create()
{
    // A second call keeps the existing manager with its movies.
    if (g_instance == nullptr)
    {
        g_instance = new SFMovieManager();
    }
}

void SFMovieManager::Destroy()
{
    // The global is emptied before the delete, so whatever the dying movies call gets null from
    // Instance() and not a half-destroyed manager.
    SFMovieManager* instance = std::exchange(g_instance, nullptr);
    delete instance;
}

SFMovieManager* SFMovieManager::Instance()
{
    return g_instance;
}

SFMovieManager::SFMovieManager()
    : m_horizontalMonitors(ReadMonitorCount("HorizontalMonitorCount")),
      m_verticalMonitors(ReadMonitorCount("VerticalMonitorCount"))
{
}

SFMovieManager::~SFMovieManager()
{
    // Set before Clear, so the flag already stands while the movies are being destroyed. Clear
    // runs in the destructor's body, when all members still exist for movies that call back.
    m_shuttingDown = true;
    Clear();
}

// ----------------------------------------------------------------------------------------
// Requests

void SFMovieManager::Post(RequestCode code, SFMovie* movie, int32_t layer, bool value)
{
    // The request is linked into the list by itself, so it lives on the heap and belongs to
    // whoever drains the queue: ProcessRequests or DropRequests. m_lock is not taken here, and
    // m_layers stays untouched, so a movie may post from its own callback during a walk.
    auto* request = new Request();
    request->code = code;
    request->movie = movie;
    request->layer = layer;
    // The one value goes into all three flags; ApplyRequest reads the flag that fits the code.
    request->visible = value;
    request->input = value;
    request->sorted = value;
    m_requests.push(request);
}

// The manager owns the movie from this call on, even if the request is later dropped by Clear. The
// lookups find it only after the queue has been drained.
void SFMovieManager::AddMovie(SFMovie* movie, int32_t layer)
{
    Post(Request_AddMovie, movie, layer, false);
}

// Ownership passes as in AddMovie. Null is allowed: it retires the present top movie and leaves
// none.
void SFMovieManager::SetTopMovie(SFMovie* movie)
{
    Post(Request_SetTopMovie, movie, 0, false);
}

void SFMovieManager::DeleteTopMovie()
{
    Post(Request_DeleteTopMovie, nullptr, 0, false);
}

void SFMovieManager::RemoveMovie(SFMovie* movie)
{
    Post(Request_RemoveMovie, movie, 0, false);
}

void SFMovieManager::SetLayerVisible(int32_t layer, bool visible)
{
    Post(Request_SetLayerVisible, nullptr, layer, visible);
}

void SFMovieManager::SetLayerInputEnabled(int32_t layer, bool enabled)
{
    Post(Request_SetLayerInputEnabled, nullptr, layer, enabled);
}

void SFMovieManager::SetLayerSorted(int32_t layer, bool sorted)
{
    Post(Request_SetLayerSorted, nullptr, layer, sorted);
}

void SFMovieManager::ProcessRequests()
{
    // Takes the whole queue in one go, in the order of posting, so an AddMovie is applied before a
    // later RemoveMovie of the same movie. Requests posted while these are applied, for example
    // from OnAdded, wait for the next drain.
    Plat::InterlockedList::Item* item = m_requests.flushInPushOrder();
    while (item != nullptr)
    {
        std::unique_ptr<Request> request(static_cast<Request*>(item));
        // The step to the next item has to come before the end of the loop body, where the request
        // that holds the link is deleted.
        item = item->next;
        ApplyRequest(*request);
    }
}

std::vector<std::unique_ptr<SFMovie>> SFMovieManager::DropRequests()
{
    // A movie handed over by a dropped request is the manager's all the same: it dies with the
    // request instead of leaking (once, however often it was handed over).
    std::vector<std::unique_ptr<SFMovie>> orphans;
    // No posting order is asked for here, since none of the requests is applied.
    Plat::InterlockedList::Item* item = m_requests.flush();
    while (item != nullptr)
    {
        std::unique_ptr<Request> request(static_cast<Request*>(item));
        item = item->next;
        // Only these two codes pass ownership. The pointer of a RemoveMovie request is never
        // adopted, as its movie belongs to a layer or is already gone.
        const bool handsOver =
            request->code == Request_AddMovie || request->code == Request_SetTopMovie;
        SFMovie* movie = request->movie;
        // Holds compares with the live lists, so Clear has to call this before it empties them;
        // otherwise a movie in a layer would get a second owner. Two dropped AddMovie requests for
        // one new movie yield a single orphan.
        if (handsOver && movie != nullptr && !Holds(movie) &&
            std::none_of(orphans.begin(), orphans.end(),
                         [movie](const auto& orphan) { return orphan.get() == movie; }))
        {
            orphans.emplace_back(movie);
        }
    }
    return orphans;
}

// Ask only about a real movie: with no top movie set, null compares equal and counts as held.
// Retired movies that wait for the end of a walk are not looked at.
bool SFMovieManager::Holds(const SFMovie* movie) const
{
    if (m_topMovie.get() == movie)
    {
        return true;
    }
    for (const auto& layer : m_layers)
    {
        for (const auto& held : layer->movies)
        {
            if (held.get() == movie)
            {
                return true;
            }
        }
    }
    return false;
}

// Takes no lock itself; ProcessRequests is entered with m_lock held.
void SFMovieManager::ApplyRequest(const Request& request)
{
    switch (request.code)
    {
        case Request_AddMovie:
        {
            // A movie handed over twice would be deleted twice: the second hand-over is refused.
            if (request.movie == nullptr || Holds(request.movie))
            {
                // A null hand-over ends here too and is logged with the id -1.
                dbTracef("UI -- movie %d handed to the movie manager twice",
                         request.movie != nullptr ? request.movie->GetMovieId() : -1);
                break;
            }
            Layer& layer = FindOrCreateLayer(request.layer);
            // The layer owns the movie and the monitor counts are set before OnAdded, so the
            // callback can already rely on both and finds itself through the lookups.
            layer.movies.emplace_back(request.movie);
            request.movie->SetHorizontalMonitorCount(m_horizontalMonitors);
            request.movie->SetVerticalMonitorCount(m_verticalMonitors);
            request.movie->OnAdded();
            break;
        }
        case Request_SetTopMovie:
            // Setting the current top movie again must do nothing: going on would retire, and so
            // delete, the very movie that is to be installed.
            if (request.movie == m_topMovie.get())
            {
                break;
            }
            if (request.movie != nullptr && Holds(request.movie))
            {
                dbTracef("UI -- movie %d handed to the movie manager twice",
                         request.movie->GetMovieId());
                break;
            }
            // The old movie leaves through Retire, not through reset, because reset would delete
            // it at once even when it is running in a walk. It is gone from m_topMovie before the
            // new one is installed.
            RetireTopMovie();
            m_topMovie.reset(request.movie);
            if (m_topMovie != nullptr)
            {
                m_topMovie->OnAdded();
            }
            break;
        case Request_DeleteTopMovie:
            RetireTopMovie();
            break;
        case Request_RemoveMovie:
        {
            // Works on layer 0, which is created when missing. The search compares addresses and
            // never reads through request.movie, so a pointer that is no longer in the list
            // changes nothing.
            Layer& layer = FindOrCreateLayer(0);
            const auto it =
                std::find_if(layer.movies.begin(), layer.movies.end(),
                             [&](const auto& held) { return held.get() == request.movie; });
            if (it != layer.movies.end())
            {
                // The movie is taken out of its slot before the erase, so the list is already in
                // order when its destructor runs.
                std::unique_ptr<SFMovie> doomed = std::move(*it);
                layer.movies.erase(it);
                Retire(std::move(doomed));
            }
            break;
        }
        case Request_SetLayerVisible:
            // A layer can be set up before its first movie arrives: the request creates it and the
            // setting stays with it.
            FindOrCreateLayer(request.layer).visible = request.visible;
            break;
        case Request_SetLayerInputEnabled:
        {
            Layer& layer = FindOrCreateLayer(request.layer);
            layer.inputEnabled = request.input;
            if (!request.input)
            {
                // This point is in the view's own coordinates, just off its top left corner, not
                // in window fractions as in SyntheticMouse. It goes straight to the views, hidden
                // movies included, because DispatchMouse passes over the layer once its input is
                // off.
                const GFxEvent away = GFxEvent::Mouse(GFxEvent::MouseMove, kOutside, kOutside);
                for (const auto& movie : layer.movies)
                {
                    SendToView(*movie, away);
                }
            }
            break;
        }
        case Request_SetLayerSorted:
            FindOrCreateLayer(request.layer).sorted = request.sorted;
            break;
    }
}

SFMovieManager::Layer& SFMovieManager::FindOrCreateLayer(int32_t id)
{
    // Finds the first layer whose id is not below the wanted one, which is either the layer itself
    // or the place to insert. With layers 0, 5 and 10, id 7 stops at 10 and is put before it,
    // giving 0, 5, 7, 10. This keeps ids unique and ascending, the order that drawing and hit
    // tests depend on.
    const auto it = std::find_if(m_layers.begin(), m_layers.end(),
                                 [id](const auto& layer) { return layer->id >= id; });
    if (it != m_layers.end() && (*it)->id == id)
    {
        return **it;
    }
    auto layer = std::make_unique<Layer>();
    layer->id = id;
    // Layers are held by pointer, so references to other layers stay valid when the vector grows.
    return **m_layers.insert(it, std::move(layer));
}

// Unlike FindOrCreateLayer it never adds a layer, so asking about an unknown id leaves the list
// alone.
SFMovieManager::Layer* SFMovieManager::FindLayer(int32_t id)
{
    for (const auto& layer : m_layers)
    {
        if (layer->id == id)
        {
            return layer.get();
        }
    }
    return nullptr;
}

// A movie or layer that leaves while the manager walks its lists (a screen's callback that
// clears the manager or removes a movie) dies when the walk is over.
void SFMovieManager::Retire(std::unique_ptr<SFMovie> movie)
{
    // The tooltip must not keep pointing at a movie that is about to go.
    if (movie != nullptr && m_tooltip.movie == movie.get())
    {
        m_tooltip.Reset();
    }
    // Outside a walk nothing takes the movie over, so it is destroyed with the parameter. Inside a
    // walk the list keeps it until EndWalk.
    if (m_walkDepth > 0)
    {
        m_retiredMovies.push_back(std::move(movie));
    }
}

void SFMovieManager::RetireTopMovie()
{
    // The move empties m_topMovie before Retire runs, so a destructor that asks for the top movie
    // gets null.
    Retire(std::move(m_topMovie));
}

void SFMovieManager::EndWalk()
{
    // Walks nest when a movie's callback enters another walk, such as HitsAnyMovie during Update.
    // Only the outermost end frees anything, as the outer loops may still stand in a retired
    // movie.
    if (--m_walkDepth == 0)
    {
        // Destructors may post requests or call back; the lists are stable by now.
        std::vector<std::unique_ptr<SFMovie>> movies = std::move(m_retiredMovies);
        // Both lists are moved into locals first: a destructor that starts a new walk and retires
        // something then fills the members, not the vectors being emptied.
        std::vector<std::unique_ptr<Layer>> layers = std::move(m_retiredLayers);
        movies.clear();
        layers.clear();
    }
}

// ----------------------------------------------------------------------------------------
// Lookups

SFMovie* SFMovieManager::FindMovie(int32_t id)
{
    // Negative ids find nothing, which covers the -1 that m_movieUnderPointer holds for no movie.
    // The top movie is not searched, and for equal ids the lowest layer wins. The lock ends with
    // the call, so the pointer is good only until the manager lets the movie go.
    if (id < 0)
    {
        return nullptr;
    }
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    for (const auto& layer : m_layers)
    {
        for (const auto& movie : layer->movies)
        {
            if (movie->GetMovieId() == id)
            {
                return movie.get();
            }
        }
    }
    return nullptr;
}

SFMovie* SFMovieManager::FindMovieByName(std::string_view name)
{
    // Compares without regard to ASCII case and takes both slashes as one, so "UI/Movies/Hud"
    // finds "ui\movies\hud". The length test comes first and keeps the index within both strings.
    const auto same = [name](const std::string& movieName)
    {
        if (movieName.size() != name.size())
        {
            return false;
        }
        for (size_t i = 0; i < name.size(); ++i)
        {
            const char a = name[i] == '/' ? '\\' : base::ToLowerAscii(name[i]);
            const char b = movieName[i] == '/' ? '\\' : base::ToLowerAscii(movieName[i]);
            if (a != b)
            {
                return false;
            }
        }
        return true;
    };
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    for (const auto& layer : m_layers)
    {
        for (const auto& movie : layer->movies)
        {
            if (same(movie->GetMovieName()))
            {
                return movie.get();
            }
        }
    }
    return nullptr;
}

SFMovie* SFMovieManager::FindMovieInLayer(int32_t id, int32_t layerId)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    const Layer* layer = FindLayer(layerId);
    if (layer == nullptr)
    {
        return nullptr;
    }
    for (const auto& movie : layer->movies)
    {
        if (movie->GetMovieId() == id)
        {
            return movie.get();
        }
    }
    return nullptr;
}

bool SFMovieManager::IsLayerInputEnabled(int32_t layerId)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    const Layer* layer = FindLayer(layerId);
    // A layer that does not exist takes no input.
    return layer != nullptr && layer->inputEnabled;
}

bool SFMovieManager::IsLayerVisible(int32_t layerId)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    const Layer* layer = FindLayer(layerId);
    // A layer that does not exist counts as visible, the opposite of the answer
    // IsLayerInputEnabled gives.
    return layer == nullptr || layer->visible;
}

SFMovie* SFMovieManager::GetTopMovie()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return m_topMovie.get();
}

// ----------------------------------------------------------------------------------------
// Frame

void SFMovieManager::ProcessRequestQueue()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    ProcessRequests();
}

void SFMovieManager::Update(float dt)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // Requests are applied before the test of m_active, so hand-overs and layer settings take
    // effect even while the manager is inactive.
    ProcessRequests();
    if (!m_active)
    {
        return;
    }
    m_tooltip.Reset();
    BeginWalk();
    // Clear changes m_generation, so the comparison in the loops tells that a callback has emptied
    // the lists. The current layer and movie remain alive until EndWalk, so the loop conditions
    // can still be evaluated.
    const uint64_t generation = m_generation;
    for (size_t l = 0; l < m_layers.size() && generation == m_generation; ++l)
    {
        Layer& layer = *m_layers[l];
        if (!layer.visible)
        {
            continue;
        }
        for (size_t m = 0; m < layer.movies.size() && generation == m_generation; ++m)
        {
            SFMovie* movie = layer.movies[m].get();
            if (movie == nullptr || !movie->IsVisible())
            {
                continue;
            }
            // The tooltip was reset for this frame; visible movies are asked in turn until one
            // sets a kind other than -1. Later movies cannot replace it.
            if (m_tooltip.kind == -1)
            {
                movie->QueryTooltipInfo(m_tooltip);
            }
            movie->Update(dt);
        }
    }
    // The top movie is updated after the layers and without a visibility test.
    if (generation == m_generation && m_topMovie != nullptr)
    {
        m_topMovie->Update(dt);
    }
    EndWalk();
    // Applies what the movies posted during this update, so it takes effect in the same frame and
    // not in the next one.
    ProcessRequests();
    if (m_relayoutPending)
    {
        // Repeats the pointer's position so that roll-overs match the new layout. It comes after
        // the second drain and thus meets the final lists. With input disabled the flag is dropped
        // without a move.
        if (m_inputEnabled)
        {
            float x = 0.0f;
            float y = 0.0f;
            Plat::Input::GetCursorPos(x, y);
            SyntheticMouse(Plat::InputEvent_MouseMove, Plat::Key_None, x, y);
        }
        m_relayoutPending = false;
    }
}

void SFMovieManager::RenderLayers()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (!m_active)
    {
        return;
    }
    if (pm::Device* device = pm::Device::Instance())
    {
        // Back to the window's own colour and depth buffers.
        pm::RenderSurface* frame = nullptr;
        device->SetRenderTargets(&frame, 1, nullptr);
    }
    BeginWalk();
    const uint64_t generation = m_generation;
    for (size_t l = 0; l < m_layers.size() && generation == m_generation; ++l)
    {
        Layer& layer = *m_layers[l];
        if (!layer.visible)
        {
            continue;
        }
        // Sorts the layer's own list, so the order lasts: depths 5, 1, 3 become 5, 3, 1, and
        // DispatchMouse, which starts at the end, tests the nearest movie first. Switching sorting
        // off later keeps the last order.
        if (layer.sorted)
        {
            // Further back first; equal depths keep their order, so nothing flickers.
            std::stable_sort(layer.movies.begin(), layer.movies.end(),
                             [](const auto& a, const auto& b)
                             { return a->GetDepth() > b->GetDepth(); });
        }
        for (size_t m = 0; m < layer.movies.size() && generation == m_generation; ++m)
        {
            SFMovie* movie = layer.movies[m].get();
            if (movie != nullptr && movie->IsVisible())
            {
                movie->Render();
            }
        }
    }
    EndWalk();
}

void SFMovieManager::RenderTopMovie()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (m_topMovie != nullptr)
    {
        // The walk keeps the movie alive if its own Render clears the manager. Neither m_active
        // nor the movie's visibility is tested here.
        BeginWalk();
        m_topMovie->Render();
        EndWalk();
    }
}

void SFMovieManager::RelayoutAll()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    BeginWalk();
    const uint64_t generation = m_generation;
    // Layers that are switched off are included, as only the movie's own visibility counts here; a
    // hidden movie is passed over.
    for (size_t l = 0; l < m_layers.size() && generation == m_generation; ++l)
    {
        Layer& layer = *m_layers[l];
        for (size_t m = 0; m < layer.movies.size() && generation == m_generation; ++m)
        {
            SFMovie* movie = layer.movies[m].get();
            if (movie != nullptr && movie->IsVisible())
            {
                movie->UpdateViewport();
            }
        }
    }
    if (generation == m_generation && m_topMovie != nullptr && m_topMovie->IsVisible())
    {
        m_topMovie->UpdateViewport();
    }
    EndWalk();
}

// ----------------------------------------------------------------------------------------
// Input

void SFMovieManager::SuspendMouse(bool suspend)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (suspend && m_leftButtonHeld)
    {
        // The release has to go out before m_mouseSuspended is set, since DispatchMouse drops
        // everything afterwards and the movies would be left with a pressed button. DispatchMouse
        // also clears m_leftButtonHeld.
        SyntheticMouse(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, kFarAway, kFarAway);
    }
    m_mouseSuspended = suspend;
    if (!suspend)
    {
        float x = 0.0f;
        float y = 0.0f;
        // The flag is already cleared, so this move gets through and brings the roll-overs up to
        // the place the pointer reached in the meantime.
        Plat::Input::GetCursorPos(x, y);
        SyntheticMouse(Plat::InputEvent_MouseMove, Plat::Key_None, x, y);
    }
}

void SFMovieManager::SuspendInput(bool on)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (on)
    {
        if (m_leftButtonHeld)
        {
            // The suspension set below is tested in HandleInput, not in DispatchMouse. The button
            // is released far away, so no movie takes it for a click.
            SyntheticMouse(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, kFarAway, kFarAway);
        }
        m_inputSuspended = true;
        return;
    }
    m_inputSuspended = false;
    float x = 0.0f;
    float y = 0.0f;
    Plat::Input::GetCursorPos(x, y);
    // Goes to DispatchMouse directly, where it is still dropped while SuspendMouse is in force.
    SyntheticMouse(Plat::InputEvent_MouseMove, Plat::Key_None, x, y);
}

bool SFMovieManager::HitsAnyMovie(const Plat::InputEvent& event)
{
    if (!std::isfinite(event.x) || !std::isfinite(event.y))
    {
        return false;
    }
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // Event positions are fractions of the window: 0.5 in a window 1920 wide is 960, and in a
    // viewport whose left edge is 100 that is 860.
    const float x = static_cast<float>(Plat::Window::GetWidth()) * event.x;
    const float y = static_cast<float>(Plat::Window::GetHeight()) * event.y;
    bool hit = false;
    BeginWalk();
    const uint64_t generation = m_generation;
    // Tests l and then lowers it, so three layers are visited as 2, 1, 0 and an empty list not at
    // all. The highest layer comes first, as it is drawn last.
    for (size_t l = m_layers.size(); l-- > 0 && !hit && generation == m_generation;)
    {
        if (l >= m_layers.size() || !m_layers[l]->visible || !m_layers[l]->inputEnabled)
        {
            continue;
        }
        Layer& layer = *m_layers[l];
        for (size_t m = layer.movies.size(); m-- > 0 && !hit && generation == m_generation;)
        {
            SFMovie* movie = m < layer.movies.size() ? layer.movies[m].get() : nullptr;
            if (movie == nullptr || !movie->IsVisible())
            {
                continue;
            }
            GFxPtr<GFxMovieView> view(movie->GetMovieView());
            if (!view)
            {
                continue;
            }
            GFxViewport viewport;
            view->GetViewport(&viewport);
            const float localX = x - static_cast<float>(viewport.left);
            const float localY = y - static_cast<float>(viewport.top);
            // Both edges are included: a viewport 200 wide accepts 0 to 199, and one of width 0
            // accepts nothing. HitTest is asked only for points inside the viewport.
            hit = localX >= 0.0f && localX <= static_cast<float>(viewport.width - 1) &&
                  localY >= 0.0f && localY <= static_cast<float>(viewport.height - 1) &&
                  movie->HitTest(localX, localY);
        }
    }
    EndWalk();
    return hit;
}

// Positions are window fractions, as in real events. It bypasses HandleInput, so the active,
// enabled and input-suspended flags do not stop it and m_lastInputHitMovie stays as it was.
void SFMovieManager::SyntheticMouse(Plat::InputEventType type, Plat::InputKey key, float x, float y)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Mouse;
    event.key = key;
    event.x = x;
    event.y = y;
    DispatchMouse(event);
}

bool SFMovieManager::HandleInput(const Plat::InputEvent& event, bool flag)
{
    if (!m_active || !m_inputEnabled)
    {
        return false;
    }
    if (m_inputSuspended)
    {
        if (event.device == Plat::InputDevice_Mouse)
        {
            // While input is suspended the movies get no events, but the hit result is kept up to
            // date for the mouse. The event is reported as not consumed.
            m_lastInputHitMovie = HitsAnyMovie(event);
        }
        return false;
    }
    switch (event.device)
    {
        case Plat::InputDevice_Mouse:
        {
            const bool consumed = DispatchMouse(event);
            m_lastInputHitMovie = m_pointerOverUI;
            return consumed;
        }
        case Plat::InputDevice_Keyboard:
            return DispatchKeyboard(event, flag);
        default:
            return false;
    }
}

bool SFMovieManager::DispatchMouse(const Plat::InputEvent& event)
{
    if (m_mouseSuspended)
    {
        return false;
    }
    GFxEvent kitEvent;
    const bool haveKitEvent = ToKitMouseEvent(event, kitEvent);
    if (haveKitEvent && kitEvent.button == 0)
    {
        if (kitEvent.type == GFxEvent::MouseDown)
        {
            m_leftPressX = event.x;
            m_leftPressY = event.y;
            m_leftButtonHeld = true;
        }
        else if (kitEvent.type == GFxEvent::MouseUp)
        {
            m_leftButtonHeld = false;
        }
    }
    // Both pointer results start afresh with each event let through. One without a kit counterpart
    // reaches no movie and leaves no hit.
    m_movieUnderPointer = -1;
    bool consumed = false;
    bool anyHit = false;
    if (haveKitEvent)
    {
        std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
        // A position that is not a number lies nowhere: far outside, hitting nothing.
        const bool finite = std::isfinite(event.x) && std::isfinite(event.y);
        const float x =
            static_cast<float>(Plat::Window::GetWidth()) * (finite ? event.x : kFarAway);
        const float y =
            static_cast<float>(Plat::Window::GetHeight()) * (finite ? event.y : kFarAway);
        BeginWalk();
        const uint64_t generation = m_generation;
        // Goes from the highest layer down and ends after the first layer with a hit, so a movie
        // covers the layers below it.
        for (size_t l = m_layers.size(); l-- > 0 && !anyHit && generation == m_generation;)
        {
            if (l >= m_layers.size())
            {
                continue;
            }
            Layer& layer = *m_layers[l];
            if (!layer.visible || !layer.inputEnabled)
            {
                continue;
            }
            bool layerHit = false;
            // A hit does not end this loop: the other visible movies of the layer still get the
            // event and can notice that the pointer has left them.
            for (size_t m = layer.movies.size(); m-- > 0 && generation == m_generation;)
            {
                if (m >= layer.movies.size())
                {
                    continue;
                }
                SFMovie* movie = layer.movies[m].get();
                if (movie == nullptr || !movie->IsVisible())
                {
                    continue;
                }
                bool hit = false;
                if (GFxPtr<GFxMovieView> view(movie->GetMovieView()); view)
                {
                    GFxViewport viewport;
                    view->GetViewport(&viewport);
                    // The one kit event is reused, so its position must be set again for each
                    // view, relative to that view's viewport.
                    kitEvent.x = x - static_cast<float>(viewport.left);
                    kitEvent.y = y - static_cast<float>(viewport.top);
                    // Once a movie in front is hit, the ones behind it in the layer are no longer
                    // tested and count as not hit.
                    if (!layerHit && kitEvent.x >= 0.0f &&
                        kitEvent.x <= static_cast<float>(viewport.width - 1) &&
                        kitEvent.y >= 0.0f && kitEvent.y <= static_cast<float>(viewport.height - 1))
                    {
                        hit = movie->HitTest(kitEvent.x, kitEvent.y);
                    }
                    view->HandleEvent(kitEvent);
                    if (hit)
                    {
                        layerHit = true;
                        if (m_movieUnderPointer == -1)
                        {
                            m_movieUnderPointer = movie->GetMovieId();
                        }
                    }
                }
                if (!consumed)
                {
                    // Movies receive the platform event with its window fractions, not the kit
                    // event. The first to consume it ends this offer, while the views further on
                    // still get theirs.
                    consumed = movie->OnInputEvent(event, hit, false);
                }
            }
            anyHit = layerHit;
        }
        EndWalk();
    }
    m_pointerOverUI = anyHit;
    return consumed;
}

bool SFMovieManager::DispatchKeyboard(const Plat::InputEvent& event, bool flag)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    BeginWalk();
    // The views get the key first and regardless of consumption; the loop below then offers it to
    // the movies, from the lowest layer up, until one consumes it.
    SendKeyToViews(event);
    bool consumed = false;
    const uint64_t generation = m_generation;
    for (size_t l = 0; l < m_layers.size() && !consumed && generation == m_generation; ++l)
    {
        Layer& layer = *m_layers[l];
        if (!layer.visible || !layer.inputEnabled)
        {
            continue;
        }
        for (size_t m = 0; m < layer.movies.size() && !consumed && generation == m_generation; ++m)
        {
            SFMovie* movie = layer.movies[m].get();
            if (movie != nullptr && movie->IsVisible())
            {
                consumed = movie->OnInputEvent(event, false, flag);
            }
        }
    }
    EndWalk();
    return consumed;
}

void SFMovieManager::SendKeyToViews(const Plat::InputEvent& event)
{
    GFxEvent kitEvent;
    if (event.type == Plat::InputEvent_KeyPress || event.type == Plat::InputEvent_KeyRelease)
    {
        if (!IsMovieKey(event.key))
        {
            return;
        }
        const GFxEvent::Type type =
            event.type == Plat::InputEvent_KeyPress ? GFxEvent::KeyDown : GFxEvent::KeyUp;
        kitEvent = GFxEvent::Key(type, static_cast<uint32_t>(event.key), KeyCharacter(event.key),
                                 HeldModifiers());
    }
    else if (event.type == Plat::InputEvent_Character)
    {
        const char16_t unit = event.character;
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // Two high halves in a row keep only the later one.
            m_pendingHighSurrogate = unit;  // the pair's second half follows
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            if (m_pendingHighSurrogate == 0)
            {
                return;  // half a pair types nothing
            }
            // Joins the two halves: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            codePoint = 0x10000 + ((static_cast<char32_t>(m_pendingHighSurrogate) - 0xD800) << 10) +
                        (static_cast<char32_t>(unit) - 0xDC00);
        }
        // Any completed character drops a waiting high half, so it cannot join with a low half
        // that arrives later.
        m_pendingHighSurrogate = 0;
        if (IsControlCharacter(codePoint))
        {
            return;
        }
        kitEvent = GFxEvent::Character(codePoint);
    }
    else
    {
        return;
    }
    const uint64_t generation = m_generation;
    for (size_t l = 0; l < m_layers.size() && generation == m_generation; ++l)
    {
        Layer& layer = *m_layers[l];
        if (!layer.visible || !layer.inputEnabled)
        {
            continue;
        }
        for (size_t m = 0; m < layer.movies.size() && generation == m_generation; ++m)
        {
            SFMovie* movie = layer.movies[m].get();
            if (movie != nullptr && movie->IsVisible())
            {
                SendToView(*movie, kitEvent);
            }
        }
    }
    if (generation == m_generation && m_topMovie != nullptr)
    {
        // The top movie's view gets each such key or character after the layers, whether or not
        // the movie is visible.
        SendToView(*m_topMovie, kitEvent);
    }
}

bool SFMovieManager::HandleTopMovieInput(const Plat::InputEvent& event, bool flag)
{
    if (!m_active || !m_inputEnabled)
    {
        return false;
    }
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (m_topMovie == nullptr)
    {
        return false;
    }
    bool consumed = false;
    BeginWalk();
    if (event.device == Plat::InputDevice_Mouse)
    {
        const bool isMove =
            event.type == Plat::InputEvent_MouseMove || event.type == Plat::InputEvent_DragBegin;
        // Withholds presses, releases and wheel steps while the pointer is over a layer's movie;
        // moves always pass. With the mouse suspended DispatchMouse no longer renews
        // m_pointerOverUI, so the old value is ignored.
        if (!(!m_mouseSuspended && m_pointerOverUI && !isMove))
        {
            consumed = m_topMovie->OnInputEvent(event, true, false);
        }
    }
    else if (event.device == Plat::InputDevice_Keyboard && m_topMovie->IsVisible())
    {
        consumed = m_topMovie->OnInputEvent(event, false, flag);
    }
    EndWalk();
    return consumed;
}

// ----------------------------------------------------------------------------------------
// Clear

void SFMovieManager::Clear()
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // Tells the walks in progress to stop before the lists are taken away from under them.
    ++m_generation;
    // Must run while m_layers and m_topMovie are still filled, because DropRequests uses Holds to
    // tell orphans from movies that already have an owner.
    std::vector<std::unique_ptr<SFMovie>> orphans = DropRequests();
    // The lists move into locals, so the members are empty before any movie is destroyed. Outside
    // a walk the locals die at the end of this method, still under the lock.
    std::vector<std::unique_ptr<Layer>> layers = std::move(m_layers);
    m_layers.clear();
    std::unique_ptr<SFMovie> top = std::move(m_topMovie);
    m_mouseSuspended = false;
    m_inputSuspended = false;
    m_lastInputHitMovie = false;
    m_leftButtonHeld = false;
    m_movieUnderPointer = -1;
    m_pointerOverUI = false;
    m_tooltip.Reset();
    if (InputHandlerStack* stack = InputHandlerStack::Instance())
    {
        // The focus owners are dropped while the movies still exist.
        stack->ClearFocusOwners();
    }
    if (m_walkDepth > 0)
    {
        // A movie of these lists is running: they die when the walk ends.
        for (auto& layer : layers)
        {
            m_retiredLayers.push_back(std::move(layer));
        }
        if (top != nullptr)
        {
            m_retiredMovies.push_back(std::move(top));
        }
        for (auto& orphan : orphans)
        {
            m_retiredMovies.push_back(std::move(orphan));
        }
    }
}

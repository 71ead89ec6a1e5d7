/*
 * Keeps the live screen movies findable by form id and lets forms use them through holders. Each
 * movie enters a static list when it is built and leaves it when it is destroyed; a holder stores
 * only the id and looks the movie up at each use, so it has no pointer that could dangle. Acquire
 * makes a movie only when the list has none of that id. Bind remembers the keys it added, and
 * Release removes just those.
 */
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/platform/input.h"
#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
// The live screen movies, in order of construction.
std::vector<FormScreenMovie*>& LiveScreens()
{
    static std::vector<FormScreenMovie*> screens;
    return screens;
}
}  // namespace

FormScreenMovie::FormScreenMovie(const std::string& formId)
    : SFMovie(BaseSFEManager::MakeMoviePath(formId.c_str()).c_str()), m_formId(formId)
{
    SetVisibleQuiet(false);
    LiveScreens().push_back(this);
}

FormScreenMovie::FormScreenMovie(GFxMovieView* view, const std::string& formId)
    : SFMovie(view, BaseSFEManager::MakeMoviePath(formId.c_str()).c_str()), m_formId(formId)
{
    SetVisibleQuiet(false);
    LiveScreens().push_back(this);
}

FormScreenMovie::~FormScreenMovie()
{
    auto& screens = LiveScreens();
    // std::remove keeps the remaining movies in their order, which Find relies on to return the
    // oldest one of an id.
    screens.erase(std::remove(screens.begin(), screens.end(), this), screens.end());
}

void FormScreenMovie::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FormManager::FitViewport(width, height, scale, left, top, movieWidth, movieHeight);
}

FormScreenMovie* FormScreenMovie::Find(const std::string& formId)
{
    for (FormScreenMovie* screen : LiveScreens())
    {
        if (screen->m_formId == formId)
        {
            return screen;
        }
    }
    return nullptr;
}

FormScreenMovie* FormScreenMovie::Acquire(const std::string& formId)
{
    if (FormScreenMovie* screen = Find(formId))
    {
        return screen;
    }
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    auto* screen = new FormScreenMovie(formId);
    manager->AddMovie(screen, kLayer);  // the manager owns it from here on
    return screen;
}

FormScreen::FormScreen(std::string formId) : m_formId(std::move(formId)) {}

FormScreen::~FormScreen()
{
    Release();
}

bool FormScreenMovie::OnInputEvent(const Plat::InputEvent& event, bool /*hitThisMovie*/,
                                   bool /*flag*/)
{
    // A hidden screen, or one whose form bound no escape event, reports the key as not consumed,
    // so it does not swallow an Escape meant for another movie.
    if (event.type != Plat::InputEvent_KeyPress || event.key != Plat::Key_Escape || !IsVisible() ||
        !m_answersEscape)
    {
        return false;
    }
    SFCallInvoke(this, kEscapeFunction, {});
    return true;
}

bool FormScreen::Show()
{
    FormScreenMovie* movie = FormScreenMovie::Acquire(m_formId);
    if (movie == nullptr)
    {
        return false;
    }
    movie->SetVisible(true);
    m_shown = true;
    return true;
}

void FormScreen::Bind(const char* event, SFMovie::CommandDelegate handler)
{
    // Binding does not need Show first: Acquire makes the movie when none lives, and it stays
    // hidden until it is shown.
    FormScreenMovie* movie = FormScreenMovie::Acquire(m_formId);
    const Dictionary::Key key =
        event != nullptr ? Dictionary::Instance().GetKey(event) : Dictionary::Key::INVALID;
    if (movie == nullptr || key == Dictionary::Key::INVALID)
    {
        return;
    }
    movie->AddCallback(key, handler);
    // `event` cannot be null here, because a null one gave the INVALID key and returned above; a
    // string_view built from null would be undefined.
    if (std::string_view(event) == FormScreenMovie::kEscapeEvent)
    {
        movie->SetAnswersEscape(true);
    }
    // An event bound twice is remembered once, so Release removes its callback a single time.
    if (std::find(m_bound.begin(), m_bound.end(), key) == m_bound.end())
    {
        m_bound.push_back(key);
    }
}

void FormScreen::Release()
{
    // The manager may have deleted the movie in the meantime; then only the holder's own record is
    // cleared.
    if (FormScreenMovie* movie = GetMovie())
    {
        for (const Dictionary::Key key : m_bound)
        {
            movie->RemoveCallback(key);
        }
        movie->SetAnswersEscape(false);
        // A holder that only bound events never showed the movie, so it leaves the visibility
        // alone.
        if (m_shown)
        {
            movie->SetVisible(false);
        }
    }
    // The destructor releases again after an explicit Release. Clearing both members keeps that
    // second pass from hiding a movie that another form has shown since.
    m_bound.clear();
    m_shown = false;
}

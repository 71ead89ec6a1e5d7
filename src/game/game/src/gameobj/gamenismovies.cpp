/*
 * Drives movies by integer handle, looking each one up in the movie manager on every call, so a
 * handle whose movie is gone is simply ignored. Separately, m_shown lists the handles put on the
 * current overlay through this object, and it decides what gets removed when a movie is destroyed,
 * the overlay changes or this object goes away.
 */
#include "game/game/src/gameobj/gamenismovies.h"

#include <algorithm>

#include "game/viz/screenoverlays.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/moviemanager.h"

// Takes the movies still shown off the overlay; the movies themselves are not destroyed here.
GameNISMovies::~GameNISMovies()
{
    SetOverlays(nullptr);
}

void GameNISMovies::SetOverlays(ScreenOverlays* overlays)
{
    if (overlays == m_overlays)
    {
        return;
    }
    // Must run before m_overlays changes, because the removal acts on the old overlay. The loop
    // ends because each call erases its handle from m_shown, even if the movie no longer exists.
    while (!m_shown.empty())
    {
        RemoveMovieFromOverlay(m_shown.back());
    }
    m_overlays = overlays;
}

DivXMovie* GameNISMovies::Find(int32_t handle) const
{
    MovieManager* manager = MovieManager::Instance();
    // Handles are movie ids kept as signed numbers. The test for above 0 stops the -1 of a failed
    // creation from being cast to a large unsigned id.
    return manager != nullptr && handle > 0 ? manager->FindMovie(static_cast<uint32_t>(handle))
                                            : nullptr;
}

bool GameNISMovies::HasMovieRegistry() const
{
    return MovieManager::Instance() != nullptr;
}

int32_t GameNISMovies::CreateMovie(const std::string& path)
{
    MovieManager* manager = MovieManager::Instance();
    DivXMovie* movie = manager != nullptr ? manager->CreateMovie(path) : nullptr;
    return movie != nullptr ? static_cast<int32_t>(movie->GetId()) : -1;
}

bool GameNISMovies::IsMovieKnown(int32_t handle) const
{
    return Find(handle) != nullptr;
}

void GameNISMovies::DestroyMovie(int32_t handle)
{
    // The overlay never keeps a movie that is gone.
    RemoveMovieFromOverlay(handle);
    if (DivXMovie* movie = Find(handle))
    {
        // The manager needs no null check here, as Find returns a movie only when there is one.
        MovieManager::Instance()->DestroyMovie(movie);
    }
}

void GameNISMovies::PlayMovie(int32_t handle)
{
    if (DivXMovie* movie = Find(handle))
    {
        movie->Play();
    }
}

void GameNISMovies::StopMovie(int32_t handle)
{
    if (DivXMovie* movie = Find(handle))
    {
        movie->Stop();
    }
}

// The order of the tests matters: Update runs first and moves the movie on, then the playing and
// finished states are read as it left them. False therefore covers an unknown handle, a failed
// update and a movie that has stopped or ended.
bool GameNISMovies::AdvanceMovie(int32_t handle, float seconds)
{
    DivXMovie* movie = Find(handle);
    return movie != nullptr && movie->Update(seconds) && movie->IsPlaying() && !movie->IsFinished();
}

void GameNISMovies::SeekMovie(int32_t handle, float seconds)
{
    if (DivXMovie* movie = Find(handle))
    {
        movie->Seek(seconds);
    }
}

float GameNISMovies::GetMovieDuration(int32_t handle) const
{
    const DivXMovie* movie = Find(handle);
    return movie != nullptr ? movie->GetDuration() : 0.0f;
}

void GameNISMovies::SetMovieDecodeOnDraw(int32_t handle, bool onDraw)
{
    if (DivXMovie* movie = Find(handle))
    {
        movie->SetDecodeOnRender(onDraw);
    }
}

void GameNISMovies::SetMovieOpacity(int32_t handle, float opacity)
{
    if (DivXMovie* movie = Find(handle))
    {
        movie->SetAlpha(opacity);
    }
}

void GameNISMovies::AddMovieToOverlay(int32_t handle)
{
    DivXMovie* movie = Find(handle);
    if (movie == nullptr || m_overlays == nullptr)
    {
        return;
    }
    // Recorded once even if added repeatedly, so a single removal is enough. The handle is
    // recorded also when the overlay already holds the movie, which makes a later removal here
    // take it off.
    if (std::find(m_shown.begin(), m_shown.end(), handle) == m_shown.end())
    {
        m_shown.push_back(handle);
    }
    if (m_overlays->IsMovieMissing(movie))
    {
        m_overlays->AddMovie(movie);
    }
}

// Acts only on handles in m_shown; a movie that others put on the overlay is left there.
void GameNISMovies::RemoveMovieFromOverlay(int32_t handle)
{
    const auto shown = std::find(m_shown.begin(), m_shown.end(), handle);
    if (shown == m_shown.end())
    {
        return;
    }
    // Erased before the lookup, so the handle is forgotten even when its movie or the overlay is
    // gone.
    m_shown.erase(shown);
    DivXMovie* movie = Find(handle);
    if (movie != nullptr && m_overlays != nullptr)
    {
        m_overlays->RemoveMovie(movie);
    }
}

// Asks the overlay itself, not m_shown. An unknown movie or an unset overlay counts as missing.
bool GameNISMovies::IsMovieMissingFromOverlay(int32_t handle) const
{
    DivXMovie* movie = Find(handle);
    return movie == nullptr || m_overlays == nullptr || m_overlays->IsMovieMissing(movie);
}

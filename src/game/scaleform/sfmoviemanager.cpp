#include "game/scaleform/sfmoviemanager.h"

#include <algorithm>
#include <memory>

#include "game/scaleform/sfmovie.h"

namespace
{
std::unique_ptr<SFMovieManager> g_manager;

bool IsMouseEvent(const Plat::InputEvent& event)
{
    return event.device == Plat::InputDevice_Mouse;
}
}  // namespace

void SFMovieManager::Create()
{
    g_manager = std::make_unique<SFMovieManager>();
}

void SFMovieManager::Destroy()
{
    g_manager.reset();
}

SFMovieManager* SFMovieManager::Instance()
{
    return g_manager.get();
}

void SFMovieManager::AddMovie(SFMovie* movie)
{
    if (movie != nullptr && std::find(m_movies.begin(), m_movies.end(), movie) == m_movies.end())
    {
        m_movies.push_back(movie);
    }
}

void SFMovieManager::RemoveMovie(SFMovie* movie)
{
    std::erase(m_movies, movie);
}

SFMovie* SFMovieManager::FindMovie(int32_t id) const
{
    for (SFMovie* movie : m_movies)
    {
        if (movie->GetId() == id)
        {
            return movie;
        }
    }
    return nullptr;
}

bool SFMovieManager::HandleInput(const Plat::InputEvent& event)
{
    if (IsMouseEvent(event) && !m_mouseInput)
    {
        return false;
    }
    // A copy: a movie may remove movies while it handles the event.
    const std::vector<SFMovie*> movies = m_movies;
    for (auto it = movies.rbegin(); it != movies.rend(); ++it)
    {
        if (std::find(m_movies.begin(), m_movies.end(), *it) != m_movies.end() &&
            (*it)->HandleInput(event))
        {
            return true;
        }
    }
    return false;
}

void SFMovieManager::AdvanceAll(float seconds)
{
    const std::vector<SFMovie*> movies = m_movies;
    for (SFMovie* movie : movies)
    {
        movie->Update(seconds);
    }
}

void SFMovieManager::RenderPass(int)
{
    ++m_passes;
    for (SFMovie* movie : m_movies)
    {
        if (movie->IsVisible())
        {
            movie->Render();
        }
    }
}

void SFMovieManager::HideAll()
{
    for (SFMovie* movie : m_movies)
    {
        movie->SetVisible(false);
    }
}

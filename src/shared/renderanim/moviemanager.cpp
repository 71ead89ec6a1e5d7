/*
 * Keeps one manager in a file-local pointer and its loaded movies in a vector that owns them. A
 * movie enters the vector after its Load succeeds, and every removal goes through DestroyAt, which
 * takes the movie out of the vector before stopping it. Destroy empties the vector that way before
 * it lets the manager go.
 */
#include "shared/renderanim/moviemanager.h"

#include <utility>

#include "engine/debug/trace.h"
#include "kits/movie/moviekit.h"
#include "shared/renderanim/divxmovie.h"

namespace
{
std::unique_ptr<MovieManager> g_manager;
constexpr size_t kReservedMovies = 8;
}  // namespace

bool MovieManager::Create()
{
    if (g_manager == nullptr)
    {
        g_manager = std::make_unique<MovieManager>();
        if (MovieKitFailed(DivxSetNumAudVidBuffers(2, 1, 1), 0))
        {
            dbTracef("MOVIE -- Could not initialize DivX internal audio and video buffers.");
        }
    }
    return g_manager != nullptr;
}

void MovieManager::Destroy()
{
    if (g_manager == nullptr)
    {
        return;
    }
    while (!g_manager->m_movies.empty())
    {
        dbTracef("\t%s", g_manager->m_movies.back()->GetName().c_str());
        g_manager->DestroyAt(g_manager->m_movies.size() - 1);
    }
    g_manager.reset();
}

MovieManager* MovieManager::Instance()
{
    return g_manager.get();
}

MovieManager::MovieManager()
{
    m_movies.reserve(kReservedMovies);
}

MovieManager::~MovieManager() = default;

DivXMovie* MovieManager::CreateMovie(const std::string& descriptionPath)
{
    auto movie = std::make_unique<DivXMovie>(m_nextId++, descriptionPath);
    if (!movie->Load())
    {
        return nullptr;
    }
    m_movies.push_back(std::move(movie));
    // The vector holds pointers, so the address handed out stays good when the vector grows or
    // reorders, until the movie is destroyed.
    return m_movies.back().get();
}

void MovieManager::DestroyMovie(DivXMovie* movie)
{
    for (size_t i = 0; i < m_movies.size(); ++i)
    {
        if (m_movies[i].get() == movie)
        {
            DestroyAt(i);
            return;
        }
    }
}

void MovieManager::DestroyMovieById(uint32_t id)
{
    for (size_t i = 0; i < m_movies.size(); ++i)
    {
        if (m_movies[i]->GetId() == id)
        {
            DestroyAt(i);
            return;
        }
    }
}

DivXMovie* MovieManager::FindMovie(uint32_t id) const
{
    for (const auto& movie : m_movies)
    {
        if (movie->GetId() == id)
        {
            return movie.get();
        }
    }
    return nullptr;
}

void MovieManager::DestroyAt(size_t index)
{
    // Taken into a local first: for the last index the next line then moves an empty pointer onto
    // itself. Removing index 0 of three puts the third movie at 0, so order is not kept.
    std::unique_ptr<DivXMovie> movie = std::move(m_movies[index]);
    m_movies[index] = std::move(m_movies.back());
    m_movies.pop_back();
    movie->Stop();
}

#pragma once

// The movie manager: makes, numbers, finds and destroys the movies (DivXMovie). One manager,
// made by the "Movie Manager" start-up step and reached through Instance(), which callers test
// for null. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DivXMovie;

class MovieManager
{
public:
    // Makes the manager (when there is none) and sets up the movie kit's buffers, tracing when
    // that fails; true when the manager exists.
    static bool Create();
    // Stops and deletes every movie still registered (tracing each name), then the manager.
    static void Destroy();
    // Null before Create and after Destroy.
    static MovieManager* Instance();

    MovieManager();
    MovieManager(const MovieManager&) = delete;
    MovieManager& operator=(const MovieManager&) = delete;
    ~MovieManager();

    // Loads a movie from its description path under the next id (taken also when loading
    // fails); null when it does not load.
    DivXMovie* CreateMovie(const std::string& descriptionPath);
    // Stop and delete a registered movie; one that is not registered is left alone.
    void DestroyMovie(DivXMovie* movie);
    void DestroyMovieById(uint32_t id);
    // Null for an id that is not registered.
    DivXMovie* FindMovie(uint32_t id) const;

    // The id the next CreateMovie takes (from 1).
    uint32_t GetNextId() const { return m_nextId; }
    size_t GetMovieCount() const { return m_movies.size(); }

private:
    // Removes the entry (the last one moves into its place), then stops and deletes it.
    void DestroyAt(size_t index);

    uint32_t m_nextId = 1;
    std::vector<std::unique_ptr<DivXMovie>> m_movies;
};

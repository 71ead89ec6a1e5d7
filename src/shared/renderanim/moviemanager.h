#pragma once

// The movie manager: the full-screen movies that are open. Headless, there is no video
// decoder: movies are opened and closed by name only. One manager, created by the
// "Movie Manager" start-up step; destroying it closes every open movie. Main thread.

#include <cstddef>
#include <string>
#include <vector>

class MovieManager
{
public:
    // False when the manager exists already.
    static bool Create();
    // Closes every open movie, tracing each name.
    static void Destroy();
    // Null before Create and after Destroy.
    static MovieManager* Instance();

    // False for an empty name or one already open.
    bool Open(const std::string& name);
    bool Close(const std::string& name);
    const std::vector<std::string>& GetOpenMovies() const { return m_open; }

private:
    std::vector<std::string> m_open;
};

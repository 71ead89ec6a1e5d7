#pragma once

// The movie registry and the screen overlay's movie list as the movie streams reach them.
// Movies are known by the registry's handles (-1 is none). The cinematic glue implements it
// over the movie manager and the game view's screen overlay; tests install their own.

#include <cstdint>
#include <string>

namespace NIS
{
class MovieServices
{
public:
    virtual ~MovieServices() = default;

    // The registry; without it the movie streams show nothing.
    virtual bool HasMovieRegistry() const = 0;
    // Opens the movie of the description at `path`: its handle, -1 when it cannot.
    virtual int32_t CreateMovie(const std::string& path) = 0;
    virtual bool IsMovieKnown(int32_t handle) const = 0;
    // Takes the movie out of the registry, stops and deletes it.
    virtual void DestroyMovie(int32_t handle) = 0;

    // A known movie's playback; each does nothing for an unknown handle.
    // From its beginning.
    virtual void PlayMovie(int32_t handle) = 0;
    virtual void StopMovie(int32_t handle) = 0;
    // Moves the movie on by `seconds`; true while it is still playing.
    virtual bool AdvanceMovie(int32_t handle, float seconds) = 0;
    virtual void SeekMovie(int32_t handle, float seconds) = 0;
    // Frame count / frame rate; 0 for an unknown handle.
    virtual float GetMovieDuration(int32_t handle) const = 0;
    // Frames are decoded when the movie is drawn instead of when it advances.
    virtual void SetMovieDecodeOnDraw(int32_t handle, bool onDraw) = 0;
    virtual void SetMovieOpacity(int32_t handle, float opacity) = 0;

    // The overlay's list of shown movies (under the overlay's lock).
    virtual void AddMovieToOverlay(int32_t handle) = 0;
    virtual void RemoveMovieFromOverlay(int32_t handle) = 0;
    virtual bool IsMovieMissingFromOverlay(int32_t handle) const = 0;
};
}  // namespace NIS

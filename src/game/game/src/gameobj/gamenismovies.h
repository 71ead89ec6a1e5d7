#pragma once

// The cinematics' movies over the movie manager and the game view's screen overlay: a movie is
// known by its manager id; the overlay shows the movies the cinematics add. Only the movies
// added here are ever taken off the overlay here. Main thread.

#include <cstdint>
#include <vector>

#include "game/nis/movieservices.h"

class DivXMovie;
class ScreenOverlays;

class GameNISMovies final : public NIS::MovieServices
{
public:
    GameNISMovies() = default;
    // Takes its movies off the overlay (the movies stay the manager's).
    ~GameNISMovies() override;
    GameNISMovies(const GameNISMovies&) = delete;
    GameNISMovies& operator=(const GameNISMovies&) = delete;

    // The overlay the movies show on (not owned; may be null). The movies shown on the old
    // one are taken off it.
    void SetOverlays(ScreenOverlays* overlays);

    bool HasMovieRegistry() const override;
    int32_t CreateMovie(const std::string& path) override;
    bool IsMovieKnown(int32_t handle) const override;
    void DestroyMovie(int32_t handle) override;

    void PlayMovie(int32_t handle) override;
    void StopMovie(int32_t handle) override;
    bool AdvanceMovie(int32_t handle, float seconds) override;
    void SeekMovie(int32_t handle, float seconds) override;
    float GetMovieDuration(int32_t handle) const override;
    void SetMovieDecodeOnDraw(int32_t handle, bool onDraw) override;
    void SetMovieOpacity(int32_t handle, float opacity) override;

    void AddMovieToOverlay(int32_t handle) override;
    void RemoveMovieFromOverlay(int32_t handle) override;
    bool IsMovieMissingFromOverlay(int32_t handle) const override;

private:
    DivXMovie* Find(int32_t handle) const;

    ScreenOverlays* m_overlays = nullptr;
    std::vector<int32_t> m_shown;  // the handles this object put on the overlay
};

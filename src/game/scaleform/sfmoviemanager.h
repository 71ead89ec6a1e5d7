#pragma once

// The movie registry: the Flash movies that are loaded, offered the input, advanced and drawn
// every frame. It does not own its movies: their owners add and remove them. One registry,
// created by the "UI System" start-up step. Main thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/input.h"

class SFMovie;

class SFMovieManager
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static SFMovieManager* Instance();

    void AddMovie(SFMovie* movie);
    void RemoveMovie(SFMovie* movie);
    SFMovie* FindMovie(int32_t id) const;
    size_t GetMovieCount() const { return m_movies.size(); }

    // The registry's entry on the input-handler stack: offers the event to the visible movies,
    // the one added last first; true when one took it. Mouse events only while mouse input is
    // enabled.
    bool HandleInput(const Plat::InputEvent& event);
    void SetMouseInputEnabled(bool enabled) { m_mouseInput = enabled; }
    bool IsMouseInputEnabled() const { return m_mouseInput; }

    // Every movie advances; the two render passes draw the visible ones.
    void AdvanceAll(float seconds);
    void RenderPass(int pass);
    void HideAll();
    int32_t GetRenderPassCount() const { return m_passes; }

private:
    std::vector<SFMovie*> m_movies;
    bool m_mouseInput = true;
    int32_t m_passes = 0;
};

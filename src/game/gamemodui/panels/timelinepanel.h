#pragma once

// A panel whose movie's timelines can be held: while the panel is stopped its movie takes no
// time (every frame advances it by zero seconds), so clips rest where they stand until the
// panel plays again. The end-of-match screens begin stopped and wait for their bindings.
// Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class TimelinePanel : public SFMovie
{
public:
    explicit TimelinePanel(const char* movieName) : SFMovie(movieName) {}
    TimelinePanel(GFxMovieView* view, const char* movieName) : SFMovie(view, movieName) {}

    // Stopping a panel without a view changes nothing.
    void SetPlaying(bool playing);
    bool IsPlaying() const { return m_playing; }

    // SFMovie
    void Update(float dt) override;

private:
    bool m_playing = true;
};

// The shared viewport rule of the debriefing screens: the movie fills the cell's height, keeps
// its aspect ratio and stands centred across (the movie scale is not used).
void FillHeightViewport(int32_t cellWidth, int32_t cellHeight, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight);

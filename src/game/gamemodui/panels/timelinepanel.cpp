/*
 * Lets a panel's movie be frozen by feeding it zero time, and computes a viewport that fills the
 * cell's height.
 */
#include "game/gamemodui/panels/timelinepanel.h"

void TimelinePanel::SetPlaying(bool playing)
{
    if (HasMovieView())
    {
        m_playing = playing;
    }
}

void TimelinePanel::Update(float dt)
{
    SFMovie::Update(m_playing ? dt : 0.0f);
}

void FillHeightViewport(int32_t cellWidth, int32_t cellHeight, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight)
{
    if (movieHeight > 0)
    {
        // Must run before movieHeight is overwritten: a 1000 by 500 movie in a 1080 high cell
        // becomes 2160 wide.
        movieWidth = static_cast<int32_t>(static_cast<double>(movieWidth) /
                                          static_cast<double>(movieHeight) *
                                          static_cast<double>(cellHeight));
    }
    movieHeight = cellHeight;
    left = (cellWidth - movieWidth) / 2;
    top = 0;
}

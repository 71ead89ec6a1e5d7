#include "game/gamemodui/simvispanel.h"

SimVisPanel::SimVisPanel() : SFMovie(kMoviePath) {}

SimVisPanel::SimVisPanel(GFxMovieView* view) : SFMovie(view, kMoviePath) {}

SimVisPanel::~SimVisPanel() = default;

void SimVisPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                 int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    left = 0;
    top = 0;
    movieWidth = width;
    movieHeight = height;
}

bool SimVisPanel::OnInputEvent(const Plat::InputEvent& event, bool /*hitThisMovie*/, bool /*flag*/)
{
    ++m_inputEvents;
    return m_worldInput ? m_worldInput(event) : false;
}

#include "game/scaleform/sfmovie.h"

#include <utility>

SFMovie::SFMovie(std::string name, int32_t id) : m_name(std::move(name)), m_id(id) {}

SFMovie::~SFMovie() = default;

void SFMovie::Update(float seconds)
{
    m_time += seconds;
}

bool SFMovie::HandleInput(const Plat::InputEvent&)
{
    if (!m_visible || !m_acceptsInput)
    {
        return false;
    }
    ++m_inputs;
    return true;
}

void SFMovie::DispatchPlatformInput()
{
    Plat::InputEvent event;
    while (Plat::Input::PopEvent(event))
    {
        HandleInput(event);
    }
}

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

bool SFMovie::InvokeWithFormat(const char*, SFValue&, const char*, va_list)
{
    return false;
}

void SFMovie::GotoClipFrame(const std::string& clipPath, int32_t frame, bool)
{
    m_clipFrames[clipPath] = frame;
}

int32_t SFMovie::GetClipFrame(const std::string& clipPath) const
{
    const auto it = m_clipFrames.find(clipPath);
    return it != m_clipFrames.end() ? it->second : 0;
}

#include "engine/murmel/listener.h"

namespace murmel
{
void Listener::beginUpdate()
{
    m_inUpdate = true;
}

void Listener::setPosition(const Vector3& position, const Vector3& forward, const Vector3& up)
{
    m_position = position;
    m_forward = forward;
    m_up = up;
}

void Listener::endUpdate()
{
    if (m_inUpdate)
    {
        m_inUpdate = false;
        ++m_updates;
    }
}
}  // namespace murmel

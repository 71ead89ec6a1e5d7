#pragma once

// The audio listener: where the player hears from. An update sits between beginUpdate and
// endUpdate; the listener keeps the last position and orientation it was given. Exists while
// the audio library runs (Singleton<Listener>). Main thread only.

#include <cstdint>

namespace murmel
{
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class Listener
{
public:
    void beginUpdate();
    // Position and orientation (forward and up directions) of the listener.
    void setPosition(const Vector3& position, const Vector3& forward, const Vector3& up);
    // The point distances are measured from (the camera), when it differs from the position.
    void setReferencePosition(const Vector3& reference) { m_reference = reference; }
    void endUpdate();

    bool inUpdate() const { return m_inUpdate; }
    int32_t updateCount() const { return m_updates; }  // completed updates
    const Vector3& position() const { return m_position; }
    const Vector3& forward() const { return m_forward; }
    const Vector3& up() const { return m_up; }
    const Vector3& referencePosition() const { return m_reference; }

private:
    bool m_inUpdate = false;
    int32_t m_updates = 0;
    Vector3 m_position;
    Vector3 m_forward{0.0f, 0.0f, 1.0f};
    Vector3 m_up{0.0f, 1.0f, 0.0f};
    Vector3 m_reference;
};
}  // namespace murmel

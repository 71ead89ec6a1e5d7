#pragma once

// The visual manager: the view objects of a running match. It exists while a match's visuals
// do (created by the match load). Main thread.

#include <cstddef>

namespace Viz
{
class Manager
{
public:
    static void Create();
    static void Destroy();
    // Null when no match's visuals exist.
    static Manager* Instance();

    void Advance(float seconds);
    float GetTime() const { return m_time; }
    size_t GetObjectCount() const { return m_objects; }
    void DestroyAllObjects() { m_objects = 0; }

private:
    float m_time = 0.0f;
    size_t m_objects = 0;
};
}  // namespace Viz

#pragma once

// The atmosphere blender: blends the scene's atmosphere towards a target over time. It exists
// while a match's atmosphere does; the application's frame advances it with the game time.
// Main thread.

class AtmosphereBlender
{
public:
    static void Create();
    static void Destroy();
    // Null when no atmosphere is blended.
    static AtmosphereBlender* Instance();

    // Starts a blend lasting `seconds`.
    void StartBlend(float seconds);
    void Advance(float seconds);
    // 0 at the start of a blend, 1 at its end (and without one).
    float GetBlend() const;

private:
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
};

#pragma once

// The achievement tracker of the game mod. It counts progress only once the achievement
// service is ready; without an online service it never is, and progress is ignored. One
// tracker, created by the "NetworkGlobal" start-up step.

#include <cstdint>

class ModAchievement
{
public:
    static constexpr int32_t kMaxAchievementIndex = 74;

    // Null before Create and after Destroy.
    static ModAchievement* Instance();
    static void Create();
    static void Destroy();

    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }
    // Ignored while not ready and for an index above kMaxAchievementIndex.
    void AddProgress(int32_t index, int32_t amount);
    int32_t GetProgress(int32_t index) const;
    // An event of the game for the tracker (23: a replay starts).
    void NotifyEvent(int32_t event, int32_t first, int32_t second);
    int32_t GetLastEvent() const { return m_lastEvent; }

private:
    bool m_ready = false;
    int32_t m_lastEvent = 0;
    int32_t m_progress[kMaxAchievementIndex + 1] = {};
};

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

private:
    bool m_ready = false;
    int32_t m_progress[kMaxAchievementIndex + 1] = {};
};

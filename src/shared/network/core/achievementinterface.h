#pragma once

// The online achievement service as the game sees it: whether the player's statistics have
// arrived, a request for them, and what it knows of one achievement. The default is offline:
// the statistics are not ready until they are requested, and then no achievement is known.
// Blueprint loading and record checks need nothing more, so they never wait for a network.
// The installed service may be asked from any thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Net
{
class AchievementInterface
{
public:
    struct Achievement
    {
        std::string displayName;  // UTF-8
        std::string description;  // UTF-8
        bool unlocked = false;
        bool hasProgress = false;
        int32_t current = 0;
        int32_t maximum = 0;
    };

    virtual ~AchievementInterface() = default;

    virtual bool HasStatistics() const;
    // Asks for the statistics; the answer arrives as an achievement event (listener kind 7).
    virtual void RequestStatistics();
    // None for an achievement the service does not know (or before its statistics arrived).
    virtual std::optional<Achievement> FindAchievement(std::string_view name) const;

    // The installed service (the offline one when none is installed).
    static AchievementInterface& Get();
    // Null restores the offline service. The caller keeps the object alive while installed.
    static void Install(AchievementInterface* service);

private:
    std::atomic<bool> m_requested{false};
};
}  // namespace Net

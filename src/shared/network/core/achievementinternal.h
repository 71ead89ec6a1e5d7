#pragma once

// The network manager's achievement object: it keeps nothing of its own and passes every
// operation unchanged to the achievement service of the service set (position 9), answering
// with the service's answer; without a service it answers as the service base does.
//
// The platform services are main-thread objects, while the game also asks from its loader
// threads (blueprint requirements). So the service is only entered on the thread that made this
// object (the network manager's), unless it was made for a service that is safe on any thread:
// from another thread a change or request is kept and passed on, in order, at the next step of
// this object on its own thread (the service driver steps it every frame, and every call made
// on that thread first passes on what is kept), and a query answers as the base does (false).

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shared/network/core/achievementinterface.h"
#include "shared/network/core/asyncjob.h"

namespace Net
{
class AchievementService;

class AchievementInternal : public AchievementInterface, public AsyncJob
{
public:
    // `service` (not owned, may be null) outlives this object.
    explicit AchievementInternal(AchievementService* service, bool anyThread = false);

    void BeginLoad() override;
    void EndLoad() override;
    void Load(const char* id, const char* progressStatistic, int32_t target, int32_t mode) override;
    void LoadAchievement(const char* id) override;
    bool AreStatsReady() override;
    void RequestStats() override;
    void Grant(const char* id) override;
    void Clear(const char* id) override;
    void SetProgressOrGrant(const char* id, int32_t value) override;
    void SetProgress(const char* id, int32_t value) override;
    bool GetAchievementInfo(const char* id, bool& hasProgress) override;
    bool IsAchieved(const char* id, bool& achieved) override;
    bool GetProgress(const char* id, int32_t& value) override;
    bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                          int32_t& current) override;
    bool GetName(const char* id, char16_t* buffer, int32_t length) override;
    bool GetDescription(const char* id, char16_t* buffer, int32_t length) override;
    void FetchIcon(const char* id) override;

    // Passes on the calls kept from other threads.
    JobState Process() override;
    size_t GetDeferredCount() const;

private:
    using Call = std::function<void(AchievementService&)>;
    // The service to call now, having passed on what was kept; null on another thread.
    AchievementService* Enter();
    // Runs `call` now, or keeps it when made on another thread.
    void Forward(Call call);
    void RunDeferred();

    AchievementService* m_service;  // null: the base's answers
    const std::thread::id m_owner;
    const bool m_anyThread;
    mutable std::mutex m_deferredLock;  // guards m_deferred
    std::vector<Call> m_deferred;
};
}  // namespace Net

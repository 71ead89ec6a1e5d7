/*
 * Passes achievement operations on to a service that, unless any thread is allowed, is entered
 * only on the thread that made the object. Changes and requests go through Forward, which runs
 * them at once where the service may be entered and queues them under a mutex elsewhere; queries
 * go through Enter and answer false when it gives null. Enter empties the queue before it hands
 * out the service, so kept calls come ahead of the one being made. Process calls Enter for that
 * effect alone.
 */
#include "shared/network/core/achievementinternal.h"

#include <optional>
#include <string>

#include "shared/network/core/serviceinterface.h"

namespace Net
{
namespace
{
// Answers for an object without a service.
AchievementService g_noService;

// A text kept for a later call: null stays null.
class KeptText
{
public:
    explicit KeptText(const char* text)
    {
        // An empty text is kept as an empty string, so the service can still tell it from null.
        if (text != nullptr)
        {
            m_text.emplace(text);
        }
    }
    // The pointer is good only while this object lives. Being const, the method can be called from
    // the non-mutable lambdas that hold the text.
    const char* Get() const { return m_text.has_value() ? m_text->c_str() : nullptr; }

private:
    std::optional<std::string> m_text;
};
}  // namespace

AchievementInternal::AchievementInternal(AchievementService* service, bool anyThread)
    : AsyncJob("AchievementInternal"),
      m_service(service),
      m_owner(std::this_thread::get_id()),
      m_anyThread(anyThread)
{
}

// Null has one meaning here: the caller's thread may not enter the service. A missing service
// gives g_noService instead, so callers need no second test.
AchievementService* AchievementInternal::Enter()
{
    if (!m_anyThread && std::this_thread::get_id() != m_owner)
    {
        return nullptr;
    }
    // A Grant kept from another thread runs here, so an IsAchieved asked next on this thread is
    // answered after it.
    RunDeferred();
    return m_service != nullptr ? m_service : &g_noService;
}

void AchievementInternal::Forward(Call call)
{
    if (AchievementService* service = Enter())
    {
        call(*service);
        return;
    }
    std::lock_guard<std::mutex> lock(m_deferredLock);
    m_deferred.push_back(std::move(call));
}

// Works in batches until the queue is found empty: with three calls kept and one more added
// meanwhile, the rounds run three, one and none.
void AchievementInternal::RunDeferred()
{
    AchievementService& service = m_service != nullptr ? *m_service : g_noService;
    for (;;)
    {
        std::vector<Call> calls;
        {
            // The lock covers only the swap. A call that led back into Forward or Enter would
            // otherwise lock the same non-recursive mutex twice, and other threads would have to
            // wait for the service.
            std::lock_guard<std::mutex> lock(m_deferredLock);
            calls.swap(m_deferred);
        }
        if (calls.empty())
        {
            return;
        }
        for (const Call& call : calls)
        {
            call(service);
        }
    }
}

size_t AchievementInternal::GetDeferredCount() const
{
    std::lock_guard<std::mutex> lock(m_deferredLock);
    return m_deferred.size();
}

JobState AchievementInternal::Process()
{
    // On the owner's thread (or any, when allowed) this runs the deferred calls.
    Enter();
    return kJobWaiting;
}

void AchievementInternal::BeginLoad()
{
    Forward([](AchievementService& service) { service.BeginLoad(); });
}

void AchievementInternal::EndLoad()
{
    Forward([](AchievementService& service) { service.EndLoad(); });
}

void AchievementInternal::Load(const char* id, const char* progressStatistic, int32_t target,
                               int32_t mode)
{
    // The caller's texts may be gone when a kept call runs, so the lambda owns copies of both.
    Forward([kept = KeptText(id), statistic = KeptText(progressStatistic), target,
             mode](AchievementService& service)
            { service.Load(kept.Get(), statistic.Get(), target, mode); });
}

void AchievementInternal::LoadAchievement(const char* id)
{
    Forward([kept = KeptText(id)](AchievementService& service) { service.Load(kept.Get()); });
}

bool AchievementInternal::AreStatsReady()
{
    // A query has to answer at once, so it is not queued: where the service may not be entered it
    // is simply false.
    AchievementService* service = Enter();
    return service != nullptr && service->AreStatsReady();
}

void AchievementInternal::RequestStats()
{
    Forward([](AchievementService& service) { service.RequestStats(); });
}

void AchievementInternal::Grant(const char* id)
{
    Forward([kept = KeptText(id)](AchievementService& service) { service.Grant(kept.Get()); });
}

void AchievementInternal::Clear(const char* id)
{
    Forward([kept = KeptText(id)](AchievementService& service) { service.Clear(kept.Get()); });
}

void AchievementInternal::SetProgressOrGrant(const char* id, int32_t value)
{
    Forward([kept = KeptText(id), value](AchievementService& service)
            { service.IncProgress(kept.Get(), value); });
}

void AchievementInternal::SetProgress(const char* id, int32_t value)
{
    Forward([kept = KeptText(id), value](AchievementService& service)
            { service.SetProgress(kept.Get(), value); });
}

bool AchievementInternal::GetAchievementInfo(const char* id, bool& hasProgress)
{
    AchievementService* service = Enter();
    int32_t flag = 0;
    // hasProgress is written only after a true answer, so a false result leaves the caller's value
    // as it was.
    if (service == nullptr || !service->HasProgress(id, flag))
    {
        return false;
    }
    hasProgress = flag != 0;
    return true;
}

bool AchievementInternal::IsAchieved(const char* id, bool& achieved)
{
    AchievementService* service = Enter();
    return service != nullptr && service->IsGranted(id, achieved);
}

bool AchievementInternal::GetProgress(const char* id, int32_t& value)
{
    AchievementService* service = Enter();
    return service != nullptr && service->GetProgress(id, value);
}

bool AchievementInternal::GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                                           int32_t& current)
{
    AchievementService* service = Enter();
    return service != nullptr && service->GetProgressRange(id, minimum, maximum, current);
}

bool AchievementInternal::GetName(const char* id, char16_t* buffer, int32_t length)
{
    AchievementService* service = Enter();
    return service != nullptr && service->GetDisplayName(id, buffer, length);
}

bool AchievementInternal::GetDescription(const char* id, char16_t* buffer, int32_t length)
{
    AchievementService* service = Enter();
    return service != nullptr && service->GetDescription(id, buffer, length);
}

void AchievementInternal::FetchIcon(const char* id)
{
    Forward([kept = KeptText(id)](AchievementService& service)
            { service.RequestIcon(kept.Get()); });
}
}  // namespace Net

#pragma once

// The job that takes this machine into a hosted match: checks that a join may start, enters
// the match's lobby through the platform, connects the match session to the host with the
// join data and waits until the host has seated the local player. It ends with one JoinEvent.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/pingreport.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class AdvertisementInternal;

class JoinAsync : public AsyncJob
{
public:
    static constexpr const char* kJobName = "JoinAsync";

    JoinAsync(AdvertisementInternal& service, const AdvertisementInfo& advertisement,
              bool hasPassword, std::u16string password, std::vector<uint64_t> groupUserIDs,
              bool byInvitation);

    JobState Process() override;

    // The join ends at its next step (the host's refusal, when one arrived, still decides).
    void Cancel() { m_cancelled = true; }
    // The reason of the match session's last connection event.
    void SetOperationInfo(const SessionReason& reason) { m_operationInfo = reason; }

    const AdvertisementInfo& GetAdvertisement() const { return m_advertisement; }
    const SessionReason& GetOperationInfo() const { return m_operationInfo; }
    bool IsCancelled() const { return m_cancelled; }

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepLobby = 1,
        kStepConnect = 2,
        kStepWaitForHost = 3,
    };
    JobState Start();
    JobState EnterLobby();
    JobState Connect();
    JobState WaitForHost();
    // Raises the JoinEvent and tells the automatch and the quick match; the job then ends.
    JobState Complete(int32_t result);

    AdvertisementInternal& m_service;
    bool m_byInvitation;
    AdvertisementInfo m_advertisement;  // its url becomes the lobby's
    bool m_hasPassword;
    std::u16string m_password;
    std::vector<uint64_t> m_groupUserIDs;
    Step m_step = kStepStart;
    int64_t m_waitStart = 0;  // seconds; 0 until the wait for the host began
    // Written by the platform's join job.
    int32_t m_onlineResult = 3;  // failed until the platform answers
    std::string m_url;
    std::vector<PeerPingInfo> m_pings;
    SessionReason m_operationInfo{-1, "INVALID"};
    bool m_cancelled = false;
    bool m_ownsDescription = false;  // the match's description is the one this join made
};
}  // namespace Net

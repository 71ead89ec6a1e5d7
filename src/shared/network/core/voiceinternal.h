#pragma once

// The network manager's voice object: the talk gating the network thread reads (push-to-talk,
// the talk key held) and the users held muted. Voice itself never runs without a platform
// voice service. Its job part is stepped by the service driver.

#include <cstdint>
#include <utility>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class VoiceInternal : public VoiceInterface, public AsyncJob
{
public:
    VoiceInternal() : AsyncJob("VoiceInternal") {}
    bool IsVoiceEnabled() const override { return false; }
    void SetPushToTalk(bool held) override { m_pushToTalk = held; }
    bool GetPushToTalk() const override { return m_pushToTalk; }
    void SetMuteState(uint64_t userID, int32_t channel, bool muted) override;
    int32_t GetMuteState(uint64_t userID) const override;
    JobState Process() override { return kJobWaiting; }

private:
    bool m_pushToTalk = false;
    std::vector<std::pair<uint64_t, bool>> m_muted;  // in the order first set
};
}  // namespace Net

#pragma once

// The network manager's voice object: the talk gating the network thread reads (push-to-talk,
// the talk key held), the users held muted, and the remote talkers registered with the
// platform voice service for the voice recipients of the session manager. Voice itself never
// runs without a platform voice service. Its job part is stepped by the service driver.

#include <atomic>
#include <cstdint>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class SessionManager;
class VoiceService;

class VoiceInternal : public VoiceInterface, public AsyncJob
{
public:
    // Either may be null: no platform voice, no session manager.
    VoiceInternal(VoiceService* service = nullptr, SessionManager* sessionManager = nullptr)
        : AsyncJob("VoiceInternal"), m_service(service), m_sessionManager(sessionManager)
    {
    }
    bool IsVoiceEnabled() const override { return false; }
    void SetPushToTalk(bool held) override { m_pushToTalk = held; }
    bool GetPushToTalk() const override { return m_pushToTalk; }
    // Mutes are kept by kind (`channel`): kTeamMute (an opponent's voice), kPlayerMute (the
    // player muted the user), any other kind the system's. A user is muted while any of them
    // is set: his voice recipients stop, and start again once none is.
    static constexpr int32_t kTeamMute = 2;
    static constexpr int32_t kPlayerMute = 3;
    void SetMuteState(uint64_t userID, int32_t channel, bool muted) override;
    // 1 while a system mute is set, else 3 for a player mute, else 2 for a team mute, else 0;
    // -1 for a user never set.
    int32_t GetMuteState(uint64_t userID) const override;
    JobState Process() override { return kJobWaiting; }

    // Talk gating, read by the network thread: voice goes out only while the key is held when
    // push-to-talk is on.
    bool IsTalkKeyGated() const { return m_pushToTalk; }
    void SetTalkKeyHeld(bool held) { m_talkKeyHeld = held; }
    bool IsTalkKeyHeld() const { return m_talkKeyHeld; }

    // Remote talkers, under the session manager's lock. False when the user is one already,
    // or the platform refuses (or there is no platform voice).
    bool AddRemoteTalker(uint64_t userID);
    void UnregisterRemoteTalker(uint64_t userID);
    bool IsRemoteTalker(uint64_t userID) const;

private:
    VoiceService* m_service;
    SessionManager* m_sessionManager;
    std::atomic<bool> m_pushToTalk = false;
    std::atomic<bool> m_talkKeyHeld = false;
    struct Mutes
    {
        uint64_t userID = 0;
        bool system = false;
        bool team = false;
        bool player = false;
        bool Any() const { return system || team || player; }
    };
    std::vector<Mutes> m_muted;  // in the order first set
    std::vector<uint64_t> m_remoteTalkers;
};
}  // namespace Net

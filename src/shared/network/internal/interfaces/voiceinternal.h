#pragma once

// The network manager's voice object: the platform-neutral bookkeeping between the session
// manager, which carries this machine's voice to its voice recipients, and the platform voice
// service, which records, decodes and plays it. It keeps the remote talkers the local player
// can hear, each with three mutes, tells the session manager whether a talker gets voice,
// answers the front end's questions about a talker and holds the push-to-talk mode and key.
// Its job part drives the voice service's talking timer on every network update.
//
// Threads: registration runs under the session manager's lock; the mutes, the talker queries
// and the push-to-talk setters run on the main thread; the network thread reads the two
// push-to-talk flags, which are atomics for that.

#include <atomic>
#include <cstdint>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AccountInterface;
class AsyncJobDriver;
class SessionManager;
class VoiceService;

class VoiceInternal : public VoiceInterface, public AsyncJob
{
public:
    // What the object works with; any may be null (no platform voice, no sessions, no local
    // user, no driver for the platform's start-up job).
    struct Services
    {
        VoiceService* voice = nullptr;
        SessionManager* sessions = nullptr;
        const AccountInterface* account = nullptr;
        AsyncJobDriver* jobs = nullptr;
    };

    // Starts the platform voice (Initialise).
    explicit VoiceInternal(const Services& services);
    // Unregisters every talker and shuts the platform voice down.
    ~VoiceInternal() override;
    VoiceInternal(const VoiceInternal&) = delete;
    VoiceInternal& operator=(const VoiceInternal&) = delete;

    // VoiceInterface
    void Initialise() override;
    void Shutdown() override;
    int32_t GetTalkerState(uint64_t userID) override;
    bool IsTalking(uint64_t userID) override;
    bool HasVoice(uint64_t userID) override;
    int32_t GetMuteState(uint64_t userID) const override;
    void SetMuted(uint64_t userID, int32_t muteType, bool muted) override;
    void SetPushToTalk(bool on) override { m_pushToTalk = on; }
    bool IsPushToTalk() const override { return m_pushToTalk; }
    void SetTalkKeyDown(bool down) override;
    bool IsTalkKeyDown() const override { return m_talkKeyDown; }

    // AsyncJob: the voice service's talking timer; never finishes.
    JobState Process() override;

    // Remote talkers, called by the session manager under its lock when a user's first voice
    // recipient comes and the last one goes. False when the platform refuses the user or he
    // is one already.
    bool RegisterRemoteTalker(uint64_t userID);
    void UnregisterRemoteTalker(uint64_t userID);
    // Every talker the platform voice knows.
    void UnregisterAllTalkers();
    bool IsRemoteTalker(uint64_t userID) const { return Find(userID) != nullptr; }

private:
    struct Talker
    {
        uint64_t userID = 0;
        bool playerMute = false;
        bool teamMute = false;
        bool systemMute = false;  // the platform's answer at registration, kept
        bool Muted() const { return playerMute || teamMute || systemMute; }
    };

    const Talker* Find(uint64_t userID) const;
    Talker* Find(uint64_t userID);
    // Lets the session manager send the user voice, or stops it.
    void SetVoiceToUser(uint64_t userID, bool enabled);

    Services m_services;
    std::vector<Talker> m_talkers;  // in registration order, ids unique
    std::atomic<bool> m_pushToTalk = false;
    std::atomic<bool> m_talkKeyDown = false;
};
}  // namespace Net

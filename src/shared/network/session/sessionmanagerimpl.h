#pragma once

// The session manager: owns the transport every peer-to-peer session sends through and the
// registered sessions, and runs the network thread "SessionManager", which every 20 ms, under
// the manager's recursive lock, forwards this machine's captured voice to its recipients and
// updates every session. The main thread registers sessions, changes recipients, takes events
// and sends under the same lock; a session operation inside a pass takes it again freely.
//
// The transport comes from the installed transport factory (transportfactory.h). Without one
// there is nothing to carry sessions: the manager registers none and starts no thread.
//
// Lock order: the manager's lock, then the voice object and the platform voice service (called
// with it held). Never destroy the manager while holding its lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/transport/transport.h"

namespace Net
{
class SessionPlatform;

// The transport's event handler: the session manager has nothing to do on its notifications.
class TransportEventHandler final : public Transport::EventHandler, public SessionMemoryPool
{
public:
    void OnDataPacket(uint16_t, uint16_t, const Transport::Buffer&) override {}
    void OnPlatformPacket(const Address&, const Transport::Buffer&) override {}
};

class SessionManagerImpl final : public SessionManager
{
public:
    static constexpr const char* kThreadName = "SessionManager";
    static constexpr std::chrono::milliseconds kPassPeriod{20};
    // A new recipient hears nothing until more than this many whole seconds of the network
    // clock passed, so 2 to 3 seconds.
    static constexpr int64_t kRecipientWarmUpSeconds = 2;

    // One remote user who hears this machine through one session.
    struct VoiceRecipient
    {
        Session* session = nullptr;  // not owned
        uint64_t userId = 0;
        uint64_t peerId = 0;  // given to the session's SendVoice
        int64_t addedSeconds = 0;
        bool active = false;
        bool enabled = false;
    };

    // How a pass hands voice to a session; by default the session's SendVoice.
    using VoiceSender =
        std::function<bool(Session& session, uint16_t peerId, const std::vector<uint8_t>& voice)>;

    // The factory the program installs (SetSessionManagerFactory): a manager with its thread.
    static SessionManager* Create(const std::string& transportLog);

    // `startThread` false: no network thread, the owner runs the passes (RunPass).
    explicit SessionManagerImpl(const std::string& transportLog, bool startThread = true);
    ~SessionManagerImpl() override;

    // SessionManager
    void SetTransportParameter(int32_t value) override;
    void NotifyTransportProfileChange() override;
    Session* RegisterSession() override;
    void UnregisterSession(Session* session) override;
    void RunPass() override;
    void SetVoice(VoiceInternal* voice, VoiceService* service) override;
    void AddVoiceRecipient(Session* session, uint64_t userId, uint64_t peerId) override;
    void RemoveVoiceRecipient(uint64_t userId, Session* session, uint64_t peerId) override;
    void MuteRecipient(uint64_t userId) override;
    void UnmuteRecipient(uint64_t userId) override;

    // The platform the sessions registered from now on are given (null: none).
    void SetSessionPlatform(SessionPlatform* platform);
    // Null without a transport factory.
    Transport* GetTransport() const { return m_transport.get(); }
    Plat::RecursiveMutex& GetLock() { return m_lock; }
    bool IsThreadRunning() const { return m_thread.joinable(); }
    // Copies, under the lock.
    std::vector<VoiceRecipient> GetVoiceRecipients();
    size_t GetSessionCount();

    // Test seam: voice goes through `sender` in place of the sessions' SendVoice.
    void SetVoiceSenderForTests(VoiceSender sender);

private:
    void ThreadFunction();
    void StopThread();
    // Voice of this pass to the recipients of `session`; `served` holds the users already
    // served in this pass and `activated` the records that became active in it.
    void SendVoice(Session& session, const std::vector<uint8_t>& voice,
                   std::vector<uint64_t>& served, std::vector<bool>& activated);
    // Drops the records `matches` picks; a user left without records is unregistered
    // as a remote talker.
    void RemoveRecipients(const std::function<bool(const VoiceRecipient&)>& matches);
    bool HasRecipientFor(uint64_t userId) const;
    static int64_t NowSeconds();

    // Guarded by m_lock (recursive): everything below but the stop flag and the sleep.
    Plat::RecursiveMutex m_lock;
    std::vector<Session*> m_sessions;  // owned, in registration order
    std::unique_ptr<TransportEventHandler> m_eventHandler;
    std::unique_ptr<Transport> m_transport;
    SessionPlatform* m_platform = nullptr;
    std::vector<VoiceRecipient> m_recipients;
    VoiceInternal* m_voice = nullptr;
    VoiceService* m_voiceService = nullptr;
    VoiceSender m_voiceSender;
    std::vector<uint8_t> m_capturedVoice;

    // The network thread. The stop flag is written under m_lock and read by the thread once
    // per pass; the sleep between passes ends early when it is set.
    std::atomic<bool> m_stop = false;
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
}  // namespace Net

#pragma once

// The session manager as the network core sees it: where the match and party sessions
// register, who hears this machine's voice through which session, and the transport's
// settings. The real one (SessionManagerImpl, in the session library, which sits above the
// core) owns the transport and runs the network thread "SessionManager"; the program installs
// its factory before the network manager is built. Without a factory the network manager builds
// this stand-in, which keeps the settings and has no sessions, no voice and no thread.
//
// Every operation of the real one takes the session manager's lock.

#include <cstdint>
#include <string>

#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class Session;
class VoiceInternal;
class VoiceService;

class SessionManager : public NetworkMemoryPool
{
public:
    explicit SessionManager(std::string transportLog) : m_transportLog(std::move(transportLog)) {}
    virtual ~SessionManager() = default;
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Settings: the value of "-transportlog" and the application's transport setting.
    const std::string& GetTransportLog() const { return m_transportLog; }
    virtual void SetTransportParameter(int32_t value) { m_transportParameter = value; }
    int32_t GetTransportParameter() const { return m_transportParameter; }
    // The player's profile changed.
    virtual void NotifyTransportProfileChange() {}

    // Sessions: a new registered session (owned by the manager until unregistered), or null.
    virtual Session* RegisterSession() { return nullptr; }
    virtual void UnregisterSession(Session* /*session*/) {}
    // One pass of the network thread's work (voice, transport, every session).
    virtual void RunPass() {}

    // Voice. The voice object and the platform voice service the passes use (null: none); the
    // network manager sets them once built and clears them before deleting them.
    virtual void SetVoice(VoiceInternal* /*voice*/, VoiceService* /*service*/) {}
    // `userId` hears this machine through `session`, sent to `peerId`.
    virtual void AddVoiceRecipient(Session* /*session*/, uint64_t /*userId*/, uint64_t /*peerId*/)
    {
    }
    virtual void RemoveVoiceRecipient(uint64_t /*userId*/, Session* /*session*/,
                                      uint64_t /*peerId*/)
    {
    }
    // Every record of the user stops, respectively starts, getting voice.
    virtual void MuteRecipient(uint64_t /*userId*/) {}
    virtual void UnmuteRecipient(uint64_t /*userId*/) {}

private:
    std::string m_transportLog;
    int32_t m_transportParameter = 0;
};

// Builds the real session manager with the transport log value; null when it cannot.
using SessionManagerFactory = SessionManager* (*)(const std::string& transportLog);
// The factory the network manager builds its session manager with (null: the stand-in, the
// default). Set before the manager is created.
void SetSessionManagerFactory(SessionManagerFactory factory);
// The factory's session manager when one is set, else the stand-in; null without memory.
SessionManager* CreateSessionManager(const std::string& transportLog);
}  // namespace Net

/*
 * Runs the peer-to-peer sessions from one repeated pass: capture voice, let the transport process,
 * then for each session send its recipients the voice and update it, and last update the
 * transport. Calls from other threads change the same session and recipient lists under m_lock, so
 * they fall between passes. Voice recipients are records tying a user to a session and peer; they
 * warm up, can be muted, and share one remote talker registration per user. Sessions borrow the
 * transport and the lock from the manager, which fixes the order of teardown: thread, sessions,
 * transport, event handler.
 */
#include "shared/network/session/sessionmanagerimpl.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "engine/platform/thread.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/voiceinternal.h"
#include "shared/network/session/session.h"
#include "shared/network/transport/transportfactory.h"

namespace Net
{
SessionManager* SessionManagerImpl::Create(const std::string& transportLog)
{
    return new SessionManagerImpl(transportLog);
}

// Without a transport the constructor returns early: m_thread stays unjoinable, RegisterSession
// answers null, and the destructor still works because StopThread joins only a joinable thread.
SessionManagerImpl::SessionManagerImpl(const std::string& transportLog, bool startThread)
    : SessionManager(transportLog)
{
    m_eventHandler.reset(new TransportEventHandler());
    if (m_eventHandler != nullptr)
    {
        m_transport = CreateTransport(m_eventHandler.get(), transportLog, &m_lock);
    }
    if (m_transport == nullptr)
    {
        dbTracef(
            "SessionManager::SessionManager - no transport, so no sessions and no network "
            "thread");
        return;
    }
    // Set before the thread starts, so the first pass already runs with the parameter.
    m_transport->SetParameter(GetTransportParameter());
    if (startThread)
    {
        // The first pass waits for the lock until construction is over.
        std::lock_guard lock(m_lock);
        m_stop = false;
        m_thread = std::thread([this] { ThreadFunction(); });
    }
}

SessionManagerImpl::~SessionManagerImpl()
{
    // Must come before the lock is taken: the thread needs m_lock to finish its pass, so joining
    // it with the lock held would never return.
    StopThread();
    std::lock_guard lock(m_lock);
    // Sessions still registered send through the transport as they go, so they go first.
    if (!m_sessions.empty())
    {
        dbTracef("SessionManager::~SessionManager - destroying %d sessions still registered",
                 static_cast<int>(m_sessions.size()));
    }
    for (Session* session : m_sessions)
    {
        delete session;
    }
    m_sessions.clear();
    m_recipients.clear();
    // The transport was created with a raw pointer to the event handler, so it has to go before
    // the handler does.
    m_transport.reset();
    m_eventHandler.reset();
}

void SessionManagerImpl::StopThread()
{
    {
        // Taking the lock waits for a pass in progress to end. It is released before m_sleepMutex
        // is taken, so the two are not held together here.
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    {
        // The thread tests the stop flag and falls asleep under this mutex. Without it the notify
        // could land between the test and the wait, be lost, and leave the thread sleeping out its
        // full period.
        std::lock_guard sleep(m_sleepMutex);
        m_wake.notify_all();
    }
    if (m_thread.joinable())
    {
        m_thread.join();
    }
}

// Alternates a pass with a sleep. The period is a pause after the pass and not a fixed rate: a
// pass that takes 5 ms makes the next one start 25 ms after it did.
void SessionManagerImpl::ThreadFunction()
{
    Plat::SetThreadName(kThreadName);
    dbTracef("Net::ThreadFunction - Entering network thread function...");
    while (!m_stop)
    {
        RunPass();
        // m_lock is free during the sleep, which is when other threads get their turn at the
        // sessions.
        std::unique_lock sleep(m_sleepMutex);
        // The predicate covers a stop set before the sleep began as well as spurious wakeups.
        m_wake.wait_for(sleep, kPassPeriod, [this] { return m_stop.load(); });
    }
    dbTracef("Net::ThreadFunction - Returning from the network thread function...");
}

// Drops the fraction: a clock reading of 2999 gives 2.
int64_t SessionManagerImpl::NowSeconds()
{
    return static_cast<int64_t>(NetworkClock::Now() / 1000);
}

void SessionManagerImpl::RunPass()
{
    std::lock_guard lock(m_lock);
    // Emptied first, so that a pass which captures nothing does not send the previous pass's voice
    // again.
    m_capturedVoice.clear();
    if (!m_recipients.empty() && m_voiceService != nullptr)
    {
        m_voiceService->CaptureVoice(m_capturedVoice);
    }
    if (m_transport != nullptr)
    {
        m_transport->Process();
    }
    // Shared by all sessions of the pass: a user reachable through two sessions gets the voice
    // once, through the first send that succeeds.
    std::vector<uint64_t> served;
    // Runs parallel to m_recipients by index.
    std::vector<bool> activated(m_recipients.size(), false);
    // By index: a session's update may not register or unregister, but stays safe if it does.
    for (size_t i = 0; i < m_sessions.size(); ++i)
    {
        Session* session = m_sessions[i];
        // Warm-up is also checked inside SendVoice, so a recipient turns active in a pass that has
        // captured voice, not at the moment its time is up.
        if (!m_capturedVoice.empty())
        {
            SendVoice(*session, m_capturedVoice, served, activated);
        }
        session->Update();
    }
    if (m_transport != nullptr)
    {
        m_transport->Update();
    }
}

void SessionManagerImpl::SendVoice(Session& session, const std::vector<uint8_t>& voice,
                                   std::vector<uint64_t>& served, std::vector<bool>& activated)
{
    const int64_t now = NowSeconds();
    // Covers records added since the pass sized the vector; the new entries start as not
    // activated.
    activated.resize(m_recipients.size(), false);
    for (size_t i = 0; i < m_recipients.size(); ++i)
    {
        VoiceRecipient& record = m_recipients[i];
        // Warm-up is checked for every record, whichever session is being served. A record added
        // at second 100 stays inactive at 102 (difference 2) and turns active at 103 (difference
        // 3).
        if (!record.active)
        {
            // The clock wrapped when it reads earlier than the time added.
            if (now < record.addedSeconds || now - record.addedSeconds > kRecipientWarmUpSeconds)
            {
                record.active = true;
                activated[i] = true;
            }
            continue;
        }
        // A record activated in this pass waits for the next one. Without the flag, a record of a
        // later session would get voice in the very pass that activated it, while one of the
        // current session would not.
        if (activated[i] || record.session != &session || !record.enabled ||
            std::find(served.begin(), served.end(), record.userId) != served.end())
        {
            continue;
        }
        // Without a voice object there is no key to ask about, so the voice goes out.
        if (m_voice != nullptr && m_voice->IsPushToTalk() && !m_voice->IsTalkKeyDown())
        {
            continue;
        }
        const auto peerId = static_cast<uint16_t>(record.peerId);
        const bool sent = m_voiceSender ? m_voiceSender(session, peerId, voice)
                                        : session.SendVoice(peerId, voice);
        // A failed send does not mark the user, so another of his records can still serve him in
        // this pass.
        if (sent)
        {
            served.push_back(record.userId);
        }
    }
}

void SessionManagerImpl::SetTransportParameter(int32_t value)
{
    std::lock_guard lock(m_lock);
    SessionManager::SetTransportParameter(value);
    if (m_transport != nullptr)
    {
        m_transport->SetParameter(value);
    }
}

void SessionManagerImpl::NotifyTransportProfileChange()
{
    std::lock_guard lock(m_lock);
    if (m_transport != nullptr)
    {
        m_transport->OnProfileChanged();
    }
}

// The manager keeps ownership of the session; callers give it back through UnregisterSession and
// must not delete it. The context holds pointers to the manager's transport and lock, so a session
// cannot outlive either.
Session* SessionManagerImpl::RegisterSession()
{
    std::lock_guard lock(m_lock);
    if (m_transport == nullptr)
    {
        dbTracef("SessionManager::RegisterSession - no transport, no session");
        return nullptr;
    }
    Session* session = new Session(SessionContext{m_transport.get(), &m_lock, m_platform});
    if (session != nullptr)
    {
        m_sessions.push_back(session);
    }
    return session;
}

void SessionManagerImpl::UnregisterSession(Session* session)
{
    std::lock_guard lock(m_lock);
    // Compares addresses only, so a pointer already unregistered is not dereferenced; it is logged
    // and ignored, as is null.
    const auto found = std::find(m_sessions.begin(), m_sessions.end(), session);
    if (session == nullptr || found == m_sessions.end())
    {
        dbTracef("Session was not registered");
        return;
    }
    m_sessions.erase(found);
    // Records left for the session would name a dead one (or the next one at its address).
    RemoveRecipients([session](const VoiceRecipient& record) { return record.session == session; });
    delete session;
}

// Sessions already registered get the new platform as well; later ones receive it through their
// context.
void SessionManagerImpl::SetSessionPlatform(SessionPlatform* platform)
{
    std::lock_guard lock(m_lock);
    m_platform = platform;
    for (Session* session : m_sessions)
    {
        session->SetPlatform(platform);
    }
}

// Neither pointer is owned, so both objects must live until they are replaced here or the manager
// is gone. Both change under one lock, so a pass does not see a mixed pair.
void SessionManagerImpl::SetVoice(VoiceInternal* voice, VoiceService* service)
{
    std::lock_guard lock(m_lock);
    m_voice = voice;
    m_voiceService = service;
}

void SessionManagerImpl::SetVoiceSenderForTests(VoiceSender sender)
{
    std::lock_guard lock(m_lock);
    m_voiceSender = std::move(sender);
}

// Takes no lock itself; its callers already hold m_lock.
bool SessionManagerImpl::HasRecipientFor(uint64_t userId) const
{
    return std::any_of(m_recipients.begin(), m_recipients.end(),
                       [userId](const VoiceRecipient& record) { return record.userId == userId; });
}

// Adds one record per distinct user, session and peer. The user's first record also registers him
// as a remote talker, and is taken out again if that fails.
void SessionManagerImpl::AddVoiceRecipient(Session* session, uint64_t userId, uint64_t peerId)
{
    std::lock_guard lock(m_lock);
    // Points into m_recipients, so it is valid only until the push_back below; what is needed from
    // it is copied out before that.
    const VoiceRecipient* last = nullptr;
    for (const VoiceRecipient& record : m_recipients)
    {
        if (record.userId != userId)
        {
            continue;
        }
        if (record.peerId == peerId && record.session == session)
        {
            dbTracef("SessionManager::AddVoiceRecipient already have this recipient, bailing");
            return;
        }
        last = &record;
    }
    if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end())
    {
        dbTracef("Unknown session, wtf?");
        return;
    }
    VoiceRecipient record;
    record.session = session;
    record.userId = userId;
    record.peerId = peerId;
    record.addedSeconds = NowSeconds();
    // A further record takes over the state of the user's latest one: a muted user stays muted
    // through a new session, and one already warmed up does not wait again.
    if (last != nullptr)
    {
        record.active = last->active;
        record.enabled = last->enabled;
    }
    // A user met for the first time is enabled by his registration as a remote talker, unless
    // the platform mutes him.
    const bool firstOfUser = last == nullptr;
    // The record has to be in the list before the registration, since that is what enables it.
    m_recipients.push_back(record);
    if (firstOfUser && (m_voice == nullptr || !m_voice->RegisterRemoteTalker(userId)))
    {
        RemoveVoiceRecipient(userId, session, peerId);
    }
}

// All three values must match; the user's other records stay. The talker is unregistered once no
// record names him, which includes a call that matched nothing for a user without records.
void SessionManagerImpl::RemoveVoiceRecipient(uint64_t userId, Session* session, uint64_t peerId)
{
    std::lock_guard lock(m_lock);
    std::erase_if(m_recipients,
                  [&](const VoiceRecipient& record) {
                      return record.userId == userId && record.peerId == peerId &&
                             record.session == session;
                  });
    if (!HasRecipientFor(userId) && m_voice != nullptr)
    {
        m_voice->UnregisterRemoteTalker(userId);
    }
}

void SessionManagerImpl::RemoveRecipients(const std::function<bool(const VoiceRecipient&)>& matches)
{
    // Collected before the erase, because afterwards the user ids of the dropped records are gone.
    // Each user is listed once, so he is unregistered at most once.
    std::vector<uint64_t> users;
    for (const VoiceRecipient& record : m_recipients)
    {
        if (matches(record) && std::find(users.begin(), users.end(), record.userId) == users.end())
        {
            users.push_back(record.userId);
        }
    }
    std::erase_if(m_recipients, matches);
    for (const uint64_t userId : users)
    {
        // A user still reached through another session keeps his registration.
        if (!HasRecipientFor(userId) && m_voice != nullptr)
        {
            m_voice->UnregisterRemoteTalker(userId);
        }
    }
}

// Covers every record of the user; later records inherit the state in AddVoiceRecipient. An
// unknown user changes nothing.
void SessionManagerImpl::MuteRecipient(uint64_t userId)
{
    std::lock_guard lock(m_lock);
    for (VoiceRecipient& record : m_recipients)
    {
        if (record.userId == userId)
        {
            record.enabled = false;
        }
    }
}

// Leaves the active flag alone, so a record still warming up stays silent until its time has
// passed.
void SessionManagerImpl::UnmuteRecipient(uint64_t userId)
{
    std::lock_guard lock(m_lock);
    for (VoiceRecipient& record : m_recipients)
    {
        if (record.userId == userId)
        {
            record.enabled = true;
        }
    }
}

std::vector<SessionManagerImpl::VoiceRecipient> SessionManagerImpl::GetVoiceRecipients()
{
    std::lock_guard lock(m_lock);
    return m_recipients;
}

size_t SessionManagerImpl::GetSessionCount()
{
    std::lock_guard lock(m_lock);
    return m_sessions.size();
}
}  // namespace Net

/*
 * Keeps a list of remote talkers in step with the platform voice service and turns their mutes
 * into recipient changes at the session manager. Registration adds an entry and sets its first
 * voice state; later mute changes look the entry up, update one flag and pass the result on. State
 * queries combine the entry's flags with the service's live talking answer. Every use of a service
 * is guarded, so the object also works with none of them present.
 */
#include "shared/network/internal/interfaces/voiceinternal.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
VoiceInternal::VoiceInternal(const Services& services)
    : AsyncJob("VoiceInternal"), m_services(services)
{
    Initialise();
}

VoiceInternal::~VoiceInternal()
{
    // The qualified name shows that this class's own version runs, as virtual calls in a
    // destructor do not reach a derived class.
    VoiceInternal::Shutdown();
}

void VoiceInternal::Initialise()
{
    if (m_services.voice == nullptr)
    {
        return;
    }
    OwnedJob job = m_services.voice->Initialise();
    if (job != nullptr && m_services.jobs != nullptr)
    {
        // release() gives up ownership here, so the job is the driver's from now on.
        m_services.jobs->AddJob(job.release());
    }
}

void VoiceInternal::Shutdown()
{
    // Talkers go first, because the list of them is asked from the voice service, which must still
    // be running.
    UnregisterAllTalkers();
    if (m_services.voice != nullptr)
    {
        m_services.voice->Shutdown();
    }
}

int32_t VoiceInternal::GetTalkerState(uint64_t userID)
{
    // A mute outranks everything else: a muted user who is talking is reported as muted.
    if (GetMuteState(userID) != kNotMuted)
    {
        return kTalkerMuted;
    }
    if (!HasVoice(userID))
    {
        return kTalkerNoVoice;
    }
    return IsTalking(userID) ? kTalkerTalking : kTalkerHasVoice;
}

bool VoiceInternal::IsTalking(uint64_t userID)
{
    if (m_services.voice == nullptr)
    {
        return false;
    }
    uint64_t localUser = 0;
    const AccountInterface* account = m_services.account;
    // The local user is looked up through the account, since he needs no entry in m_talkers to
    // count as talking. localUser is compared only after GetLocalUserID has succeeded.
    if (account != nullptr && account->GetLocalUserID(0, localUser) && localUser == userID &&
        account->IsConnected())
    {
        return m_services.voice->IsTalking(userID);
    }
    // Anyone else must be a registered talker; for an unknown id the service is not asked.
    return Find(userID) != nullptr && m_services.voice->IsTalking(userID);
}

bool VoiceInternal::HasVoice(uint64_t /*userID*/)
{
    return true;
}

int32_t VoiceInternal::GetMuteState(uint64_t userID) const
{
    const Talker* talker = Find(userID);
    if (talker == nullptr)
    {
        return kNotMuted;
    }
    // With several mutes set, the strongest is reported: system, then player, then team. A talker
    // muted by both player and team gives kPlayerMute.
    return talker->systemMute   ? kSystemMute
           : talker->playerMute ? kPlayerMute
           : talker->teamMute   ? kTeamMute
                                : kNotMuted;
}

void VoiceInternal::SetMuted(uint64_t userID, int32_t muteType, bool muted)
{
    Talker* talker = Find(userID);
    if (talker == nullptr)
    {
        // The text takes 19 characters and the terminator, 20 bytes of the 24.
        char id[24];
        std::snprintf(id, sizeof(id), "[%08x:%08x]", static_cast<unsigned>(userID >> 32),
                      static_cast<unsigned>(userID & 0xffffffffu));
        dbTracef("Unable to %s remote talker %s, he was not registered", muted ? "mute" : "unmute",
                 id);
        return;
    }
    bool* flag = nullptr;
    switch (muteType)
    {
        case kSystemMute:
            dbTracef(
                "VoiceInternal::SetMuted() -- ignored. MT_SystemMute should be handled "
                "internally.");
            return;
        case kTeamMute:
            flag = &talker->teamMute;
            break;
        case kPlayerMute:
            flag = &talker->playerMute;
            break;
        default:
            return;
    }
    // An unchanged flag ends the call, so repeating a mute sends nothing to the service or the
    // session manager.
    if (*flag == muted)
    {
        return;
    }
    *flag = muted;
    if (m_services.voice != nullptr)
    {
        m_services.voice->SetTalkerMuted(userID, muted);
    }
    // Uses all three flags, after the update above: clearing the team mute of a talker who is
    // still muted by the player keeps voice to him stopped.
    SetVoiceToUser(userID, !talker->Muted());
}

void VoiceInternal::SetTalkKeyDown(bool down)
{
    m_talkKeyDown = down;
    if (m_services.voice != nullptr)
    {
        m_services.voice->SetSpeaking(down);
    }
}

JobState VoiceInternal::Process()
{
    if (m_services.voice != nullptr)
    {
        m_services.voice->UpdateTalking();
    }
    return kJobWaiting;
}

bool VoiceInternal::RegisterRemoteTalker(uint64_t userID)
{
    if (m_services.voice == nullptr || !m_services.voice->RegisterTalker(userID))
    {
        return false;
    }
    const bool systemMute = m_services.voice->IsSystemMuted(userID);
    // Keeps ids unique, which lets Find stop at its first match; an existing entry keeps its
    // mutes.
    if (Find(userID) != nullptr)
    {
        return false;
    }
    Talker talker;
    talker.userID = userID;
    talker.systemMute = systemMute;
    m_talkers.push_back(talker);
    // The other two mutes start false in a new entry, so the system mute alone decides.
    SetVoiceToUser(userID, !systemMute);
    return true;
}

void VoiceInternal::UnregisterRemoteTalker(uint64_t userID)
{
    const auto found =
        std::find_if(m_talkers.begin(), m_talkers.end(),
                     [userID](const Talker& talker) { return talker.userID == userID; });
    if (found == m_talkers.end())
    {
        dbTracef("VoiceInternal::UnregisterRemoteTalker remote talker %llu doesn't exist, bailing",
                 static_cast<unsigned long long>(userID));
        return;
    }
    // The entry is dropped only once the service has agreed; on a refusal it stays, mutes
    // included.
    if (m_services.voice == nullptr || !m_services.voice->UnregisterTalker(userID))
    {
        return;
    }
    m_talkers.erase(found);
}

void VoiceInternal::UnregisterAllTalkers()
{
    if (m_services.voice == nullptr)
    {
        return;
    }
    std::vector<uint64_t> talkers;
    // The ids are gathered into a separate list first, so the loop does not walk m_talkers while
    // entries are erased from it. An id without an entry is just traced and passed over.
    m_services.voice->GetTalkers(talkers);
    for (const uint64_t userID : talkers)
    {
        UnregisterRemoteTalker(userID);
    }
}

// The pointer is good only until a talker is added or removed, as either may move the entries.
const VoiceInternal::Talker* VoiceInternal::Find(uint64_t userID) const
{
    for (const Talker& talker : m_talkers)
    {
        if (talker.userID == userID)
        {
            return &talker;
        }
    }
    return nullptr;
}

VoiceInternal::Talker* VoiceInternal::Find(uint64_t userID)
{
    // as_const selects the const overload; without it this would call itself forever. Casting
    // const away is fine because the object here is not const.
    return const_cast<Talker*>(std::as_const(*this).Find(userID));
}

void VoiceInternal::SetVoiceToUser(uint64_t userID, bool enabled)
{
    if (m_services.sessions == nullptr)
    {
        return;
    }
    if (enabled)
    {
        m_services.sessions->UnmuteRecipient(userID);
    }
    else
    {
        m_services.sessions->MuteRecipient(userID);
    }
}
}  // namespace Net

/*
 * Runs the local player's side of automatching: it forms a party, has the online service search
 * for a match and takes the right seat in it. The public calls mostly check state, set flags and
 * queue service jobs. Process, the tick, turns stop and leave flags into jobs, polls the service
 * and, once a match is connected, lets SeatInMatch work towards a full and ready match.
 * OnHostComplete and OnJoinComplete ask for the first seat and report to the service;
 * OnCompleteWithSuccess ends the search. The ids, m_isPolling and m_members are the state they
 * share.
 */
#include "shared/network/internal/interfaces/automatchinternal.h"

#include <memory>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"

namespace Net
{
namespace
{
// Marks an automatch, team or party id that is not set. It is all ones and not 0, so ids must be
// compared with kNone and not tested for zero.
constexpr uint64_t kNone = ~uint64_t{0};
// Stands for an open team, faction or race. StartPolling puts all three back to it before it takes
// over the local user's picks.
constexpr uint8_t kNoChoice = 255;
constexpr int32_t kPartyInvitation = 2;
// SendPartyData counts one more than the encoded length against this limit. Base64 grows four
// characters at a time, so 381 bytes (508 characters) are the most that pass; 382 bytes become 512
// characters and are refused.
constexpr size_t kWhisperBufferBytes = 512;

// Process starts nothing new while a job with one of these names is running, so a further kind of
// automatch job must be entered here to be waited for. IsActive, IsCreatingParty and
// IsDestroyingParty ask for single names and need the same spelling.
const char* const kAutomatchJobs[] = {
    "StartPollingAsync",         "StopPollingAsync",           "PollAutomatchAsync",
    "AutomatchCreatePartyAsync", "AutomatchUpdateStatusAsync", "AutomatchDestroyPartyAsync",
};

// RFC 4648 Base64 with "=" padding.
std::string EncodeBase64(const std::vector<uint8_t>& data)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3)
    {
        const size_t left = data.size() - i;
        // Packs up to three bytes into 24 bits, the first one highest and missing ones as zero.
        // The single byte 0x4D gives 0x4D0000, whose first two groups of six bits are 19 and 16,
        // so the text is "TQ==".
        const uint32_t chunk = (uint32_t{data[i]} << 16) |
                               (left > 1 ? uint32_t{data[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{data[i + 2]} : 0);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += left > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

// Team size by match type; other types keep the size they had.
uint8_t TeamSizeOf(uint8_t matchType, uint8_t current)
{
    // With the two teams StartPolling sets, type 4 or 7 needs 2 * 4 = 8 players, and type 1 needs
    // 2.
    switch (matchType)
    {
        case 1:
            return 1;
        case 2:
        case 5:
            return 2;
        case 3:
        case 6:
            return 3;
        case 4:
        case 7:
            return 4;
        default:
            return current;
    }
}

}  // namespace

const std::u16string AutomatchInternal::kAutomatchPassword = u"AFL2-automatch";

AutomatchServices AutomatchServices::Of(NetworkManagerInternal& manager)
{
    // The methods below treat each of these services as possibly null. SeatInMatch and
    // RequestSlotOfTeam do not check the match themselves; their callers have done so. The sink is
    // not filled in here.
    AutomatchServices services;
    services.jobs = manager.GetJobDriver();
    ServiceInterface* set = manager.GetServiceSet();
    services.service = set != nullptr ? set->GetAutomatchService() : nullptr;
    services.chat = manager.GetChat();
    services.account = manager.GetAccountInterface();
    services.match = manager.GetMatchObject();
    services.invitation = manager.GetInvitation();
    services.advertisement = manager.GetAdvertisement();
    return services;
}

// m_maps is set up from the member m_services because the parameter has been moved from by then.
// This needs m_services to be declared before m_maps in the class.
AutomatchInternal::AutomatchInternal(AutomatchServices services)
    : InvitationListener(InvitationListener::PartyInvitationsOnly{}),
      AsyncJob("AutomatchInternal"),
      m_services(std::move(services)),
      m_maps(m_services.service)
{
}

// ---- Queries ------------------------------------------------------------------------------

bool AutomatchInternal::IsJobPending(const char* name) const
{
    // Without a job driver nothing can be running, so the answer is false.
    return m_services.jobs != nullptr && m_services.jobs->IsJobRunning(name, nullptr);
}

bool AutomatchInternal::IsAnyAutomatchJobPending() const
{
    for (const char* name : kAutomatchJobs)
    {
        if (IsJobPending(name))
        {
            return true;
        }
    }
    return false;
}

bool AutomatchInternal::IsActive() const
{
    // The id alone would not do: StartPolling turns polling on before there is an id, and a stop
    // job can still be running after polling was turned off.
    return m_automatchID != kNone || IsJobPending("StartPollingAsync") ||
           IsJobPending("StopPollingAsync") || m_isPolling;
}

bool AutomatchInternal::IsCreatingParty() const
{
    return IsJobPending("AutomatchCreatePartyAsync");
}

bool AutomatchInternal::IsDestroyingParty() const
{
    return IsJobPending("AutomatchDestroyPartyAsync");
}

bool AutomatchInternal::IsInParty() const
{
    // A party being created or destroyed still counts, even while the member list is empty.
    return IsCreatingParty() || IsDestroyingParty() || !m_members.empty();
}

bool AutomatchInternal::IsPartyLeader() const
{
    // Whoever creates a party leads it, so the answer does not wait for the job. After that the
    // leader is the first entry of m_members, which makes the order of that list matter.
    if (IsCreatingParty())
    {
        return true;
    }
    uint64_t local = 0;
    std::u16string name;
    return !m_members.empty() && GetLocalUser(local, name) && m_members.front().userID == local;
}

bool AutomatchInternal::GetAutomatchState(AutomatchSettings& settings, AutomatchInfo& info) const
{
    // Both outputs are reset first, so no old values are left in them. Without a party both stay
    // at their defaults; in a party that is not searching only the settings are filled.
    settings = AutomatchSettings();
    info = AutomatchInfo();
    if (!IsInParty())
    {
        return false;
    }
    settings = m_settings;
    if (IsActive())
    {
        info = m_info;
    }
    return true;
}

bool AutomatchInternal::IsOnline() const
{
    const AccountInterface* account = m_services.account;
    return account != nullptr && account->IsConnected() && account->IsLoggedIn(0);
}

bool AutomatchInternal::GetLocalUser(uint64_t& userID, std::u16string& name) const
{
    const AccountInterface* account = m_services.account;
    ProfileInfo profile;
    // Fails when the account gives no local user id. A user whose profile cannot be read still
    // succeeds, with an empty name.
    if (account == nullptr || !account->GetLocalUserID(0, userID))
    {
        return false;
    }
    name = account->GetProfileInfo(0, profile) ? profile.name : std::u16string();
    return true;
}

void AutomatchInternal::GetMaps(std::vector<AutomatchMapRecord>& out)
{
    out.clear();
    // While offline the caller gets an empty list and the cache is not asked.
    if (!IsOnline())
    {
        return;
    }
    if (const AutomatchMapCache::Entry* entry = m_maps.Find())
    {
        out = entry->maps;
    }
}

bool AutomatchInternal::RequestMaps()
{
    if (m_services.service == nullptr || m_services.jobs == nullptr)
    {
        return false;
    }
    OwnedJob job =
        m_services.service->CreateGetAutomatchMapsJob(std::make_unique<ServiceRequest>());
    // Noted before the job is moved away, as there is nothing left to test afterwards. False means
    // the service offers no such job.
    const bool started = job != nullptr;
    AddJob(std::move(job));
    return started;
}

// An invitation may be extended only from inside a party, for that party's own team id and while
// no search is active. The first rule that is broken is logged and ends the check.
bool AutomatchInternal::ValidateExtendAutomatchInvitation(uint64_t teamID) const
{
    if (!IsInParty())
    {
        dbTracef("ValidateExtendAutomatchInvitation failed - not in a party");
        return false;
    }
    if (teamID != m_automatchTeamID)
    {
        dbTracef("ValidateExtendAutomatchInvitation failed - party id incorrect");
        return false;
    }
    if (IsActive())
    {
        dbTracef("ValidateExtendAutomatchInvitation failed - cant extend invitation while polling");
        return false;
    }
    return true;
}

// ---- Helpers -------------------------------------------------------------------------------

void AutomatchInternal::AddJob(OwnedJob job)
{
    if (job == nullptr)
    {
        return;  // the platform does not support the request
    }
    if (m_services.jobs == nullptr)
    {
        return;  // the job is deleted: nothing would run it
    }
    // The release gives the job up without deleting it; from here on the driver holds it.
    m_services.jobs->AddJob(job.release());
}

void AutomatchInternal::Post(const Event& event) const
{
    // A sink takes the place of the listener registry: an event goes to one of them, not to both.
    if (m_services.sink)
    {
        m_services.sink(event);
        return;
    }
    ListenerRegistry::Dispatch(event);
}

// True tells the caller to give up, because a match is connected, connecting or disconnecting.
// Without a match object nothing stands in the way and the answer is false.
bool AutomatchInternal::RefuseForMatchState(const char* operation) const
{
    const MatchInterface* match = m_services.match;
    if (match == nullptr)
    {
        return false;
    }
    if (match->IsConnected())
    {
        const MatchInfo* info = match->GetMatchInfo();
        const uint64_t id = info != nullptr ? info->matchID : kNone;
        // The 64-bit match id is logged as two 32-bit halves, the high one first.
        dbTracef(
            "AutomatchInternal - already in a game (mid=[%u:%u]) according to IsConnected, "
            "ignoring",
            static_cast<uint32_t>(id >> 32), static_cast<uint32_t>(id));
        return true;
    }
    if (match->IsConnecting())
    {
        dbTracef(
            "AutomatchInternal::%s - already starting a game according to IsConnecting, "
            "ignoring",
            operation);
        return true;
    }
    if (match->IsDisconnecting())
    {
        dbTracef("AutomatchInternal::%s - in the middle of a disconnect, ignoring", operation);
        return true;
    }
    return false;
}

// Process calls this on every tick while offline, so it must stay harmless when repeated. It
// queues no job and posts no event: party and search are only forgotten on this side. m_info and
// the two time stamps keep their values.
void AutomatchInternal::Reset()
{
    m_automatchID = kNone;
    m_automatchTeamID = kNone;
    m_partyID = kNone;
    m_isPolling = false;
    m_stopRequested = false;
    m_leaveRequested = false;
    m_settings = AutomatchSettings();
    m_members.clear();
}

// ---- The party ----------------------------------------------------------------------------

bool AutomatchInternal::CreateParty()
{
    // A party can only be created from rest: no polling, no automatch or team id left over, no
    // create job running and no match in progress. Nothing has been changed yet when one of these
    // checks refuses.
    if (m_isPolling)
    {
        dbTracef("AutomatchInternal::CreateParty - Automatch id=%d already polling",
                 static_cast<int32_t>(m_automatchID));
        return false;
    }
    if (m_automatchID != kNone)
    {
        dbTracef("AutomatchInternal::CreateParty - Automatch id=%d already exists",
                 static_cast<int32_t>(m_automatchID));
        return false;
    }
    if (m_automatchTeamID != kNone)
    {
        dbTracef("AutomatchInternal::CreateParty - Automatch team id=%d already exists",
                 static_cast<int32_t>(m_automatchTeamID));
        return false;
    }
    if (IsCreatingParty())
    {
        dbTracef("AutomatchInternal::CreateParty - Create Team already in progress");
        return false;
    }
    if (RefuseForMatchState("CreateParty"))
    {
        return false;
    }
    Member leader;
    GetLocalUser(leader.userID, leader.name);
    if (m_services.service != nullptr)
    {
        AddJob(m_services.service->CreatePartyJob(leader.userID));
    }
    // The local user is entered without waiting for the service, so IsInParty is true at once. In
    // an empty list this is also the first entry, the one IsPartyLeader reads.
    m_members.push_back(leader);
    return true;
}

void AutomatchInternal::SetMembers(const std::vector<AutomatchPartyMember>& members)
{
    m_members.clear();
    for (const AutomatchPartyMember& member : members)
    {
        // The given order is kept, since the first entry is taken for the leader.
        m_members.push_back({member.name, member.userID, member.isMember, member.pingMS});
    }
}

bool AutomatchInternal::GetPartyMembers(std::vector<AutomatchPartyMember>& out)
{
    out.clear();
    if (!IsInParty())
    {
        return false;
    }
    uint64_t local = 0;
    std::u16string name;
    const bool hasLocal = GetLocalUser(local, name);
    for (const Member& member : m_members)
    {
        AutomatchPartyMember copy{member.name, member.userID, member.isMember, member.pingMS};
        uint16_t ping = 0;
        // The ping on record stands unless the cache has one. The local user's own entry is not
        // looked up.
        if (!(hasLocal && member.userID == local) && m_services.advertisement != nullptr &&
            m_services.advertisement->GetCachedPing(member.userID, ping))
        {
            copy.pingMS = ping;
        }
        out.push_back(copy);
    }
    // Open party invitations follow the members and carry a member flag of 0. By that flag
    // RemovePartyMember knows that it has to cancel an invitation and not remove a member.
    std::vector<InvitationDetails> sent;
    if (m_services.invitation != nullptr && m_services.invitation->GetSentInvitations(0, 0, sent))
    {
        for (const InvitationDetails& invitation : sent)
        {
            if (invitation.type != kPartyInvitation)
            {
                continue;
            }
            uint16_t ping = 0;
            if (m_services.advertisement == nullptr ||
                !m_services.advertisement->GetCachedPing(invitation.recipient, ping))
            {
                // A failed lookup is shown as 0, whatever it left in the variable.
                ping = 0;
            }
            out.push_back({invitation.recipientName, invitation.recipient, 0, ping});
        }
    }
    return true;
}

bool AutomatchInternal::RemovePartyMember(uint64_t userID)
{
    uint64_t local = 0;
    std::u16string name;
    const bool isLocal = GetLocalUser(local, name) && local == userID;
    // The leader may remove anyone, other members only themselves.
    if (!IsPartyLeader() && !isLocal)
    {
        return false;
    }
    // Uses the list GetPartyMembers builds, not m_members, so that invited users are found as
    // well.
    std::vector<AutomatchPartyMember> members;
    GetPartyMembers(members);
    for (const AutomatchPartyMember& member : members)
    {
        if (member.userID != userID)
        {
            continue;
        }
        if (member.isMember == 1)
        {
            if (m_services.service != nullptr)
            {
                // The last argument is 1 here, while Process passes 0 when the local user leaves
                // through LeaveParty.
                AddJob(m_services.service->CreateRemoveMemberJob(m_automatchTeamID, userID, 1));
            }
        }
        else if (m_services.invitation != nullptr)
        {
            m_services.invitation->CancelInvitation(kPartyInvitation, userID);
        }
        // True says that the user was in the list, even when there was no service or invitation
        // object to act through.
        return true;
    }
    return false;
}

void AutomatchInternal::SendWhispers(const std::u16string& tag, const std::u16string& text)
{
    uint64_t local = 0;
    std::u16string name;
    GetLocalUser(local, name);
    // Everyone in the party except the local user gets the whisper. The chat object is called even
    // if this list stays empty, so the event is handed over in a party of one too.
    std::vector<uint64_t> recipients;
    for (const Member& member : m_members)
    {
        if (member.userID != local)
        {
            recipients.push_back(member.userID);
        }
    }
    // The chat object raises the party text once the whispers went out.
    if (m_services.chat != nullptr)
    {
        m_services.chat->SendWhispers(
            recipients, tag, text,
            std::make_unique<AutomatchSendPartyTextEvent>(local, name, text));
    }
}

bool AutomatchInternal::SendPartyMessage(const std::u16string& text)
{
    // The tag sets plain party text apart from the encoded data SendPartyData sends through the
    // same channel.
    SendWhispers(u"AS:PartyMsg", text);
    return true;
}

bool AutomatchInternal::SendPartyData(const std::vector<uint8_t>& data)
{
    // Base64 keeps the bytes within ASCII, so the step to UTF-16 loses nothing.
    const std::string encoded = EncodeBase64(data);
    // Data that is too long is refused as a whole before any whisper goes out; it is not split.
    if (encoded.size() + 1 > kWhisperBufferBytes)
    {
        dbTracef("AutomatchInternal::SendPartyData - %zu bytes do not fit, not sent", data.size());
        return false;
    }
    SendWhispers(u"AS:PartyD", base::Utf8ToUtf16(encoded));
    return true;
}

// ---- The search ---------------------------------------------------------------------------

bool AutomatchInternal::StartPolling(uint8_t matchType,
                                     const std::vector<AutomatchSearchMember>& members,
                                     const std::vector<std::u16string>& maps,
                                     const std::string& text)
{
    // All checks come before the first change, so a refused call leaves the settings and a running
    // search as they were.
    if (m_isPolling)
    {
        dbTracef("AutomatchInternal::StartPolling - Automatch id=%d already polling",
                 static_cast<int32_t>(m_automatchID));
        return false;
    }
    if (m_automatchID != kNone)
    {
        dbTracef("AutomatchInternal::StartPolling - Automatch id=%d already active",
                 static_cast<int32_t>(m_automatchID));
        return false;
    }
    if (IsCreatingParty())
    {
        dbTracef("AutomatchInternal::StartPolling - Create Automatch already in progress");
        return false;
    }
    if (RefuseForMatchState("StartPolling"))
    {
        return false;
    }
    if (!IsPartyLeader())
    {
        dbTracef("AutomatchInternal::StartPolling - Not the party leader, ignoring");
        return false;
    }

    // The description every match of this search is hosted with; its seats are those of the
    // settings held before this call.
    auto request = std::make_unique<AutomatchStartRequest>();
    MatchInfo& description = request->matchTemplate;
    description.sessionName = u"AUTOMATCH";
    description.mapName.clear();
    description.password = kAutomatchPassword;
    description.isRanked = true;
    description.hasPassword = true;
    // OnJoinComplete relies on this value: it ignores joins of matches advertised in another way.
    description.serviceType = AdvertisementInfo::kServiceLobby;
    description.matchTypeID = matchType;
    if (m_services.advertisement != nullptr)
    {
        m_services.advertisement->GetCompatibilityInfo(description.compatibility);
    }
    const uint32_t seats = uint32_t{m_settings.teamCount} * m_settings.teamSize;
    description.maxPlayerCount = seats;
    description.slots.resize(seats);
    for (uint32_t i = 0; i < seats; ++i)
    {
        // Slot number and position in the list must agree, because RequestCorrectSlot uses a slot
        // number as an index.
        description.slots[i].slotIndex = static_cast<int32_t>(i);
    }
    request->members = members;
    request->maps = maps;
    if (m_services.service != nullptr)
    {
        AddJob(m_services.service->CreateStartPollingJob(std::move(request)));
    }
    dbTracef("AutomatchInternal::StartPolling - queued CreateAutomatch");

    // Set without waiting for an automatch id, so a second call is turned away at once. Process
    // holds off polling until the start job has ended.
    m_isPolling = true;
    m_stopRequested = false;
    m_settings.matchType = matchType;
    // The team stays open here. Race and faction are taken from the local user's entry in the
    // members below; without such an entry they stay open too.
    m_settings.teamID = kNoChoice;
    m_settings.factionID = kNoChoice;
    m_settings.raceID = kNoChoice;
    m_settings.maps = maps;
    m_settings.searchText = text;
    m_settings.teamCount = 2;
    uint64_t local = 0;
    std::u16string name;
    if (GetLocalUser(local, name))
    {
        for (const AutomatchSearchMember& member : members)
        {
            if (member.userID == local)
            {
                m_settings.raceID = member.raceID;
                m_settings.factionID = member.factionID;
                break;
            }
        }
    }
    m_settings.teamSize = TeamSizeOf(matchType, m_settings.teamSize);

    // Invitations still open are withdrawn, in line with ValidateExtendAutomatchInvitation, which
    // allows none during a search.
    if (m_services.invitation != nullptr)
    {
        m_services.invitation->CancelInvitationsOfType(kPartyInvitation);
    }
    return true;
}

// Only the party leader can stop a search, and the call itself just raises a flag. Process queues
// the stop job on a tick when no other automatch job is running, and then clears the flag.
void AutomatchInternal::StopPolling()
{
    if (!IsPartyLeader())
    {
        dbTracef("AutomatchInternal::StopPolling - Not the party leader, ignoring StopPolling");
        return;
    }
    if (!m_isPolling)
    {
        dbTracef("AutomatchInternal - Stop polling called while inactive");
        return;
    }
    MatchInterface* match = m_services.match;
    if (match != nullptr && match->IsConnected())
    {
        StationInfo station;
        MatchSlotInfo slot;
        const MatchInfo* info = match->GetMatchInfo();
        // A ready local seat means the start of the game is already being agreed, so the search
        // goes on and the match is kept. Otherwise the match is left first and the stop recorded
        // after it.
        bool ready = false;
        if (info != nullptr && match->GetLocalStation(station) && !station.players.empty())
        {
            for (const MatchSlotInfo& seat : info->slots)
            {
                ready = ready || (seat.userID == station.players.front().userID && seat.isReady);
            }
        }
        if (ready)
        {
            dbTracef(
                "AutomatchInternal - StopPolling - unable to stop polling, negotiating game "
                "start");
            return;
        }
        match->DisconnectAsync();
        dbTracef("AutomatchInternal - StopPolling - stoping while connected");
    }
    dbTracef(
        "AutomatchInternal - StopPolling() called, delisting ourselves, nobody find me "
        "anymore!");
    // Either of these two values makes OnHostComplete and OnJoinComplete ignore a match that
    // finishes late.
    m_isPolling = false;
    m_stopRequested = true;
}

void AutomatchInternal::LeaveParty()
{
    if (m_services.invitation != nullptr)
    {
        m_services.invitation->CancelInvitationsOfType(kPartyInvitation);
    }
    if (m_isPolling)
    {
        // StopPolling does nothing unless m_isPolling is still set, so it has to run before the
        // flag is cleared at the end.
        StopPolling();
        m_leaveRequested = true;
    }
    else if (m_automatchTeamID == kNone)
    {
        dbTracef("AutomatchInternal::LeaveParty - DestroyParty called while inactive");
    }
    else
    {
        dbTracef("AutomatchInternal::LeaveParty - Flagging team for deletion");
        m_leaveRequested = true;
    }
    // StopPolling returns early for a member who is not the leader; this line ends polling in that
    // case as well.
    m_isPolling = false;
}

// ---- The tick ------------------------------------------------------------------------------

JobState AutomatchInternal::Process()
{
    // Losing the connection or the login drops party and search, together with stop and leave
    // requests that were not carried out yet.
    if (!IsOnline())
    {
        Reset();
    }
    // One automatch step at a time: the flags and times stay as they are and are looked at again
    // on the next tick.
    if (IsAnyAutomatchJobPending())
    {
        return kJobWaiting;
    }
    if (m_stopRequested || m_leaveRequested)
    {
        // Stop goes before leave. When LeaveParty has raised both flags, the stop job is queued
        // ahead of the job that ends the membership, both in this tick.
        if (m_stopRequested)
        {
            if (m_services.service != nullptr)
            {
                AddJob(m_services.service->CreateStopPollingJob(m_automatchID));
            }
            m_stopRequested = false;
        }
        if (m_leaveRequested)
        {
            // Without a team id there is no party to name to the service, so clearing the local
            // list is enough.
            if (m_automatchTeamID == kNone)
            {
                m_automatchTeamID = kNone;
                m_partyID = kNone;
                m_members.clear();
            }
            else if (m_services.service != nullptr)
            {
                uint64_t local = 0;
                std::u16string name;
                GetLocalUser(local, name);
                // The leader has the whole party destroyed, while another member takes only itself
                // out. The member list is not cleared on this path.
                AddJob(
                    IsPartyLeader()
                        ? m_services.service->CreateDestroyPartyJob(m_automatchTeamID)
                        : m_services.service->CreateRemoveMemberJob(m_automatchTeamID, local, 0));
            }
            m_leaveRequested = false;
        }
        return kJobWaiting;
    }
    const int64_t now = NetworkClock::CalendarNow();
    MatchInterface* match = m_services.match;
    // A poll is due when strictly more than kPollSeconds have passed. While the match is
    // connecting or disconnecting it is put off without touching m_lastPollTime, so it is due
    // again on the next tick. Seating is left to ticks on which no poll is due.
    if (m_isPolling && now - m_lastPollTime > kPollSeconds)
    {
        if (match == nullptr || (!match->IsConnecting() && !match->IsDisconnecting()))
        {
            if (m_services.service != nullptr)
            {
                AddJob(m_services.service->CreatePollJob(m_automatchID));
            }
            m_lastPollTime = now;
        }
        return kJobWaiting;
    }
    if (m_isPolling && match != nullptr && match->IsConnected())
    {
        SeatInMatch();
    }
    return kJobWaiting;
}

// Ready changes and slot requests share one time stamp, so each holds back the other and the match
// has time to react before a step is repeated. A gap of exactly kSlotActionSeconds still counts as
// recent.
bool AutomatchInternal::SlotActionIsRecent() const
{
    return NetworkClock::CalendarNow() - m_lastSlotRequestTime <= kSlotActionSeconds;
}

// Takes at most one step per call: correct the seat, ready up when enough players are present,
// finish when enough are ready, or take ready back when players are missing. It keeps no progress
// of its own but reads the match afresh each time. The caller must have checked that there is a
// match object.
void AutomatchInternal::SeatInMatch()
{
    MatchInterface& match = *m_services.match;
    const MatchInfo* info = match.GetMatchInfo();
    StationInfo local;
    if (info == nullptr || !match.GetLocalStation(local) || local.players.empty())
    {
        return;
    }
    const uint64_t localUser = local.players.front().userID;
    uint32_t players = 0;
    uint32_t ready = 0;
    const MatchSlotInfo* mine = nullptr;
    for (const MatchSlotInfo& slot : info->slots)
    {
        // A user id of 0 marks an empty slot.
        if (slot.userID == 0)
        {
            continue;
        }
        ++players;
        StationInfo station;
        // Ready counts only when the player's station has acknowledged the present state of the
        // match. With the match at change 12, a ready player whose station stands at 11 is not
        // counted yet.
        if (slot.isReady && match.GetStationOfPlayer(slot.userID, station) &&
            station.ackedChangeNumber >= info->changeNumber)
        {
            ++ready;
        }
        if (slot.userID == localUser)
        {
            mine = &slot;
        }
    }
    // The local user holds no slot yet, so there is nothing to correct or to ready up.
    if (mine == nullptr)
    {
        return;
    }
    const bool recent = SlotActionIsRecent();
    const int64_t now = NetworkClock::CalendarNow();
    const bool correct = mine->teamID == m_settings.teamID &&
                         mine->factionID == m_settings.factionID &&
                         mine->raceID == m_settings.raceID;
    if (!correct)
    {
        // A ready player first takes ready back. The slot itself is asked for on a later tick,
        // when that change is no longer recent and the slot shows as not ready.
        if (mine->isReady && !recent)
        {
            dbTracef(
                "AutomatchInternal::Process - I've got the wrong team set, and I'm ready, "
                "thats not right");
            match.SetPlayerReady(localUser, false);
            m_lastSlotRequestTime = now;
        }
        else if (!mine->isReady && !recent)
        {
            dbTracef(
                "AutomatchInternal::Process - I'm in the wrong slot (should be t=%d, f=%d, "
                "r=%d), trying to change slots",
                m_settings.teamID, m_settings.factionID, m_settings.raceID);
            RequestCorrectSlot();
        }
        return;
    }
    // Two teams of three need 6 players. With 6 seated, the local one ready and only 5 counted as
    // ready, this call changes nothing and a later tick looks again.
    const uint32_t needed = uint32_t{m_settings.teamCount} * m_settings.teamSize;
    if (players >= needed)
    {
        if (!mine->isReady && !recent)
        {
            dbTracef(
                "AutomatchInternal::Process - Got into game successfully, %u players "
                "present, got correct slot settings - readying up",
                players);
            match.SetPlayerReady(localUser, true);
            m_lastSlotRequestTime = now;
        }
        else if (ready >= needed)
        {
            // A recent slot action does not hold this back; the number of ready players decides.
            OnCompleteWithSuccess();
        }
        return;
    }
    // Players are missing, so the local user must not go on standing as ready.
    if (mine->isReady && !recent)
    {
        dbTracef(
            "AutomatchInternal::Process - Not enough players in the game, and I'm ready, "
            "thats not right");
        match.SetPlayerReady(localUser, false);
        m_lastSlotRequestTime = now;
    }
}

// ---- Seating -------------------------------------------------------------------------------

void AutomatchInternal::RequestSlotOfTeam(int32_t slot, const char* trace)
{
    // Used without a check, so the caller must have made sure that there is a match object. The
    // trace words only go into the log; the request is built the same way for each caller.
    MatchInterface& match = *m_services.match;
    StationInfo local;
    if (!match.GetLocalStation(local) || local.players.empty())
    {
        return;
    }
    dbTracef("AutomatchInternal::RequestCorrectSlot: %s slot %u, teamID %u, raceID %u", trace,
             static_cast<uint32_t>(slot), m_settings.teamID, m_settings.raceID);
    match.RequestSlot(local.players.front().userID, slot, kNoChoice, m_settings.factionID,
                      m_settings.raceID, {});
}

void AutomatchInternal::RequestCorrectSlot()
{
    MatchInterface* match = m_services.match;
    StationInfo local;
    // The loops below walk a copy, so requests sent to the match on the way cannot disturb the
    // list.
    MatchInfo info;
    if (match == nullptr || !match->GetLocalStation(local) || local.players.empty() ||
        !match->CopyMatchInfo(info))
    {
        return;
    }
    const uint64_t localUser = local.players.front().userID;
    int32_t mySlot = -1;
    for (const MatchSlotInfo& slot : info.slots)
    {
        if (slot.userID == localUser)
        {
            mySlot = slot.slotIndex;
        }
    }
    // On the right team already: the user asks for the slot it holds, which brings only faction
    // and race up to date.
    if (mySlot >= 0 && info.slots[static_cast<size_t>(mySlot)].teamID == m_settings.teamID)
    {
        RequestSlotOfTeam(mySlot, "Updating my");
    }
    else
    {
        int32_t freeSlot = -1;
        for (const MatchSlotInfo& slot : info.slots)
        {
            // A free slot must belong to the wanted team, be empty and be open to a player. The
            // first one found is taken.
            if (slot.teamID == m_settings.teamID && slot.userID == 0 && slot.status == kSlotPlayer)
            {
                freeSlot = slot.slotIndex;
                break;
            }
        }
        if (freeSlot >= 0)
        {
            RequestSlotOfTeam(freeSlot, "Requesting free");
        }
        else
        {
            // The team is full, so each of its slots is asked for. If slots 2 and 3 form the
            // wanted team and both are taken, two requests go out; a holder who is on the wrong
            // team agrees in OnSwapSlotRequest.
            for (const MatchSlotInfo& slot : info.slots)
            {
                if (slot.teamID == m_settings.teamID)
                {
                    RequestSlotOfTeam(slot.slotIndex, "Requesting swap to");
                }
            }
        }
    }
    // Starts the waiting time SlotActionIsRecent measures. The early return above leaves it alone,
    // so the next seating tick may try again at once.
    m_lastSlotRequestTime = NetworkClock::CalendarNow();
}

void AutomatchInternal::OnHostComplete(bool success)
{
    if (m_automatchID == kNone || m_stopRequested || m_leaveRequested)
    {
        return;
    }
    if (!m_isPolling)
    {
        dbTracef("AutomatchInternal::OnHostComplete - we're not polling at the moment, ignoring");
        return;
    }
    MatchInterface* match = m_services.match;
    if (success && match != nullptr)
    {
        dbTracef("AutomatchInternal::OnHostComplete - updating slot settings");
        const uint32_t seats = uint32_t{m_settings.teamCount} * m_settings.teamSize;
        match->SetMaxPlayers(seats);
        // Keeps the divisions below away from zero. With a team size of 0 there are no seats
        // either, so neither loop runs.
        const uint32_t teamSize = m_settings.teamSize != 0 ? m_settings.teamSize : 1;
        for (uint32_t i = 0; i < seats; ++i)
        {
            // Slots are dealt out in blocks: with two teams of two, slots 0 and 1 go to team 0 and
            // slots 2 and 3 to team 1.
            const uint8_t team = static_cast<uint8_t>(i / teamSize);
            match->SetSlot(static_cast<int32_t>(i), kSlotPlayer, team, team, team, 0, nullptr,
                           false, false);
        }
        StationInfo local;
        if (match->GetLocalStation(local) && !local.players.empty())
        {
            for (uint32_t i = 0; i < seats; ++i)
            {
                const uint8_t team = static_cast<uint8_t>(i / teamSize);
                if (team != m_settings.teamID)
                {
                    continue;
                }
                dbTracef(
                    "AutomatchInternal::OnHostComplete: Requesting host slot %u, teamID %u, "
                    "raceID %u",
                    i, team, m_settings.raceID);
                // The host asks for the first slot of its own team and stops there. The team
                // number is passed where RequestSlotOfTeam passes the faction.
                match->RequestSlot(local.players.front().userID, static_cast<int32_t>(i), kNoChoice,
                                   team, m_settings.raceID, {});
                m_lastSlotRequestTime = NetworkClock::CalendarNow();
                break;
            }
        }
    }
    dbTracef("OnHostComplete - reporting success (%d) code to server", success ? 1 : 0);
    // A failed hosting is reported too. kNone stands where OnJoinComplete sends the id of the
    // joined match.
    if (m_services.service != nullptr)
    {
        AddJob(m_services.service->CreateUpdateStatusJob(m_automatchID, kNone, success));
    }
}

void AutomatchInternal::OnJoinComplete(const AdvertisementInfo& joined, bool success)
{
    if (joined.serviceType != AdvertisementInfo::kServiceLobby)
    {
        return;
    }
    dbTracef("AutomatchInternal::OnJoinComplete - Completed Join with success=%d", success ? 1 : 0);
    if (m_automatchID == kNone || m_stopRequested || m_leaveRequested)
    {
        dbTracef("AutomatchInternal::OnJoinComplete - automatcher is no longer active - ignoring");
        return;
    }
    if (!m_isPolling)
    {
        dbTracef("AutomatchInternal::OnJoinComplete - we're not polling at the moment, ignoring");
        return;
    }
    // A failed join skips only the slot request; the service is told the result either way.
    if (success)
    {
        dbTracef("AutomatchInternal::OnJoinComplete - updating slot settings");
        RequestCorrectSlot();
    }
    dbTracef("AutomatchInternal::OnJoinComplete - reporting success code to server");
    if (m_services.service != nullptr)
    {
        AddJob(m_services.service->CreateUpdateStatusJob(m_automatchID, joined.matchID, success));
    }
}

bool AutomatchInternal::OnSwapSlotRequest(const SwapSlotRequest& request)
{
    // False says that the request was not dealt with here. During a search the answer is true,
    // whether or not a reply could be sent.
    if (!IsActive())
    {
        return false;
    }
    MatchInterface* match = m_services.match;
    const std::string requester = base::Utf16ToUtf8(request.requesterName);
    StationInfo local;
    const MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    const MatchSlotInfo* mine = nullptr;
    if (info != nullptr && match->GetLocalStation(local) && !local.players.empty())
    {
        for (const MatchSlotInfo& slot : info->slots)
        {
            if (slot.userID == local.players.front().userID)
            {
                mine = &slot;
            }
        }
    }
    // A slot can only have been found through a match object, so the replies further down need no
    // null check.
    if (mine == nullptr)
    {
        dbTracef("AutomatchInternal: Rejecting swap request from unknown playerID %s",
                 requester.c_str());
        if (match != nullptr)
        {
            // Reply 2 turns the swap down and reply 1 agrees to it.
            match->ReplySwapSlot(request.requestID, 2);
        }
        return true;
    }
    // A player who is already on the wanted team keeps the seat, since a swap could take it off
    // that team. One on the wrong team has nothing to lose by agreeing.
    if (mine->teamID == m_settings.teamID)
    {
        dbTracef(
            "AutomatchInternal::OnSwapSlotRequest: Rejecting swap request from %s - my team "
            "is correct",
            requester.c_str());
        match->ReplySwapSlot(request.requestID, 2);
    }
    else
    {
        dbTracef(
            "AutomatchInternal::OnSwapSlotRequest: Accepting swap request from %s - my team "
            "is incorrect",
            requester.c_str());
        match->ReplySwapSlot(request.requestID, 1);
    }
    return true;
}

void AutomatchInternal::OnCompleteWithSuccess()
{
    // Together with the clearing below, this lets a search complete only once.
    if (!m_isPolling)
    {
        return;
    }
    dbTracef(
        "AutomatchInternal::OnCompleteWithSuccess - All players in session and ready, "
        "automatch process complete");
    const AutomatchPollCompleteEvent complete(AutomatchPollCompleteEvent::kResultSuccess,
                                              m_settings);
    m_isPolling = false;
    m_automatchID = kNone;
    m_automatchTeamID = kNone;
    m_partyID = kNone;
    m_members.clear();
    // Posted last, so a listener that calls back finds the ids, the polling flag and the members
    // already cleared. m_settings is not reset.
    Post(complete);
}

void AutomatchInternal::OnInvitationEvent(const InvitationEvent& event)
{
    if (event.type != 0 || m_services.advertisement == nullptr)
    {
        return;
    }
    uint16_t ping = 0;
    // Asks the same ping lookup that GetPartyMembers uses, here for the sender of the invitation;
    // the value is not kept.
    m_services.advertisement->GetCachedPing(event.details.sender, ping);
}
}  // namespace Net

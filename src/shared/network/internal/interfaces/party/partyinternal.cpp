/*
 * Keeps the program's parties as a list of contexts, each with its session, its message link and,
 * while the party is in use, a PartyInfo record, and finds them by party id. Readers get copies of
 * the record, whereas hosting, joining and leaving are started as jobs, and the state queries
 * combine the running jobs with the session's state. A context without a record is a party that
 * exists but is neither hosted nor joined. The service pointers may be null and are tested before
 * use. Listeners can change the list or the record during an event, so a context is looked up
 * again after one.
 */
#include "shared/network/internal/interfaces/party/partyinternal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/partyfactory.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/session/sessionmessagelink.h"

namespace Net
{
namespace
{
// One PartyInternal fills all three fields of the result: party, partyInterface and job are views
// of the same object, so it may be freed through one of them only.
PartyObject CreateForManager(NetworkManagerInternal& manager)
{
    PartyObject object;
    PartyInternal* party = new PartyInternal(PartyServices::Of(manager));
    if (party == nullptr)
    {
        return object;
    }
    // The program's one party exists from the start.
    party->CreateParty(PartyInterface::kPartyID);
    object.party = party;
    object.partyInterface = party;
    object.job = party;
    return object;
}

// The computer's host name.
std::u16string MachineName()
{
    // The buffer starts zeroed and its last byte is held back from gethostname, so even a name cut
    // at 255 bytes ends in a zero. A failed call gives an empty name.
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
    {
        name[0] = '\0';
    }
    return ast::Utf8ToWideString(name);
}
}  // namespace

// ---- Construction --------------------------------------------------------------------------

PartyServices PartyServices::Of(NetworkManagerInternal& manager)
{
    // The party service is reached through the service set, so it is null when the manager has no
    // set. pumpSession is true exactly when SessionThreadEnabled is false.
    PartyServices services;
    services.sessions = manager.GetSessionManager();
    services.messages = manager.GetMessage();
    services.jobs = manager.GetJobDriver();
    ServiceInterface* set = manager.GetServiceSet();
    services.partyService = set != nullptr ? set->GetPartyService() : nullptr;
    services.account = manager.GetAccount();
    services.advertisement = manager.GetAdvertisement();
    services.invitation = manager.GetInvitation();
    services.pumpSession = !manager.SessionThreadEnabled();
    // Voice from a station goes to the platform's voice; a migration or a new join stops the
    // quick match's search. Both are looked up when needed: the manager outlives its party.
    NetworkManagerInternal* owner = &manager;
    // Captures the manager and not the voice service, so each call sees the service set of that
    // moment. With no set or no voice service the data is dropped.
    services.receiveVoice = [owner](uint64_t userID, const std::vector<uint8_t>& data)
    {
        ServiceInterface* current = owner->GetServiceSet();
        VoiceService* voice = current != nullptr ? current->GetVoiceService() : nullptr;
        if (voice != nullptr)
        {
            voice->SubmitVoiceForPlayer(userID, data);
        }
    };
    services.cancelQuickMatch = [owner]()
    {
        QuickMatchInterface* quick = owner->GetQuickMatchInterface();
        if (quick != nullptr && quick->IsPolling())
        {
            quick->StopPolling();
        }
    };
    return services;
}

// Registers the function that builds the party, so it has to run before the factory is asked for
// one.
void PartyInternal::Install()
{
    SetPartyFactory(&CreateForManager);
}

// The session is given the address of the connectionCallback member, and FindContextOfCallback
// compares that address, so a context must stay where it was made. The list holds it through a
// unique_ptr and moves only the pointer.
PartyContext::PartyContext(PartyInternal& party, uint64_t id)
    : partyID(id), connectionCallback(party, id)
{
}

PartyInternal::PartyInternal(const PartyServices& services)
    : AsyncJob("PartyInternal"), MessageListener(kPartyChannel), m_services(services)
{
    dbTracef("PartyInternal: Instantiating");
    if (m_services.messages != nullptr)
    {
        m_services.messages->CreateChannel(kPartyChannel, true, true);
    }
}

PartyInternal::~PartyInternal()
{
    if (m_services.messages != nullptr)
    {
        m_services.messages->DestroyChannel(kPartyChannel);
    }
    dbTracef("PartyInternal: Fade to black");
    // DestroyParty takes the front context out of the list, which is what ends this loop. An
    // iterator would not survive that erase.
    while (!m_contexts.empty())
    {
        DestroyParty(m_contexts.front()->partyID);
    }
}

// A second call with a known id changes nothing, so the party keeps its session and its record.
void PartyInternal::CreateParty(uint64_t partyID)
{
    if (FindContext(partyID) != nullptr)
    {
        return;
    }
    std::unique_ptr<PartyContext> context(new PartyContext(*this, partyID));
    if (context == nullptr)
    {
        dbTracef("PartyInternal::CreateParty - no memory for party %s", IdText(partyID).c_str());
        return;
    }
    // The session stays null without a session manager or when none is registered. The context is
    // listed all the same, and the look-ups then report peer id 0, not host and not connected.
    if (m_services.sessions != nullptr)
    {
        context->session = m_services.sessions->RegisterSession();
    }
    if (context->session != nullptr)
    {
        context->session->Initialize(&context->connectionCallback);
    }
    context->link.reset(new SessionMessageLink(context->session));
    m_contexts.push_back(std::move(context));
}

// The peers are removed while the context is still in the list, because RemoveAllPeers is given
// the id alone and an unlisted party could not be found by it.
void PartyInternal::DestroyParty(uint64_t partyID)
{
    if (FindContext(partyID) == nullptr)
    {
        return;
    }
    RemoveAllPeers(partyID);
    // A listener of the removals may have changed the list meanwhile: the context is looked up
    // again, and leaves the list before it goes, so that nothing finds it half destroyed.
    const auto found = std::find_if(m_contexts.begin(), m_contexts.end(),
                                    [partyID](const std::unique_ptr<PartyContext>& c)
                                    { return c->partyID == partyID; });
    if (found == m_contexts.end())
    {
        return;
    }
    std::unique_ptr<PartyContext> context = std::move(*found);
    m_contexts.erase(found);
    // Held messages are dropped by session pointer, so this comes before UnregisterSession gives
    // the session up. The pointer is then cleared, since the context itself lives on until the
    // function returns.
    if (m_services.messages != nullptr)
    {
        m_services.messages->DropHeld(context->session);
    }
    if (context->session != nullptr && m_services.sessions != nullptr)
    {
        m_services.sessions->UnregisterSession(context->session);
    }
    context->session = nullptr;
}

// ---- Look-ups ------------------------------------------------------------------------------

PartyContext* PartyInternal::FindContext(uint64_t partyID) const
{
    for (const std::unique_ptr<PartyContext>& context : m_contexts)
    {
        if (context->partyID == partyID)
        {
            return context.get();
        }
    }
    return nullptr;
}

// Compares addresses, not contents: a callback belongs to the one context it is a member of, and a
// copy of it would find nothing.
PartyContext* PartyInternal::FindContextOfCallback(const PartyConnectionCallback& callback) const
{
    for (const std::unique_ptr<PartyContext>& context : m_contexts)
    {
        if (&context->connectionCallback == &callback)
        {
            return context.get();
        }
    }
    return nullptr;
}

Session* PartyInternal::GetSession(uint64_t partyID) const
{
    const PartyContext* context = FindContext(partyID);
    return context != nullptr ? context->session : nullptr;
}

// CreateParty appends, so the front is the oldest party still in the list; an empty list gives
// kInvalidID.
uint64_t PartyInternal::FirstPartyID() const
{
    return m_contexts.empty() ? kInvalidID : m_contexts.front()->partyID;
}

// The argument is ignored: the answer is kInvalidID for every party.
uint64_t PartyInternal::GetReservedID(uint64_t) const
{
    return kInvalidID;
}

void PartyInternal::GetPartyIDs(std::vector<uint64_t>& out) const
{
    out.clear();
    for (const std::unique_ptr<PartyContext>& context : m_contexts)
    {
        out.push_back(context->partyID);
    }
}

// 0 stands for no session here and in LocalStationID; KickStation refuses to act when the local id
// is 0.
uint64_t PartyInternal::HostStationID(const PartyContext& context) const
{
    return context.session != nullptr ? context.session->GetHostPeerId() : 0;
}

uint64_t PartyInternal::LocalStationID(const PartyContext& context) const
{
    return context.session != nullptr ? context.session->GetLocalPeerId() : 0;
}

bool PartyInternal::LocalIsHost(const PartyContext& context) const
{
    return context.session != nullptr && context.session->IsHost();
}

bool PartyInternal::SessionConnected(const PartyContext& context) const
{
    return context.session != nullptr &&
           context.session->GetState() == SessionControl::STATE_CONNECTED;
}

// Counts a session that is still connecting as well, which SessionConnected does not.
bool PartyInternal::SessionConnectedOrConnecting(const PartyContext& context) const
{
    if (context.session == nullptr)
    {
        return false;
    }
    const SessionControl::State state = context.session->GetState();
    return state == SessionControl::STATE_CONNECTED || state == SessionControl::STATE_CONNECTING;
}

PartyStationInfo* PartyInternal::FindInfoStation(PartyInfo& info, uint64_t stationID)
{
    for (PartyStationInfo& station : info.stations)
    {
        if (station.stationID == stationID)
        {
            return &station;
        }
    }
    return nullptr;
}

// The const_cast only lets both forms share one search. That search writes nothing and the result
// is const again, so the caller's record stays unchanged.
const PartyStationInfo* PartyInternal::FindInfoStation(const PartyInfo& info, uint64_t stationID)
{
    return FindInfoStation(const_cast<PartyInfo&>(info), stationID);
}

const PartyMemberInfo* PartyInternal::FindInfoMember(const PartyInfo& info, uint64_t userID)
{
    for (const PartyStationInfo& station : info.stations)
    {
        for (const PartyMemberInfo& member : station.members)
        {
            if (member.userID == userID)
            {
                return &member;
            }
        }
    }
    return nullptr;
}

// The reset comes first, so a member without a slot ends with default preferences and not with
// those of an earlier slot. The first slot with the member's user id wins. A user id of 0 matches
// nothing, not even a slot whose userID is 0 too.
void PartyInternal::FillMemberSlot(const PartyInfo& info, PartyMemberInfo& member)
{
    member.preferences.Reset();
    for (const SlotInfo& slot : info.advertisement.slots)
    {
        if (slot.userID == member.userID && member.userID != 0)
        {
            member.preferences = slot;
            return;
        }
    }
}

bool PartyInternal::CachedUserName(uint64_t userID, std::u16string& out) const
{
    return m_services.account != nullptr &&
           m_services.account->GetUserNameCache().FindName(userID, out);
}

// Takes the first local profile as the user. On failure both outputs keep what the caller had in
// them.
bool PartyInternal::FirstLocalUser(uint64_t& userID, std::u16string& name) const
{
    std::vector<ProfileInfo> users;
    if (m_services.account == nullptr || !m_services.account->GetLocalProfiles(users) ||
        users.empty())
    {
        return false;
    }
    userID = users.front().userID;
    name = users.front().name;
    return true;
}

// Prints the upper and lower 32 bits as eight hex digits each: 0x0000000100000002 gives
// [00000001:00000002], 19 characters, which fits the buffer.
std::string PartyInternal::IdText(uint64_t id)
{
    char text[32];
    std::snprintf(text, sizeof(text), "[%08x:%08x]", static_cast<uint32_t>(id >> 32),
                  static_cast<uint32_t>(id));
    return text;
}

// Here the two halves are decimal: station 0x0000000200000005 gives [2:5]. The machine name
// follows only when the party has a record that lists the station, so this also works for unknown
// stations and parties not in use.
std::string PartyInternal::StationText(const PartyContext& context, uint64_t stationID) const
{
    char text[48];
    std::snprintf(text, sizeof(text), "[%u:%u]", static_cast<uint32_t>(stationID >> 32),
                  static_cast<uint32_t>(stationID));
    std::string result = text;
    if (context.info != nullptr)
    {
        if (const PartyStationInfo* station = FindInfoStation(*context.info, stationID))
        {
            result += " " + ast::WideToUtf8String(station->machineName);
        }
    }
    return result;
}

// kReasonNoSlot is tested first, so it keeps its own kind whichever range it lies in. Any other
// code above 999 is a kick and has kReasonKickBase taken off, which undoes what KickStation added:
// reason 7 travels as kReasonKickBase + 7 and comes out as 7. The remaining codes count as leaving
// and are kept as they are.
void PartyInternal::ClassifyReason(const SessionReason& reason, MemberRemovedInfo& out)
{
    if (reason.code == kReasonNoSlot)
    {
        out.reasonKind = MemberRemovedInfo::kReasonNoSlot;
        out.reasonCode = static_cast<uint32_t>(kReasonNoSlot);
    }
    else if (reason.code > 999)
    {
        out.reasonKind = MemberRemovedInfo::kReasonKicked;
        out.reasonCode = static_cast<uint32_t>(reason.code - kReasonKickBase);
    }
    else
    {
        out.reasonKind = MemberRemovedInfo::kReasonLeft;
        out.reasonCode = static_cast<uint32_t>(reason.code);
    }
    out.reasonText = reason.text;
}

// ---- Reading the party ---------------------------------------------------------------------

PartyContext* PartyInternal::ContextForRead(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return nullptr;
    }
    RefreshPings(*context);
    return context;
}

bool PartyInternal::GetPartyInfo(uint64_t partyID, PartyInfo& out)
{
    // Cleared before the look-up, so a failed call leaves an empty record and no stale one. The
    // members are copied with their preferences as stored; GetMembers, GetMember and GetStation
    // fill those from the slot table.
    out.Reset();
    PartyContext* context = ContextForRead(partyID);
    if (context == nullptr)
    {
        return false;
    }
    out = *context->info;
    return true;
}

bool PartyInternal::GetMembers(uint64_t partyID, std::vector<PartyMemberInfo>& out)
{
    out.clear();
    PartyContext* context = ContextForRead(partyID);
    if (context == nullptr)
    {
        return false;
    }
    for (const PartyStationInfo& station : context->info->stations)
    {
        for (const PartyMemberInfo& member : station.members)
        {
            // The member is copied first and the slot filled into the copy, so the party's own
            // record is not altered by reading it.
            out.push_back(member);
            FillMemberSlot(*context->info, out.back());
        }
    }
    return true;
}

bool PartyInternal::GetMember(uint64_t partyID, uint64_t userID, PartyMemberInfo& out)
{
    out.Reset();
    PartyContext* context = ContextForRead(partyID);
    if (context == nullptr)
    {
        return false;
    }
    const PartyMemberInfo* member = FindInfoMember(*context->info, userID);
    if (member == nullptr)
    {
        return false;
    }
    out = *member;
    FillMemberSlot(*context->info, out);
    return true;
}

bool PartyInternal::GetStation(uint64_t partyID, uint64_t stationID, PartyStationInfo& out)
{
    out.Reset();
    PartyContext* context = ContextForRead(partyID);
    if (context == nullptr)
    {
        return false;
    }
    const PartyStationInfo* station = FindInfoStation(*context->info, stationID);
    if (station == nullptr)
    {
        return false;
    }
    out = *station;
    for (PartyMemberInfo& member : out.members)
    {
        FillMemberSlot(*context->info, member);
    }
    return true;
}

// FindContext is enough for the search, because GetStation goes through ContextForRead and
// refreshes the pings itself. A user listed at two stations gets the first of them.
bool PartyInternal::GetStationOfUser(uint64_t partyID, uint64_t userID, PartyStationInfo& out)
{
    out.Reset();
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return false;
    }
    for (const PartyStationInfo& station : context->info->stations)
    {
        for (const PartyMemberInfo& member : station.members)
        {
            if (member.userID == userID)
            {
                return GetStation(partyID, station.stationID, out);
            }
        }
    }
    return false;
}

// Only the early exit has to reset the output, since GetStation does so on its own. Without a
// session the id asked for is 0, which fails unless the record lists a station with that id.
bool PartyInternal::GetLocalStation(uint64_t partyID, PartyStationInfo& out)
{
    const PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        out.Reset();
        return false;
    }
    return GetStation(partyID, LocalStationID(*context), out);
}

// ---- State ---------------------------------------------------------------------------------

bool PartyInternal::IsHostingOrJoining(uint64_t partyID) const
{
    return FindContext(partyID) != nullptr &&
           (PartyJobRunning(kJoinPartyJob, partyID) || PartyJobRunning(kHostPartyJob, partyID));
}

bool PartyInternal::IsLeaving(uint64_t partyID) const
{
    return FindContext(partyID) != nullptr && PartyJobRunning(kLeavePartyJob, partyID);
}

// A session can be connected while the host or join job still runs, or while a leave is under way.
// Neither counts as connected, so this is never true together with IsHostingOrJoining or
// IsLeaving.
bool PartyInternal::IsConnected(uint64_t partyID) const
{
    const PartyContext* context = FindContext(partyID);
    return context != nullptr && !IsHostingOrJoining(partyID) && !IsLeaving(partyID) &&
           SessionConnected(*context);
}

// An unknown party is not idle: it gives false here as in the other queries. A session that is
// merely connecting, with no party job running, does count as idle.
bool PartyInternal::IsIdle(uint64_t partyID) const
{
    if (FindContext(partyID) == nullptr)
    {
        return false;
    }
    return !IsHostingOrJoining(partyID) && !IsConnected(partyID) && !IsLeaving(partyID);
}

// True as soon as the host job runs, before the session itself says so. SetCustomText relies on
// this form, while KickStation asks LocalIsHost and so needs a session that is already the host.
bool PartyInternal::IsHost(uint64_t partyID) const
{
    const PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return false;
    }
    return PartyJobRunning(kHostPartyJob, partyID) || LocalIsHost(*context);
}

// ---- Operations ----------------------------------------------------------------------------

void PartyInternal::LeaveParty(uint64_t partyID)
{
    const PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr)
    {
        return;
    }
    if (m_services.invitation != nullptr)
    {
        m_services.invitation->CancelInvitationsOfType(1);
    }
    StartLeavePartyJob(partyID);
}

void PartyInternal::JoinParty(const PartyAdvertisement& advertisement)
{
    StartJoinPartyJob(advertisement, {});
}

// An existing record means the party is in use, whether hosted or joined, and must be gone before
// it can be hosted again. The result only tells whether the job was started; HostPartyEvent
// carries the outcome.
bool PartyInternal::HostParty(uint64_t partyID, uint32_t maxPlayers, bool isBastion)
{
    const PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return false;
    }
    if (context->info != nullptr)
    {
        dbTracef("PartyInternal::HostParty - Party already created.");
        return false;
    }
    return StartHostPartyJob(partyID, maxPlayers, isBastion);
}

// Goes ahead only for the session's host, with a record, against a listed station other than its
// own; anything else returns without a change. The local id is compared after the look-up, so a
// host missing from its own record is reported as unknown.
void PartyInternal::KickStation(uint64_t partyID, uint64_t stationID, uint32_t reasonCode,
                                const std::string& reasonText)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    const uint64_t local = LocalStationID(*context);
    if (local == 0 || !LocalIsHost(*context))
    {
        dbTracef("Ignoring attempt by non-host to kick station %s",
                 StationText(*context, stationID).c_str());
        return;
    }
    if (context->info == nullptr)
    {
        return;
    }
    PartyStationInfo station;
    if (!GetStation(partyID, stationID, station))
    {
        dbTracef("Ignoring attempt to kick unknown station %s",
                 StationText(*context, stationID).c_str());
        return;
    }
    if (stationID == local)
    {
        dbTracef("Ignoring attempt to kick local station %s",
                 StationText(*context, stationID).c_str());
        return;
    }
    // A code that would overflow the kick range is capped, so that the station still reads a
    // kick.
    const int64_t code = std::min<int64_t>(int64_t{reasonCode} + kReasonKickBase, INT32_MAX);
    // The sum was made in 64 bits, because a reasonCode of 4294967295 would wrap in 32; capped, it
    // is sent as 2147483647.
    const SessionReason reason{static_cast<int32_t>(code), reasonText};
    if (context->session != nullptr)
    {
        // The session knows the peer by the low 16 bits of the station id, so station
        // 0x0000000100000002 is kicked as peer 2. The record below is searched by the whole id.
        context->session->KickOut(static_cast<uint16_t>(stationID & 0xFFFF), reason);
    }
    // The station is taken out of the record here with the same reason, so this does not depend on
    // the session's own report of the loss.
    RemoveStationFromInfo(partyID, stationID, reason);
}

// Needs no record, only a known party. The flag is kept in the context as well as passed to the
// platform, and CreatePartyInfo sets it to true again.
void PartyInternal::SetJoinable(uint64_t partyID, bool joinable)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    context->joinable = joinable;
    ServiceSetJoinable(partyID, joinable);
}

// Only the host may change the text, as the host's record is the one distributed to the members.
// The text is stored before UpdatePartyInfo runs on the context, so that call already sees it.
void PartyInternal::SetCustomText(uint64_t partyID, const std::string& text)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr || context->info == nullptr || !IsHost(partyID))
    {
        return;
    }
    context->info->advertisement.customText = text;
    UpdatePartyInfo(*context);
}

void PartyInternal::RefreshPartyNames()
{
    // Index and size are read anew on each turn, so a party added during an update invalidates
    // nothing: the reference is to the context itself, not to its place in the list.
    for (size_t i = 0; i < m_contexts.size(); ++i)
    {
        PartyContext& context = *m_contexts[i];
        UpdatePartyInfo(context);
        UpdateSlotInfo(context);
    }
}

// ---- The record's life ---------------------------------------------------------------------

PartyInfo* PartyInternal::CreatePartyInfo(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return nullptr;
    }
    if (context->info == nullptr)
    {
        dbTracef("Created Partyinfo");
        context->info.reset(new PartyInfo());
    }
    context->lastReportedChange = 0;
    context->previousInfo.Reset();
    context->joinable = true;
    context->needLeave = false;
    return context->info.get();
}

void PartyInternal::DestroyPartyInfo(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    if (context->info == nullptr)
    {
        context->lastReportedChange = 0;
        return;
    }
    // The record leaves the context, its lobby updates are cancelled and its lobby is left
    // before listeners hear of it: one that ends the party, or hosts again, on the event finds
    // nothing of the old record left to destroy, and its new record is not touched.
    std::unique_ptr<PartyInfo> info = std::move(context->info);
    context->lastReportedChange = 0;
    CancelPartyAdvertisementUpdates(partyID);
    // The lobby id comes from the record just taken out. LeavePartyInternal could not supply it
    // here, since it reads the id from the context, which no longer has a record.
    LeaveLobby(partyID, info->advertisement.advertisementID);
    Post(DestroyPartyEvent(partyID));
    dbTracef("Destroyed Partyinfo");
    info.reset();
    // The event may have ended the party or led to a new record. The requests and removals are
    // cleared only if the party still exists without one; otherwise they may already belong to the
    // new record.
    if ((context = FindContext(partyID)) != nullptr && context->info == nullptr)
    {
        context->swapRequests.clear();
        context->reportedRemovals.clear();
    }
}

// From here on the platform is owed one leave, which LeaveLobby sends. This has to come after
// CreatePartyInfo, because that clears the flag.
void PartyInternal::OnServiceJoinSuccess(uint64_t partyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    dbTracef("OnServiceJoinSuccess - joined online party, server leave notification required");
    context->needLeave = true;
}

void PartyInternal::LeavePartyInternal(uint64_t partyID)
{
    const PartyContext* context = FindContext(partyID);
    if (context != nullptr)
    {
        // With no record the id passed is all ones, the same value an advertisement has before it
        // gets a lobby.
        LeaveLobby(partyID, context->info != nullptr ? context->info->advertisement.advertisementID
                                                     : ~uint64_t{0});
    }
}

void PartyInternal::LeaveLobby(uint64_t partyID, uint64_t lobbyID)
{
    PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return;
    }
    if (!context->needLeave)
    {
        dbTracef("LeavePartyInternal - no action taken, needLeave=%d", 0);
        return;
    }
    // Cleared before the service is called, so a second leave sends nothing, for example when
    // DestroyPartyInfo follows LeavePartyInternal.
    context->needLeave = false;
    ServiceLeave(partyID, lobbyID);
}

void PartyInternal::UpdatePartyAdvertisement(PartyContext& context)
{
    if (context.info != nullptr)
    {
        ServiceUpdateAdvertisement(*context.info);
    }
}

// Packs this computer's station and its local users into the bytes of a join request. At least one
// local profile is required; without one, or for an unknown party, the result is false and out
// stays empty. Without a session the station id is 0, and without the advertisement service the
// compatibility fields keep their defaults.
bool PartyInternal::CreateStation(uint64_t partyID, const std::vector<uint64_t>& reservedBy,
                                  bool creatorFlag, std::vector<uint8_t>& out)
{
    out.clear();
    const PartyContext* context = FindContext(partyID);
    if (context == nullptr)
    {
        return false;
    }
    PartyJoinData join;
    join.groupUserIDs = reservedBy;
    join.creatorFlag = creatorFlag;
    std::vector<ProfileInfo> users;
    if (m_services.account == nullptr || !m_services.account->GetLocalProfiles(users) ||
        users.empty())
    {
        return false;
    }
    join.station.machineName = MachineName();
    join.station.stationID = LocalStationID(*context);
    if (m_services.advertisement != nullptr)
    {
        m_services.advertisement->GetCompatibilityInfo(join.compatibility);
    }
    for (const ProfileInfo& user : users)
    {
        PartyMemberInfo member;
        member.userID = user.userID;
        // Each member repeats the station's id, so it has to be set on the station before this
        // loop.
        member.stationID = join.station.stationID;
        member.name = user.name;
        join.station.members.push_back(member);
    }
    // Written to a local buffer and copied only on success, so out never holds a partial request.
    MessageBuffer buffer;
    if (!join.Write(buffer))
    {
        return false;
    }
    buffer.CopyBytes(out);
    return true;
}
}  // namespace Net

namespace Net
{
// ---- The platform's party service ----------------------------------------------------------

void PartyInternal::ServiceSetJoinable(uint64_t partyID, bool joinable)
{
    if (m_services.partyService != nullptr)
    {
        m_services.partyService->SetPartyJoinable(partyID, joinable);
    }
}

void PartyInternal::ServiceLeave(uint64_t partyID, uint64_t lobbyID)
{
    // The service makes the job and the driver runs it, so both are needed. If either is absent
    // the leave is skipped without a report, and LeaveLobby has cleared needLeave by then.
    if (m_services.partyService != nullptr && m_services.jobs != nullptr)
    {
        StartServiceJob(m_services.partyService->Create_LeavePartyAsync(partyID, lobbyID));
    }
}

// Hands the party's own record to the job's creation. DestroyPartyInfo calls
// CancelPartyAdvertisementUpdates before it frees that record, and this order must be kept.
void PartyInternal::ServiceUpdateAdvertisement(PartyInfo& info)
{
    if (m_services.partyService != nullptr && m_services.jobs != nullptr)
    {
        StartServiceJob(m_services.partyService->Create_UpdatePartyAdvertisementAsync(info));
    }
}

// Takes the job over: release() passes it on to the driver, and without a driver it ends with the
// parameter. A null job, when the service made none, is ignored.
void PartyInternal::StartServiceJob(OwnedJob job)
{
    if (job != nullptr && m_services.jobs != nullptr)
    {
        m_services.jobs->AddJob(job.release());
    }
}

// Called directly and not as a job. The lobby id comes from the record, so without one nothing is
// sent.
void PartyInternal::ServiceAddVoiceRecipients(const PartyContext& context,
                                              const PartyJoinData& station)
{
    if (m_services.partyService != nullptr && context.info != nullptr)
    {
        m_services.partyService->AddPartyVoiceRecipients(
            context.partyID, context.info->advertisement.advertisementID, station);
    }
}

// Has to run while the context still holds its record: once DestroyPartyInfo has moved it out, the
// lobby id is gone and this does nothing.
void PartyInternal::ServiceRemoveVoiceRecipients(const PartyContext& context,
                                                 const PartyJoinData& station)
{
    if (m_services.partyService != nullptr && context.info != nullptr)
    {
        m_services.partyService->RemovePartyVoiceRecipients(
            context.partyID, context.info->advertisement.advertisementID, station);
    }
}

// Tells the platform which peer hosts the lobby now and at what address; it too needs the record
// for the lobby's id.
void PartyInternal::ServiceMigrateHost(const PartyContext& context, uint32_t newHostPeer,
                                       const std::string& address)
{
    if (m_services.partyService != nullptr && context.info != nullptr)
    {
        m_services.partyService->MigratePartyHost(
            context.partyID, context.info->advertisement.advertisementID, newHostPeer, address);
    }
}
}  // namespace Net

/*
 * Runs the Steam side of the network layer: it creates the set of services, pumps Steam's
 * callbacks once per update and keeps records of the lobbies and peer-to-peer sessions in use.
 * Lobby callbacks refresh or drop a lobby's record, and a change of members puts the lobby on a
 * list that Update then hands to the chat service. Session requests can be deferred until their
 * sender shows up in a match, automatch or party lobby. One recursive lock guards the lobby and
 * session lists, as the methods that use them call each other. The rest resolves user names and
 * stores them in the account caches.
 */
#include "shared/network/steam/steamservice.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamnetworking.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/callmanager.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/memorystatsservice.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/offlineachievements.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/steam/marvekstatsservice.h"
#include "shared/network/steam/steamaccountservice.h"
#include "shared/network/steam/steamachievementservice.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steaminvitationservice.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steamloginservice.h"
#include "shared/network/steam/steammatchservice.h"
#include "shared/network/steam/steamnames.h"
#include "shared/network/steam/steampartyservice.h"
#include "shared/network/steam/steamrelationshipservice.h"
#include "shared/network/steam/steamvoiceservice.h"

namespace Net
{
namespace
{
// Set by the constructor and cleared by the destructor of the same object. Not owned.
SteamService* g_running = nullptr;

using Lock = std::lock_guard<Plat::RecursiveMutex>;

// The Steam client's warnings, each as one trace line without its line ends.
void TraceSteamWarning(int /*severity*/, const char* text)
{
    // A null text becomes an empty line, because a std::string must not be built from null.
    std::string line = text != nullptr ? text : "";
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    {
        line.pop_back();
    }
    dbTracef("SteamService: %s", line.c_str());
}

// The kinds whose members may open peer-to-peer sessions with the local user. Chat lobbies are
// left out, so sharing a chat channel is not enough to have a deferred session accepted.
bool IsSessionLobbyKind(int32_t kind)
{
    return kind == SteamService::kKnownLobbyMatch || kind == SteamService::kKnownLobbyAutomatch ||
           kind == SteamService::kKnownLobbyParty;
}

bool Contains(const std::vector<CSteamID>& ids, CSteamID id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void Erase(std::vector<CSteamID>& ids, CSteamID id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// The account object of the running network manager, for its name caches; null without one.
AccountInternal* RunningAccount()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    return manager != nullptr ? dynamic_cast<AccountInternal*>(manager->GetAccountInterface())
                              : nullptr;
}
}  // namespace

// The six process-wide callbacks, registered in this order and unregistered in the reverse.
class SteamService::Callbacks
{
public:
    // Each CCallback registers itself on construction. Its handler runs later, inside the
    // SteamAPI_RunCallbacks call of Update.
    explicit Callbacks(SteamService* service)
        : overlay(service, &SteamService::OnOverlayActivated),
          region(service, &SteamService::OnRegionChanged),
          enter(service, &SteamService::OnLobbyEnter),
          kicked(service, &SteamService::OnLobbyKicked),
          data(service, &SteamService::OnLobbyDataUpdate),
          chat(service, &SteamService::OnLobbyChatUpdate)
    {
    }

    CCallback<SteamService, GameOverlayActivated_t> overlay;
    CCallback<SteamService, IPCountry_t> region;
    CCallback<SteamService, LobbyEnter_t> enter;
    CCallback<SteamService, LobbyKicked_t> kicked;
    CCallback<SteamService, LobbyDataUpdate_t> data;
    CCallback<SteamService, LobbyChatUpdate_t> chat;
};

SteamService* SteamService::Get()
{
    return g_running;
}

// Answers null unless the client runs and a user interface exists. The caller gets a raw pointer
// and owns the object. The slots are filled after construction, when Get already answers this
// object, so the services' constructors can reach it.
ServiceInterface* SteamService::CreateServiceSet()
{
    if (!SteamKit::IsClientRunning() || SteamUser() == nullptr)
    {
        return nullptr;
    }
    auto* service = new SteamService();
    service->FillServiceSlots();
    return service;
}

SteamService::SteamService()
    : m_callbacks(std::make_unique<Callbacks>(this)),
      m_sockets(SocketInterface::OpenUdp()),
      m_localAddress(GetLocalSteamID(), SteamAddress::kChannelNone)
{
    g_running = this;
    // SteamAddress keeps a pointer to a member of this object, so the destructor has to take it
    // back.
    SteamAddress::SetLocalMachine(&m_localMachine);
    if (ISteamUtils* utils = SteamUtils())
    {
        utils->SetWarningMessageHook(&TraceSteamWarning);
        m_region = utils->GetIPCountry();
        dbTracef("SteamService: region is %s", m_region.c_str());
    }
}

SteamService::~SteamService()
{
    // The callbacks go first, so that no handler can run against lists that are being taken apart.
    m_callbacks.reset();
    m_sockets.reset();
    {
        Lock lock(m_lock);
        // Ends because LeaveKnownLobby erases the record it is given, whether or not Steam's
        // interface is still there. The ID is passed by value and so outlives the record.
        while (!m_knownLobbies.empty())
        {
            LeaveKnownLobby(m_knownLobbies.front().lobby);
        }
    }
    if (ISteamUtils* utils = SteamUtils())
    {
        // The hook is process-wide and would otherwise stay set after the service is gone.
        utils->SetWarningMessageHook(nullptr);
    }
    SteamAddress::SetLocalMachine(nullptr);
    if (g_running == this)
    {
        g_running = nullptr;
    }
}

void SteamService::FillServiceSlots()
{
    SetCallManager(new CallManager());
    SetAccountService(new SteamAccountService());
    SetAccountManagementService(new AccountManagementService());
    SetAdvertisementService(new SteamAdvertisementService());
    SetAutomatchService(new AutomatchService());
    SetQuickMatchService(new QuickMatchService());
    SetPartyService(new SteamPartyService());
    SetVoiceService(new SteamVoiceService());
    // Without the client's online statistics the machine's offline stores keep the
    // achievements and the statistics.
    ISteamUserStats* stats = SteamUserStats();
    const bool onlineStatistics =
        stats != nullptr && typeid(*stats) != typeid(SteamKit::OfflineUserStats);
    if (onlineStatistics)
    {
        SetAchievementService(new SteamAchievementService());
        SetLeaderboardService(new SteamLeaderboardService());
    }
    else
    {
        SetAchievementService(new OfflineAchievementService());
        SetLeaderboardService(new OfflineLeaderboard());
    }
    SetLoginService(new SteamLoginService());
    SetMatchService(new SteamMatchService());
    SetInvitationService(new SteamInvitationService());
    SetNewsService(new NewsService());
    SetRelationshipService(new SteamRelationshipService());
    // The cast gives both arms of the conditional one common type, without which it would not
    // compile.
    SetStatsService(onlineStatistics ? MakeOnlineStatsService()
                                     : static_cast<StatsService*>(new MemoryStatsService()));
    SetChatService(new SteamChatService());
}

// Without a manager the service is still made, with a null HTTP driver and an empty product tag.
StatsService* SteamService::MakeOnlineStatsService()
{
    // The reports go to the online service's HTTP side; the level it answers becomes the
    // statistics object's (which the manager builds after its service set).
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    MarvekStatsService::Settings settings;
    settings.httpDriver = manager != nullptr ? manager->GetJobDriver() : nullptr;
    const std::string product = manager != nullptr ? manager->GetProductTag() : std::string();
    return new MarvekStatsService(
        settings, product,
        [](uint32_t level)
        {
            // The manager and its statistics object are looked up when a level arrives, not
            // captured, because that object does not exist yet when this service is made. A level
            // that arrives without one is dropped.
            NetworkManagerInternal* owner = NetworkManagerInternal::Get();
            if (StatsInterface* stats = owner != nullptr ? owner->GetStatsInterface() : nullptr)
            {
                stats->SetServiceValue(level);
            }
        });
}

bool SteamService::CheckForStartupInvitation()
{
    InvitationService* invitations = GetInvitationService();
    return invitations != nullptr && invitations->CheckForStartupInvitation();
}

// Null when the login slot is empty or holds another kind of login service.
SteamLoginService* SteamService::GetSteamLoginService() const
{
    return dynamic_cast<SteamLoginService*>(GetLoginService());
}

// The order matters: the callbacks run first and fill the list of changed lobbies, so the chat
// service hears of a change in the same update that received it.
void SteamService::Update()
{
    SteamAPI_RunCallbacks();
    if (ISteamUser* user = SteamUser())
    {
        if (SteamLoginService* login = GetSteamLoginService())
        {
            login->Poll(user->BLoggedOn());
        }
    }
    CSteamID lobby;
    if (!TakeChangedLobby(lobby))
    {
        return;
    }
    ChatService* chat = GetChatService();
    // Lobbies are taken one at a time, so this loop does not hold the lock while the chat service
    // runs, and a lobby marked during that call is still handled here. Without a chat service the
    // list is drained all the same and cannot grow.
    do
    {
        if (chat != nullptr)
        {
            chat->OnLobbyMembersChanged(lobby.ToUint64());
        }
    } while (TakeChangedLobby(lobby));
    if (chat != nullptr)
    {
        // The counts are refreshed once after the whole batch, not once per lobby.
        chat->RefreshChannelMemberCounts();
    }
}

// Takes the oldest change first. On false, lobby is left as it was.
bool SteamService::TakeChangedLobby(CSteamID& lobby)
{
    Lock lock(m_lock);
    if (m_changedLobbies.empty())
    {
        return false;
    }
    lobby = m_changedLobbies.front();
    m_changedLobbies.erase(m_changedLobbies.begin());
    return true;
}

// ---- Callback handlers ----

void SteamService::OnOverlayActivated(GameOverlayActivated_t* record)
{
    const bool active = record->m_bActive != 0;
    // Listeners hear of real changes only; a repeated report of the same state is dropped.
    if (active == m_overlayActive)
    {
        return;
    }
    m_overlayActive = active;
    OverlayVisibilityToggledEvent event(active);
    ListenerRegistry::Dispatch(event);
}

void SteamService::OnRegionChanged(IPCountry_t* /*record*/)
{
    ISteamUtils* utils = SteamUtils();
    if (utils == nullptr)
    {
        return;
    }
    const std::string region = utils->GetIPCountry();
    dbTracef("SteamService::OnRegionChanged: region is now %s (was %s)", region.c_str(),
             m_region.c_str());
    // Stored after the trace, which still needs the old region.
    m_region = region;
}

void SteamService::OnLobbyEnter(LobbyEnter_t* record)
{
    const uint32_t response = record->m_EChatRoomEnterResponse;
    const CSteamID lobby(record->m_ulSteamIDLobby);
    // The range covers the responses 2 to 6, all of them refusals. Success is 1 and leaves the
    // record alone. The test for a known lobby avoids the trace that RemoveKnownLobby writes for
    // an unknown one.
    if (response >= k_EChatRoomEnterResponseDoesntExist &&
        response <= k_EChatRoomEnterResponseBanned && IsKnownLobby(lobby))
    {
        RemoveKnownLobby(lobby);
    }
}

void SteamService::OnLobbyKicked(LobbyKicked_t* record)
{
    const CSteamID lobby(record->m_ulSteamIDLobby);
    dbTracef("SteamService::OnLobbyKicked: lobby=%s, admin=%s, disconnect=%u",
             SteamIDToString(lobby).c_str(),
             SteamIDToString(CSteamID(record->m_ulSteamIDAdmin)).c_str(),
             static_cast<unsigned>(record->m_bKickedDueToDisconnect));
    // Only the record is dropped: the user is already out, so there is no lobby to leave and no
    // ownership to hand on.
    RemoveKnownLobby(lobby);
}

void SteamService::OnLobbyDataUpdate(LobbyDataUpdate_t* record)
{
    const CSteamID lobby(record->m_ulSteamIDLobby);
    if (!IsKnownLobby(lobby))
    {
        return;
    }
    // Steam reports failure here when the lobby's data could not be had, for instance because the
    // lobby no longer exists, so its record goes too.
    if (record->m_bSuccess == 0)
    {
        RemoveKnownLobby(lobby);
    }
    else if (record->m_ulSteamIDMember == record->m_ulSteamIDLobby)
    {
        UpdateKnownLobby(lobby);
    }
}

void SteamService::OnLobbyChatUpdate(LobbyChatUpdate_t* record)
{
    const CSteamID lobby(record->m_ulSteamIDLobby);
    const uint32_t state = record->m_rgfChatMemberStateChange;
    // Chat lobbies are left out of the trace, but their records are still refreshed below.
    if (GetKnownLobbyKind(lobby) != kKnownLobbyChat)
    {
        dbTracef("SteamService::OnLobbyChatUpdate: lobby=%s, changed=%s, member=%s, state=%u/%s",
                 SteamIDToString(lobby).c_str(),
                 SteamIDToString(CSteamID(record->m_ulSteamIDUserChanged)).c_str(),
                 SteamIDToString(CSteamID(record->m_ulSteamIDMakingChange)).c_str(), state,
                 ChatMemberStateChangeText(state).c_str());
    }
    constexpr uint32_t kMemberBits =
        k_EChatMemberStateChangeEntered | k_EChatMemberStateChangeLeft |
        k_EChatMemberStateChangeDisconnected | k_EChatMemberStateChangeKicked |
        k_EChatMemberStateChangeBanned;
    // The bits only say that the member list moved. UpdateKnownLobby reads the full list again
    // instead of applying the single change, so a missed callback is made good by the next one.
    if ((state & kMemberBits) != 0 && IsKnownLobby(lobby))
    {
        UpdateKnownLobby(lobby);
    }
}

// ---- Known lobbies ----

SteamService::KnownLobby* SteamService::FindKnownLobby(CSteamID lobby)
{
    // The caller must hold the lock. The pointer goes into the vector and is good only until a
    // record is added or erased.
    for (KnownLobby& record : m_knownLobbies)
    {
        if (record.lobby == lobby)
        {
            return &record;
        }
    }
    return nullptr;
}

const SteamService::KnownLobby* SteamService::FindKnownLobby(CSteamID lobby) const
{
    // Reuses the search above; the cast is harmless since the search changes nothing and the
    // result becomes const again.
    return const_cast<SteamService*>(this)->FindKnownLobby(lobby);
}

// Adding a known lobby again keeps the kind it was first added with and only refreshes it.
void SteamService::AddKnownLobby(CSteamID lobby, int32_t kind)
{
    if (!lobby.IsValid())
    {
        return;
    }
    Lock lock(m_lock);
    if (KnownLobby* known = FindKnownLobby(lobby))
    {
        Refresh(*known);
        return;
    }
    KnownLobby record;
    record.lobby = lobby;
    record.kind = kind;
    m_knownLobbies.push_back(record);
    dbTracef("SteamService::AddKnownLobby: added %s (type=%d/%s)", SteamIDToString(lobby).c_str(),
             kind, KnownLobbyKindName(kind));
    // The record is refreshed after it is in the vector, so its owner and members are filled in
    // place and its first members mark the lobby as changed.
    Refresh(m_knownLobbies.back());
}

void SteamService::UpdateKnownLobby(CSteamID lobby)
{
    Lock lock(m_lock);
    KnownLobby* known = FindKnownLobby(lobby);
    if (known == nullptr)
    {
        dbTracef("SteamService::UpdateKnownLobby: tried to update unknown lobby (%s)",
                 SteamIDToString(lobby).c_str());
        return;
    }
    Refresh(*known);
}

// Brings a record in line with what Steam reports. The caller must hold the lock, since the record
// is a reference into m_knownLobbies. Nothing called from here adds or erases a lobby record, so
// the reference stays good throughout.
void SteamService::Refresh(KnownLobby& record)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        return;
    }
    const CSteamID lobby = record.lobby;
    const CSteamID owner = matchmaking->GetLobbyOwner(lobby);
    // When Steam cannot name an owner the last known one is kept, and GetKnownLobbyOwner goes on
    // answering it.
    if (!owner.IsValid())
    {
        if (record.owner.IsValid())
        {
            dbTracef(
                "SteamService::UpdateKnownLobby: owner of %s can no longer be determined "
                "(was %s)",
                SteamIDToString(lobby).c_str(), SteamIDToString(record.owner).c_str());
        }
        else
        {
            dbTracef("SteamService::UpdateKnownLobby: unable to determine owner of %s",
                     SteamIDToString(lobby).c_str());
        }
    }
    else if (owner != record.owner)
    {
        if (record.owner.IsValid())
        {
            dbTracef("SteamService::UpdateKnownLobby: owner of %s changed from %s to %s",
                     SteamIDToString(lobby).c_str(), SteamIDToString(record.owner).c_str(),
                     SteamIDToString(owner).c_str());
            // Only a lobby's owner can set its type, so this waits until ownership has passed to
            // the local user. The first owner ever recorded takes the other branch and changes no
            // type.
            if (record.kind == kKnownLobbyChat && IsLocalSteamID(owner))
            {
                matchmaking->SetLobbyType(lobby, k_ELobbyTypeInvisible);
            }
        }
        else
        {
            dbTracef("SteamService::UpdateKnownLobby: owner of %s set to %s",
                     SteamIDToString(lobby).c_str(), SteamIDToString(owner).c_str());
        }
        record.owner = owner;
    }

    // Steam's member list; a member listed twice counts once.
    std::vector<CSteamID> current;
    const int count = matchmaking->GetNumLobbyMembers(lobby);
    for (int index = 0; index < count; ++index)
    {
        const CSteamID member = matchmaking->GetLobbyMemberByIndex(lobby, index);
        if (!member.IsValid() || Contains(current, member))
        {
            continue;
        }
        // Every listed member goes into current, even one already in the record, because the
        // removal below keeps only those found there.
        current.push_back(member);
        if (Contains(record.members, member))
        {
            continue;
        }
        record.members.push_back(member);
        // A session request from this user may have come before the news of the join; now that the
        // user is a member it can be accepted.
        if (IsSessionLobbyKind(record.kind))
        {
            AcceptDeferredP2PSession(member);
        }
        MarkChanged(lobby);
    }
    // Measured after the additions, so that a swap is noticed. With A and B on record and B and C
    // listed, the record grows to three and shrinks back to two; a comparison with the size at the
    // start would see no difference.
    const size_t before = record.members.size();
    record.members.erase(
        std::remove_if(record.members.begin(), record.members.end(),
                       [&current](CSteamID member) { return !Contains(current, member); }),
        record.members.end());
    if (record.members.size() != before)
    {
        MarkChanged(lobby);
    }
}

// A lobby is listed once, however many changes it has between two updates, and keeps its place in
// the queue.
void SteamService::MarkChanged(CSteamID lobby)
{
    Lock lock(m_lock);
    if (!Contains(m_changedLobbies, lobby))
    {
        m_changedLobbies.push_back(lobby);
    }
}

void SteamService::ForgetChanged(CSteamID lobby)
{
    Lock lock(m_lock);
    Erase(m_changedLobbies, lobby);
}

// Leaves the lobby in Steam and drops its record, first passing on ownership when the local user
// has it. A pending change is forgotten even if the lobby is unknown, so the chat service is not
// told of a lobby the user has left.
void SteamService::LeaveKnownLobby(CSteamID lobby)
{
    Lock lock(m_lock);
    ForgetChanged(lobby);
    KnownLobby* known = FindKnownLobby(lobby);
    if (known == nullptr)
    {
        dbTracef("SteamService::LeaveKnownLobby: tried to leave unknown lobby (%s)",
                 SteamIDToString(lobby).c_str());
        return;
    }
    if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
    {
        // Steam is asked for the owner instead of the record, which may still hold an earlier one.
        if (IsLocalSteamID(matchmaking->GetLobbyOwner(lobby)))
        {
            bool handedOn = false;
            // The members are tried in recorded order until Steam accepts one. This must come
            // before LeaveLobby, because only the current owner can pass ownership on.
            for (CSteamID member : known->members)
            {
                if (IsLocalSteamID(member))
                {
                    continue;
                }
                if (matchmaking->SetLobbyOwner(lobby, member))
                {
                    dbTracef("SteamService::LeaveKnownLobby: giving ownership of %s to %s",
                             SteamIDToString(lobby).c_str(), SteamIDToString(member).c_str());
                    handedOn = true;
                    break;
                }
                dbTracef("SteamService::LeaveKnownLobby: failed to give ownership of %s to %s",
                         SteamIDToString(lobby).c_str(), SteamIDToString(member).c_str());
            }
            if (!handedOn)
            {
                dbTracef("SteamService::LeaveKnownLobby: unable to find new owner for %s",
                         SteamIDToString(lobby).c_str());
            }
        }
        matchmaking->LeaveLobby(lobby);
    }
    // The pointer is turned back into an index for erase. It is still good, as nothing since the
    // lookup has changed the vector.
    m_knownLobbies.erase(m_knownLobbies.begin() + (known - m_knownLobbies.data()));
    dbTracef("SteamService::LeaveKnownLobby: left %s", SteamIDToString(lobby).c_str());
}

// Drops the record without leaving the lobby in Steam, unlike LeaveKnownLobby. The callback
// handlers use it when membership has ended or never began.
void SteamService::RemoveKnownLobby(CSteamID lobby)
{
    Lock lock(m_lock);
    ForgetChanged(lobby);
    KnownLobby* known = FindKnownLobby(lobby);
    if (known == nullptr)
    {
        dbTracef("SteamService::RemoveKnownLobby: tried to remove unknown lobby (%s)",
                 SteamIDToString(lobby).c_str());
        return;
    }
    m_knownLobbies.erase(m_knownLobbies.begin() + (known - m_knownLobbies.data()));
    dbTracef("SteamService::RemoveKnownLobby: removed %s", SteamIDToString(lobby).c_str());
}

bool SteamService::IsKnownLobby(CSteamID lobby) const
{
    if (!lobby.IsValid())
    {
        return false;
    }
    Lock lock(m_lock);
    return FindKnownLobby(lobby) != nullptr;
}

int32_t SteamService::GetKnownLobbyKind(CSteamID lobby) const
{
    if (!lobby.IsValid())
    {
        return kKnownLobbyNone;
    }
    Lock lock(m_lock);
    const KnownLobby* known = FindKnownLobby(lobby);
    return known != nullptr ? known->kind : kKnownLobbyNone;
}

// Answers false both for an unknown lobby and for one whose owner was never determined. In the
// second case owner has still been overwritten, with an invalid ID.
bool SteamService::GetKnownLobbyOwner(CSteamID lobby, CSteamID& owner) const
{
    Lock lock(m_lock);
    const KnownLobby* known = FindKnownLobby(lobby);
    if (known == nullptr)
    {
        return false;
    }
    owner = known->owner;
    return owner.IsValid();
}

bool SteamService::GetKnownLobbyMemberCount(CSteamID lobby, int32_t& count) const
{
    Lock lock(m_lock);
    const KnownLobby* known = FindKnownLobby(lobby);
    if (known == nullptr)
    {
        return false;
    }
    count = static_cast<int32_t>(known->members.size());
    return true;
}

// The list is cleared first, so on false it is empty and holds no members of an earlier call. On
// true it is a copy that stays good after the lock is released.
bool SteamService::GetKnownLobbyMembers(std::vector<CSteamID>& members, CSteamID lobby) const
{
    members.clear();
    Lock lock(m_lock);
    const KnownLobby* known = FindKnownLobby(lobby);
    if (known == nullptr)
    {
        return false;
    }
    members = known->members;
    return true;
}

// Looks through match, automatch and party lobbies only; a user met just in a chat lobby gives
// false.
bool SteamService::IsMemberOfKnownLobby(CSteamID user) const
{
    Lock lock(m_lock);
    for (const KnownLobby& record : m_knownLobbies)
    {
        if (IsSessionLobbyKind(record.kind) && Contains(record.members, user))
        {
            return true;
        }
    }
    return false;
}

// A copy for looking at; unlike TakeChangedLobby it leaves the changes waiting.
std::vector<CSteamID> SteamService::GetChangedLobbies() const
{
    Lock lock(m_lock);
    return m_changedLobbies;
}

// ---- Peer-to-peer sessions ----

bool SteamService::IsKnownP2PSession(CSteamID user) const
{
    Lock lock(m_lock);
    return std::any_of(m_knownSessions.begin(), m_knownSessions.end(),
                       [user](const std::unique_ptr<KnownP2PSession>& session)
                       { return session->user == user; });
}

// Keeps a user out of both lists at once: a session that becomes known stops being deferred, and
// DeferP2PSession refuses a user who is already known. Adding a user twice keeps the first record.
void SteamService::AddKnownP2PSession(CSteamID user)
{
    Lock lock(m_lock);
    Erase(m_deferredSessions, user);
    if (!IsKnownP2PSession(user))
    {
        m_knownSessions.push_back(std::make_unique<KnownP2PSession>(user));
    }
}

// Holds a request back until Refresh finds the user newly joined to a session lobby and accepts
// it. Repeated requests from one user take one place.
void SteamService::DeferP2PSession(CSteamID user)
{
    Lock lock(m_lock);
    if (!IsKnownP2PSession(user) && !Contains(m_deferredSessions, user))
    {
        m_deferredSessions.push_back(user);
    }
}

bool SteamService::IsDeferredP2PSession(CSteamID user) const
{
    Lock lock(m_lock);
    return Contains(m_deferredSessions, user);
}

void SteamService::AcceptDeferredP2PSession(CSteamID user)
{
    Lock lock(m_lock);
    if (!Contains(m_deferredSessions, user))
    {
        return;
    }
    // Taken off the list before Steam is asked, so a request that cannot be accepted is dropped
    // and not tried again at the next join.
    Erase(m_deferredSessions, user);
    ISteamNetworking* networking = SteamNetworking();
    if (networking == nullptr)
    {
        return;
    }
    if (networking->AcceptP2PSessionWithUser(user))
    {
        dbTracef(
            "SteamService::AcceptDeferredP2PSession: accepted deferred session request from %s",
            SteamIDToString(user).c_str());
        // The recursive lock allows this call, which takes the same lock again.
        AddKnownP2PSession(user);
    }
    else
    {
        dbTracef(
            "SteamService::AcceptDeferredP2PSession: failed to accept deferred session request "
            "from %s",
            SteamIDToString(user).c_str());
    }
}

// The answer tells whether the session was known, not whether Steam closed it: the record goes
// even when the close fails.
bool SteamService::RemoveKnownP2PSession(CSteamID user)
{
    Lock lock(m_lock);
    const auto found = std::find_if(m_knownSessions.begin(), m_knownSessions.end(),
                                    [user](const std::unique_ptr<KnownP2PSession>& session)
                                    { return session->user == user; });
    if (found == m_knownSessions.end())
    {
        dbTracef("SteamService::RemoveKnownP2PSession: unknown session %s",
                 SteamIDToString(user).c_str());
        return false;
    }
    if (ISteamNetworking* networking = SteamNetworking())
    {
        if (networking->CloseP2PSessionWithUser(user))
        {
            dbTracef("SteamService::RemoveKnownP2PSession: closed session with %s",
                     SteamIDToString(user).c_str());
        }
        else
        {
            dbTracef("SteamService::RemoveKnownP2PSession: failed to close session with %s",
                     SteamIDToString(user).c_str());
        }
    }
    m_knownSessions.erase(found);
    return true;
}

namespace
{
// Compared field by field, because the padding bytes of the struct have no defined value and would
// spoil a comparison of raw memory.
bool SameSessionState(const P2PSessionState_t& a, const P2PSessionState_t& b)
{
    return a.m_bConnectionActive == b.m_bConnectionActive && a.m_bConnecting == b.m_bConnecting &&
           a.m_eP2PSessionError == b.m_eP2PSessionError && a.m_bUsingRelay == b.m_bUsingRelay &&
           a.m_nBytesQueuedForSend == b.m_nBytesQueuedForSend &&
           a.m_nPacketsQueuedForSend == b.m_nPacketsQueuedForSend &&
           a.m_nRemoteIP == b.m_nRemoteIP && a.m_nRemotePort == b.m_nRemotePort;
}

// Each part starts with a space, so the text can follow the ID directly. Values of zero are left
// out, and a state of nothing but zeros gives an empty text.
std::string SessionStateText(const P2PSessionState_t& state)
{
    std::string text;
    if (state.m_nRemoteIP != 0)
    {
        const uint32_t ip = state.m_nRemoteIP;
        // The top byte is written first, so 0xC0 in the highest eight bits prints as 192 at the
        // front.
        text += " ip=" + std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
                std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
        if (state.m_nRemotePort != 0)
        {
            text += ":" + std::to_string(state.m_nRemotePort);
        }
    }
    if (state.m_bConnectionActive != 0)
    {
        text += " active";
    }
    if (state.m_bConnecting != 0)
    {
        text += " connecting";
    }
    if (state.m_bUsingRelay != 0)
    {
        text += " relayed";
    }
    if (state.m_eP2PSessionError != 0)
    {
        text += " error=" + std::to_string(state.m_eP2PSessionError) + "/" +
                P2PSessionErrorName(state.m_eP2PSessionError);
    }
    if (state.m_nBytesQueuedForSend != 0)
    {
        text += " bytes=" + std::to_string(state.m_nBytesQueuedForSend);
    }
    if (state.m_nPacketsQueuedForSend != 0)
    {
        text += " packets=" + std::to_string(state.m_nPacketsQueuedForSend);
    }
    return text;
}
}  // namespace

// Traces a session only when its state differs from the one stored at the last trace, so frequent
// calls do not repeat the same line.
void SteamService::DumpP2PSessionStatus()
{
    ISteamNetworking* networking = SteamNetworking();
    if (networking == nullptr)
    {
        return;
    }
    Lock lock(m_lock);
    for (auto session = m_knownSessions.begin(); session != m_knownSessions.end();)
    {
        P2PSessionState_t state;
        if (!networking->GetP2PSessionState((*session)->user, &state))
        {
            dbTracef("SteamService::DumpP2PSessionStatus: %s failed",
                     SteamIDToString((*session)->user).c_str());
            // Steam has no state for this user, so the record is dropped. erase answers the next
            // element, which is why the loop must not advance as well.
            session = m_knownSessions.erase(session);
            continue;
        }
        if (!SameSessionState(state, (*session)->state))
        {
            (*session)->state = state;
            dbTracef("SteamService::DumpP2PSessionStatus: %s%s",
                     SteamIDToString((*session)->user).c_str(), SessionStateText(state).c_str());
        }
        ++session;
    }
}

// ---- The local user and names ----

CSteamID SteamService::GetLocalSteamID()
{
    ISteamUser* user = SteamUser();
    return user != nullptr ? user->GetSteamID() : CSteamID();
}

// Walks the local user's clan list, so the cost grows with the number of clans. Without the
// friends interface the answer is false.
bool SteamService::IsLocalUserClan(CSteamID id)
{
    ISteamFriends* friends = SteamFriends();
    if (!id.IsValid() || friends == nullptr)
    {
        return false;
    }
    const int count = friends->GetClanCount();
    for (int index = 0; index < count; ++index)
    {
        if (friends->GetClanByIndex(index) == id)
        {
            return true;
        }
    }
    return false;
}

std::string SteamService::SteamIDToString(CSteamID id)
{
    return SteamAddress(id, SteamAddress::kChannelNone).ToString();
}

// Never leaves out empty: a null, empty or undecodable name is replaced by the account number, so
// account 12345 becomes the text 12345.
void SteamService::PersonaNameToWide(std::u16string& out, const char* name, CSteamID id)
{
    out.clear();
    if (name != nullptr && name[0] != '\0')
    {
        out = base::Utf8ToUtf16(name);
        // The conversion marks bytes it cannot decode with U+FFFD. The second test looks for the
        // same character, as the bytes EF BF BD, in the source; a name that really contains it is
        // kept.
        if (out.find(u'\uFFFD') != std::u16string::npos &&
            std::string(name).find("\xEF\xBF\xBD") == std::string::npos)
        {
            out.clear();  // not UTF-8
        }
    }
    if (out.empty())
    {
        const std::string number = std::to_string(id.GetAccountID());
        // Digits are ASCII, so each char widens to one UTF-16 unit unchanged.
        out.assign(number.begin(), number.end());
    }
}

// True means that the name can be had now, false that it is not available yet or cannot be asked
// for.
bool SteamService::RequestUserName(CSteamID user)
{
    ISteamFriends* friends = SteamFriends();
    ISteamUser* steamUser = SteamUser();
    if (friends == nullptr || steamUser == nullptr || !user.IsValid())
    {
        return false;
    }
    if (AccountInternal* account = RunningAccount())
    {
        const CacheEntry* entry =
            Cache::UInt64MapFind(account->GetUserNameCache().GetEntries(), user.ToUint64());
        if (entry != nullptr && entry->GetState() == kCacheStateValid)
        {
            return true;
        }
    }
    if (!steamUser->BLoggedOn())
    {
        return false;
    }
    // Steam answers true when it has to fetch the data and false when it already has it. The
    // second argument asks for the name only, without the avatar.
    if (friends->RequestUserInformation(user, true))
    {
        return false;  // the name comes later with a persona change
    }
    std::u16string name;
    UpdateUserName(user, name);
    return true;
}

// Picks the best name at hand and stores it only if it is new. A persona name beats the cached
// one, the cached one is used while logged off, and the account number serves when there is
// neither. Without Steam's interfaces name is left as it was; without an account object it is
// still filled, but not stored.
void SteamService::UpdateUserName(CSteamID user, std::u16string& name)
{
    ISteamFriends* friends = SteamFriends();
    ISteamUser* steamUser = SteamUser();
    if (friends == nullptr || steamUser == nullptr)
    {
        return;
    }
    const char* persona = nullptr;
    if (steamUser->BLoggedOn())
    {
        persona =
            IsLocalSteamID(user) ? friends->GetPersonaName() : friends->GetFriendPersonaName(user);
        // An empty persona name counts as none, so it cannot replace a good cached name.
        if (persona != nullptr && persona[0] == '\0')
        {
            persona = nullptr;
        }
    }
    AccountInternal* account = RunningAccount();
    const UserNameCache::Entry* cached = nullptr;
    if (account != nullptr)
    {
        const CacheEntry* entry =
            Cache::UInt64MapFind(account->GetUserNameCache().GetEntries(), user.ToUint64());
        if (entry != nullptr && entry->GetState() == kCacheStateValid)
        {
            cached = static_cast<const UserNameCache::Entry*>(entry);
        }
    }
    bool isNew = false;
    if (cached != nullptr)
    {
        if (persona == nullptr)
        {
            // isNew stays false here, so a cached name is not written back over itself.
            name = cached->name;
        }
        else
        {
            PersonaNameToWide(name, persona, user);
            isNew = name != cached->name;
        }
    }
    else
    {
        // persona may be null at this point, in which case the account number becomes the name and
        // is stored like any other.
        PersonaNameToWide(name, persona, user);
        isNew = true;
    }
    if (isNew && account != nullptr)
    {
        if (IsLocalSteamID(user))
        {
            account->RenameLocalUser(name);
        }
        // Both directions are stored together, name to ID and ID to name, so that a lookup either
        // way finds the new name.
        account->GetUserIDCache().Store(name, user.ToUint64());
        account->GetUserNameCache().Store(user.ToUint64(), name);
    }
}
}  // namespace Net

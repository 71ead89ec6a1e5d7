/*
 * Carries Steam lobby invitations in both directions. Steam callbacks and the launch option start
 * a job that reads the lobby and reports the invitation to the owner; two further jobs send an
 * invitation and carry out the local user's answer. Jobs that need an unknown lobby's data start a
 * second job through LobbyRead and poll its flag. The jobs refer back to the service and reach the
 * owner through it, checking for null each time, so the service must outlive them.
 */
#include "shared/network/steam/steaminvitationservice.h"

#include <string>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/invitationcontext.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamgetadvertisementinfoasync.h"
#include "shared/network/steam/steamnames.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
using Details = InvitationDetails;

// What an invitation job reads of the lobby it names, whatever its kind.
struct LobbyRead
{
    // Starts the read on the driver; without one, or when it cannot start, it has arrived at
    // once with no kind.
    void Start(AsyncJobDriver* driver, CSteamID lobby)
    {
        // The reading job gets references to the fields below, so this object must stay in place
        // and alive until arrived is set.
        if (driver == nullptr || !SteamGetAnyAdvertisementInfoAsync::Create(
                                     *driver, lobby, arrived, kind, advertisement, party, chat))
        {
            arrived = true;
            kind = kLobbyKindNone;
        }
    }

    // The done flag of the reading job. It is set on failure too, and then kind is still
    // kLobbyKindNone.
    bool arrived = false;
    int32_t kind = kLobbyKindNone;
    AdvertisementInfo advertisement;
    PartyInfo party;
    ChatLobbyRecord chat;
};

bool IsLobbyID(CSteamID id)
{
    return SteamChatService::IsChatLobbyID(id);
}

bool IsKnownLobby(CSteamID lobby)
{
    // Without the Steam service no lobby counts as known: a received invitation is then read from
    // Steam, and an outgoing one is refused.
    const SteamService* service = SteamService::Get();
    return service != nullptr && service->IsKnownLobby(lobby);
}

std::string IDText(uint64_t id)
{
    return SteamService::SteamIDToString(CSteamID(id));
}

// The user's name as the Steam service knows it; empty without the service.
std::u16string NameOf(CSteamID user)
{
    std::u16string name;
    if (SteamService* service = SteamService::Get())
    {
        service->UpdateUserName(user, name);
    }
    return name;
}

unsigned long long Hex(uint64_t value)
{
    // The %llx format needs exactly this type, while uint64_t may be another type of the same size
    // on some platforms.
    return static_cast<unsigned long long>(value);
}

// The text of "+connect_lobby" as a lobby id: decimal digits only, at most 2^64 - 1.
bool ParseLobbyNumber(const char* text, uint64_t& value)
{
    // On failure the value may hold the digits read so far, such as 12 for "12a", so it is only
    // meaningful when true is returned.
    value = 0;
    if (text == nullptr || *text == '\0')
    {
        return false;
    }
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        // Tests for overflow before multiplying. After 1844674407370955161 a digit 5 still fits,
        // giving 18446744073709551615, while a digit 6 lowers the limit to 1844674407370955160 and
        // is rejected.
        if (value > (~uint64_t{0} - digit) / 10)
        {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

// Reads the lobby of an invitation and reports the invitation.
class SteamInvitationReceivedAsync : public AsyncJob
{
public:
    // The accepted flag tells that the user already chose to join, through Steam or the launch
    // option; it is passed on unchanged to the owner.
    SteamInvitationReceivedAsync(SteamInvitationService& service, CSteamID lobby, CSteamID inviter,
                                 bool accepted)
        : AsyncJob("SteamInvitationReceivedAsync"),
          m_service(service),
          m_lobby(lobby),
          m_inviter(inviter),
          m_accepted(accepted)
    {
    }

    JobState Process() override
    {
        // Checked on each call, so the job also ends, without a report, if Steam matchmaking goes
        // away while it waits.
        if (SteamMatchmaking() == nullptr)
        {
            return kJobFinished;
        }
        if (m_step == kStepStart)
        {
            return Start();
        }
        if (m_step == kStepWaitForData)
        {
            return m_read.arrived ? Report() : kJobWaiting;
        }
        return kJobFinished;
    }

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepWaitForData = 1,
        kStepDone = 2,
    };

    JobState Start()
    {
        // Only a lobby the local user is not in has to be read from Steam; for a known one the
        // chat service can tell the channel.
        if (IsLobbyID(m_lobby) && !IsKnownLobby(m_lobby))
        {
            // Start may set arrived at once, but the report still waits for the next Process call,
            // so both outcomes take the same path.
            m_step = kStepWaitForData;
            m_read.Start(GetDriver(), m_lobby);
            return kJobWaiting;
        }
        m_step = kStepDone;
        if (IsLobbyID(m_lobby))
        {
            dbTracef(
                "SteamInvitationService::SteamInvitationReceivedAsync: received invitation "
                "to known lobby (%s)",
                IDText(m_lobby.ToUint64()).c_str());
            uint64_t channel = 0;
            // For a known lobby only a chat channel is reported; an invitation to the current
            // match, team or party ends here without an event. The channel, not the lobby id, is
            // passed as the group.
            if (SteamChatService::GetLobbyChannel(m_lobby, channel) &&
                GetChatChannelKind(channel) == kChatChannelLobby)
            {
                m_service.HandleInvitationReceived(m_inviter, channel, Details::kTypeChat, 0,
                                                   m_accepted);
            }
            return kJobFinished;
        }
        dbTracef(
            "SteamInvitationService::SteamInvitationReceivedAsync: received invitation to "
            "invalid lobby (%s)",
            IDText(m_lobby.ToUint64()).c_str());
        m_service.HandleInvalidInvitation(m_inviter, m_lobby.ToUint64(), m_accepted);
        return kJobFinished;
    }

    JobState Report()
    {
        m_step = kStepDone;
        // Stays 0 for a lobby that could not be read and for an automatch lobby, which sends both
        // to HandleInvalidInvitation below.
        int32_t type = 0;
        int32_t subtype = 0;
        switch (m_read.kind)
        {
            case kLobbyKindMatch:
                type = Details::kTypeMatch;
                subtype = m_read.advertisement.matchType;
                break;
            case kLobbyKindParty:
                type = Details::kTypeParty;
                // For a party the subtype is 1 for a bastion party and 0 otherwise; for a match it
                // is the match type.
                subtype = m_read.party.advertisement.isBastion ? 1 : 0;
                break;
            case kLobbyKindChat:
                type = Details::kTypeChat;
                break;
            default:
                break;
        }
        dbTracef(
            "SteamInvitationService::SteamInvitationReceivedAsync: retrieved lobby "
            "advertisement (type=%d/%s, subtype=%d, friend=%s)",
            type, KnownLobbyKindName(m_read.kind), subtype, IDText(m_inviter.ToUint64()).c_str());
        if (type == 0)
        {
            m_service.HandleInvalidInvitation(m_inviter, m_lobby.ToUint64(), m_accepted);
        }
        else
        {
            m_service.HandleInvitationReceived(m_inviter, m_lobby.ToUint64(), type, subtype,
                                               m_accepted);
        }
        return kJobFinished;
    }

    SteamInvitationService& m_service;
    CSteamID m_lobby;
    CSteamID m_inviter;
    bool m_accepted;
    LobbyRead m_read;
    Step m_step = kStepStart;
};

// Sends an invitation into a lobby the local user is in, once.
class SteamExtendInvitationAsync : public AsyncJob
{
public:
    SteamExtendInvitationAsync(SteamInvitationService& service, const Details& invitation)
        : AsyncJob("SteamExtendInvitationAsync"), m_service(service), m_invitation(invitation)
    {
    }

    // Finishes in a single call. Once matchmaking is available, each outcome is reported through
    // OnExtendComplete, including invitations refused here before Steam is asked.
    JobState Process() override
    {
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        if (matchmaking == nullptr)
        {
            return kJobFinished;
        }
        const CSteamID lobby(m_invitation.group);
        const CSteamID invitee(m_invitation.recipient);
        bool isLobby = IsLobbyID(lobby);
        const bool fromLocalUser = SteamService::IsLocalSteamID(CSteamID(m_invitation.sender));
        // Only an individual account can be invited; a lobby or group id can be valid too, so
        // IsValid alone is not enough.
        const bool toUser =
            invitee.IsValid() && invitee.GetAccountType() == CSteamID::kAccountTypeIndividual;
        uint64_t channel = 0;
        // The channel is looked up only for a known lobby, and the kind check below runs only if
        // the lookup succeeded, so it never judges a channel that was not filled in.
        if (isLobby && (!IsKnownLobby(lobby) || !SteamChatService::GetLobbyChannel(lobby, channel)))
        {
            dbTracef("SteamExtendInvitationAsync::Process: attempted to invite to unknown lobby %s",
                     IDText(lobby.ToUint64()).c_str());
            isLobby = false;
        }
        bool refused = false;
        if (isLobby)
        {
            // The invitation's type must fit the channel the lobby stands for. A match invitation
            // may name the match lobby or the team lobby, a party invitation only the party lobby.
            switch (m_invitation.type)
            {
                case Details::kTypeChat:
                    refused = GetChatChannelKind(channel) != kChatChannelLobby;
                    break;
                case Details::kTypeMatch:
                    refused = channel != SteamChatService::kMatchChannel &&
                              channel != SteamChatService::kTeamChannel;
                    break;
                case Details::kTypeParty:
                    refused = channel != SteamChatService::kPartyChannel;
                    break;
                default:
                    break;
            }
            if (refused)
            {
                dbTracef(
                    "SteamExtendInvitationAsync::Process: attempted to invite to unexpected "
                    "%s %s",
                    m_invitation.type == Details::kTypeMatch ? "match" : "party",
                    IDText(lobby.ToUint64()).c_str());
            }
        }
        // InviteUserToLobby comes last, so Steam is called only when all checks hold. Success
        // means the invitation was sent, not that the invitee accepted it.
        const bool success = isLobby && fromLocalUser && toUser && !refused &&
                             matchmaking->InviteUserToLobby(lobby, invitee);
        if (InvitationInternal* owner = m_service.GetInvitationObject())
        {
            owner->OnExtendComplete(m_invitation, success);
        }
        return kJobFinished;
    }

private:
    SteamInvitationService& m_service;
    Details m_invitation;
};

// Carries out the local user's answer to an invitation: reads the lobby, leaves the current
// match and parties, and joins what the lobby stands for. Only an acceptance joins; any other
// answer is reported and ends the job.
class SteamReplyToInvitationAsync : public AsyncJob
{
public:
    SteamReplyToInvitationAsync(SteamInvitationService& service, const Details& invitation,
                                int32_t answer)
        : AsyncJob("SteamReplyToInvitationAsync"),
          m_service(service),
          m_invitation(invitation),
          m_answer(answer)
    {
    }

    // The steps run from start through data to disconnects, and later ones are skipped when not
    // needed: a chat lobby, or a user with nothing to leave, goes straight from the data to Join.
    JobState Process() override
    {
        switch (m_step)
        {
            case kStepStart:
                return Start();
            case kStepWaitForData:
                return m_read.arrived ? DataArrived() : kJobWaiting;
            case kStepWaitForDisconnects:
                return Disconnected() ? Join() : kJobWaiting;
            default:
                return kJobFinished;
        }
    }

private:
    enum Step : int32_t
    {
        kStepStart = 0,
        kStepWaitForData = 1,
        kStepWaitForDisconnects = 2,
        kStepDone = 3,
    };

    // Looked up anew on each use and not stored, because the job runs over many calls and the
    // owner or its context may be gone by the next one.
    InvitationContext* Context() const
    {
        InvitationInternal* owner = m_service.GetInvitationObject();
        return owner != nullptr ? owner->GetContext() : nullptr;
    }
    void DispatchAnswer(bool succeeded)
    {
        // Set before dispatching, so that Done and Fail know the answer is out and do not report
        // it twice.
        m_answered = true;
        if (InvitationInternal* owner = m_service.GetInvitationObject())
        {
            owner->Dispatch(ReplyToInvitationEvent(m_invitation, m_answer, succeeded));
        }
    }
    bool Disconnected() const
    {
        const InvitationContext* context = Context();
        // Both must be over, since the user may be in a match and a party together. Without a
        // context there is nothing to wait for; Join then finds no context either and fails
        // instead of the job waiting forever.
        if (context != nullptr && (context->IsInMatch() || !context->ArePartiesLeft()))
        {
            return false;
        }
        dbTracef(
            "SteamInvitationService::ReplyToInvitationAsync: match and party are "
            "disconnected");
        return true;
    }

    JobState Start()
    {
        const CSteamID lobby(m_invitation.group);
        if (m_answer != kInvitationAccept)
        {
            // Steam has no refusal to send: the answer is only reported.
            return Done();
        }
        // Accepting an invitation to a lobby the user is already in fails at once, since there is
        // nothing to join.
        if (SteamMatchmaking() == nullptr || !IsLobbyID(lobby) || IsKnownLobby(lobby))
        {
            return Fail();
        }
        dbTracef(
            "SteamInvitationService::ReplyToInvitationAsync: getting lobby advertisement for "
            "%s",
            IDText(lobby.ToUint64()).c_str());
        // The step is set before the read starts; if the read cannot start, arrived is already
        // true and the next call goes on with no kind.
        m_step = kStepWaitForData;
        m_read.Start(GetDriver(), lobby);
        return kJobWaiting;
    }

    JobState DataArrived()
    {
        dbTracef(
            "SteamInvitationService::ReplyToInvitationAsync: retrieved lobby advertisement "
            "(type=%d)",
            m_read.kind);
        // A chat channel can be joined beside a match or party, so nothing is left. The answer is
        // not sent yet; Done or Fail reports it with the real outcome.
        if (m_read.kind == kLobbyKindChat)
        {
            return Join();
        }
        // For a match or party the answer goes out before the current ones are left and before the
        // join is tried. If the join then fails, Fail withdraws it with a cancel event.
        DispatchAnswer(true);
        bool started = false;
        if (InvitationContext* context = Context())
        {
            if (context->IsInMatch())
            {
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: disconnecting from "
                    "current match");
                context->LeaveMatch();
                started = true;
            }
            // Tested apart from the match, not as an alternative, so that both are left. A true
            // result counts as a departure under way, which Disconnected then polls.
            if (context->LeaveParties())
            {
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: disconnecting from "
                    "current party");
                started = true;
            }
        }
        if (started)
        {
            m_step = kStepWaitForDisconnects;
            return kJobWaiting;
        }
        return Join();
    }

    // Starts the join that fits the lobby's kind. Success means only that the join was started;
    // the job ends then and does not follow it to the end.
    JobState Join()
    {
        InvitationContext* context = Context();
        switch (m_read.kind)
        {
            case kLobbyKindNone:
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: failed to get lobby "
                    "advertisement");
                return Fail();
            case kLobbyKindMatch:
                // An id with all bits set marks an advertisement without a match.
                if (m_read.advertisement.matchID == ~uint64_t{0})
                {
                    dbTracef(
                        "SteamInvitationService::ReplyToInvitationAsync: invalid match "
                        "advertisement");
                    return Fail();
                }
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: joining match %s "
                    "(url=%s)",
                    IDText(m_read.advertisement.matchID).c_str(), m_read.advertisement.url.c_str());
                // Done and JoinNotStarted both end the job. A missing context counts as a join
                // that did not start.
                return context != nullptr && context->JoinMatchByInvitation(m_read.advertisement)
                           ? Done()
                           : JoinNotStarted();
            case kLobbyKindAutomatch:
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: automatch invitation "
                    "received");
                // An automatch lobby cannot be joined by invitation, so it fails even though it
                // was read.
                return Fail();
            case kLobbyKindParty:
            {
                const PartyAdvertisement& party = m_read.party.advertisement;
                // Both ids are needed, the advertisement's and the party's own; either one with
                // all bits set makes the party unusable.
                if (party.advertisementID == ~uint64_t{0} || party.partyID == ~uint64_t{0})
                {
                    dbTracef(
                        "SteamInvitationService::ReplyToInvitationAsync: invalid party "
                        "advertisement");
                    return Fail();
                }
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: joining party %s "
                    "(id=%llx, url=%s)",
                    IDText(party.advertisementID).c_str(), Hex(party.partyID), party.url.c_str());
                return context != nullptr && context->JoinParty(m_read.party) ? Done()
                                                                              : JoinNotStarted();
            }
            case kLobbyKindChat:
                // The id in the chat record must be the lobby that was invited to. A record naming
                // another lobby is refused, so the user does not end up in a channel other than
                // the accepted one.
                if (!CSteamID(m_read.chat.id).IsValid() || m_read.chat.id != m_invitation.group ||
                    !SteamChatService::IsChatLobbyID(CSteamID(m_read.chat.id)))
                {
                    dbTracef(
                        "SteamInvitationService::ReplyToInvitationAsync: invalid channel "
                        "advertisement (id=%llx)",
                        Hex(m_read.chat.id));
                    return Fail();
                }
                dbTracef(
                    "SteamInvitationService::ReplyToInvitationAsync: joining channel %llx "
                    "(%s)",
                    Hex(m_read.chat.id), base::Utf16ToUtf8(m_read.chat.name).c_str());
                return context != nullptr && context->JoinChatChannel(m_read.chat.id)
                           ? Done()
                           : JoinNotStarted();
            default:
                return Fail();
        }
    }

    JobState JoinNotStarted()
    {
        dbTracef("SteamInvitationService::ReplyToInvitationAsync: the join did not start");
        return Fail();
    }

    JobState Done()
    {
        m_step = kStepDone;
        // Reached with no answer sent for a chat join and for any reply other than an acceptance.
        // After a match or party join the answer is already out and nothing more is sent.
        if (!m_answered)
        {
            DispatchAnswer(true);
        }
        return kJobFinished;
    }

    JobState Fail()
    {
        m_step = kStepDone;
        // A failure before the answer went out is reported as a failed reply. Afterwards the owner
        // has already been told of success, so a second reply would contradict the first.
        if (!m_answered)
        {
            DispatchAnswer(false);
            return kJobFinished;
        }
        // The answer went out already: what was accepted is withdrawn instead.
        m_invitation.flag = 1;
        if (InvitationInternal* owner = m_service.GetInvitationObject())
        {
            owner->Dispatch(CancelInvitationEvent(m_invitation, true));
        }
        return kJobFinished;
    }

    SteamInvitationService& m_service;
    Details m_invitation;
    int32_t m_answer;
    LobbyRead m_read;
    bool m_answered = false;
    Step m_step = kStepStart;
};
}  // namespace

// Registers for both Steam callbacks when built and unregisters when destroyed, so the handlers
// can be called only while the service holds this object.
class SteamInvitationService::Callbacks
{
public:
    explicit Callbacks(SteamInvitationService* service)
        : joinRequested(service, &SteamInvitationService::OnGameLobbyJoinRequested),
          invite(service, &SteamInvitationService::OnLobbyInvite)
    {
    }

    CCallback<SteamInvitationService, GameLobbyJoinRequested_t> joinRequested;
    CCallback<SteamInvitationService, LobbyInvite_t> invite;
};

// Handlers can run from here on, possibly before an owner is set; StartReceivedInvitation checks
// for that and drops the invitation.
SteamInvitationService::SteamInvitationService() : m_callbacks(std::make_unique<Callbacks>(this)) {}

// Defined here because destroying the unique_ptr needs the complete Callbacks type, which exists
// only in this source file.
SteamInvitationService::~SteamInvitationService() = default;

OwnedJob SteamInvitationService::Create_ExtendInvitationAsync(const InvitationDetails& invitation)
{
    // The job keeps its own copy of the invitation, so the caller's record may go away, but it
    // refers to this service.
    return OwnedJob(new SteamExtendInvitationAsync(*this, invitation));
}

OwnedJob SteamInvitationService::Create_ReplyToInvitationAsync(const InvitationDetails& invitation,
                                                               int32_t answer)
{
    return OwnedJob(new SteamReplyToInvitationAsync(*this, invitation, answer));
}

// Common entry for both callbacks and the launch option. False means that no job was started and
// the invitation is lost, as it is not kept for later.
bool SteamInvitationService::StartReceivedInvitation(CSteamID lobby, CSteamID inviter,
                                                     bool accepted)
{
    if (m_owner == nullptr || m_owner->GetJobDriver() == nullptr)
    {
        return false;
    }
    AsyncJob* job = new SteamInvitationReceivedAsync(*this, lobby, inviter, accepted);
    if (job == nullptr)
    {
        return false;
    }
    // The driver is passed the job and also runs the lobby read that the job starts through
    // GetDriver.
    m_owner->GetJobDriver()->AddJob(job);
    return true;
}

bool SteamInvitationService::CheckForStartupInvitation()
{
    if (m_startupChecked)
    {
        return false;
    }
    // Set before the option is looked at, so a malformed or failed start invitation is not tried
    // again. The owner and its driver must therefore be in place before the first call.
    m_startupChecked = true;
    const char* text = Plat::Options::Get(kConnectLobbyOption);
    if (text == nullptr || *text == '\0')
    {
        return false;
    }
    uint64_t value = 0;
    if (!ParseLobbyNumber(text, value))
    {
        dbTracef(
            "SteamInvitationService::CheckForStartupInvitation: invitation found in "
            "unexpected format: %s",
            text);
        return false;
    }
    const CSteamID lobby(value);
    // A well-formed number can still be another kind of Steam id, such as a user's.
    if (!IsLobbyID(lobby))
    {
        dbTracef(
            "SteamInvitationService::CheckForStartupInvitation: invitation is not to a "
            "lobby: %s (%s)",
            IDText(value).c_str(), text);
        return false;
    }
    dbTracef(
        "SteamInvitationService::CheckForStartupInvitation: invitation found to connect to "
        "lobby: %s (%s)",
        IDText(value).c_str(), text);
    // The option names no inviter, so an invalid id is passed and RecordOf leaves the sender
    // unset. Starting the game with this option counts as accepting.
    return StartReceivedInvitation(lobby, CSteamID(), true);
}

void SteamInvitationService::OnGameLobbyJoinRequested(GameLobbyJoinRequested_t* record)
{
    dbTracef("SteamInvitationService::OnGameLobbyJoinRequested callback: lobby=%s, friend=%s",
             IDText(record->m_steamIDLobby.ToUint64()).c_str(),
             IDText(record->m_steamIDFriend.ToUint64()).c_str());
    // Steam sends this when the user chooses to join a friend's lobby, so the invitation is
    // already accepted.
    StartReceivedInvitation(record->m_steamIDLobby, record->m_steamIDFriend, true);
}

void SteamInvitationService::OnLobbyInvite(LobbyInvite_t* record)
{
    dbTracef("SteamInvitationService::OnLobbyInvite callback: lobby=%s, user=%s",
             IDText(record->m_ulSteamIDLobby).c_str(), IDText(record->m_ulSteamIDUser).c_str());
    // Steam sends this when an invitation comes in, before the user has reacted, so it is reported
    // as not yet accepted.
    StartReceivedInvitation(CSteamID(record->m_ulSteamIDLobby), CSteamID(record->m_ulSteamIDUser),
                            false);
}

namespace
{
// An invitation's record with the local user as invitee and, when valid, the inviter.
Details RecordOf(CSteamID inviter, uint64_t group)
{
    Details record;
    record.group = group;
    record.time = NetworkClock::CalendarNow();
    const CSteamID local = SteamService::GetLocalSteamID();
    record.recipient = local.ToUint64();
    record.recipientName = NameOf(local);
    // Without a valid inviter, as with a launch option, the sender and its name keep the record's
    // defaults.
    if (inviter.IsValid())
    {
        record.sender = inviter.ToUint64();
        record.senderName = NameOf(inviter);
    }
    return record;
}
}  // namespace

void SteamInvitationService::HandleInvitationReceived(CSteamID inviter, uint64_t group,
                                                      int32_t type, int32_t subtype, bool accepted)
{
    Details record = RecordOf(inviter, group);
    record.type = type;
    // The subtype's meaning depends on the type: the match type for a match, the bastion flag for
    // a party, and 0 for a chat channel.
    record.value = subtype;
    dbTracef(
        "SteamInvitationService::HandleInvitationReceived: type=%d, group=%s, "
        "inviter=%s:%s, invitee=%s:%s, reply=%d",
        type, IDText(group).c_str(), IDText(record.sender).c_str(),
        base::Utf16ToUtf8(record.senderName).c_str(), IDText(record.recipient).c_str(),
        base::Utf16ToUtf8(record.recipientName).c_str(), accepted ? 1 : 0);
    // Without an owner the invitation is only traced.
    if (m_owner != nullptr)
    {
        m_owner->OnInvitationReceived(record, accepted ? 1 : 0);
    }
}

void SteamInvitationService::HandleInvalidInvitation(CSteamID inviter, uint64_t group,
                                                     bool accepted)
{
    const Details record = RecordOf(inviter, group);
    dbTracef(
        "SteamInvitationService::HandleInvalidInvitation: group=%s, inviter=%s:%s, "
        "invitee=%s:%s, reply=%d",
        IDText(group).c_str(), IDText(record.sender).c_str(),
        base::Utf16ToUtf8(record.senderName).c_str(), IDText(record.recipient).c_str(),
        base::Utf16ToUtf8(record.recipientName).c_str(), accepted ? 1 : 0);
    if (m_owner != nullptr)
    {
        // An invalid invitation is dispatched directly as an event and does not go through
        // OnInvitationReceived. Its type and value keep their defaults, since no usable lobby kind
        // was found, and the last argument is false to mark the failure.
        m_owner->Dispatch(ExtendInvitationReceivedEvent(record, accepted ? 1 : 0, false));
    }
}
}  // namespace Net

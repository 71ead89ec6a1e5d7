/*
 * Translates account, invitation and match events into calls on the session: an end reason, a
 * message box, a chat line or a co-op join request. The three handlers do nothing while the front
 * end is active. They share m_endReason, which SetEndReason changes and reports; a join request
 * that comes before the match is loaded is parked in m_pendingJoin.
 */
#include "game/game/src/gameobj/network/gameobjlobbylistener.h"

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/match/matchevents.h"

namespace
{
constexpr int32_t kInviteKindLeaveA = 1;
constexpr int32_t kInviteKindLeaveB = 2;
constexpr int32_t kInviteKindChat = 4;
constexpr int32_t kChatKindInvite = 2;
constexpr int32_t kChatChannelInvite = 2;
constexpr int32_t kButtonOk = 0;
constexpr int32_t kButtonNone = 3;
}  // namespace

GameObjLobbyListener::GameObjLobbyListener(Host& session) : m_session(session) {}

// Reports only a real change, so setting the same reason twice notifies once. It replaces an
// earlier reason without asking; a caller that wants the first one to stand has to test for
// kEndReasonNone itself.
void GameObjLobbyListener::SetEndReason(int32_t reason)
{
    if (reason != m_endReason)
    {
        m_endReason = reason;
        m_session.OnEndReasonChanged(reason);
    }
}

void GameObjLobbyListener::OnAccountEvent(const Net::AccountEvent& event)
{
    // The first end reason stands against later account events: a sign-out after a lost account
    // does not replace kEndReasonAccountLost.
    if (m_session.IsFrontEndActive() || m_endReason != kEndReasonNone)
    {
        return;
    }
    switch (event.kindType)
    {
        case kAccountSignedOut:
        {
            const auto* update = Net::EventAs<Net::SystemUpdateEvent>(event);
            // A sign-out that does not come as a SystemUpdateEvent counts as not flagged.
            const bool flagged = update != nullptr && update->clientFailure;
            SetEndReason(flagged ? kEndReasonSignedOutFlagged : kEndReasonSignedOut);
            break;
        }
        case kAccountLost:
            SetEndReason(kEndReasonAccountLost);
            break;
        case kAccountLogIn:
            // A log-in that succeeded is no reason to end.
            if (!event.succeeded)
            {
                SetEndReason(kEndReasonLogInFailed);
            }
            break;
        default:
            break;
    }
    // The reason was none on entry, so a reason here comes from the event just handled, and the
    // quit follows it at once.
    if (m_endReason != kEndReasonNone)
    {
        m_session.GameQuitForSteam(m_endReason);
    }
    else if (event.kindType == kAccountNotice)
    {
        m_accountNotice = true;
    }
}

void GameObjLobbyListener::OnInvitationEvent(const Net::InvitationEvent& event)
{
    if (m_session.IsFrontEndActive())
    {
        return;
    }
    // The kind is compared before the cast, so other invitation events end up as null and are
    // ignored below.
    const Net::InvitationAnswerEvent* answer = event.kindType == Net::InvitationAnswerEvent::kType
                                                   ? Net::EventAs<Net::InvitationAnswerEvent>(event)
                                                   : nullptr;
    if (answer == nullptr || !answer->answered)
    {
        return;
    }
    if (!answer->succeeded)
    {
        // Without the in-game UI, or with a box already open, the failure passes without a
        // message.
        if (m_session.HasInGameUI() && !m_session.HasMessageBoxes())
        {
            const bool named = !answer->inviterName.empty();
            m_session.CreateSimpleMessageBox(kTextInviteFailedTitle,
                                             named ? kTextInviteFailedFrom : kTextInviteFailed,
                                             answer->inviterName, kButtonOk, kButtonNone);
        }
        return;
    }
    if (answer->invitationType == kInviteKindLeaveA || answer->invitationType == kInviteKindLeaveB)
    {
        // Kind and id are stored first because SetEndReason notifies the session immediately, and
        // the invitation to follow must be known by then.
        m_inviteKind = answer->invitationType;
        m_inviteId = answer->invitationId;
        SetEndReason(kEndReasonFollowInvite);
    }
    else if (answer->invitationType == kInviteKindChat && m_session.HasInGameUI())
    {
        m_session.ShowChatLine(answer->inviterName, 0, kChatKindInvite, kChatChannelInvite,
                               kTextInviteChat, answer->inviterName);
    }
}

void GameObjLobbyListener::OnMatchEvent(const Net::MatchEvent& event)
{
    if (m_session.IsFrontEndActive())
    {
        return;
    }
    const uint32_t type = m_session.GetGameType();
    // A mask test, while the block further down compares for one exact type. The two are separate
    // ifs, so one event can pass through both.
    if ((type & GameInfo::kCampaignTypes) != 0)
    {
        const Net::AddPlayerEvent* added = event.kindType == kMatchPlayerAdded
                                               ? Net::EventAs<Net::AddPlayerEvent>(event)
                                               : nullptr;
        if (added != nullptr && m_session.IsStationInGame(added->player.stationID))
        {
            return;  // a player of the match connecting, not a partner asking to join
        }
        if (event.kindType == kMatchPlayerAdded)
        {
            // If the event does not carry the player's data, the join still goes ahead with an
            // empty name.
            const std::u16string name = added != nullptr ? added->player.name : std::u16string();
            if (m_session.IsMatchLoaded())
            {
                m_session.RequestCoopJoin(name);
            }
            else
            {
                // The join waits for the load to finish. There is room for one, so a second early
                // join replaces the name of the first.
                m_pendingJoin = true;
                m_pendingJoinName = name;
            }
            // Closed in both cases, whether the request was made or parked; the peer-left branch
            // below opens the match again.
            m_session.SetJoinable(false);
        }
        else if (event.kindType == kMatchPeerLeft)
        {
            // Drops a parked join, so that the player is not asked about a partner who has already
            // gone.
            m_pendingJoin = false;
            m_session.ResolvePendingPauseRequest();
            if (m_session.IsMatchHost())
            {
                m_session.SetJoinable(true);
            }
        }
    }
    if (type == GT_MULTIPLAYER_CAMPAIGN)
    {
        if (event.kindType == kMatchEnded)
        {
            // Replaces an earlier reason, unlike the lost peer below.
            SetEndReason(kEndReasonCampaignMatchEnded);
        }
        else if (event.kindType == kMatchPeerLeft)
        {
            m_session.ResolvePendingPauseRequest();
            // Only a machine that is not the host ends when the peer leaves. A reason already set,
            // such as a followed invitation, is kept.
            if (!m_session.IsMatchHost() && m_endReason == kEndReasonNone)
            {
                SetEndReason(kEndReasonCampaignPeerLost);
            }
        }
    }
}

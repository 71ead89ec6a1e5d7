#pragma once

// The game session's listener for account, invitation and match events: a lost account, a
// followed invitation or a campaign partner's arrival and departure become the session's end
// reason or its join prompt. The session's per-frame lobby update reads the fields. Created
// with the match and deleted at its end; main thread, inside the network event dispatch.

#include <cstdint>
#include <string>

#include "shared/network/core/listener.h"

class GameObjLobbyListener
{
public:
    // End reasons; kEndReasonNone while nothing is pending.
    static constexpr int32_t kEndReasonNone = 1;
    static constexpr int32_t kEndReasonLogInFailed = 4;
    static constexpr int32_t kEndReasonFollowInvite = 14;
    static constexpr int32_t kEndReasonCampaignMatchEnded = 15;
    static constexpr int32_t kEndReasonCampaignPeerLost = 16;
    static constexpr int32_t kEndReasonSignedOutFlagged = 17;
    static constexpr int32_t kEndReasonAccountLost = 18;
    static constexpr int32_t kEndReasonSignedOut = 19;

    // Account event kinds
    static constexpr int32_t kAccountLost = 1;
    static constexpr int32_t kAccountLogIn = 2;
    static constexpr int32_t kAccountNotice = 11;
    static constexpr int32_t kAccountSignedOut = 12;
    // Match event kinds
    static constexpr int32_t kMatchPlayerAdded = 0;
    static constexpr int32_t kMatchPeerLeft = 1;
    static constexpr int32_t kMatchEnded = 5;

    // Localised texts
    static constexpr uint32_t kTextInviteChat = 9159919;
    static constexpr uint32_t kTextInviteFailedTitle = 559123;
    static constexpr uint32_t kTextInviteFailed = 1007;
    static constexpr uint32_t kTextInviteFailedFrom = 555048;

    // What the listener needs of the session and the services around it.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The application's front end is active (its mode 0).
        virtual bool IsFrontEndActive() const = 0;
        virtual uint32_t GetGameType() const = 0;
        // No load is in progress: the match runs.
        virtual bool IsMatchLoaded() const = 0;
        virtual void GameQuitForSteam(int32_t endReason) = 0;
        // The co-operative join request for a partner.
        virtual void RequestCoopJoin(const std::u16string& name) = 0;
        virtual void SetJoinable(bool joinable) = 0;
        virtual bool IsMatchHost() const = 0;
        // The campaign network resolves its pending pause request.
        virtual void ResolvePendingPauseRequest() = 0;
        virtual bool HasInGameUI() const = 0;
        // A chat line in the HUD's message panel; the text is localised `textId` formatted
        // with `argument`.
        virtual void ShowChatLine(const std::u16string& name, int32_t senderId, int32_t kind,
                                  int32_t channel, uint32_t textId,
                                  const std::u16string& argument) = 0;
        virtual bool HasMessageBoxes() const = 0;
        // A simple message box; its text is localised `textId` formatted with `argument`.
        virtual void CreateSimpleMessageBox(uint32_t titleId, uint32_t textId,
                                            const std::u16string& argument, int32_t button1,
                                            int32_t button2) = 0;
        // The station holds a slot of the match description already: its arrival is no
        // request to join.
        virtual bool IsStationInGame(uint64_t station) const
        {
            static_cast<void>(station);
            return false;
        }
        // The end reason changed (the session mirrors it for its load-state machine).
        virtual void OnEndReasonChanged(int32_t endReason) { static_cast<void>(endReason); }
    };

    explicit GameObjLobbyListener(Host& session);

    void OnAccountEvent(const Net::AccountEvent& event);
    void OnInvitationEvent(const Net::InvitationEvent& event);
    void OnMatchEvent(const Net::MatchEvent& event);

    // Fields the lobby update reads and resets
    bool IsJoinPending() const { return m_pendingJoin; }
    const std::u16string& GetPendingJoinName() const { return m_pendingJoinName; }
    void ClearPendingJoin() { m_pendingJoin = false; }
    int32_t GetEndReason() const { return m_endReason; }
    void SetEndReason(int32_t reason);
    int32_t GetInviteKind() const { return m_inviteKind; }
    uint64_t GetInviteId() const { return m_inviteId; }
    bool HasAccountNotice() const { return m_accountNotice; }
    void ClearAccountNotice() { m_accountNotice = false; }

private:
    // One registered listener per kind, each handing its events to the lobby listener.
    class AccountPart : public Net::AccountListener
    {
    public:
        explicit AccountPart(GameObjLobbyListener& owner) : m_owner(owner) {}
        void OnAccountEvent(const Net::AccountEvent& event) override
        {
            m_owner.OnAccountEvent(event);
        }

    private:
        GameObjLobbyListener& m_owner;
    };
    class InvitationPart : public Net::InvitationListener
    {
    public:
        explicit InvitationPart(GameObjLobbyListener& owner) : m_owner(owner) {}
        void OnInvitationEvent(const Net::InvitationEvent& event) override
        {
            m_owner.OnInvitationEvent(event);
        }

    private:
        GameObjLobbyListener& m_owner;
    };
    class MatchPart : public Net::MatchListener
    {
    public:
        explicit MatchPart(GameObjLobbyListener& owner) : m_owner(owner) {}
        void OnMatchEvent(const Net::MatchEvent& event) override { m_owner.OnMatchEvent(event); }

    private:
        GameObjLobbyListener& m_owner;
    };

    Host& m_session;
    bool m_pendingJoin = false;
    std::u16string m_pendingJoinName;
    int32_t m_endReason = kEndReasonNone;
    int32_t m_inviteKind = 0;
    uint64_t m_inviteId = 0;
    bool m_accountNotice = false;
    AccountPart m_accountPart{*this};
    InvitationPart m_invitationPart{*this};
    MatchPart m_matchPart{*this};
};

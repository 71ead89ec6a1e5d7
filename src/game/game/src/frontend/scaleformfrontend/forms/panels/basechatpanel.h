#pragma once

// The lobby chat's common part: hears chat, match and party events, filters incoming lines,
// sends the player's lines through the party or the match, and writes lines into its owner's
// movie. The owner (a form) provides the movie calls, the event binding and whether it is
// active. Every line shown passes EscapeChatText; the spam limit is the process-wide chat
// flood guard. Presentation only. Main thread.

#include <cstdint>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "shared/network/core/listener.h"

struct GFxValue;

class BaseChatPanel : public Net::ChatListener, public Net::MatchListener, public Net::PartyListener
{
public:
    // The kinds of a written line ("Receive_AddMessage"'s third argument).
    static constexpr int32_t kKindPlayer = 0;
    static constexpr int32_t kKindTeam = 3;
    static constexpr int32_t kKindSystem = 4;
    // The send targets of the movie's "send to" choice.
    static constexpr int32_t kSendToAll = 0;
    static constexpr int32_t kSendToTeam = 1;
    // Header formats by kind 0 to 3, the system text's format.
    static constexpr uint32_t kHeaderFormats[4] = {556000, 556001, 556006, 556007};
    static constexpr uint32_t kSystemFormat = 556002;
    static constexpr uint32_t kSendToAllText = 9088635;
    static constexpr uint32_t kSendToTeamText = 9088636;
    // A match slot status: an observer.
    static constexpr int32_t kObserverStatus = 5;
    // A team line from an observer to a player of another team.
    static constexpr int32_t kKindObserverTeam = 2;

    BaseChatPanel();
    ~BaseChatPanel() override;

    // ---- Provided by the owner
    virtual bool Invoke(const char* name, GFxValue* result, const GFxValue* args,
                        uint32_t count) = 0;
    virtual void BindEvent(const char* name, BaseForm::EventDelegate handler) = 0;
    virtual bool IsActive() const = 0;
    // Shows (true) or hides the owner's panel; the set-up, a party's membership change and a
    // match's player change call it with true to show the panel afresh. The base does nothing.
    virtual void Clear(bool flag);

    // ---- Listeners
    void OnChatEvent(const Net::ChatEvent& event) override;
    // In match mode with the panel enabled, a player joining or leaving the match shows the
    // panel afresh; other events change nothing.
    void OnMatchEvent(const Net::MatchEvent& event) override;
    void OnPartyEvent(const Net::PartyEvent& event) override;

    // ---- Sending and writing
    // Trims `text`; an empty line is not sent, a line the flood guard refuses leaves the spam
    // line instead. Party mode sends to the party, match mode to the match.
    void SendChatMessageInternal(const std::u16string& text, int32_t sendTarget);
    // "OnClickSendText": the typed line goes out with the current target; the input empties.
    void OnClickSendText(const char* args);
    // "OnSelectSendTo": one decimal integer, 0 or 1; anything else keeps the target.
    void OnSelectSendTo(const char* args);
    void SetInputText(const std::u16string& text);
    std::u16string GetInputText();
    void SetSendToSelection(int32_t target);
    // Puts the keyboard focus into the input field.
    void SetFocus();
    // Kind 4 with no sender.
    void AddSystemText(const std::u16string& text);
    // Formats the header and body of a line of `kind`, escapes both and writes them.
    void AddMessage(const std::u16string& sender, const std::u16string& text, int32_t kind);
    // Whether a line of `senderID` is hidden by the voice mutes (see the source).
    bool ShouldHideChatMessage(uint64_t senderID, bool teamOnly) const;

    // Sends `text` to every member of the local user's party but the user himself and the
    // members whose party chat is muted. Stops silently when the user, his party record or the
    // member list cannot be read.
    static void SendPartyChat(const std::u16string& text);
    // Sends `text` (`target` kSendToAll or kSendToTeam) to the occupied slots of the current
    // match but the local user's. A team line reaches the sender's team and the observers; an
    // observer sends team lines to observers only. With `observersRestricted`, an observer
    // without the slot privilege reaches only observers. A recipient muted under `muteOption`
    // is skipped unless the sender or the recipient holds the slot privilege. Stops silently
    // when the user, his slot or the slot list cannot be read.
    static void SendMatchChat(int32_t target, const std::u16string& text, int32_t muteOption,
                              bool observersRestricted);
    // Whether the voice service mutes the party member `memberID` (mute states 1 to 3): his
    // party lines are neither sent to him nor shown. False for the local user and when the
    // member or the local user is not in the party.
    static bool IsPartyChatMuted(uint64_t memberID);

    int32_t GetSendTarget() const { return m_sendTarget; }
    bool IsPartyMode() const { return m_partyMode != 0; }

protected:
    int32_t m_sendTarget = kSendToAll;
    int32_t m_panelType = 0;  // the chat mode of the set-up ("Receive_CreatePanel"'s type)
    int32_t m_partyMode = 0;
    // Membership changes of the party (party mode) or the match (match mode) show it afresh.
    bool m_enabled = true;
    // An observer without the slot privilege chats with observers only.
    bool m_observersRestricted = false;
};

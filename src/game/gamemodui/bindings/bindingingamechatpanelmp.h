#pragma once

// The chat of a running match between machines. Enter opens the input to the team (for an
// observer, to the other observers), Enter with Shift held the one to everybody; Enter in an
// open input sends its text unless the chat flood guard refuses it (then the local player
// reads string 556005 instead), Escape closes it. Received lines are written into the chat
// list with the sender's name and a kind the movie colours, always as plain text cut to 256
// characters; the chat fades out 12 seconds after the last line. What the binding needs of
// the match (its game type, its members, push-to-talk, where a line goes) comes through an
// InGameChatSession that the game session hands it; without one the chat stays inactive.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/bindings/binding.h"

class SFText;
class SFWidget;

// What the chat binding needs of the match.
class InGameChatSession
{
public:
    // A person of the match.
    struct Member
    {
        int32_t team = 0;
        bool observer = false;
        bool mark = false;   // an observer who may also speak to everybody (the referee)
        bool local = false;  // the local user
    };

    virtual ~InGameChatSession() = default;
    virtual uint32_t GetGameType() const = 0;
    // A networked co-op campaign.
    virtual bool IsNetworkCampaign() const = 0;
    virtual std::vector<Member> GetMembers() const = 0;
    virtual bool IsPushToTalkHeld() const = 0;
    // Whether lines of the sender (a player id) are hidden from the local user; `localPlays`:
    // the local user is no observer.
    virtual bool IsHiddenSender(uint32_t senderId, bool localPlays) const = 0;
    // Hands the line to the match's chat (to the sender's team, or with `teamOnly` false to
    // everybody).
    virtual void Send(bool teamOnly, const std::u16string& text) = 0;
};

// A chat line as the in-game UI hands it over.
struct InGameChatMessage
{
    bool hasSender = false;  // false for system text
    uint32_t senderId = 0;   // the sender's player id; 0 for an observer
    std::u16string senderName;
    // 0 a player's line, 1 an observer's line, 2 system text; `flag` 1: to the team (or to the
    // observers) only.
    int32_t channel = 2;
    int32_t flag = 0;
    std::u16string text;
};

class BindingInGameChatPanelMP : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 31;
    static constexpr int64_t kFadeSeconds = 12;
    static constexpr size_t kMaxShownChars = 256;  // of a name and of a text
    static constexpr uint32_t kSystemFormatID = 556002;
    static constexpr const char* kMessageSound = "ui/fe/x_x_ui_chat_message";

    // Message kinds ("Receive_AddMessage")
    static constexpr int32_t kKindAll = 0;
    static constexpr int32_t kKindTeam = 3;
    static constexpr int32_t kKindSystem = 4;
    static constexpr int32_t kKindObservers = 5;
    static constexpr int32_t kKindObserverAll = 6;

    // Fade states
    static constexpr int32_t kShown = 0;
    static constexpr int32_t kFading = 1;
    static constexpr int32_t kHidden = 2;

    explicit BindingInGameChatPanelMP(BindingHost* host);
    ~BindingInGameChatPanelMP() override;

    // The game session's side of the chat; null leaves the chat inactive.
    void SetSession(std::unique_ptr<InGameChatSession> session);
    InGameChatSession* GetSession() const { return m_session.get(); }

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;

    // Enter's rule: opens the input to the team (or the observers), or with the queue
    // modifier held to everybody where the match allows it; false when none opens.
    bool OpenInputByKey(bool queueModifierHeld);
    // A chat line of the match (from the in-game UI).
    void OnChatMessage(const InGameChatMessage& message);
    // Writes the line into the chat list as `kind`; nothing without the chat movie.
    void AddMessage(const InGameChatMessage& message, int32_t kind);
    // Closes the open input (nothing when none is open).
    void CloseInput();
    // Whether an input is open, and whether the chat movie shows.
    bool IsInputOpen() const { return m_openInput != nullptr; }
    bool IsChatVisible() const;

    // The open input's text (to all, else observers, else team), and setting it.
    std::u16string GetInputText();
    void SetInputText(const std::u16string& text);

    bool IsToAll() const { return m_toAll; }
    bool IsToTeam() const { return m_toTeam; }
    int32_t GetFadeState() const { return m_fadeState; }
    int32_t GetChatPartners() const { return m_chatPartners; }
    bool IsObserver() const { return m_observer; }
    // The movie's "OnFadingOutDone": a fading chat is hidden.
    void OnFadingOutDone(const char* args);

    // The kind of a received line; -1 drops it.
    static int32_t KindOf(const InGameChatMessage& message);
    // The string that formats a sender's name for the kind (0 for none).
    static uint32_t NameFormatOf(int32_t kind);
    // The text cut to `kMaxShownChars` 16-bit units, never through a surrogate pair.
    static std::u16string Cut(const std::u16string& text);

private:
    void OpenInput(bool toAll);
    void SetOpenInput(SFText* input);
    void RegisterEvents(bool add);
    static bool IsQueueModifierHeld();

    std::unique_ptr<InGameChatSession> m_session;
    bool m_teamOnly = false;
    bool m_toAll = false;
    bool m_toTeam = false;
    SFText* m_allInput = nullptr;
    SFText* m_teamInput = nullptr;
    SFText* m_observersInput = nullptr;
    SFWidget* m_allBox = nullptr;
    SFWidget* m_teamBox = nullptr;
    SFWidget* m_observersBox = nullptr;
    SFText* m_openInput = nullptr;
    SFWidget* m_root = nullptr;
    int64_t m_lastMessageTime = 0;
    int32_t m_fadeState = kHidden;
    int32_t m_chatPartners = 0;
    bool m_observer = false;
    bool m_mark = false;
    bool m_eventsAdded = false;
};

// The sending side of the chat input.
namespace OnlineChatHandler
{
// Sends the open input's text through the match's chat, unless it is blank (the input just
// closes) or the flood guard refuses it (the local player reads the refusal); the input is
// closed either way.
void SendChatMessageInternal(BindingInGameChatPanelMP& binding);
// The same for a line typed elsewhere (a UI script's chat step), sent from the open input.
void SendChatLine(BindingInGameChatPanelMP& binding, const std::u16string& typed);
}  // namespace OnlineChatHandler

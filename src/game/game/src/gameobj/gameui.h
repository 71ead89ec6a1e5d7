#pragma once

// The running session as the in-game UI reaches it (UIInterface): pause, leave and quit,
// restart, kick, simulation speed, chat, key bindings, statistics, and the creation of the
// in-game UI itself. In the other direction the session shows messages and HUD lines on the UI,
// blocks its input (nested blocks counted), hands it the player it takes over and drives its
// frame. GameUI lives as long as the session; the in-game UI from the presentation start of a
// match to DestroyInGameUI (or the match end). Main thread.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/platform/input.h"
#include "engine/util/dictionary.h"
#include "game/game/src/gameobj/gamesimvis.h"
#include "game/game/src/gameobj/network/gameobjhudsession.h"
#include "game/gamemodui/uiinterface.h"

class CameraInterface;
class GameObj;
class KickVoteSessionImpl;
class ModMessageController;
class UIWorldInterface;
class Velloc;
struct UICreationContext;

// The in-game UI as the session drives it; the game mod's UI start-up (the session's host)
// makes it.
class InGameUI
{
public:
    virtual ~InGameUI() = default;
    // Once per frame; `frozen` while a step still runs on the simulation thread.
    virtual void Update(float elapsedSeconds, bool frozen) = 0;
    // The cursor the last Update chose; Key::INVALID for none.
    virtual Dictionary::Key GetCursorName() const = 0;
    virtual void SetWorldInputBlocked(bool blocked, bool value) = 0;
    // The UI's message display, and the lines of the HUD's status text.
    virtual void ShowMessage(const char* text) = 0;
    virtual void ShowHudLine(const char* text) = 0;
    virtual void HideHudLine(const char* text) = 0;
    // The UI's current player from now on.
    virtual void SelectPlayer(uint32_t playerId) = 0;
    // A simulated frame has finished (called between steps).
    virtual void OnSimulationFrame() = 0;
    // What the UI's layers hold, for the match's summary line.
    virtual std::string Describe() const = 0;
    // The match is over: the UI shows its end-of-match screens.
    virtual void OnGameFinished() {}
    // The pause menu shown (with its resume button available or not) or hidden; hiding it also
    // hides its options dialog and makes the HUD's menu button available again.
    virtual void SetPauseMenuVisible(bool /*visible*/, bool /*resumeEnabled*/) {}
    // The UI's developer functions in a Lua state, and out again; a UI without any adds none.
    virtual void RegisterLua(Velloc& /*state*/) {}
    virtual void UnregisterLua(Velloc& /*state*/) {}
    // A key binding of the UI's binding table by name ("camera_left"...); false when the UI
    // has no table or the name is not bound there.
    virtual bool FindKeyBinding(const char* /*name*/, Plat::Input::ComboKey& /*out*/) const
    {
        return false;
    }
};

class GameUI final : public UIInterface
{
public:
    static constexpr const char* kBuildText = "6123";
    static constexpr uint32_t kCoopBit = 8;  // GT_MULTIPLAYER_CAMPAIGN

    explicit GameUI(GameObj& session);
    ~GameUI() override;
    GameUI(const GameUI&) = delete;
    GameUI& operator=(const GameUI&) = delete;

    // UIInterface
    SimVisInterface* GetSimVis() override { return &m_simVis; }
    AppChatInterface* GetChat() override;
    void GetMatchContext(MatchContext& context) override;
    void AddNetworkListener(const NetworkEventDelegate& delegate) override;
    void RemoveNetworkListener(const NetworkEventDelegate& delegate) override;
    // A co-operative campaign match has no pause of its own here (its partner's requests come
    // through the network): the request is traced and the match goes on.
    void RequestPause(bool flag, int32_t mode) override;
    void RequestUnpause(bool flag) override;
    bool IsPaused() const override;
    bool IsLoading() const override;
    bool IsPresentationActive() const override;
    void SetSimulationRate(float rate) override;
    float GetSimulationRate() const override;
    void SelectPlayerDeferred(uint32_t playerId) override;
    void LeaveMatch(bool confirm) override;
    void QuitToCampaign(bool confirm) override;
    void QuitGame(bool confirm) override;
    void RestartGame() override;
    // Only a remote station of the running match: asks, then kicks; others are traced.
    void KickPlayer(uint64_t stationId) override;
    void ReportStats() override;
    int32_t GetSlotOfPlayer(uint32_t playerId) const override;
    const char* GetBuildText() const override { return kBuildText; }
    bool KeyEventMatchesBinding(int32_t bindingId, const Plat::InputEvent& event) const override;
    bool KeyEventOfKindMatchesBinding(int32_t bindingId, int32_t kind,
                                      const Plat::InputEvent& event) const override;
    bool IsBindingHeld(int32_t bindingId) const override;
    // The creation record to the host's UI start-up, in a running match; the UI exists when
    // the start-up made one.
    void CreateInGameUI() override;
    void DestroyInGameUI() override;
    bool IsPlayback() const override;
    uint32_t GetReplayLength() const override;

    // The session's own operations
    bool IsUICreated() const { return m_ui != nullptr; }
    void ShowMessage(const char* text);
    void ShowHudLine(const char* text);
    void HideHudLine(const char* text);
    void SetPauseMenuVisible(bool visible, bool resumeEnabled);
    // The UI's frame, then the cursor it asks for (a name the cursor manager does not know is
    // a content message, once per name).
    void UpdateFrame(float seconds, bool frozen);
    // Nested: the first block and the last unblock reach the UI; unblocks beyond the blocks do
    // nothing.
    void SetInputBlocked(bool block, bool value);
    int32_t GetInputBlockCount() const { return m_inputBlockCount; }
    void SelectPlayer(uint32_t playerId);
    // After each simulated frame, between steps.
    void UpdateUI();

    // What the creation record carries besides the session: its message controller and the
    // camera interface of the match (set by the presentation start; null: none), and the
    // match's mirror of the world the UI reads.
    void SetMatchServices(ModMessageController* messages, CameraInterface* camera,
                          UIWorldInterface* mirror = nullptr);
    InGameUI* GetInGameUI() const { return m_ui.get(); }

private:
    bool IsCoop() const;

    GameObj& m_session;
    GameSimVis m_simVis;
    // The kick-vote bindings' view of the match, installed while the interface lives.
    std::unique_ptr<KickVoteSessionImpl> m_kickVotes;
    GameObjHUDSession m_hudSession{m_session};
    std::unique_ptr<InGameUI> m_ui;
    ModMessageController* m_messages = nullptr;
    CameraInterface* m_camera = nullptr;
    UIWorldInterface* m_mirror = nullptr;
    int32_t m_inputBlockCount = 0;
    bool m_lastBlockValue = false;
    // The cursor names UpdateFrame found unknown and reported.
    std::set<Dictionary::Key> m_reportedCursors;
};

#pragma once

// The in-game menu's bindings: the title and background of the menu panel (slot 3), its
// buttons (resume, close, game options, exit to Windows, exit to menu, concede, the two save
// buttons, restart, quick load) and the HUD's menu button (slot 2). Presses become calls on
// the session's UI interface (pause, resume, leave, quit, restart) and on the session's
// saved-game path; the session side is reached through MenuSessionServices. All are made by
// the binding factory and live for the match. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingbutton.h"

class BindingInGameMessageBoxManager;
class SFButton;
class SFText;
class SFWidget;

// Game-type bits of the match set-up the menu tests.
namespace MenuGameTypes
{
inline constexpr uint32_t kCampaign = 0xA;  // single-player and network campaign
inline constexpr uint32_t kMultiplayerSkirmish = 16;
inline constexpr uint32_t kMultiplayer = 0x558;  // every multiplayer type
}  // namespace MenuGameTypes

// The match's game type (the match rules); true for a campaign game.
uint32_t GetMenuGameType();
bool IsMenuCampaignGame();

// What the concede button asks of the concede-match binding (the host's concede-match field,
// which derives from this): open the concede panel once. The first request that finds the
// panel shows it; later requests change nothing.
class ConcedeMatchPanelOpener
{
public:
    virtual ~ConcedeMatchPanelOpener() = default;

    void OpenConcedePanel();
    bool IsConcedePanelShown() const { return m_concedePanelShown; }

protected:
    // Plays the panel's "in"; false when the binding holds no panel widget.
    virtual bool ShowConcedePanel() = 0;

private:
    bool m_concedePanelShown = false;
};

// The menu's title; not in a network campaign or a multiplayer skirmish.
class BindingTitleText : public Binding
{
public:
    explicit BindingTitleText(BindingHost* host);
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    SFWidget* GetTextWidget() const { return m_textWidget; }

private:
    SFWidget* m_textWidget = nullptr;
};

// The menu's background: frame "background2" in a campaign game, "background" otherwise.
class BindingBackgroundImage : public Binding
{
public:
    explicit BindingBackgroundImage(BindingHost* host);
    bool Bind() override;
    void Unbind() override;

private:
    SFWidget* m_background = nullptr;
};

// Resume and close: the session resumes, which closes the menu.
class BindingResumeButton : public BindingButtonSimple
{
public:
    explicit BindingResumeButton(BindingHost* host);
    void Execute(const BindingUpdateContext& context) override;
};

class BindingCloseButton : public BindingButtonSimple
{
public:
    explicit BindingCloseButton(BindingHost* host);
    void Execute(const BindingUpdateContext& context) override;
};

// Opens the options dialog (slot 62, layer 6) over the menu, which stops taking input; nothing
// without the dialog.
class BindingGameOptionsButton : public BindingButtonSimple
{
public:
    static constexpr int32_t kOptionsSlot = 62;
    static constexpr int32_t kOptionsLayer = 6;

    explicit BindingGameOptionsButton(BindingHost* host);
    void Execute(const BindingUpdateContext& context) override;
};

// Quits the program after the session's confirmation.
class BindingExitToWindowsButton : public BindingButtonSimple
{
public:
    explicit BindingExitToWindowsButton(BindingHost* host);
    void Execute(const BindingUpdateContext& context) override;
};

// Leaves the match for the main menu, or in a campaign for the campaign screens (a joined
// client of a network campaign leaves for the main menu). Its label says which.
class BindingExitToMenuButton : public BindingButtonSimple
{
public:
    static constexpr uint32_t kTextExitToMenu = 9032355;
    static constexpr uint32_t kTextExitToCampaign = 9032356;

    explicit BindingExitToMenuButton(BindingHost* host);
    bool Bind() override;
    void Unbind() override;
    void Execute(const BindingUpdateContext& context) override;
    SFText* GetLabel() const { return m_label; }

private:
    SFText* m_label = nullptr;
};

// Opens the concede panel; only in a multiplayer skirmish with a local player and while more
// than one player is in the match (or none is counted).
class BindingConcedeMatchButton : public Binding
{
public:
    explicit BindingConcedeMatchButton(BindingHost* host);
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    // A concession vote began: the button is disabled while it is bound.
    void Disable();
    void OnButtonReleased(SFWidget* widget, const char* argument);
    SFButton* GetButton() const { return m_button; }

private:
    SFButton* m_button = nullptr;
};

// Save and exit (after a question) and quick save: the next update with both buttons bound
// opens a "saving" box, the one after writes the quick save and closes it; save and exit then
// leaves a connected network match and quits to the main menu. Only in a campaign whose
// current record allows saving, with a local player.
class BindingSaveGameButtons : public Binding
{
public:
    enum SaveState : int32_t
    {
        Save_Idle = 0,
        Save_AndExitConfirmed = 1,
        Save_QuickRequested = 2,
        Save_AndExitBoxShown = 3,
        Save_QuickBoxShown = 4,
    };
    static constexpr uint32_t kTextQuestionTitle = 550027;
    static constexpr uint32_t kTextQuestion = 9130905;
    static constexpr uint32_t kTextSavingTitle = 9098819;
    static constexpr uint32_t kTextSaving = 9134202;

    explicit BindingSaveGameButtons(BindingHost* host);
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    void OnSaveAndExitReleased(SFWidget* widget, const char* argument);
    void OnQuickSaveReleased(SFWidget* widget, const char* argument);
    void OnSaveAndExitAnswer(int32_t boxId, int32_t buttonKind);

    // While above 0 both buttons stay disabled.
    void SetBlockCount(int32_t count) { m_blockCount = count; }
    int32_t GetSaveState() const { return m_saveState; }
    int32_t GetSavingBoxId() const { return m_savingBoxId; }
    SFButton* GetSaveAndExitButton() const { return m_saveAndExitButton; }
    SFButton* GetQuickSaveButton() const { return m_quickSaveButton; }

private:
    bool IsSavingBlocked() const;

    int32_t m_saveState = Save_Idle;
    int32_t m_blockCount = 0;
    int32_t m_savingBoxId = -1;
    SFButton* m_saveAndExitButton = nullptr;
    SFButton* m_quickSaveButton = nullptr;
};

// Restarts the mission; disabled in a network campaign and while a full-screen video shows.
class BindingRestartButton : public Binding
{
public:
    explicit BindingRestartButton(BindingHost* host);
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void OnButtonReleased(SFWidget* widget, const char* argument);
    SFButton* GetButton() const { return m_button; }

private:
    SFButton* m_button = nullptr;
};

// Loads the quick save after a question; enabled only in a campaign that is not played over
// the network and has a quick save.
class BindingQuickLoadButton : public Binding
{
public:
    static constexpr uint32_t kTextTitle = 9160130;
    static constexpr uint32_t kText = 9160131;

    explicit BindingQuickLoadButton(BindingHost* host);
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    void OnButtonReleased(SFWidget* widget, const char* argument);
    void OnAnswer(int32_t boxId, int32_t buttonKind);
    SFButton* GetButton() const { return m_button; }

private:
    SFButton* m_button = nullptr;
};

// The HUD's menu button: pauses with the menu (a pause already running is lifted first).
class BindingMenuButton : public Binding
{
public:
    // The session's pause mode that shows the pause menu (mode 1 shows only the paused line).
    static constexpr int32_t kMenuPauseMode = 0;

    explicit BindingMenuButton(BindingHost* host);
    bool Bind() override;
    void Unbind() override;
    void OnButtonReleased(SFWidget* widget, const char* argument);
    SFButton* GetButton() const { return m_button; }

private:
    SFButton* m_button = nullptr;
};

// The host's in-game message-box binding; null without one.
BindingInGameMessageBoxManager* FindInGameMessageBoxes(const BindingHost* host);

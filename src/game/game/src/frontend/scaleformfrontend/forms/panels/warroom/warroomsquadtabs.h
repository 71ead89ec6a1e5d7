#pragma once

// The War Room's squad tabs at the right edge: one tab per squad of the local player (and the
// partner's), and the reward, exit, tutorial and deployment buttons.
// Panel slot 43, movie layer 2; created once by the front end, hidden. Main thread.
//
// Seven hexagonal tabs are laid out from y = 125 down in three groups: the local player's
// squads, the partner's and nobody's, each group under its header when the campaign has a
// partner's or unowned squads (a single-player campaign shows no headers), with 16 units
// between the groups. A tab shows its squad's portrait, owner marks, name, a level-up message
// while the squad has points to spend and a ping while it has something new; "enter" and
// "exit" play only when those change.

#include <array>
#include <cstdint>
#include <vector>

#include "game/scaleform/sfmovie.h"

class CampaignSquad;
class GFxMovieView;
class SFButton;
class SFImage;
class SFText;
class SFWidget;

class WarRoomSquadTabs : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\squad_tabs";
    static constexpr int32_t kPanelSlot = 43;
    static constexpr int32_t kLayer = 2;

    static constexpr int32_t kTabCount = 7;
    static constexpr float kFirstTabY = 125.0f;
    static constexpr float kGroupGap = 16.0f;
    static constexpr const char* kPingExitEvent = "OnPingExitAnimEnded";
    static constexpr const char* kMovieEvents[] = {kPingExitEvent};
    static constexpr uint32_t kHeaderFormat = 9150138;  // the player's name
    // Campaign flags the buttons read.
    static constexpr uint32_t kFlagInvitePing = 0x800000;
    static constexpr uint32_t kFlagDeployment = 0x4000000;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomSquadTabs();
    explicit WarRoomSquadTabs(GFxMovieView* view);
    ~WarRoomSquadTabs() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomSquadTabs* Find();

    // SFMovie
    // Deselects; shown, refreshes.
    void OnVisibilityChanged() override;
    // Fitted as every War Room panel, placed at the window's right edge, centred vertically.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Rebuilds the tabs, headers and buttons from the campaign state.
    void Refresh();
    // Each tab's hex button is toggled on exactly when its squad is the index.
    void SetSelectedSquad(int32_t index);
    int32_t GetSelectedSquad() const { return m_selectedSquad; }
    // With the flag refreshes; without it hides the tabs and headers.
    void ShowTabs(bool show);
    // Input to the tabs on or off (the squad window and the briefing disable them).
    void SetTabsEnabled(bool enabled);
    // Campaign flag 0x8000 as the War Room passes it on.
    void SetSquadTabsFlag(bool on);
    // Asks the campaign network first (a guest's request ends there); otherwise records the
    // owner and reports it.
    void SetSquadOwner(int32_t squad, int32_t owner, int32_t slot);
    // The change recorded: reported to the partner and the tabs refreshed (also for a change
    // the partner made).
    void OnSquadOwnerChanged(int32_t squad, int32_t owner, int32_t slot);

    // The squad of a tab (-1 none) and where the last refresh placed it.
    int32_t GetTabSquad(int32_t tab) const;
    // Movie events (public for the contract and the tests)
    // "OnPingExitAnimEnded" with the ping's clip path.
    void OnPingExitAnimEnded(const char* args);

private:
    struct Tab
    {
        SFWidget* tab = nullptr;
        SFButton* hex = nullptr;
        SFWidget* ally = nullptr;
        SFWidget* self = nullptr;
        SFWidget* unassigned = nullptr;
        SFText* name = nullptr;
        SFImage* decorator = nullptr;
        SFWidget* levelUp = nullptr;
        SFWidget* ping = nullptr;
        SFWidget* corruption = nullptr;
        bool levelUpOut = true;
        int32_t squad = -1;
    };
    struct Header
    {
        SFWidget* clip = nullptr;
        SFText* text = nullptr;  // none for the unowned header
    };

    void CreateWidgets();
    SFButton* AddButton(const char* path);
    void OnRollOver(SFWidget* widget);
    void OnButtonRelease(SFWidget* widget, const char* args);
    void FillTab(Tab& tab, int32_t squadIndex, const CampaignSquad& squad, int32_t local,
                 int32_t partner);
    void RefreshButtons(bool shown);
    void HideTabsAndHeaders();

    std::array<Tab, kTabCount> m_tabs;
    Header m_selfHeader;
    Header m_allyHeader;
    Header m_unownedHeader;
    SFButton* m_exit = nullptr;
    SFButton* m_invite = nullptr;
    SFWidget* m_invitePing = nullptr;
    SFButton* m_tutorial = nullptr;
    SFButton* m_deployment = nullptr;
    SFButton* m_reward = nullptr;
    bool m_invitePingShown = false;
    bool m_squadTabsFlag = false;
    int32_t m_selectedSquad = -1;
};

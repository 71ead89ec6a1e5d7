#pragma once

// The squad tabs at the top-right edge of the screen: one tab per squad that scripts put on
// them. The movie holds four tab layouts (campaign, multiplayer, Bastion with three minion
// tabs under each tab, army builder); the panel makes the widgets of all of them, whatever the
// game mode, and the squad-tabs binding uses the layout of the current mode. The panel holds
// no game state: it publishes its movie id in panel slot 27 while it lives and answers the
// HUD's mouse hit test with the hit areas of the tabs. Main thread.

#include <cstdint>
#include <vector>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class SquadTabsPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\hud\\squad_tabs";
    static constexpr int32_t kPanelSlot = 27;
    static constexpr int32_t kLayer = 1;
    // Tab kinds of the widget builder; minion tabs get only the rows every kind has.
    static constexpr int32_t kKindMinion = -1;
    static constexpr int32_t kKindCampaign = 0;
    static constexpr int32_t kKindMultiplayer = 1;
    static constexpr int32_t kKindBastion = 2;
    static constexpr int32_t kKindArmyBuilder = 3;
    static constexpr int32_t kCampaignTabs = 7;
    static constexpr int32_t kMultiplayerTabs = 9;
    static constexpr int32_t kBastionTabs = 3;
    static constexpr int32_t kArmyBuilderTabs = 9;
    static constexpr int32_t kMinionsPerTab = 3;
    static constexpr int32_t kTrains = 2;
    static constexpr int32_t kCarsPerTrain = 5;
    static constexpr int32_t kMen = 9;
    static constexpr size_t kPathBuffer = 256;

    // The clip paths of the tabs' parts, formatted into a buffer of kPathBuffer characters
    // (the panel makes its widgets with them, the binding finds them with them).
    struct TabPath
    {
        char text[kPathBuffer];

        // The tab path followed by a suffix.
        const char* Join(const char* tab, const char* suffix);
        // "<prefix><index, two digits>" and, with a minion index, "/minion_tab<minion>".
        const char* Tab(const char* prefix, int32_t index, int32_t minion = -1);
        // A train's car ("/consumables_train<t>/car<c>") and, with `icon`, its icon.
        const char* Car(const char* tab, int32_t train, int32_t car, bool icon);
        // A man pip ("/health_mc/man<m>") and, with `alive`, its alive clip.
        const char* Man(const char* tab, int32_t man, bool alive);
    };

    SquadTabsPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit SquadTabsPanel(GFxMovieView* view);
    ~SquadTabsPanel() override;

    // SFMovie
    // Over a hit area of the current game type's layout: Bastion games the Bastion tabs and
    // their minion tabs, every other game (campaigns included) the multiplayer and
    // army-builder tabs with their revive panels.
    bool HitTest(float x, float y) override;
    // Scaled by the HUD scale at the top-right corner.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // The prefix of a layout's tabs ("/tab", "/mp_tab", "/bastion_tab", "/ab_tab"); null for
    // any other kind.
    static const char* GetTabPrefix(int32_t kind);
    // The number of tabs of a layout; 0 for any other kind.
    static int32_t GetTabCount(int32_t kind);

    const std::vector<SFWidget*>& GetTabHitAreas() const { return m_tabHitAreas; }
    const std::vector<SFWidget*>& GetWideTabHitAreas() const { return m_wideTabHitAreas; }
    const std::vector<SFWidget*>& GetBastionTabHitAreas() const { return m_bastionTabHitAreas; }

private:
    void CreateWidgets();
    // The widgets of the tab at `path`, its hit areas appended to `hitAreas`.
    void CreateTabWidgets(const char* path, int32_t kind, std::vector<SFWidget*>& hitAreas);
    void CreateHeader(const char* path);
    SFWidget* AddHitArea(const char* path, std::vector<SFWidget*>& hitAreas);

    // Campaign tabs and the two headers' hit areas (consulted by no operation).
    std::vector<SFWidget*> m_tabHitAreas;
    // Multiplayer and army-builder tabs: each tab's own hit area, then its revive panel's.
    std::vector<SFWidget*> m_wideTabHitAreas;
    // Bastion tabs and their minion tabs.
    std::vector<SFWidget*> m_bastionTabHitAreas;
};

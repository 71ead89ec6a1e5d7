/*
 * Builds the widgets of the squad tabs by composing clip paths from a tab prefix, an index and
 * fixed suffixes. Both constructors run CreateWidgets, which registers the movie in its panel slot
 * and walks the tab kinds, and CreateTabWidgets makes the parts of one tab. Along the way the hit
 * areas are gathered into lists by layout, and HitTest later picks one of these lists by game type
 * to tell whether the mouse is over the panel.
 */
#include "game/gamemodui/panels/squadtabspanel.h"

#include <cstdio>

#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Two bits: HitTest accepts a game type that has either of them set.
constexpr uint32_t kBastionTypes = 0x60;

}  // namespace

SquadTabsPanel::SquadTabsPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

SquadTabsPanel::SquadTabsPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

SquadTabsPanel::~SquadTabsPanel()
{
    // The slot is cleared only while it still holds this movie's id; otherwise destroying this
    // panel would wipe the entry of one registered after it.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

const char* SquadTabsPanel::GetTabPrefix(int32_t kind)
{
    switch (kind)
    {
        case kKindCampaign:
            return "/tab";
        case kKindMultiplayer:
            return "/mp_tab";
        case kKindBastion:
            return "/bastion_tab";
        case kKindArmyBuilder:
            return "/ab_tab";
        // GetTabCount answers 0 for the kinds without a case here, so CreateWidgets never formats
        // a path from this null prefix. A new kind needs a case in both methods.
        default:
            return nullptr;
    }
}

int32_t SquadTabsPanel::GetTabCount(int32_t kind)
{
    switch (kind)
    {
        case kKindCampaign:
            return kCampaignTabs;
        case kKindMultiplayer:
            return kMultiplayerTabs;
        case kKindBastion:
            return kBastionTabs;
        case kKindArmyBuilder:
            return kArmyBuilderTabs;
        default:
            return 0;
    }
}

void SquadTabsPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    SquadTabsPanel::TabPath tab;
    SquadTabsPanel::TabPath minion;
    for (const int32_t kind : {kKindCampaign, kKindMultiplayer, kKindBastion, kKindArmyBuilder})
    {
        // The multiplayer and army-builder kinds share one list, which is why HitTest needs only
        // two lists to choose from.
        std::vector<SFWidget*>& hitAreas = kind == kKindCampaign  ? m_tabHitAreas
                                           : kind == kKindBastion ? m_bastionTabHitAreas
                                                                  : m_wideTabHitAreas;
        const char* prefix = GetTabPrefix(kind);
        for (int32_t i = 0; i < GetTabCount(kind); ++i)
        {
            CreateTabWidgets(tab.Tab(prefix, i), kind, hitAreas);
            if (kind != kKindBastion)
            {
                continue;
            }
            for (int32_t j = 0; j < kMinionsPerTab; ++j)
            {
                // Minion tabs sit inside their bastion tab's path and share its hit list, but
                // their own kind gives them neither the wide nor the bastion extras.
                CreateTabWidgets(minion.Tab(prefix, i, j), kKindMinion, hitAreas);
            }
        }
    }
    CreateHeader("/self_header_mc");
    CreateHeader("/ally_header_mc");
}

SFWidget* SquadTabsPanel::AddHitArea(const char* path, std::vector<SFWidget*>& hitAreas)
{
    // The widget is bound to this movie as well as listed, and the list keeps a plain pointer that
    // HitTest uses later.
    SFWidget* widget = MakePanelWidget<SFWidget>(this, path);
    widget->Bind(this);
    hitAreas.push_back(widget);
    return widget;
}

void SquadTabsPanel::CreateTabWidgets(const char* path, int32_t kind,
                                      std::vector<SFWidget*>& hitAreas)
{
    const bool wide = kind == kKindMultiplayer || kind == kKindArmyBuilder;
    const bool bastion = kind == kKindBastion;
    // A buffer of its own: `path` may point into the caller's TabPath, and formatting into the
    // buffer being read would be undefined.
    SquadTabsPanel::TabPath p;
    MakePanelWidget<SFWidget>(this, path);
    AddHitArea(p.Join(path, "/hit_area_mc"), hitAreas);
    for (const char* suffix : {"/spawn_mc", "/suppressed", "/unconscious", "/level_up"})
    {
        MakePanelWidget<SFWidget>(this, p.Join(path, suffix));
    }
    MakePanelWidget<SFText>(this, p.Join(path, "/level_up/level_text/level_number"));
    MakePanelWidget<SFWidget>(this, p.Join(path, "/speech"));
    MakePanelWidget<SFButton>(this, p.Join(path, "/tab_mc"));
    if (wide)
    {
        // A wide tab gets a second hit area, so the mouse also counts as over the panel when it is
        // on the tab's res_panel.
        AddHitArea(p.Join(path, "/res_panel_slider/res_panel/hit_area_mc"), hitAreas);
        MakePanelWidget<SFWidget>(this, p.Join(path, "/res_panel_slider"));
        MakePanelWidget<SFProgressBar>(this, p.Join(path, "/res_panel_slider/res_panel/progress"));
        MakePanelWidget<SFButton>(this, p.Join(path, "/res_panel_slider/res_panel/res_btn"));
        MakePanelWidget<SFText>(this,
                                p.Join(path, "/res_panel_slider/res_panel/res_btn/price_txt"));
        MakePanelWidget<SFWidget>(this, p.Join(path, "/rally_point"));
    }
    MakePanelWidget<SFWidget>(this, p.Join(path, "/tab_mc/ally_mc"));
    MakePanelWidget<SFWidget>(this, p.Join(path, "/tab_mc/self_mc"));
    MakePanelWidget<SFText>(this, p.Join(path, "/hotkey_txt"));
    for (int32_t t = 0; t < kTrains; ++t)
    {
        for (int32_t c = 0; c < kCarsPerTrain; ++c)
        {
            // The icon lies two levels below its car: train 0, car 1 gives
            // "/consumables_train00/car01/car/icon" under the tab, and the next call gives the car
            // clip itself.
            MakePanelWidget<SFImage>(this, p.Car(path, t, c, true));
            MakePanelWidget<SFWidget>(this, p.Car(path, t, c, false));
        }
    }
    MakePanelWidget<SFWidget>(this, p.Join(path, "/nameplate"));
    MakePanelWidget<SFText>(this, p.Join(path, "/nameplate/name_txt"));
    MakePanelWidget<SFImage>(this, p.Join(path, "/decorator_mc"));
    MakePanelWidget<SFWidget>(this, p.Join(path, "/health_mc"));
    MakePanelWidget<SFProgressBar>(this, p.Join(path, "/health_mc/healthbar_mc"));
    MakePanelWidget<SFText>(this, p.Join(path, "/health_mc/numbers_txt"));
    MakePanelWidget<SFWidget>(this, p.Join(path, "/health_mc/healed_mc"));
    MakePanelWidget<SFWidget>(this, p.Join(path, "/health_mc/damaged_mc"));
    if (bastion)
    {
        MakePanelWidget<SFProgressBar>(this, p.Join(path, "/health_mc/energybar_mc"));
        MakePanelWidget<SFText>(this, p.Join(path, "/health_mc/energynumbers_txt"));
        MakePanelWidget<SFButton>(this, p.Join(path, "/voice_btn"));
    }
    for (int32_t m = 0; m < kMen; ++m)
    {
        // First the man's clip, then its "/alive_mc" child.
        MakePanelWidget<SFWidget>(this, p.Man(path, m, false));
        MakePanelWidget<SFWidget>(this, p.Man(path, m, true));
    }
}

void SquadTabsPanel::CreateHeader(const char* path)
{
    SquadTabsPanel::TabPath p;
    MakePanelWidget<SFWidget>(this, path);
    MakePanelWidget<SFText>(this, p.Join(path, "/header_txt"));
    // Header hit areas join the campaign list, whichever layout is in use.
    AddHitArea(p.Join(path, "/hit_area_mc"), m_tabHitAreas);
}

bool SquadTabsPanel::HitTest(float /*x*/, float /*y*/)
{
    // Campaigns answer with the multiplayer and army-builder tabs, as every game that is not
    // a Bastion game: the campaign layout's own tabs are not hit-tested.
    const bool bastion = (ModMatchRules::Instance().GetGameType() & kBastionTypes) != 0;
    const std::vector<SFWidget*>& hitAreas = bastion ? m_bastionTabHitAreas : m_wideTabHitAreas;
    for (SFWidget* widget : hitAreas)
    {
        // The coordinates passed in are not used; the movie is asked about each clip until one has
        // the mouse over it.
        if (widget != nullptr && SFCallGetMouseOver(widget->GetClipPath(), widget))
        {
            return true;
        }
    }
    return false;
}

void SquadTabsPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float factor = GetHUDScale(height, scale);
    // The size is scaled first, because the left edge depends on the scaled width: a movie 400
    // wide at factor 1.5 becomes 600 and starts at 1320 in a width of 1920, flush with the right
    // edge.
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    left = width - movieWidth;
    top = 0;
}

const char* SquadTabsPanel::TabPath::Join(const char* tab, const char* suffix)
{
    // The result points into this object's buffer and lasts until the next call on it. snprintf
    // cuts a path that is too long but still ends it with a zero.
    std::snprintf(text, sizeof(text), "%s%s", tab, suffix);
    return text;
}

const char* SquadTabsPanel::TabPath::Tab(const char* prefix, int32_t index, int32_t minion)
{
    // A negative minion means the tab itself. Numbers are padded to two digits: "/bastion_tab"
    // with index 1 gives "/bastion_tab01", and with minion 2 "/bastion_tab01/minion_tab02".
    if (minion < 0)
    {
        std::snprintf(text, sizeof(text), "%s%02d", prefix, static_cast<int>(index));
    }
    else
    {
        std::snprintf(text, sizeof(text), "%s%02d/minion_tab%02d", prefix, static_cast<int>(index),
                      static_cast<int>(minion));
    }
    return text;
}

const char* SquadTabsPanel::TabPath::Car(const char* tab, int32_t train, int32_t car, bool icon)
{
    std::snprintf(text, sizeof(text), "%s/consumables_train%02d/car%02d%s", tab,
                  static_cast<int>(train), static_cast<int>(car), icon ? "/car/icon" : "");
    return text;
}

const char* SquadTabsPanel::TabPath::Man(const char* tab, int32_t man, bool alive)
{
    // Unlike tabs, trains and cars, the man's number is not padded: man 3 becomes
    // "/health_mc/man3".
    std::snprintf(text, sizeof(text), "%s/health_mc/man%d%s", tab, static_cast<int>(man),
                  alive ? "/alive_mc" : "");
    return text;
}

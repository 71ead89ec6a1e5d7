/*
 * Drives a row of squad tabs in a movie panel from lists of squad ids. Bind picks a mode from the
 * game type and finds the widgets for it; Update then assigns squads to tabs, lays them out and
 * refreshes them from a SquadTabSquadInfo. Game state comes mostly through m_environment, whose
 * default implementation stands at the end. The tabs hold ids, so a squad that is gone fails its
 * lookup. Delegates handle presses and hovering; a revive press goes through the host's queue to
 * OnWidgetPressed. Level-ups, item icons and voice loops arrive as separate calls.
 */
#include "game/gamemodui/bindings/bindingsquadtabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/fastdelegate.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/bindings/bindingbuildtech.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingresourceerrorprompt.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gamemodui/uiinterface.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Masks over the bits of the game type, where one matching bit is enough: 0xA takes bits 1 and 3,
// 0x60 takes bits 5 and 6, so the two sets do not overlap.
constexpr uint32_t kCampaignTypes = 0xA;
constexpr uint32_t kBastionTypes = 0x60;
// Stands for no player, both for a squad's owner and for the local player. Two such values compare
// equal, so code that matches owners has to rule this one out first.
constexpr uint32_t kInvalidPlayer = 0xFFFFFFFFu;
constexpr int32_t kAlly = 2;
constexpr int32_t kReviveTooltipKind = 2;
constexpr int32_t kFullRevive = 100;

// Orders entries by their order value, with negative ones behind all others. Orders 3, -1, 0, -5
// come out as 0, 3, -5, -1. Equal orders are neither before nor after each other, which both sorts
// below rely on to keep them as added.
bool Before(const SquadTabEntry& a, const SquadTabEntry& b)
{
    const bool aNegative = a.order < 0;
    const bool bNegative = b.order < 0;
    if (aNegative != bNegative)
    {
        return !aNegative;
    }
    return a.order < b.order;
}

// Gives the localized digits of a number, or an empty string when the conversion fails. The
// capacity is that of the whole buffer, so it has to leave room for separators and the terminator.
std::u16string WholeNumber(int64_t value, size_t capacity)
{
    std::u16string buffer(capacity, u'\0');
    if (!Localizer::ConvertNumber2Localized(value, buffer.data(), capacity))
    {
        return std::u16string();
    }
    // Cuts off the unused zeros behind the terminator, which would otherwise count as part of the
    // string.
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

void SetText(SFText* text, const std::u16string& value)
{
    if (text != nullptr)
    {
        text->SetText(value.c_str());
    }
}

void Show(SFWidget* widget, bool shown)
{
    if (widget != nullptr)
    {
        widget->SetVisible(shown);
    }
}

void PlayLabel(SFWidget* widget, const char* label, bool play = true)
{
    if (widget != nullptr)
    {
        SFCallSetFrameLabel(widget->GetClipPath(), widget, label, play);
    }
}

float Clamp01(float value)
{
    // Written so that a value that is not a number fails both comparisons and ends as 0.
    return value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
}

// A tab's clip path (the panel's), and its dictionary key.
struct PathBuffer : SquadTabsPanel::TabPath
{
    // Reads whichever path was built last. The buffer is reused, so the key has to be taken before
    // the next path is built in it.
    Dictionary::Key Key() const { return Dictionary::Instance().GetKey(text); }
};
}  // namespace

void SortSquadTabEntries(SquadTabEntryList& entries)
{
    // Insertion keeps entries of equal order as added; a stable sort does the same for
    // longer lists.
    if (entries.size() <= 16)
    {
        for (size_t i = 1; i < entries.size(); ++i)
        {
            // A copy is needed, since the shifting below overwrites this slot.
            const SquadTabEntry entry = entries[i];
            size_t j = i;
            // Stops at the first entry that is not strictly behind, so equal orders are not
            // swapped. With orders 1, 4, 2 the last entry moves past 4 and stops at 1.
            while (j > 0 && Before(entry, entries[j - 1]))
            {
                entries[j] = entries[j - 1];
                --j;
            }
            entries[j] = entry;
        }
        return;
    }
    std::stable_sort(entries.begin(), entries.end(), Before);
}

// ---------------------------------------------------------------------------------------------
// SquadTab

SquadTab::SquadTab()
    : nameplate(std::make_unique<SquadTabNameplate>()),
      health(std::make_unique<SquadTabHealthWidgets>())
{
    // Reset assigns through the nameplate and health pointers, so both blocks have to be made in
    // the initializer list before it runs.
    Reset();
}

SquadTab::~SquadTab() = default;

// Puts the tab into its empty state. Widget pointers are just dropped here; giving the widgets
// back is the work of UnbindTab.
void SquadTab::Reset()
{
    root = nullptr;
    tabButton = nullptr;
    suppressedClip = nullptr;
    unconsciousClip = nullptr;
    levelUpClip = nullptr;
    speechClip = nullptr;
    spawnClip = nullptr;
    allyMarker = nullptr;
    selfMarker = nullptr;
    levelNumberText = nullptr;
    hotkeyText = nullptr;
    *nameplate = SquadTabNameplate();
    decoratorImage = nullptr;
    reviveSlider = nullptr;
    reviveProgress = nullptr;
    reviveButton = nullptr;
    revivePriceText = nullptr;
    reviveOpen = false;
    squadId = Squad::InvalidID;
    *health = SquadTabHealthWidgets();
    suppressedShown = false;
    unconsciousShown = false;
    // Both fractions start at full, so a squad first seen at full health plays neither the healed
    // nor the damaged clip.
    healthFraction = 1.0f;
    previousHealthFraction = 1.0f;
    carIcons = {};
    cars = {};
    voiceButton = nullptr;
    playerId = kInvalidPlayer;
    voiceState = 0;
    rallyPointMarker = nullptr;
}

// ---------------------------------------------------------------------------------------------
// BindingSquadTabs

BindingSquadTabs::BindingSquadTabs(BindingHost* host) : BindingSquadTabs(host, nullptr) {}

BindingSquadTabs::BindingSquadTabs(BindingHost* host,
                                   std::unique_ptr<SquadTabsEnvironment> environment)
    : Binding(host), m_environment(std::move(environment))
{
    // A caller may hand in an environment of its own; with null the default one is made. From here
    // on m_environment is set, and the other methods use it without a test.
    if (m_environment == nullptr)
    {
        m_environment = SquadTabsEnvironment::MakeDefault();
    }
    SetPanelSlot(kPanelSlot);
}

BindingSquadTabs::~BindingSquadTabs()
{
    // The movie may outlive the binding: its voice callback must not call a deleted binding.
    if (SFMovie* movie = FindSquadTabsMovie())
    {
        movie->RemoveCallback(Dictionary::Instance().GetKey("OnVoiceAnimLooping"));
    }
}

int32_t BindingSquadTabs::GetTabCount() const
{
    // Follows m_mode, so the count holds for the current mode: Bind has to choose the mode before
    // it loops over the tabs.
    return SquadTabsPanel::GetTabCount(static_cast<int32_t>(m_mode));
}

bool BindingSquadTabs::IsWideKind() const
{
    return m_mode == SquadTabMode::Multiplayer || m_mode == SquadTabMode::ArmyBuilder;
}

// Looks the movie up anew on each call instead of keeping a pointer, so callers get null once the
// panel has left its layer and have to test for it.
SFMovie* BindingSquadTabs::FindSquadTabsMovie()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    return manager->FindMovieInLayer(id, SquadTabsPanel::kLayer);
}

void BindingSquadTabs::InvokeSquadTabs(const char* function, std::initializer_list<GFxValue> args)
{
    SFMovie* movie = FindSquadTabsMovie();
    if (movie == nullptr)
    {
        return;
    }
    SFCallInvoke(movie, function, args);
    // A hidden panel is shown after the call, so an event sent to it also brings it up.
    if (!movie->IsVisible())
    {
        movie->SetVisible(true);
    }
}

bool BindingSquadTabs::IsActive(const BindingUpdateContext& context)
{
    return m_environment->IsPlaying(context);
}

bool BindingSquadTabs::Bind()
{
    const uint32_t gameType = m_environment->GetGameType();
    // The campaign bits are tested first, so a type with bits of both sets would be a campaign.
    // The army builder question is asked for campaign types alone.
    if ((gameType & kCampaignTypes) != 0)
    {
        m_mode = m_environment->IsArmyBuilderEnabled() ? SquadTabMode::ArmyBuilder
                                                       : SquadTabMode::Campaign;
    }
    else if ((gameType & kBastionTypes) != 0)
    {
        m_mode = SquadTabMode::Bastion;
    }
    else
    {
        m_mode = SquadTabMode::Multiplayer;
    }
    const int32_t kind = static_cast<int32_t>(m_mode);
    const char* prefix = SquadTabsPanel::GetTabPrefix(kind);
    PathBuffer path;
    for (int32_t i = 0; i < GetTabCount(); ++i)
    {
        // Missing widgets are not an error: BindTab leaves their pointers null and the refresh
        // code tests them.
        BindTab(m_tabs[i], path.Tab(prefix, i), kind);
        if (!IsBastionMode())
        {
            continue;
        }
        for (int32_t j = 0; j < kMinions; ++j)
        {
            // Minion tabs are made afresh on each Bind and destroyed by Unbind, unlike the main
            // tabs, which live as long as the binding.
            auto minion = std::make_unique<SquadTab>();
            // Bound as the multiplayer kind even in bastion mode, so minion tabs get no energy bar
            // and no voice button. Unbind has to pass the same kind for them.
            BindTab(*minion, path.Tab(prefix, i, j), SquadTabsPanel::kKindMultiplayer);
            // Stays hidden until RefreshMinion finds a squad for the tab.
            Show(minion->root, false);
            m_minionTabs[i][j] = std::move(minion);
        }
    }
    // The two headers are looked up in plain campaign mode alone, the one mode in which
    // LayoutCampaignTabs runs.
    if (m_mode == SquadTabMode::Campaign)
    {
        Dictionary& dictionary = Dictionary::Instance();
        FindWidget(dictionary.GetKey("/self_header_mc"), m_selfHeader.clip);
        FindText(dictionary.GetKey("/self_header_mc/header_txt"), m_selfHeader.text);
        FindWidget(dictionary.GetKey("/ally_header_mc"), m_allyHeader.clip);
        FindText(dictionary.GetKey("/ally_header_mc/header_txt"), m_allyHeader.text);
    }
    if (SFMovie* movie = FindSquadTabsMovie())
    {
        // Hands the movie a pointer to this object; the destructor takes the callback off again.
        movie->AddCallback(Dictionary::Instance().GetKey("OnVoiceAnimLooping"),
                           SFMovie::CommandDelegate(this, &BindingSquadTabs::OnVoiceAnimLooping));
    }
    return true;
}

// Finds the widgets of one tab below tabPath and puts them into their starting state. The kind
// decides which optional parts are looked up: revive panel, energy bar and voice button, or the
// row of men.
void BindingSquadTabs::BindTab(SquadTab& tab, const char* tabPath, int32_t kind)
{
    // A buffer separate from the caller's, so that building child paths does not write over the
    // tab path they start from.
    PathBuffer p;
    auto key = [&p](const char* prefix, const char* suffix)
    {
        p.Join(prefix, suffix);
        return p.Key();
    };
    FindWidget(key(tabPath, ""), tab.root);
    FindWidget(key(tabPath, "/spawn_mc"), tab.spawnClip);
    FindWidget(key(tabPath, "/suppressed"), tab.suppressedClip);
    FindWidget(key(tabPath, "/unconscious"), tab.unconsciousClip);
    FindWidget(key(tabPath, "/level_up"), tab.levelUpClip);
    FindText(key(tabPath, "/level_up/level_text/level_number"), tab.levelNumberText);
    // Hidden at once, before the movie has had a reason to show it.
    if (FindWidget(key(tabPath, "/speech"), tab.speechClip))
    {
        tab.speechClip->SetVisible(false);
    }
    if (FindButton(key(tabPath, "/tab_mc"), tab.tabButton))
    {
        // The tabs share their handlers; a handler finds out which tab is meant by comparing the
        // widget with the stored pointers.
        tab.tabButton->SetPressDelegate(
            SFWidget::Press_Press, SFWidget::PressDelegate(this, &BindingSquadTabs::OnTabPressed));
        tab.tabButton->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            SFWidget::HoverDelegate(this, &BindingSquadTabs::OnTabRollOver));
        tab.tabButton->SetHoverDelegate(
            SFWidget::Hover_RollOut,
            SFWidget::HoverDelegate(this, &BindingSquadTabs::OnTabRollOut));
    }
    if (kind == SquadTabsPanel::kKindMultiplayer || kind == SquadTabsPanel::kKindArmyBuilder)
    {
        if (FindWidget(key(tabPath, "/res_panel_slider"), tab.reviveSlider))
        {
            // Placed on the closed label without playing and then hidden, which matches reviveOpen
            // being false on a new tab.
            PlayLabel(tab.reviveSlider, "closed", false);
            tab.reviveSlider->SetVisible(false);
            SFCallSetTooltipInfo(tab.reviveSlider->GetClipPath(), tab.reviveSlider,
                                 kReviveTooltipKind, nullptr, nullptr, nullptr, nullptr);
            tab.reviveSlider->GetTooltip().SetText1(Localizer::GetString(kReviveTooltip).c_str());
        }
        FindWidgetAs<SFProgressBar>(key(tabPath, "/res_panel_slider/res_panel/progress"),
                                    tab.reviveProgress);
        if (FindButton(key(tabPath, "/res_panel_slider/res_panel/res_btn"), tab.reviveButton))
        {
            // Uses the same handler as the tab itself; OnTabPressed tells the two buttons apart by
            // pointer.
            tab.reviveButton->SetPressDelegate(
                SFWidget::Press_Press,
                SFWidget::PressDelegate(this, &BindingSquadTabs::OnTabPressed));
        }
        if (FindText(key(tabPath, "/res_panel_slider/res_panel/res_btn/price_txt"),
                     tab.revivePriceText))
        {
            tab.revivePriceText->SetText(u"");
        }
        if (FindWidget(key(tabPath, "/rally_point"), tab.rallyPointMarker))
        {
            tab.rallyPointMarker->SetVisible(false);
        }
    }
    FindWidget(key(tabPath, "/tab_mc/ally_mc"), tab.allyMarker);
    FindWidget(key(tabPath, "/tab_mc/self_mc"), tab.selfMarker);
    FindText(key(tabPath, "/hotkey_txt"), tab.hotkeyText);
    for (int32_t t = 0; t < SquadTab::kTrains; ++t)
    {
        for (int32_t c = 0; c < SquadTab::kCars; ++c)
        {
            // The last argument switches between the two paths of a car: true for its icon, false
            // for the clip that is animated.
            p.Car(tabPath, t, c, true);
            FindImage(p.Key(), tab.carIcons[t][c]);
            p.Car(tabPath, t, c, false);
            FindWidget(p.Key(), tab.cars[t][c]);
        }
    }
    FindWidget(key(tabPath, "/nameplate"), tab.nameplate->clip);
    FindText(key(tabPath, "/nameplate/name_txt"), tab.nameplate->text);
    FindImage(key(tabPath, "/decorator_mc"), tab.decoratorImage);
    SquadTabHealthWidgets& health = *tab.health;
    FindWidget(key(tabPath, "/health_mc"), health.healthClip);
    if (FindWidgetAs<SFProgressBar>(key(tabPath, "/health_mc/healthbar_mc"), health.healthBar))
    {
        // The width is measured once, while the bar still has its original size. UpdateHealthBar
        // works from this value, so shortening the bar on each refresh does not add up.
        health.healthBarWidth =
            SFCallGetMovieClipWidth(health.healthBar->GetClipPath(), health.healthBar);
    }
    if (FindText(key(tabPath, "/health_mc/numbers_txt"), health.numbersText))
    {
        // The numbers are kept up to date while hidden; OnTabRollOver shows them.
        health.numbersText->SetVisible(false);
    }
    // These lookups are the ones UnbindTab undoes under the same condition on kind.
    if (kind == SquadTabsPanel::kKindBastion)
    {
        if (FindWidgetAs<SFProgressBar>(key(tabPath, "/health_mc/energybar_mc"), health.energyBar))
        {
            health.energyBarWidth =
                SFCallGetMovieClipWidth(health.energyBar->GetClipPath(), health.energyBar);
        }
        if (FindText(key(tabPath, "/health_mc/energynumbers_txt"), health.energyNumbersText))
        {
            health.energyNumbersText->SetVisible(false);
        }
        if (FindButton(key(tabPath, "/voice_btn"), tab.voiceButton))
        {
            // Acts when the button is let go, while the tab and revive buttons act when it is
            // pushed down.
            tab.voiceButton->SetPressDelegate(
                SFWidget::Press_Release,
                SFWidget::PressDelegate(this, &BindingSquadTabs::OnVoiceButtonReleased));
        }
    }
    FindWidget(key(tabPath, "/health_mc/healed_mc"), health.healedClip);
    FindWidget(key(tabPath, "/health_mc/damaged_mc"), health.damagedClip);
    if (kind == SquadTabsPanel::kKindCampaign)
    {
        for (int32_t m = 0; m < SquadTabsPanel::kMen; ++m)
        {
            p.Man(tabPath, m, false);
            FindWidget(p.Key(), health.men[m]);
            p.Man(tabPath, m, true);
            FindWidget(p.Key(), health.alive[m]);
        }
        // The first man stands for all when it comes to width; without one the stored width stays
        // as it was.
        if (health.men[0] != nullptr)
        {
            health.manWidth = SFCallGetMovieClipWidth(health.men[0]->GetClipPath(), health.men[0]);
        }
    }
}

// Gives back what BindTab took. The kind has to be the one used for binding, or the energy bar,
// its numbers and the voice button would be left held.
void BindingSquadTabs::UnbindTab(SquadTab& tab, int32_t kind)
{
    ReleaseWidget(tab.root);
    ReleaseWidget(tab.tabButton);
    ReleaseWidget(tab.suppressedClip);
    ReleaseWidget(tab.unconsciousClip);
    ReleaseWidget(tab.levelUpClip);
    ReleaseWidget(tab.speechClip);
    ReleaseWidget(tab.spawnClip);
    ReleaseWidget(tab.allyMarker);
    ReleaseWidget(tab.selfMarker);
    ReleaseWidget(tab.levelNumberText);
    ReleaseWidget(tab.hotkeyText);
    ReleaseWidget(tab.nameplate->clip);
    ReleaseWidget(tab.nameplate->text);
    ReleaseWidget(tab.decoratorImage);
    ReleaseWidget(tab.reviveSlider);
    ReleaseWidget(tab.reviveProgress);
    ReleaseWidget(tab.reviveButton);
    ReleaseWidget(tab.revivePriceText);
    ReleaseWidget(tab.rallyPointMarker);
    for (auto& row : tab.carIcons)
    {
        for (SFImage*& icon : row)
        {
            ReleaseWidget(icon);
        }
    }
    for (auto& row : tab.cars)
    {
        for (SFWidget*& car : row)
        {
            ReleaseWidget(car);
        }
    }
    SquadTabHealthWidgets& health = *tab.health;
    ReleaseWidget(health.healthClip);
    ReleaseWidget(health.healthBar);
    ReleaseWidget(health.numbersText);
    ReleaseWidget(health.healedClip);
    ReleaseWidget(health.damagedClip);
    if (kind == SquadTabsPanel::kKindBastion)
    {
        ReleaseWidget(health.energyBar);
        ReleaseWidget(health.energyNumbersText);
        ReleaseWidget(tab.voiceButton);
    }
    for (int32_t m = 0; m < SquadTabsPanel::kMen; ++m)
    {
        ReleaseWidget(health.men[m]);
        ReleaseWidget(health.alive[m]);
    }
}

void BindingSquadTabs::Unbind()
{
    // The mode still has to be the one Bind chose, as it decides both the number of tabs visited
    // and the kind passed on.
    const int32_t kind = static_cast<int32_t>(m_mode);
    for (int32_t i = 0; i < GetTabCount(); ++i)
    {
        UnbindTab(m_tabs[i], kind);
        if (!IsBastionMode())
        {
            continue;
        }
        for (std::unique_ptr<SquadTab>& minion : m_minionTabs[i])
        {
            if (minion != nullptr)
            {
                UnbindTab(*minion, SquadTabsPanel::kKindMultiplayer);
                // Released first and destroyed second: the widgets are reached through the tab's
                // own pointers.
                minion.reset();
            }
        }
    }
    ReleaseWidget(m_selfHeader.clip);
    ReleaseWidget(m_selfHeader.text);
    ReleaseWidget(m_allyHeader.clip);
    ReleaseWidget(m_allyHeader.text);
    // With no tab hovered, GetHoveredSquad answers null until the next roll-over.
    m_hoveredTab = -1;
    Binding::Unbind();
}

// ---------------------------------------------------------------------------------------------
// Entry lists

void BindingSquadTabs::AddSquadTab(uint32_t squadId, int32_t order)
{
    // Removing first keeps an id in the list once at most. Adding a squad again thus changes its
    // order and puts it behind entries of equal order. An invalid id is turned away afterwards.
    RemoveSquadTab(squadId);
    if (squadId == Squad::InvalidID)
    {
        return;
    }
    m_squadEntries.push_back({squadId, order, Squad::InvalidID});
}

void BindingSquadTabs::RemoveSquadTab(uint32_t squadId)
{
    // Stopping at the first match is enough, since AddSquadTab does not let an id in twice.
    auto found = std::find_if(m_squadEntries.begin(), m_squadEntries.end(),
                              [squadId](const SquadTabEntry& e) { return e.squadId == squadId; });
    if (found != m_squadEntries.end())
    {
        m_squadEntries.erase(found);
    }
}

// Searches all the lists, because the caller does not say under which parent the minion stands. It
// returns after one removal, as AddMinionTab keeps a minion in one list at most.
void BindingSquadTabs::RemoveMinionEverywhere(uint32_t minionSquadId)
{
    for (SquadTabEntryList& list : m_minionEntries)
    {
        auto found = std::find_if(list.begin(), list.end(),
                                  [minionSquadId](const SquadTabEntry& e)
                                  { return e.squadId == minionSquadId; });
        if (found != list.end())
        {
            list.erase(found);
            return;
        }
    }
}

// Moves a minion under a parent. With an invalid parent id it amounts to a removal, since the old
// entry is gone before the parent is tested.
void BindingSquadTabs::AddMinionTab(uint32_t parentSquadId, uint32_t minionSquadId, int32_t order)
{
    RemoveMinionEverywhere(minionSquadId);
    if (parentSquadId == Squad::InvalidID)
    {
        return;
    }
    for (int32_t i = 0; i < kBastionTabs; ++i)
    {
        // The parent is looked for among the tabs as AssignTabs last filled them, so it has to
        // have a tab by then for the minion to be listed.
        if (m_tabs[i].squadId == parentSquadId)
        {
            m_minionEntries[i].push_back({minionSquadId, order, parentSquadId});
            return;
        }
    }
}

// Sorts the listed squads into own and allied ones and gives them tabs, own squads first. With two
// own squads and one allied, tabs 0 and 1 are own, tab 2 is allied and the rest become empty. It
// runs on each Update, so changes of owner and lost squads show up without an event.
void BindingSquadTabs::AssignTabs()
{
    SquadTabEntryList own;
    SquadTabEntryList allied;
    const uint32_t local = m_environment->GetLocalPlayerId();
    const bool hasLocal = local != kInvalidPlayer;
    // Allies get tabs in network campaigns and in bastion game types; elsewhere the allied list
    // stays empty.
    const bool alliesShown =
        m_environment->IsNetworkCampaign() || (m_environment->GetGameType() & kBastionTypes) != 0;
    for (const SquadTabEntry& entry : m_squadEntries)
    {
        // A squad that does not exist is skipped for this pass but keeps its entry in
        // m_squadEntries; taking it out is up to RemoveSquadTab.
        if (entry.squadId == Squad::InvalidID || !m_environment->SquadExists(entry.squadId))
        {
            continue;
        }
        const uint32_t owner = m_environment->GetSquadOwner(entry.squadId);
        // Without hasLocal, a squad with no owner would match a missing local player, as both
        // carry the same invalid id.
        if (hasLocal && owner == local)
        {
            own.push_back(entry);
        }
        else if (alliesShown && hasLocal &&
                 m_environment->GetRelationshipToLocal(entry.squadId) == kAlly)
        {
            allied.push_back(entry);
        }
    }
    // Counts before the cut to kMaxTabs, so their sum may exceed the number of tabs.
    // LayoutCampaignTabs therefore limits its index as well.
    m_ownSquadCount = static_cast<int32_t>(own.size());
    m_allySquadCount = static_cast<int32_t>(allied.size());

    auto inEither = [&](uint32_t id)
    {
        auto has = [id](const SquadTabEntryList& list)
        {
            return std::any_of(list.begin(), list.end(),
                               [id](const SquadTabEntry& e) { return e.squadId == id; });
        };
        return has(own) || has(allied);
    };
    if (IsBastionMode())
    {
        for (SquadTabEntryList& list : m_minionEntries)
        {
            SquadTabEntryList kept;
            for (const SquadTabEntry& entry : list)
            {
                // A minion needs a parent that is itself listed and a squad that exists. Unlike
                // the main entries, those that fail are dropped from the stored list for good.
                if (inEither(entry.parentSquadId) && entry.squadId != Squad::InvalidID &&
                    m_environment->SquadExists(entry.squadId))
                {
                    kept.push_back(entry);
                }
            }
            list = kept;
            // Has to be done before the loop below, where AssignMinionTabs takes the entries in
            // list order.
            SortSquadTabEntries(list);
        }
    }
    SortSquadTabEntries(own);
    SortSquadTabEntries(allied);

    int32_t index = 0;
    for (const SquadTabEntryList* list : {&own, &allied})
    {
        for (const SquadTabEntry& entry : *list)
        {
            if (index >= kMaxTabs)
            {
                // Leaves the inner loop alone, but the index stays at the limit, so the allied
                // list stops at its first entry too.
                break;
            }
            m_tabs[index].squadId = entry.squadId;
            if (IsBastionMode() && index < kBastionTabs)
            {
                AssignMinionTabs(index);
            }
            ++index;
        }
    }
    // Clears the tabs left over, so that a squad that lost its place does not stay on display.
    for (; index < kMaxTabs; ++index)
    {
        m_tabs[index].squadId = Squad::InvalidID;
    }
}

void BindingSquadTabs::AssignMinionTabs(int32_t tab)
{
    const SquadTabEntryList& list = m_minionEntries[tab];
    for (int32_t j = 0; j < kMinions; ++j)
    {
        if (SquadTab* minion = m_minionTabs[tab][j].get())
        {
            // Tabs beyond the end of the list become empty: with two entries, tabs 0 and 1 get
            // squads. Entries beyond kMinions are not shown.
            minion->squadId =
                static_cast<size_t>(j) < list.size() ? list[j].squadId : Squad::InvalidID;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

void BindingSquadTabs::Update(const BindingUpdateContext& /*context*/)
{
    // Read once, so that all the tabs judge their item trains by the same moment.
    const uint32_t now = m_environment->GetTimeMilliseconds();
    // Goes first: the layout needs the squad counts and the refresh needs the ids that are set
    // here.
    AssignTabs();
    if (m_mode == SquadTabMode::Campaign)
    {
        LayoutCampaignTabs();
    }
    for (int32_t i = 0; i < GetTabCount(); ++i)
    {
        RefreshTab(i, now);
        if (IsBastionMode())
        {
            for (int32_t j = 0; j < kMinions; ++j)
            {
                RefreshMinion(i, j);
            }
        }
    }
}

// Stacks the campaign tabs from top to bottom: own header, own tabs, a gap, allied header, allied
// tabs. Without allied squads the headers are hidden and the own tabs start at kCampaignTop.
void BindingSquadTabs::LayoutCampaignTabs()
{
    const bool clips = m_selfHeader.clip != nullptr && m_allyHeader.clip != nullptr;
    // Both clips are needed for headers; if one is missing, the tabs are stacked without any.
    const bool headers = m_allySquadCount > 0 && clips;
    if (clips)
    {
        m_selfHeader.clip->SetVisible(m_allySquadCount > 0);
        m_allyHeader.clip->SetVisible(m_allySquadCount > 0);
    }
    float y = kCampaignTop;
    LocString text;
    if (headers)
    {
        // When the format fails, the header keeps its earlier text and still takes its place in
        // the stack.
        if (m_selfHeader.text != nullptr &&
            Localizer::FormatText(text, kHeaderFormat, m_environment->GetPartyMemberName(0)))
        {
            m_selfHeader.text->SetText(text.c_str());
        }
        SFCallSetMovieClipY(m_selfHeader.clip->GetClipPath(), m_selfHeader.clip, kCampaignTop);
        // With a header 30 high, the first own tab lies 30 below kCampaignTop and the next one a
        // kCampaignTabStep further down.
        y = kCampaignTop +
            SFCallGetMovieClipHeight(m_selfHeader.clip->GetClipPath(), m_selfHeader.clip);
    }
    int32_t index = 0;
    // The index runs on into the allied loop, which matches the order in which AssignTabs filled
    // the tabs.
    for (int32_t n = 0; n < m_ownSquadCount && index < kMaxTabs; ++n, ++index)
    {
        if (SFWidget* root = m_tabs[index].root)
        {
            SFCallSetMovieClipY(root->GetClipPath(), root, y);
        }
        // Moves on even when the tab has no root clip, so the tabs below keep their places.
        y += kCampaignTabStep;
    }
    if (headers)
    {
        y += kCampaignHeaderGap;
        if (m_allyHeader.text != nullptr &&
            Localizer::FormatText(text, kHeaderFormat, m_environment->GetPartyMemberName(1)))
        {
            m_allyHeader.text->SetText(text.c_str());
        }
        SFCallSetMovieClipY(m_allyHeader.clip->GetClipPath(), m_allyHeader.clip, y);
        y += SFCallGetMovieClipHeight(m_allyHeader.clip->GetClipPath(), m_allyHeader.clip);
    }
    for (int32_t n = 0; n < m_allySquadCount && index < kMaxTabs; ++n, ++index)
    {
        if (SFWidget* root = m_tabs[index].root)
        {
            SFCallSetMovieClipY(root->GetClipPath(), root, y);
        }
        y += kCampaignTabStep;
    }
}

// Brings one tab up to date from a fresh description of its squad. Without a squad the portrait
// step hides the tab and the rest is skipped.
void BindingSquadTabs::RefreshTab(int32_t index, uint32_t now)
{
    SquadTab& tab = m_tabs[index];
    SquadTabSquadInfo info;
    const bool found =
        tab.squadId != Squad::InvalidID && m_environment->DescribeSquad(tab.squadId, m_mode, info);
    UpdatePortrait(tab, found ? &info : nullptr);
    if (!found)
    {
        return;
    }
    // UpdateRevivePanel uses the slider without a test, so this check is its precondition. Modes
    // without the panel have a null slider and skip it.
    if (tab.reviveSlider != nullptr)
    {
        UpdateRevivePanel(tab, info);
    }
    // Selection toggle
    if (tab.tabButton != nullptr)
    {
        // Set on each refresh from the real selection, so a toggle made by OnTabPressed holds just
        // until the next refresh confirms or undoes it.
        tab.tabButton->SetToggledOn(m_environment->IsSquadSelected(tab.squadId) &&
                                    tab.tabButton->IsEnabled());
    }
    // Owner markers
    const uint32_t local = m_environment->GetLocalPlayerId();
    // With an unknown owner neither marker is shown.
    Show(tab.allyMarker, info.ownerId != kInvalidPlayer && info.ownerId != local);
    Show(tab.selfMarker, info.ownerId != kInvalidPlayer && info.ownerId == local);
    // Suppression and unconsciousness, sent on change only
    if (info.hasCombatExt && info.suppressed != tab.suppressedShown)
    {
        tab.suppressedShown = info.suppressed;
        InvokeSquadTabs("Suppressed", {GFxValue::MakeBool(info.suppressed),
                                       GFxValue::MakeNumber(static_cast<double>(index))});
    }
    if (info.unconscious != tab.unconsciousShown)
    {
        tab.unconsciousShown = info.unconscious;
        InvokeSquadTabs("Unconscious", {GFxValue::MakeBool(info.unconscious),
                                        GFxValue::MakeNumber(static_cast<double>(index))});
    }
    UpdateHealthBar(tab, info, false);
    UpdateHealthFlash(tab, info);
    UpdateDecorator(tab, info);
    // Nameplate
    if (tab.nameplate->clip != nullptr)
    {
        tab.nameplate->clip->SetVisible(true);
    }
    // When the description sets no name, the text already on the plate is left alone.
    if (info.setsName)
    {
        SetText(tab.nameplate->text, info.name);
    }
    // Control group
    if (tab.hotkeyText != nullptr)
    {
        // Group 0 counts as a group; a negative number means that the squad is in none.
        tab.hotkeyText->SetVisible(info.controlGroup >= 0);
        if (info.controlGroup >= 0)
        {
            SetText(tab.hotkeyText, WholeNumber(info.controlGroup, 8));
        }
    }
    Show(tab.rallyPointMarker, info.rallyPointHere);
    if (IsBastionMode())
    {
        // UpdateEnergyBar relies on this test and uses the bar directly.
        if (tab.health->energyBar != nullptr)
        {
            UpdateEnergyBar(tab, info);
        }
        UpdateVoiceStates();
    }
    UpdateTrains(tab, now);
}

// A shorter form of RefreshTab for minions: it leaves out selection, owner markers, revive panel,
// control group, energy and item trains.
void BindingSquadTabs::RefreshMinion(int32_t index, int32_t minionIndex)
{
    SquadTab* minion = m_minionTabs[index][minionIndex].get();
    if (minion == nullptr)
    {
        return;
    }
    SquadTabSquadInfo info;
    // The parent's tab has to hold a squad as well, so minions vanish together with their parent.
    // The order of the tests spares the description when an id is invalid.
    const bool found = m_tabs[index].squadId != Squad::InvalidID &&
                       minion->squadId != Squad::InvalidID &&
                       m_environment->DescribeSquad(minion->squadId, m_mode, info);
    UpdatePortrait(*minion, found ? &info : nullptr);
    if (!found)
    {
        return;
    }
    if (info.hasCombatExt && info.suppressed != minion->suppressedShown)
    {
        minion->suppressedShown = info.suppressed;
        InvokeSquadTabs(
            "MinionSuppressed",
            {GFxValue::MakeBool(info.suppressed), GFxValue::MakeNumber(static_cast<double>(index)),
             GFxValue::MakeNumber(static_cast<double>(minionIndex))});
    }
    // With true the bar shows the squad's health totals, whatever the mode.
    UpdateHealthBar(*minion, info, true);
    UpdateHealthFlash(*minion, info);
    UpdateDecorator(*minion, info);
    Show(minion->nameplate->clip, true);
}

void BindingSquadTabs::UpdatePortrait(SquadTab& tab, const SquadTabSquadInfo* info)
{
    // No squad and no portrait are treated alike: the whole tab is hidden, not just its picture.
    if (info == nullptr || info->portraitPath.empty())
    {
        Show(tab.root, false);
        return;
    }
    Show(tab.root, true);
    if (tab.tabButton != nullptr)
    {
        tab.tabButton->SetStateImage(0, info->portraitPath.c_str());
    }
}

void BindingSquadTabs::UpdateRevivePanel(SquadTab& tab, const SquadTabSquadInfo& info)
{
    // In campaign types the panel is left as it is while no headquarters is tracked.
    if ((m_environment->GetGameType() & kCampaignTypes) != 0 && !m_environment->HasTrackedHQ())
    {
        return;
    }
    // Runs once when the squad becomes unconscious; reviveOpen keeps the opening animation from
    // starting again on later refreshes.
    if (info.unconscious && !tab.reviveOpen)
    {
        tab.reviveOpen = true;
        tab.reviveSlider->SetVisible(true);
        PlayLabel(tab.reviveSlider, "opening");
        if (tab.reviveProgress != nullptr)
        {
            // Starts from the full frame, 100; the code below sets the real value when the first
            // member has health.
            SFCallSetFrame(tab.reviveProgress->GetClipPath(), tab.reviveProgress, kFullRevive,
                           false);
        }
    }
    else if (!info.unconscious)
    {
        if (tab.reviveOpen)
        {
            tab.reviveOpen = false;
            tab.reviveSlider->SetVisible(false);
            PlayLabel(tab.reviveSlider, "closed");
        }
        return;
    }
    // The progress bar and the price are updated as a pair, and not at all if one of the two
    // widgets is missing.
    if (info.firstMemberHasHealth && tab.reviveProgress != nullptr &&
        tab.revivePriceText != nullptr)
    {
        tab.reviveProgress->SetVisible(true);
        // A depreciation of 0.25 gives frame 75, none gives 100. The clamp keeps values outside 0
        // to 1 from asking for a frame that is out of range.
        int32_t frame = static_cast<int32_t>(100.0f * (1.0f - info.resurrectDepreciation));
        frame = std::clamp(frame, 0, kFullRevive);
        tab.reviveProgress->SetFrame(frame, false);
        // The cast cuts the price to a whole number: 137.8 is shown as 137.
        SetText(tab.revivePriceText,
                WholeNumber(static_cast<int64_t>(info.reviveCost.requisition), 16));
    }
    // Comes last and overrides the showing above: an opened panel stays hidden while no member can
    // be revived.
    tab.reviveSlider->SetVisible(info.revivable);
}

void BindingSquadTabs::UpdateHealthBar(SquadTab& tab, const SquadTabSquadInfo& info,
                                       bool bastionLook)
{
    SquadTabHealthWidgets& health = *tab.health;
    float current = 0.0f;
    float maximum = 0.0f;
    // In campaign mode the bar stands for the leader and the small figures for the other men;
    // otherwise it shows the squad's totals.
    if (m_mode == SquadTabMode::Campaign && !bastionLook)
    {
        const int32_t limit = info.loadoutLimit;
        // One place of the limit belongs to the bar. With a limit of 4 and 3 members, figures 0 to
        // 2 are shown and the alive marks start at 4 - 3 = 1, so two of the three men are marked
        // alive.
        const int32_t pips = limit - 1;
        for (int32_t m = 0; m < SquadTabsPanel::kMen; ++m)
        {
            Show(health.men[m], m < pips);
            Show(health.alive[m], m >= limit - info.memberCount);
        }
        if (health.healthBar != nullptr)
        {
            // The figures take their room from the bar: a full width of 200 with 3 figures of 20
            // leaves 140.
            SFCallSetMovieClipWidth(
                health.healthBar->GetClipPath(), health.healthBar,
                health.healthBarWidth - static_cast<float>(pips) * health.manWidth);
        }
        if (!info.hasLeader)
        {
            Show(health.healthBar, false);
            return;
        }
        Show(health.healthBar, true);
        current = info.leaderHealth;
        maximum = info.leaderMaxHealth;
    }
    else
    {
        current = info.healthKnown ? info.healthCurrent : 0.0f;
        maximum = info.healthKnown ? info.healthMax : 0.0f;
    }
    // Hides the bar when there is no maximum to divide by; put this way round, the test also
    // catches a value that is not a number.
    if (!(maximum > 0.0f))
    {
        Show(health.healthBar, false);
        return;
    }
    if (health.healthBar != nullptr)
    {
        health.healthBar->SetVisible(true);
        health.healthBar->SetProgress(Clamp01(current / maximum));
    }
    // Fractions are cut off, so 249.7 reads 249. The text is set whether or not it is visible at
    // the moment.
    SetText(health.numbersText, WholeNumber(static_cast<int64_t>(current), 10));
}

void BindingSquadTabs::UpdateHealthFlash(SquadTab& tab, const SquadTabSquadInfo& info)
{
    // Compares the tab's health share with that of its last refresh. From 0.8 to 0.6 the damaged
    // clip plays, from 0.6 to 0.7 the healed one, and an equal share plays nothing. Unknown health
    // and a maximum of 0 count as a share of 0.
    tab.previousHealthFraction = tab.healthFraction;
    tab.healthFraction =
        info.healthKnown && info.healthMax != 0.0f ? info.healthCurrent / info.healthMax : 0.0f;
    if (tab.healthFraction < tab.previousHealthFraction)
    {
        PlayLabel(tab.health->damagedClip, "begin");
    }
    else if (tab.healthFraction > tab.previousHealthFraction)
    {
        PlayLabel(tab.health->healedClip, "begin");
    }
}

void BindingSquadTabs::UpdateDecorator(SquadTab& tab, const SquadTabSquadInfo& info)
{
    if (tab.decoratorImage == nullptr)
    {
        return;
    }
    // An empty path is passed on too; that is how a squad without a decorator loses the picture of
    // the one before it.
    tab.decoratorImage->SetImage(info.decoratorPath.c_str());
    if (!info.decoratorKeepsVisibility)
    {
        tab.decoratorImage->SetVisible(info.decoratorShown);
    }
}

void BindingSquadTabs::UpdateEnergyBar(SquadTab& tab, const SquadTabSquadInfo& info)
{
    SquadTabHealthWidgets& health = *tab.health;
    // Covers squads without energy and a maximum of 0, which must not reach the division below.
    if (!info.hasEnergy || !(info.energyMax > 0.0f))
    {
        health.energyBar->SetVisible(false);
        return;
    }
    const float energy = info.energy > 0.0f ? info.energy : 0.0f;
    health.energyBar->SetVisible(true);
    health.energyBar->SetProgress(Clamp01(energy / info.energyMax));
    SetText(health.energyNumbersText, WholeNumber(static_cast<int64_t>(energy), 10));
}

void BindingSquadTabs::UpdateVoiceStates()
{
    const uint32_t local = m_environment->GetLocalPlayerId();
    for (const SquadTabVoicePlayer& player : m_environment->GetVoicePlayers())
    {
        // Entries without a user are skipped.
        if (player.userId == 0)
        {
            continue;
        }
        int32_t index = 0;
        if (player.firstSquadId != Squad::InvalidID)
        {
            for (int32_t i = 0; i < kMaxTabs; ++i)
            {
                if (m_tabs[i].squadId == player.firstSquadId)
                {
                    index = i;
                    break;
                }
            }
        }
        // Remembered for OnVoiceButtonReleased, which has just the widget and needs to know whose
        // button it is.
        m_tabs[index].playerId = player.playerId;
        SetVoiceState(index, player.voiceState, player.voiceOption, player.playerId == local);
    }
}

void BindingSquadTabs::SetVoiceState(int32_t index, int32_t state, int32_t option, bool isLocal)
{
    // With push to talk on, neither the stored state nor the movie is touched.
    if (m_environment->IsPushToTalk())
    {
        return;
    }
    SquadTab& tab = m_tabs[index];
    // Keeps the talking animation from being cut short. The drop to kVoiceHas is ignored until the
    // movie reports a finished loop and OnVoiceAnimLooping sets the state to 0; the next update
    // then lets it through.
    if (tab.voiceState == kVoiceTalking && state == kVoiceHas)
    {
        return;
    }
    tab.voiceState = state;
    if (SFMovie* movie = FindSquadTabsMovie())
    {
        SFCallInvoke(movie, "Receive_UpdateVoice",
                     {GFxValue::MakeNumber(static_cast<double>(index)),
                      GFxValue::MakeNumber(static_cast<double>(state))});
    }
    m_environment->SetVoiceButtonTooltip(tab.voiceButton, option, isLocal);
}

// Steps each item train through its cycle: idle with a timer of 0, waiting after an arrival,
// departing, then idle again.
void BindingSquadTabs::UpdateTrains(SquadTab& tab, uint32_t now)
{
    for (int32_t t = 0; t < SquadTab::kTrains; ++t)
    {
        SquadTabConsumableTrain& train = tab.trains[t];
        // A timer of 0 means nothing is pending, so such trains are passed over whatever the time.
        if (train.timerMs == 0 || now < train.timerMs)
        {
            continue;
        }
        // The wait after the last arrival is over: the cars leave together, and no new ones are
        // taken until the departure time has passed as well.
        if (train.accepting && train.carsInUse > 0)
        {
            train.timerMs = now + kTrainDepartureMs;
            train.accepting = false;
            for (int32_t c = 0; c < train.carsInUse && c < SquadTab::kCars; ++c)
            {
                PlayLabel(tab.cars[t][c], "departing");
            }
        }
        else
        {
            // The departure is over. The cars are free again and OnConsumableArrived may fill the
            // train from car 0.
            train.accepting = true;
            train.carsInUse = 0;
            train.timerMs = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Event-driven display

void BindingSquadTabs::OnSquadLevelledUp(uint32_t squadId, int32_t level)
{
    for (int32_t i = 0; i < GetTabCount(); ++i)
    {
        SquadTab& tab = m_tabs[i];
        // Both widgets are needed, as the number is part of the animation that shows it. Minion
        // tabs are not searched here.
        if (tab.squadId != squadId || tab.levelNumberText == nullptr || tab.levelUpClip == nullptr)
        {
            continue;
        }
        tab.levelNumberText->SetText(WholeNumber(level, 8).c_str());
        PlayLabel(tab.levelUpClip, "levelled_up");
    }
}

void BindingSquadTabs::OnConsumableArrived(uint32_t squadId, const char* imageName)
{
    if (squadId == Squad::InvalidID)
    {
        return;
    }
    for (int32_t i = 0; i < GetTabCount(); ++i)
    {
        SquadTab& tab = m_tabs[i];
        if (tab.squadId != squadId)
        {
            continue;
        }
        for (int32_t t = 0; t < SquadTab::kTrains; ++t)
        {
            SquadTabConsumableTrain& train = tab.trains[t];
            // A departing or full train is passed over in favour of the next one. When none has
            // room, the loop ends and the icon is not shown.
            if (!train.accepting || train.carsInUse >= SquadTab::kCars)
            {
                continue;
            }
            // Taken before the count goes up: with two cars in use, the new icon goes into car 2,
            // the third.
            const int32_t car = train.carsInUse;
            // If one of the widgets is missing, the count and the timer stay as they are and the
            // item is not shown.
            if (tab.carIcons[t][car] != nullptr && tab.cars[t][car] != nullptr)
            {
                ++train.carsInUse;
                tab.carIcons[t][car]->SetImage(imageName != nullptr ? imageName : "");
                PlayLabel(tab.cars[t][car], "arriving");
                // Each arrival starts the wait anew, so items that come in quick succession leave
                // together, one wait after the last of them.
                train.timerMs = m_environment->GetTimeMilliseconds() + kTrainArrivalMs;
            }
            return;
        }
        return;
    }
}

void BindingSquadTabs::RunLevelUpTask(const BindingHost& host, uint32_t squadId, int32_t level)
{
    // The binding is looked up when the task runs, so no pointer to it has to be kept from the
    // time the event happened. A missing binding or movie makes the task do nothing.
    auto* tabs = dynamic_cast<BindingSquadTabs*>(host.GetFieldBinding(BindingHostField::SquadTabs));
    if (tabs != nullptr && FindSquadTabsMovie() != nullptr)
    {
        tabs->OnSquadLevelledUp(squadId, level);
    }
}

void BindingSquadTabs::RunItemArrivalTask(const BindingHost& host, uint32_t squadId,
                                          const char* imageName)
{
    auto* tabs = dynamic_cast<BindingSquadTabs*>(host.GetFieldBinding(BindingHostField::SquadTabs));
    if (tabs != nullptr && FindSquadTabsMovie() != nullptr)
    {
        tabs->OnConsumableArrived(squadId, imageName);
    }
}

// ---------------------------------------------------------------------------------------------
// Input

void BindingSquadTabs::OnTabPressed(SFWidget* widget, const char* argument)
{
    // Past this point the widget is not null, so it cannot match the null button pointers of tabs
    // that lack one.
    if (widget == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    for (int32_t i = 0; i < GetTabCount(); ++i)
    {
        SquadTab& tab = m_tabs[i];
        const bool queueHeld = m_environment->IsKeyDown(kQueueKey);
        const bool secondHeld = m_environment->IsKeyDown(kSecondKey);
        if (widget == tab.tabButton)
        {
            BindingHost* host = GetHost();
            // While a target is being chosen, a press on a tab counts as a pick of that squad in
            // the world and leaves the selection alone. A tab that yields no pick swallows the
            // press.
            if (host != nullptr && host->GetTargetingBinding() != nullptr)
            {
                Math::Vector3f position;
                UIEntity* first = nullptr;
                if (tab.squadId != Squad::InvalidID &&
                    m_environment->GetPickOf(tab.squadId, position, first))
                {
                    host->OnWorldPick(position, first, true);
                    return;
                }
                continue;
            }
            // A squad inside a hold cannot be selected by itself; SelectHoldOf turns to the hold
            // and answers true, which ends the handling for this button.
            if (tab.squadId != Squad::InvalidID && m_environment->SelectHoldOf(tab.squadId))
            {
                continue;
            }
            if (queueHeld || secondHeld)
            {
                // The button is flipped right away and the selection changed to match; the next
                // refresh reads the real selection again.
                tab.tabButton->SetToggledOn(!tab.tabButton->IsToggledOn());
                m_environment->ToggleSquadInSelection(tab.squadId);
            }
            else
            {
                // A press on a tab already toggled on moves the camera. That happens before the
                // selection is narrowed to this squad, so the camera goes by the selection as it
                // was.
                if (tab.tabButton->IsToggledOn())
                {
                    m_environment->CentreOnSelection();
                }
                else if (tab.tabButton->IsEnabled())
                {
                    tab.tabButton->SetToggledOn(true);
                }
                m_environment->SelectSquadOnly(tab.squadId);
            }
        }
        if (widget == tab.reviveButton && GetHost() != nullptr)
        {
            // The press is queued with the tab's index because reviving needs an update context,
            // for the player's resources and for sending the command, and a widget event brings
            // none.
            GetHost()->QueueWidgetPress(this, i);
        }
        if (IsBastionMode() && i < kBastionTabs)
        {
            for (const std::unique_ptr<SquadTab>& minion : m_minionTabs[i])
            {
                // A minion's button moves the camera to it and does not change the selection.
                if (minion != nullptr && widget == minion->tabButton &&
                    minion->squadId != Squad::InvalidID &&
                    m_environment->SquadExists(minion->squadId))
                {
                    m_environment->CentreOnSquad(minion->squadId);
                }
            }
        }
    }
}

void BindingSquadTabs::OnTabRollOver(SFWidget* widget)
{
    const bool bastion = (m_environment->GetGameType() & kBastionTypes) != 0;
    for (int32_t i = 0; i < kMaxTabs; ++i)
    {
        SquadTab& tab = m_tabs[i];
        // Tabs without a button hold a null pointer, which a null widget would match; hence the
        // separate test.
        if (widget == nullptr || widget != tab.tabButton)
        {
            continue;
        }
        if (bastion)
        {
            Show(tab.health->energyNumbersText, true);
        }
        Show(tab.health->numbersText, true);
        m_hoveredTab = i;
    }
}

void BindingSquadTabs::OnTabRollOut(SFWidget* widget)
{
    // Cleared before the search, so no squad counts as hovered even when the widget matches no
    // tab.
    m_hoveredTab = -1;
    const bool bastion = (m_environment->GetGameType() & kBastionTypes) != 0;
    for (SquadTab& tab : m_tabs)
    {
        if (widget == nullptr || widget != tab.tabButton)
        {
            continue;
        }
        if (bastion)
        {
            Show(tab.health->energyNumbersText, false);
        }
        Show(tab.health->numbersText, false);
    }
}

// Carries out a queued revive press. The argument is the tab index that OnTabPressed handed to the
// host.
void BindingSquadTabs::OnWidgetPressed(const BindingUpdateContext& context, int32_t argument)
{
    if (argument < 0 || argument >= GetTabCount())
    {
        return;
    }
    const SquadTab& tab = m_tabs[argument];
    // The tab may have changed since the press was queued, so its button and squad are tested
    // again here.
    if (tab.reviveButton == nullptr || tab.squadId == Squad::InvalidID)
    {
        return;
    }
    SquadTabSquadInfo info;
    // Described afresh, so that the price and the health test are those of this moment and not of
    // the last refresh.
    if (!m_environment->DescribeSquad(tab.squadId, m_mode, info))
    {
        return;
    }
    const ResourceAmount available = m_environment->GetLocalResources(context);
    const float cost[4] = {info.reviveCost.requisition, info.reviveCost.power,
                           info.reviveCost.popcap, info.reviveCost.grakka};
    const float have[4] = {available.requisition, available.power, available.popcap,
                           available.grakka};
    // Finds the first resource that falls short, in the order of the arrays. A cost of 200, 0, 0,
    // 50 against 150, 0, 0, 0 stops at index 0, and the other shortage is not reported. Having
    // exactly the price is enough.
    int32_t missing = -1;
    for (int32_t r = 0; r < 4; ++r)
    {
        if (cost[r] > have[r])
        {
            missing = r;
            break;
        }
    }
    if (missing < 0)
    {
        // Affordable, but without health on the first member no command is sent, and no message is
        // shown either.
        if (info.firstMemberHasHealth)
        {
            m_environment->SubmitRevive(context, tab.squadId);
        }
        return;
    }
    // Indexed like the cost array. The 0 in the third place means that a shortage of popcap gets
    // no message.
    static constexpr uint32_t kErrors[4] = {9109821, 9109822, 0, 9109825};
    if (kErrors[missing] != 0)
    {
        m_environment->ShowResourceError(kErrors[missing]);
    }
}

void BindingSquadTabs::OnVoiceButtonReleased(SFWidget* widget, const char* /*argument*/)
{
    for (int32_t i = 0; i < kBastionTabs; ++i)
    {
        const SquadTab& tab = m_tabs[i];
        if (widget == nullptr || widget != tab.voiceButton)
        {
            continue;
        }
        // The local player's own button does nothing, nor does one that has not been given a
        // player by UpdateVoiceStates.
        if (tab.playerId == kInvalidPlayer || tab.playerId == m_environment->GetLocalPlayerId())
        {
            continue;
        }
        m_environment->RunVoiceButtonAction(tab.playerId);
    }
}

// Called by the movie with a tab index as text. The text comes from outside this class, so it is
// parsed and checked against the array before use: "3" names tab 3, while an empty text is
// ignored.
void BindingSquadTabs::OnVoiceAnimLooping(const char* text)
{
    int index = -1;
    if (text == nullptr || std::sscanf(text, "%d", &index) != 1 || index < 0 || index >= kMaxTabs)
    {
        return;
    }
    // Other states stay; just the talking state is ended, which opens the way for SetVoiceState.
    if (m_tabs[index].voiceState == kVoiceTalking)
    {
        m_tabs[index].voiceState = 0;
    }
}

const Squad* BindingSquadTabs::GetHoveredSquad() const
{
    if (m_hoveredTab < 0 || m_hoveredTab >= kMaxTabs ||
        m_tabs[m_hoveredTab].squadId == Squad::InvalidID)
    {
        return nullptr;
    }
    // The id is resolved at the time of the call, so a squad that has gone gives null instead of
    // an old pointer.
    return g_World != nullptr ? g_World->GetSquadFromID(m_tabs[m_hoveredTab].squadId) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The running in-game interface's environment

namespace
{
constexpr uint32_t kEnergyModifier = 11;
// Two bits that are tested together: the flags have to hold both, not just one of them.
constexpr uint32_t kSpawnedBits = 0x18;

// Finds a squad's extension by id; a missing squad or controller gives null, which callers treat
// like a missing extension.
Extension* SquadExtOf(const Squad* squad, int32_t id)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? controller->QI(id) : nullptr;
}

// Answers the binding's questions from the game's global objects. They are looked up on each call
// and nothing is stored, so each may be absent and every answer has a value for that case.
class ModUISquadTabsEnvironment final : public SquadTabsEnvironment
{
public:
    uint32_t GetGameType() const override { return ModMatchRules::Instance().GetGameType(); }
    bool IsArmyBuilderEnabled() const override
    {
        const CampaignManager* manager = CampaignManager::Instance();
        const CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
        const CampaignDescription* description =
            state != nullptr ? state->GetCampaignRecord() : nullptr;
        return description != nullptr && description->IsArmyBuilder();
    }
    bool IsNetworkCampaign() const override
    {
        const CampaignManager* manager = CampaignManager::Instance();
        return manager != nullptr && CampaignNetworkHasValidID(manager->GetNetwork());
    }
    bool IsPlaying(const BindingUpdateContext& context) const override
    {
        const ModPlayer* local = context.GetLocalPlayer();
        if (local == nullptr || local->IsOutOfGame())
        {
            return false;
        }
        const ModUI* ui = ModUI::Instance();
        const UIInterface* game = ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
        // A missing interface counts as playing; just a running playback makes the tabs inactive
        // here.
        return game == nullptr || !game->IsPlayback();
    }
    uint32_t GetLocalPlayerId() const override
    {
        const ModUI* ui = ModUI::Instance();
        const Player* local = ui != nullptr ? ui->GetLocalPlayer() : nullptr;
        return local != nullptr ? local->GetID() : kInvalidPlayer;
    }
    uint32_t GetTimeMilliseconds() const override { return Plat::Time::GetTimeMilliseconds(); }
    bool IsKeyDown(int32_t keyCode) const override
    {
        // The queue modifier is the shift key, the second modifier the control key.
        if (keyCode == BindingSquadTabs::kQueueKey)
        {
            return Plat::Input::IsKeyPressed(Plat::Key_Shift);
        }
        if (keyCode == BindingSquadTabs::kSecondKey)
        {
            return Plat::Input::IsKeyPressed(Plat::Key_Control);
        }
        return false;
    }
    bool IsPushToTalk() const override
    {
        // The settings may be asked for before they are loaded; until then push to talk counts as
        // off.
        if (!SystemConfig::IsInitialized())
        {
            return false;
        }
        return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey("PushToTalk")) ==
               1;
    }
    bool HasTrackedHQ() const override
    {
        const BindingBuildTech* buildTech = BuildTech();
        return buildTech != nullptr && buildTech->GetHQEntity() != Entity::InvalidID;
    }

    bool SquadExists(uint32_t squadId) const override { return FindSquad(squadId) != nullptr; }
    uint32_t GetSquadOwner(uint32_t squadId) const override
    {
        const Squad* squad = FindSquad(squadId);
        return squad != nullptr ? squad->GetOwnerID() : kInvalidPlayer;
    }
    int32_t GetRelationshipToLocal(uint32_t squadId) const override
    {
        const Squad* squad = FindSquad(squadId);
        const ModWorld* world = ModWorld::Instance();
        const uint32_t local = GetLocalPlayerId();
        // Without a squad, a world or a local player there is nothing to compare, and the
        // undefined answer keeps the squad out of the allied tabs.
        if (squad == nullptr || world == nullptr || local == kInvalidPlayer)
        {
            return ModAlliance::R_UNDEFINED;
        }
        if (squad->GetOwnerID() != kInvalidPlayer)
        {
            return world->GetAlliance().GetRelationshipByID(squad->GetOwnerID(), local);
        }
        // A squad without an owner has no player to look up, so its relation is taken from team
        // zero.
        return world->GetAlliance().GetRelationshipToTeamZero(world->GetPlayerFromID(local));
    }
    bool DescribeSquad(uint32_t squadId, SquadTabMode mode, SquadTabSquadInfo& out) override;
    bool IsSquadSelected(uint32_t squadId) const override
    {
        NewSelectionCL* selection = Selection();
        const UISquad* squad = FindUISquad(squadId);
        return selection != nullptr && squad != nullptr && selection->IsSquadSelected(squad);
    }

    bool GetPickOf(uint32_t squadId, Math::Vector3f& position, UIEntity*& first) override
    {
        const UISquad* squad = FindUISquad(squadId);
        if (squad == nullptr)
        {
            return false;
        }
        position = squad->GetPosition();
        // An empty squad still gives a pick: the position counts and the entity is null.
        first =
            squad->GetMembers().empty() ? nullptr : const_cast<UIEntity*>(squad->GetMembers()[0]);
        return true;
    }
    // Tells whether the squad sits in a hold, not whether something was selected. OnTabPressed
    // takes true as a handled press and then leaves the squad itself alone.
    bool SelectHoldOf(uint32_t squadId) override
    {
        const Squad* squad = FindSquad(squadId);
        if (squad == nullptr)
        {
            return false;
        }
        const Entity* hold = nullptr;
        if (IsSquadInHold(squad))
        {
            const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
            hold = holdable != nullptr ? holdable->GetHoldEntity() : nullptr;
        }
        else if (FindSharedHoldOwner(squad) == nullptr)
        {
            return false;
        }
        // A shared hold keeps no entity list of its own: nothing to select.
        NewSelectionCL* selection = Selection();
        ModUI* ui = ModUI::Instance();
        const UIWorld* mirror = ui != nullptr ? ui->GetUIWorld() : nullptr;
        // The squad is in a hold, but there is no entity or no interface to act on: the press is
        // still taken, and the selection stays as it was.
        if (hold == nullptr || selection == nullptr || mirror == nullptr)
        {
            return true;
        }
        selection->ClearSelection();
        // The selection works on the interface's own entities, so the hold is looked up there by
        // id.
        if (const UIEntity* entity = mirror->FindUIEntity(hold->GetID()))
        {
            selection->AddEntity(entity);
        }
        ui->CentreCamera(hold->GetPosition());
        return true;
    }
    void ToggleSquadInSelection(uint32_t squadId) override
    {
        NewSelectionCL* selection = Selection();
        const UISquad* squad = FindUISquad(squadId);
        if (selection == nullptr || squad == nullptr)
        {
            return;
        }
        if (selection->IsSquadSelected(squad))
        {
            selection->RemoveSquad(squad);
        }
        else
        {
            selection->AddSquad(squad);
        }
    }
    void SelectSquadOnly(uint32_t squadId) override
    {
        NewSelectionCL* selection = Selection();
        if (selection == nullptr)
        {
            return;
        }
        selection->ClearSelection();
        // The old selection is already cleared, so a squad without a counterpart in the interface
        // leaves nothing selected.
        if (const UISquad* squad = FindUISquad(squadId))
        {
            selection->AddSquad(squad);
        }
    }
    void CentreOnSelection() override
    {
        if (ModUI* ui = ModUI::Instance())
        {
            ui->CentreCameraOnSelection();
        }
    }
    void CentreOnSquad(uint32_t squadId) override
    {
        const Squad* squad = FindSquad(squadId);
        ModUI* ui = ModUI::Instance();
        if (squad != nullptr && ui != nullptr)
        {
            ui->CentreCamera(GetSquadPosition(*squad));
        }
    }
    ResourceAmount GetLocalResources(const BindingUpdateContext& context) const override
    {
        const CommandIssueProxy* proxy = context.GetProxy();
        // Asks the proxy that also sends the commands. Without one, a default amount is compared
        // with the price.
        return proxy != nullptr ? proxy->GetPredictedResources() : ResourceAmount();
    }
    void SubmitRevive(const BindingUpdateContext& context, uint32_t squadId) override
    {
        const Squad* squad = FindSquad(squadId);
        const ModPlayer* local = context.GetLocalPlayer();
        CommandIssueProxy* proxy = context.GetProxy();
        if (squad == nullptr || local == nullptr || proxy == nullptr)
        {
            return;
        }
        // Issued for the player; the squad to revive and the place go along as custom data.
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_ResurrectHero, false, local, *local);
        SquadCustomData data;
        data.squad = ConstSquadPointer(squad);
        if (const BindingBuildTech* buildTech = BuildTech())
        {
            // The revive position is that of the tracked headquarters. Without the build binding
            // the position keeps its default value.
            data.position = buildTech->GetHQPosition();
        }
        // An unmade or unpacked command is dropped. Otherwise ownership passes to the proxy, and
        // the command must not be touched afterwards.
        if (command != nullptr && PackCustomData(*command, data))
        {
            proxy->SendPrepared(std::move(command));
        }
    }
    void ShowResourceError(uint32_t stringId) override
    {
        if (auto* prompt =
                FindHUDBinding<BindingResourceErrorPrompt>(BindingHostField::ResourceErrorPrompt))
        {
            prompt->ShowRequirement(Localizer::GetString(stringId));
        }
    }

    std::vector<SquadTabVoicePlayer> GetVoicePlayers() const override
    {
        // The voice-chat manager keeps no user states yet: no player shows a voice state.
        return {};
    }
    void RunVoiceButtonAction(uint32_t /*playerId*/) override {}
    void SetVoiceButtonTooltip(SFButton* /*button*/, int32_t /*voiceOption*/,
                               bool /*isLocal*/) override
    {
    }
    std::u16string GetPartyMemberName(int32_t /*member*/) const override
    {
        return std::u16string();
    }

private:
    // The tracked headquarters, alive with both spawned bits, rallies its production to the
    // squad (a squad target, or an entity target of one of its members).
    static bool IsRallyTargetOfHQ(const Squad& squad)
    {
        const BindingBuildTech* buildTech = BuildTech();
        const World* world = g_World;
        const Entity* hq = buildTech != nullptr && world != nullptr &&
                                   buildTech->GetHQEntity() != Entity::InvalidID
                               ? world->GetEntityFromID(buildTech->GetHQEntity())
                               : nullptr;
        // The controller is tested as well, since the production queue is reached through it.
        if (hq == nullptr || (hq->GetEntityFlags() & kSpawnedBits) != kSpawnedBits ||
            hq->GetController() == nullptr)
        {
            return false;
        }
        // QI hands out a general extension pointer; the cast gives null both for a missing
        // extension and for one of another type.
        const auto* queue =
            dynamic_cast<const ProductionQueueExt*>(hq->GetController()->QI(EXTID_ProductionQueue));
        if (queue == nullptr)
        {
            return false;
        }
        const Target& target = queue->GetRallyTarget();
        if (target.GetKind() == Target::TK_Squad)
        {
            return target.GetSquad() == &squad;
        }
        const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
        // A rally on any one member counts for its whole squad, so the entity's squad id is
        // compared.
        return entity != nullptr && entity->GetSquadID() == squad.GetID();
    }
    static const Squad* FindSquad(uint32_t squadId)
    {
        const World* world = g_World;
        // Filters out the invalid id, so empty tabs do not reach the world's lookup.
        return world != nullptr && squadId != Squad::InvalidID ? world->GetSquadFromID(squadId)
                                                               : nullptr;
    }
    static const UISquad* FindUISquad(uint32_t squadId)
    {
        const ModUI* ui = ModUI::Instance();
        const UIWorld* mirror = ui != nullptr ? ui->GetUIWorld() : nullptr;
        return mirror != nullptr ? mirror->FindUISquad(squadId) : nullptr;
    }
    static NewSelectionCL* Selection()
    {
        const ModUI* ui = ModUI::Instance();
        return ui != nullptr ? ui->GetSelection() : nullptr;
    }
    static const BindingBuildTech* BuildTech()
    {
        const ModUI* ui = ModUI::Instance();
        const BindingHost* host = ui != nullptr ? ui->GetBindingHost() : nullptr;
        // The cast also accepts a null binding and then gives null, so callers have a single case
        // to test.
        return host != nullptr ? dynamic_cast<const BindingBuildTech*>(
                                     host->GetFieldBinding(BindingHostField::BuildTech))
                               : nullptr;
    }
};

// The squad's UI texture folder ("/"-ended) and the parts, kept within the path buffer.
std::string TabTexturePath(const SquadUIExtInfo& ui, std::initializer_list<std::string_view> parts)
{
    std::string path;
    // One less than the buffer size, which leaves room for a terminator.
    const size_t limit = SquadTabsPanel::kPathBuffer - 1;
    auto append = [&](std::string_view part)
    {
        // What does not fit is cut off: with 5 characters of room, a part of 11 adds its first 5
        // and later parts add nothing.
        const size_t room = limit > path.size() ? limit - path.size() : 0;
        path.append(part.substr(0, room));
    };
    append(ui.textureFolder);
    // The folder "ui/a" with the parts "squad_tabs/" and "x" becomes "ui/a/squad_tabs/x". An empty
    // folder gets no slash, so the path does not start with one.
    if (!path.empty() && path.back() != '/')
    {
        append("/");
    }
    for (std::string_view part : parts)
    {
        append(part);
    }
    return path;
}

// Gathers all that a tab shows of one squad in a single pass. The mode decides on three parts: the
// leader's health, the rule for the decorator and the source of the name. When the squad is not
// found, it returns false and leaves out unchanged.
bool ModUISquadTabsEnvironment::DescribeSquad(uint32_t squadId, SquadTabMode mode,
                                              SquadTabSquadInfo& out)
{
    const Squad* squad = FindSquad(squadId);
    if (squad == nullptr)
    {
        return false;
    }
    // Starts from default values, so nothing from an earlier squad remains in the fields that are
    // skipped below.
    out = SquadTabSquadInfo();
    out.ownerId = squad->GetOwnerID();
    const SquadUIExtInfo* ui = GetSquadUIExtInfo(squad);
    if (ui != nullptr && !ui->iconName.empty())
    {
        out.portraitPath = TabTexturePath(*ui, {"squad_tabs/", ui->iconName});
    }
    out.hasCombatExt = SquadExtOf(squad, SEXTID_CombatBehaviour) != nullptr;
    // Suppression is asked for just when the squad has the combat extension; hasCombatExt also
    // tells the binding whether the answer means anything.
    out.suppressed = out.hasCombatExt && IsSquadSuppressed(squad);
    out.unconscious = SquadHasHunkeringUnconsciousMember(squad);
    out.healthKnown = GetSquadHealthTotals(squad, out.healthCurrent, out.healthMax);
    const World* world = g_World;
    const std::vector<uint32_t>& members = squad->GetMemberIDs();
    out.memberCount = static_cast<int32_t>(members.size());
    if (mode == SquadTabMode::Campaign)
    {
        const auto* loadout =
            dynamic_cast<const SquadLoadoutExt*>(SquadExtOf(squad, SEXTID_Loadout));
        // A squad without the loadout extension, or one whose extension is of another type, gets a
        // limit of 0.
        out.loadoutLimit = loadout != nullptr ? loadout->GetTotalLoadoutLimit() : 0;
        const Entity* leader = FindLeaderEntityInGroup(*squad);
        const HealthExt* health = leader != nullptr ? QueryEntityExt0(leader) : nullptr;
        // A leader without health counts as no leader, and UpdateHealthBar then hides the bar.
        if (health != nullptr)
        {
            out.hasLeader = true;
            out.leaderHealth = health->GetHealth();
            out.leaderMaxHealth = health->GetMaxHealth();
        }
    }
    if (const SquadEnergyExt* energy = GetSquadEnergyExt(squad))
    {
        out.hasEnergy = true;
        // The modified value may fall below 0 and is raised to it; the maximum is taken without
        // the modifier.
        out.energy = std::max(0.0f, ModifySquadValue(energy->GetEnergy(), squad, kEnergyModifier));
        out.energyMax = energy->GetMaxEnergy();
    }
    const Entity* first =
        world != nullptr && !members.empty() ? world->GetEntityFromID(members.front()) : nullptr;
    // Stands for whether a revive can be sent at all: both the price display and OnWidgetPressed
    // depend on it.
    out.firstMemberHasHealth = first != nullptr && QueryEntityExt0(first) != nullptr;
    out.revivable = CanReviveAnySquadMember(squad, false);
    out.reviveCost = GetSquadReviveCost(squad);

    const uint32_t local = GetLocalPlayerId();
    // Without interface data there is no path to build; the picture is emptied, while the image's
    // visibility is left alone.
    if (ui == nullptr)
    {
        out.decoratorKeepsVisibility = true;
    }
    else if (mode == SquadTabMode::Campaign)
    {
        // With the icon "x", an own squad gets "decorators/x_self" below its folder and another
        // player's squad "decorators/x_ally".
        out.decoratorPath = TabTexturePath(
            *ui, {"decorators/", ui->iconName, out.ownerId == local ? "_self" : "_ally"});
        out.decoratorKeepsVisibility = true;
    }
    else
    {
        // Each later rule that applies replaces the name: the squad's decorator, the first
        // equipped wargear's replacement, then the last member's sergeant decorator.
        std::string decorator = ui->decoratorName;
        // Chosen by the wargear, used for the members: it decides which of two sergeant names is
        // read in the loop below.
        bool combine = false;
        if (const auto* wargear =
                dynamic_cast<const SquadWargearExt*>(SquadExtOf(squad, SEXTID_Wargear)))
        {
            combine = wargear->GetCombinationDecorator();
            const std::string replacement = wargear->GetReplacementDecorator();
            // An empty replacement keeps the name found so far; the sergeant rule below treats
            // empty names the same way.
            decorator = replacement.empty() ? decorator : replacement;
        }
        for (const uint32_t id : members)
        {
            const Entity* member = world != nullptr ? world->GetEntityFromID(id) : nullptr;
            const UIExtInfo* memberUI =
                member != nullptr ? GetUIExtInfoOrNull(member->GetBlueprint()) : nullptr;
            if (memberUI == nullptr)
            {
                continue;
            }
            const std::string& sergeant = combine ? memberUI->sergeantCombinationDecorator
                                                  : memberUI->sergeantReplacementDecorator;
            // The loop does not stop at a match. With the squad's name "a", a wargear replacement
            // "b" and sergeants "", "c", "d" and "", the result is "d".
            decorator = sergeant.empty() ? decorator : sergeant;
        }
        // "_self" ends the path the rules built; without one the image is unloaded (a bare
        // "_self" names no picture).
        if (!decorator.empty())
        {
            out.decoratorPath = TabTexturePath(*ui, {"decorators/", decorator, "_self"});
        }
        // Applied by UpdateDecorator, since decoratorKeepsVisibility is left at its default in
        // this branch.
        out.decoratorShown = !ui->simpleDecorator;
    }

    if (mode == SquadTabMode::Campaign)
    {
        LocString name;
        // The result of the lookup decides whether RefreshTab writes the name; the text copied
        // below has no effect when it failed.
        out.setsName = HUDQueries::GetForceCommanderName(squad->GetBlueprint(), name);
        out.name = name.GetText();
    }
    else if (mode == SquadTabMode::Bastion && world != nullptr)
    {
        if (const Player* owner = world->GetPlayerFromID(out.ownerId))
        {
            out.setsName = true;
            out.name = owner->GetName().GetText();
        }
    }
    out.rallyPointHere = IsRallyTargetOfHQ(*squad);
    if (NewSelectionCL* selection = Selection())
    {
        const std::vector<int32_t> groups =
            selection->GetControlGroupsOfSquad(FindUISquad(squadId));
        // A squad may be in several control groups, but the tab has room for one number: the first
        // in the list is shown, and -1 stands for none.
        out.controlGroup = groups.empty() ? -1 : groups.front();
    }
    return true;
}
}  // namespace

std::unique_ptr<SquadTabsEnvironment> SquadTabsEnvironment::MakeDefault()
{
    // Defined down here because the class it makes is local to this part of the code; the
    // binding's constructor knows it just through the interface.
    return std::make_unique<ModUISquadTabsEnvironment>();
}

/*
 * Shows the end-of-mission screen of a campaign game, first a results page and then a squad
 * summary, and afterwards leaves for the campaign. `IsActive` decides whether the screen is due
 * and records victory or defeat in `m_won`, which `Bind` and nearly all later steps read. `Bind`
 * finds the widgets, fills them from the `DebriefCampaign` object and starts the results page.
 * From there `m_phase` drives the flow: continue presses move it from results to summary to
 * closing, and callbacks from the movie report when animations end. The game is left from the
 * callback that ends the closing animation, or after an ending movie if one was started.
 */
#include "game/gamemodui/bindings/bindingdebrief.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/localizer/localizer.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"
#include "game/gamemodui/panels/timelinepanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// A mask of two bits, 2 and 8, of which a game type needs at least one: type 8 passes (8 & 0xA =
// 8), type 4 does not (4 & 0xA = 0). Both the activity test and the quick-load button use it.
constexpr int32_t kCampaignTypes = 0xA;
// Growth of a fractional attribute at or below this counts as none, so float rounding alone does
// not show a gain.
constexpr float kFractionEpsilon = 0.000001f;
constexpr size_t kNumberCapacity = 64;

// Names under which the movie calls back. The same strings serve to add and to remove the
// callbacks, so a changed name must still match the one the movie raises.
constexpr const char* kOnRewardPanelShown = "OnRewardPanelShown";
constexpr const char* kOnCloseAnimEnd = "OnDebriefingCloseAnimEnd";
constexpr const char* kOnSquadSummaryFadeIn = "OnSquadSummaryFadeIn";

Dictionary::Key Key(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// Builds the clip path of a squad slot with a two-digit number: squad 3 with "/name" gives
// "/debriefing/body/squad_summary/squad_03/name". An empty `rest` gives the slot's own clip. A
// path longer than the buffer would be cut by snprintf, so check the size when adding deeper
// clips.
std::string SquadPath(int32_t squad, const char* rest)
{
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), "/debriefing/body/squad_summary/squad_%02d%s",
                  static_cast<int>(squad), rest);
    return buffer;
}

// This and the next helpers accept null, so the filling code can run for clips that were not found
// without testing each one.
void Show(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

void Enable(SFWidget* widget, bool enabled)
{
    if (widget != nullptr)
    {
        widget->SetEnabled(enabled);
    }
}

void SetText(SFText* text, const char16_t* value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

std::u16string IntegerText(int64_t value)
{
    // Zeroed first, so the text is empty rather than garbage if the conversion writes nothing. The
    // capacity leaves ample room for the digits of a 64-bit number with its sign and separators.
    char16_t buffer[kNumberCapacity] = {};
    Localizer::ConvertNumber2Localized(value, buffer, kNumberCapacity);
    return buffer;
}

std::u16string DecimalText(float value, int decimals)
{
    char16_t buffer[kNumberCapacity] = {};
    Localizer::ConvertNumber2Localized(value, decimals, buffer, kNumberCapacity);
    return buffer;
}

// Reads back what `HoldBlueprint` stored. The user pointer is untyped, so pass only widgets whose
// user pointer is written by `HoldBlueprint`; any other content would be cast to the wrong type.
const PropertyBagGroup* HeldBlueprint(const SFWidget* widget)
{
    return widget != nullptr ? static_cast<const PropertyBagGroup*>(widget->GetUserPointer())
                             : nullptr;
}

// Keeps a wargear blueprint on its icon so that the hover handler, which receives just the widget,
// can find it. The widget does not own the blueprint. The const is cast away for storage and
// restored by `HeldBlueprint`.
void HoldBlueprint(SFWidget* widget, const PropertyBagGroup* blueprint)
{
    if (widget != nullptr)
    {
        widget->SetUserPointer(const_cast<PropertyBagGroup*>(blueprint));
    }
}

// Shared by all bindings of the process. The one-argument constructor hands it to the running
// campaign, so hooks set before a binding is built reach that binding.
DebriefAppHooks g_appHooks;
}  // namespace

BindingDebrief::BindingDebrief(BindingHost* host)
    : BindingDebrief(host, MakeRunningDebriefCampaign(g_appHooks))
{
}

// Takes ownership of the campaign source, which the methods use without a null test, so it must
// not be null. The other constructor comes through here with the running game's source.
BindingDebrief::BindingDebrief(BindingHost* host, std::unique_ptr<DebriefCampaign> campaign)
    : Binding(host), m_campaign(std::move(campaign))
{
}

BindingDebrief::~BindingDebrief()
{
    // Covers a binding destroyed without `Unbind`: the movie's delegates hold a pointer to this
    // object and must not outlive it. After an `Unbind` the call does nothing, because the movie
    // id is already 0.
    UnregisterEvents();
}

void BindingDebrief::SetAppHooks(const DebriefAppHooks& hooks)
{
    g_appHooks = hooks;
}

// ---------------------------------------------------------------------------------------------
// Activity

bool BindingDebrief::IsActive(const BindingUpdateContext& context)
{
    if ((m_campaign->GetGameType() & kCampaignTypes) == 0 || !m_campaign->HasCampaign())
    {
        return false;
    }
    bool won = false;
    bool lost = false;
    if (!m_campaign->ReadPlayerResult(context, won, lost))
    {
        return false;
    }
    // Stored even when the method goes on to return false. `Bind` does not work out the result
    // itself, so this method has to run before it.
    m_won = won;
    return !m_campaign->IsCampaignComplete() && (lost || won);
}

// Fills the whole results page before any animation starts. The order matters in places: the
// picked-up wargear must be read before its page and the arrows are set, and the guest reward
// panel is hidden before `FillGuestReward` may show it.
bool BindingDebrief::Bind()
{
    FindWidgets();
    DebriefMission mission;
    if (!m_campaign->ReadMission(mission))
    {
        // Without mission data the binding still counts as bound, but nothing is filled, no music
        // starts and the phase is left as it was.
        return true;
    }
    m_campaign->PlayResultMusic(m_won);
    FillMission(mission);
    if (m_won)
    {
        FillReward();
    }
    else
    {
        Show(m_rewardClip, false);
    }

    // The victory and defeat clips lie in the movie side by side, so one set is shown and the
    // other hidden explicitly each time.
    Show(m_complete.group, m_won);
    Show(m_extraction.group, !m_won);
    ShowHeaderClips(true, m_won);
    ShowHeaderClips(false, !m_won);
    Show(m_squadHeader, false);
    Show(m_fade, false);
    m_rewardPanelShown = false;

    // Puts the row on this frame without playing from it.
    SetLabel(m_wargearRow, "right_press", false);
    m_pickedUp = m_campaign->ReadPickedUpWargear();
    FillWargearPage(m_wargearPage);
    UpdateArrows();
    Show(m_coopGroup, false);
    if (m_won)
    {
        FillGuestReward();
    }

    // Set before the page opens because the hover handler of the guest reward accepts events in
    // this phase alone.
    m_phase = kPhaseResults;
    SetTimelinesPlaying(true);
    ShowResults();
    return true;
}

// Undoes `Bind`. The movie's callbacks go before the widget pointers they work with are released.
void BindingDebrief::Unbind()
{
    SetTimelinesPlaying(false);
    UnregisterEvents();
    ReleaseWidgets();
    Binding::Unbind();
}

// ---------------------------------------------------------------------------------------------
// Widgets

void BindingDebrief::FindWidgets()
{
    FindWidget(Key("/debriefing"), m_root);
    FindWidget(Key("/fade_to_black"), m_fade);
    FindImage(Key("/debriefing/standard_victory"), m_victoryImages[0]);
    FindImage(Key("/debriefing/light_victory"), m_victoryImages[1]);
    FindImage(Key("/debriefing/header_victory"), m_victoryImages[2]);
    FindImage(Key("/debriefing/standard_defeat"), m_defeatImages[0]);
    FindImage(Key("/debriefing/light_defeat"), m_defeatImages[1]);
    FindImage(Key("/debriefing/header_defeat"), m_defeatImages[2]);
    FindWidget(Key("/debriefing/body"), m_body);

    const SFWidget::HoverDelegate rollOverSound(&PlayRollOverSound);
    if (FindButton(Key("/debriefing/body/continue_btn"), m_continue))
    {
        m_continue->SetPressDelegate(SFWidget::Press_Release,
                                     fastdelegate::MakeDelegate(this, &BindingDebrief::OnContinue));
        m_continue->SetHoverDelegate(SFWidget::Hover_RollOver, rollOverSound);
    }
    if (FindButton(Key("/debriefing/body/restart_btn"), m_restart))
    {
        m_restart->SetPressDelegate(SFWidget::Press_Release,
                                    fastdelegate::MakeDelegate(this, &BindingDebrief::OnRestart));
        m_restart->SetHoverDelegate(SFWidget::Hover_RollOver, rollOverSound);
        // Restart and quick load stay hidden on the results page; `OnContinue` shows them with the
        // summary when the game is offline.
        m_restart->SetVisible(false);
    }
    if (FindButton(Key("/debriefing/body/quick_load_btn"), m_quickLoad))
    {
        m_quickLoad->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingDebrief::OnQuickLoad));
        m_quickLoad->SetHoverDelegate(SFWidget::Hover_RollOver, rollOverSound);
        m_quickLoad->SetVisible(false);
    }

    FindMissionGroup("/debriefing/body/mission_complete", m_complete);
    FindWidget(Key("/debriefing/body/mission_complete/reward_mc"), m_rewardClip);
    FindWidget(Key("/debriefing/body/mission_complete/reward_mc/reward_hit_area"), m_rewardHitArea);
    FindImage(Key("/debriefing/body/mission_complete/reward_mc/reward_panel/item_icon"),
              m_rewardIcon);
    FindText(Key("/debriefing/body/mission_complete/reward_mc/reward_panel/item_name_txt"),
             m_rewardName);
    FindMissionGroup("/debriefing/body/emergency_extraction", m_extraction);
    FindWidget(Key("/debriefing/header_squad_summary"), m_squadHeader);

    for (int32_t i = 0; i < kSquadCount; ++i)
    {
        SquadWidgets& squad = m_squads[static_cast<size_t>(i)];
        FindWidget(Key(SquadPath(i, "").c_str()), squad.clip);
        FindText(Key(SquadPath(i, "/name").c_str()), squad.name);
        FindImage(Key(SquadPath(i, "/portrait").c_str()), squad.portrait);
        FindWidget(Key(SquadPath(i, "/xp").c_str()), squad.xp);
        FindText(Key(SquadPath(i, "/xp/xp_text").c_str()), squad.xpText);
        FindText(Key(SquadPath(i, "/xp/level_text").c_str()), squad.levelText);
        FindWidget(Key(SquadPath(i, "/lvl_up_back").c_str()), squad.levelUpBack);
        FindWidget(Key(SquadPath(i, "/lvl_up_arrows").c_str()), squad.levelUpArrows);
        FindWidget(Key(SquadPath(i, "/new_attr").c_str()), squad.newAttributes);
        for (int32_t a = 0; a < kAttributeCount; ++a)
        {
            // Each attribute has three texts: the value, its gain, and a shadow copy of the gain.
            // For squad 0 and attribute 1 the gain is at
            // ".../squad_00/new_attr/attr_1/attr/attr_txt" and the shadow under "attr_shadow"
            // instead of "attr".
            char value[16];
            char gain[64];
            char shadow[64];
            std::snprintf(value, sizeof(value), "/attr_%d", static_cast<int>(a));
            std::snprintf(gain, sizeof(gain), "/new_attr/attr_%d/attr/attr_txt",
                          static_cast<int>(a));
            std::snprintf(shadow, sizeof(shadow), "/new_attr/attr_%d/attr_shadow/attr_txt",
                          static_cast<int>(a));
            const size_t at = static_cast<size_t>(a);
            FindText(Key(SquadPath(i, value).c_str()), squad.values[at]);
            FindText(Key(SquadPath(i, gain).c_str()), squad.gains[at]);
            FindText(Key(SquadPath(i, shadow).c_str()), squad.gainShadows[at]);
        }
    }

    const auto rollOver = fastdelegate::MakeDelegate(this, &BindingDebrief::OnWargearRollOver);
    const auto rollOut = fastdelegate::MakeDelegate(this, &BindingDebrief::OnItemRollOut);
    for (int32_t j = 0; j < kWargearPerPage; ++j)
    {
        const size_t at = static_cast<size_t>(j);
        for (const bool incoming : {true, false})
        {
            char path[128];
            std::snprintf(path, sizeof(path),
                          "/debriefing/body/squad_summary/wargear/wargear_items/%s/wargear_%02d",
                          incoming ? "incoming_set" : "outgoing_set", static_cast<int>(j));
            // A reference to the member slot, so that the lookup below writes the found image into
            // `m_incoming` or `m_outgoing` itself.
            SFImage*& image = incoming ? m_incoming[at] : m_outgoing[at];
            if (FindImage(Key(path), image))
            {
                image->SetHoverDelegate(SFWidget::Hover_RollOver, rollOver);
                image->SetHoverDelegate(SFWidget::Hover_RollOut, rollOut);
                // Hidden until a page is filled. `FillWargearPage` relies on this when there is no
                // wargear, as it then returns without touching the images.
                image->SetVisible(false);
            }
        }
    }
    FindWidget(Key("/debriefing/body/squad_summary/wargear/wargear_items"), m_wargearRow);
    // Both arrows share one handler, which tells them apart by the widget it receives.
    const auto arrow = fastdelegate::MakeDelegate(this, &BindingDebrief::OnWargearArrow);
    if (FindButton(Key("/debriefing/body/squad_summary/wargear/arrow_btn_l"), m_arrowLeft))
    {
        m_arrowLeft->SetPressDelegate(SFWidget::Press_Release, arrow);
    }
    if (FindButton(Key("/debriefing/body/squad_summary/wargear/arrow_btn_r"), m_arrowRight))
    {
        m_arrowRight->SetPressDelegate(SFWidget::Press_Release, arrow);
    }

    FindWidget(Key("/coop_wargear"), m_coopGroup);
    if (FindButton(Key("/coop_wargear/continue_button"), m_coopContinue))
    {
        m_coopContinue->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingDebrief::OnCoopWargearContinue));
    }
    if (FindImage(Key("/coop_wargear/item_icon"), m_coopIcon))
    {
        m_coopIcon->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            fastdelegate::MakeDelegate(this, &BindingDebrief::OnCoopWargearRollOver));
        m_coopIcon->SetHoverDelegate(SFWidget::Hover_RollOut, rollOut);
    }
    FindText(Key("/coop_wargear/item_name_txt"), m_coopName);
    FindText(Key("/coop_wargear/first_paragraph"), m_coopParagraph);

    if (SFMovie* movie = ResolveMovie())
    {
        RegisterEvents(*movie);
    }
}

// Victory and defeat groups have the same children under different roots, so one lookup serves
// both and any clip added here must exist under each root.
void BindingDebrief::FindMissionGroup(const char* root, MissionGroup& out)
{
    const std::string base(root);
    FindWidget(Key(root), out.group);
    FindText(Key((base + "/mission_title_txt").c_str()), out.title);
    FindText(Key((base + "/boss_name_txt").c_str()), out.bossName);
    FindText(Key((base + "/boss_title_txt").c_str()), out.bossTitle);
    FindImage(Key((base + "/boss_image").c_str()), out.bossImage);
}

// Mirrors `FindWidgets`: a widget member added there needs its release here, or it keeps a pointer
// into the movie after unbinding.
void BindingDebrief::ReleaseWidgets()
{
    ReleaseWidget(m_root);
    ReleaseWidget(m_fade);
    for (SFImage*& image : m_victoryImages)
    {
        ReleaseWidget(image);
    }
    for (SFImage*& image : m_defeatImages)
    {
        ReleaseWidget(image);
    }
    ReleaseWidget(m_body);
    ReleaseWidget(m_continue);
    ReleaseWidget(m_restart);
    ReleaseWidget(m_quickLoad);
    for (MissionGroup* group : {&m_complete, &m_extraction})
    {
        ReleaseWidget(group->group);
        ReleaseWidget(group->title);
        ReleaseWidget(group->bossName);
        ReleaseWidget(group->bossTitle);
        ReleaseWidget(group->bossImage);
    }
    ReleaseWidget(m_rewardClip);
    ReleaseWidget(m_rewardHitArea);
    ReleaseWidget(m_rewardIcon);
    ReleaseWidget(m_rewardName);
    ReleaseWidget(m_squadHeader);
    for (SquadWidgets& squad : m_squads)
    {
        ReleaseWidget(squad.clip);
        ReleaseWidget(squad.name);
        ReleaseWidget(squad.portrait);
        ReleaseWidget(squad.xp);
        ReleaseWidget(squad.xpText);
        ReleaseWidget(squad.levelText);
        ReleaseWidget(squad.levelUpBack);
        ReleaseWidget(squad.levelUpArrows);
        ReleaseWidget(squad.newAttributes);
        for (size_t a = 0; a < squad.values.size(); ++a)
        {
            ReleaseWidget(squad.values[a]);
            ReleaseWidget(squad.gains[a]);
            ReleaseWidget(squad.gainShadows[a]);
        }
    }
    for (size_t j = 0; j < m_incoming.size(); ++j)
    {
        // Clears the blueprint while the image pointer is still at hand, so the clip does not keep
        // a pointer to wargear data this binding no longer looks after.
        HoldBlueprint(m_incoming[j], nullptr);
        HoldBlueprint(m_outgoing[j], nullptr);
        ReleaseWidget(m_incoming[j]);
        ReleaseWidget(m_outgoing[j]);
    }
    ReleaseWidget(m_wargearRow);
    ReleaseWidget(m_arrowLeft);
    ReleaseWidget(m_arrowRight);
    HoldBlueprint(m_coopIcon, nullptr);
    ReleaseWidget(m_coopGroup);
    ReleaseWidget(m_coopContinue);
    ReleaseWidget(m_coopIcon);
    ReleaseWidget(m_coopName);
    ReleaseWidget(m_coopParagraph);
}

void BindingDebrief::RegisterEvents(SFMovie& movie)
{
    movie.AddCallback(Key(kOnRewardPanelShown),
                      fastdelegate::MakeDelegate(this, &BindingDebrief::OnRewardPanelShown));
    movie.AddCallback(Key(kOnCloseAnimEnd),
                      fastdelegate::MakeDelegate(this, &BindingDebrief::OnDebriefingCloseAnimEnd));
    movie.AddCallback(Key(kOnSquadSummaryFadeIn),
                      fastdelegate::MakeDelegate(this, &BindingDebrief::OnSquadSummaryFadeIn));
    // Remembers the movie by id, not by pointer, because the movie may be destroyed before the
    // callbacks are removed. A nonzero id also marks the callbacks as registered.
    m_eventsMovieId = movie.GetMovieId();
}

// Can be called repeatedly: the id returns to 0 at the end, and a call with id 0 returns at once.
// `Unbind` and the destructor both depend on that.
void BindingDebrief::UnregisterEvents()
{
    if (m_eventsMovieId == 0)
    {
        return;
    }
    // The movie may be gone already (the HUD is being torn down).
    SFMovieManager* manager = SFMovieManager::Instance();
    if (SFMovie* movie = manager != nullptr ? manager->FindMovie(m_eventsMovieId) : nullptr)
    {
        movie->RemoveCallback(Key(kOnRewardPanelShown));
        movie->RemoveCallback(Key(kOnCloseAnimEnd));
        movie->RemoveCallback(Key(kOnSquadSummaryFadeIn));
    }
    m_eventsMovieId = 0;
}

void BindingDebrief::SetTimelinesPlaying(bool playing)
{
    // The cast gives null when there is no movie or it is not a timeline panel, and the call then
    // does nothing.
    if (auto* panel = dynamic_cast<TimelinePanel*>(ResolveMovie()))
    {
        panel->SetPlaying(playing);
    }
}

void BindingDebrief::SetLabel(SFWidget* widget, const char* label, bool play)
{
    if (widget != nullptr)
    {
        widget->SetFrameLabel(label, play);
    }
}

// ---------------------------------------------------------------------------------------------
// Results page

void BindingDebrief::FillMission(const DebriefMission& mission)
{
    // Picks the group that `Bind` shows for this result; the other one stays unfilled and hidden.
    const MissionGroup& group = m_won ? m_complete : m_extraction;
    if (group.bossImage != nullptr)
    {
        group.bossImage->SetImage(mission.bossImage.c_str());
    }
    SetText(group.title, mission.title.c_str());
    SetText(group.bossName, u"");
    SetText(group.bossTitle, u"");
}

// Runs for a victory only. Without a reward the whole clip is hidden, so no stale name or icon
// remains on screen.
void BindingDebrief::FillReward()
{
    DebriefReward reward;
    if (!m_campaign->ReadReward(reward))
    {
        Show(m_rewardClip, false);
        return;
    }
    Show(m_rewardClip, true);
    if (m_rewardName != nullptr)
    {
        m_rewardName->SetText(reward.itemName.c_str());
        m_rewardName->SetTextColor(reward.itemColour);
    }
    if (m_rewardIcon != nullptr)
    {
        m_rewardIcon->SetImage(reward.icon.c_str());
    }
    if (m_rewardHitArea != nullptr)
    {
        SFTooltipInfo& tooltip = m_rewardHitArea->GetTooltip();
        tooltip.SetText1(reward.tooltipTexts[0].c_str());
        tooltip.SetText2(reward.tooltipTexts[1].c_str());
        tooltip.SetText3(reward.tooltipTexts[2].c_str());
        tooltip.SetText4(reward.tooltipTexts[3].c_str());
        tooltip.SetIcon(reward.icon.c_str());
        m_rewardHitArea->SetTooltipInfo(
            kRewardTooltipKind, reward.tooltipTexts[0].c_str(), reward.tooltipTexts[1].c_str(),
            reward.tooltipTexts[2].c_str(), reward.tooltipTexts[3].c_str());
        // Must come last: the calls above pass the first reward text as line one, and this
        // replaces it with the category. Moved up, it would be overwritten.
        tooltip.SetText1(reward.category.c_str());
    }
}

void BindingDebrief::ShowHeaderClips(bool victory, bool show)
{
    for (SFImage* image : victory ? m_victoryImages : m_defeatImages)
    {
        Show(image, show);
    }
}

void BindingDebrief::FillGuestReward()
{
    if (!m_campaign->IsCoopGuest())
    {
        return;
    }
    // Counts the mission just played as well: a guest with 2 earlier missions looks for the reward
    // entry of mission count 3.
    const int32_t count = m_campaign->GetCoopGuestMissionCount() + 1;
    for (const DebriefGuestReward& entry : m_campaign->ReadGuestRewards())
    {
        // The first entry with this exact count and a blueprint wins and ends the search. If none
        // fits, the panel stays hidden as `Bind` left it.
        if (entry.missionCount != count || entry.wargear.blueprint == nullptr)
        {
            continue;
        }
        if (m_coopParagraph != nullptr)
        {
            LocString paragraph;
            Localizer::FormatText(paragraph, kGuestRewardTextId, IntegerText(entry.missionCount));
            m_coopParagraph->SetText(paragraph.c_str());
        }
        Show(m_coopGroup, true);
        if (m_coopIcon != nullptr)
        {
            m_coopIcon->SetImage(entry.wargear.icon.c_str());
            HoldBlueprint(m_coopIcon, entry.wargear.blueprint);
        }
        SetText(m_coopName, entry.wargear.name.c_str());
        return;
    }
}

// Starts the opening animations on the clips of the actual result. The fade and the body are just
// placed on their frames, without playing.
void BindingDebrief::ShowResults()
{
    const std::array<SFImage*, 3>& images = m_won ? m_victoryImages : m_defeatImages;
    SetLabel(images[0], "opening", true);
    SetLabel(images[2], "opening", true);
    SetLabel(m_won ? m_complete.group : m_extraction.group, "opening", true);
    SetLabel(m_fade, "opened", false);
    SetLabel(m_root, "opening", true);
    SetLabel(m_body, "results", false);
}

// ---------------------------------------------------------------------------------------------
// Continue and closing

void BindingDebrief::OnContinue(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    m_campaign->PlaySound(kClickSound);
    if (m_phase == kPhaseResults)
    {
        DebriefMission mission;
        // A bonus quest has no squad summary and closes straight from the results page. If the
        // mission cannot be read, the summary is shown as for other quests.
        if (m_campaign->ReadMission(mission) && mission.questType == kQuestBonus)
        {
            BeginClose();
            return;
        }
        m_phase = kPhaseSummary;
        // Filled before the fade-in starts, because `OnSquadSummaryFadeIn` passes on the level
        // progress and the gain flag this stores.
        FillSquadSummary();
        SetLabel(m_body, "summary_fade_in", true);
        // Visibility depends on the network alone; whether a visible button can be pressed is
        // decided separately below. So offline, after a defeat, restart is seen but disabled.
        const bool offline = !m_campaign->HasValidNetworkId();
        Show(m_restart, offline);
        Show(m_quickLoad, offline);
        // Restarting is offered after a victory only; a defeat goes on to the campaign screens.
        Enable(m_restart, m_won);
        // Quick load needs a campaign that is not networked, a campaign game type and an existing
        // quick save. `OnQuickLoad` tests none of this again and relies on the disabled button.
        Enable(m_quickLoad, m_campaign->HasCampaign() && !m_campaign->IsNetworkCampaign() &&
                                (m_campaign->GetGameType() & kCampaignTypes) != 0 &&
                                m_campaign->QuickSaveExists());
        // Both headers get the label, though just the one of the actual result is visible.
        SetLabel(m_defeatImages[2], "title_fade_out", true);
        SetLabel(m_victoryImages[2], "title_fade_out", true);
        Show(m_squadHeader, true);
        SetLabel(m_squadHeader, "title_fade_in", true);
        // The guest reward's tooltip may still be open from the results page, and its hover
        // handler stops responding now that the phase has changed.
        if (TooltipPanel* tooltip = TooltipPanel::Instance())
        {
            tooltip->Hide(kWargearTooltipKind);
        }
    }
    else if (m_phase == kPhaseSummary)
    {
        BeginClose();
    }
}

// Starts the fade to black and returns. The rest happens when the movie reports the end of the
// animation to `OnDebriefingCloseAnimEnd`.
void BindingDebrief::BeginClose()
{
    Show(m_fade, true);
    SetLabel(m_fade, "closing", true);
    m_phase = kPhaseClosing;
}

// After a victory it tries to play the campaign's ending movie, and the game is then left when
// that finishes. With a defeat, no display, no movie name or a failed load, it leaves at once.
void BindingDebrief::OnDebriefingCloseAnimEnd(const char* /*argument*/)
{
    if (SFMovie* movie = ResolveMovie())
    {
        movie->SetVisible(false);
    }
    FullScreenDisplayControl& display = m_campaign->GetDisplay();
    if (m_won && display.Exists())
    {
        // Set before loading, so the callback is in place by the time the movie plays. When
        // nothing plays, it is taken back below.
        display.SetFinishedCallback(
            fastdelegate::MakeDelegate(this, &BindingDebrief::OnEndingMovieFinished));
        const std::string movie = m_campaign->GetEndingMovie();
        if (!movie.empty() && display.LoadMovie(movie.c_str()))
        {
            m_campaign->MarkVideoSeen(movie);
            m_campaign->StopMusic();
            display.Play(false);
            display.SetVisible(true);
            // In a network campaign the ending movie cannot be skipped.
            display.SetSkippable(!m_campaign->IsNetworkCampaign());
            display.SetModal(true);
            // Returning here is what postpones `LeaveGame` to `OnEndingMovieFinished`; falling
            // through would quit while the movie is starting.
            return;
        }
        // The display must not call back into a game being left.
        display.SetFinishedCallback(FullScreenDisplayControl::FinishedDelegate());
    }
    LeaveGame();
}

// The reason is ignored: however the movie ended, the game is left.
void BindingDebrief::OnEndingMovieFinished(int32_t /*reason*/)
{
    LeaveGame();
}

void BindingDebrief::LeaveGame()
{
    m_campaign->QuitToCampaign();
    m_phase = kPhaseNone;
}

void BindingDebrief::OnRestart(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    m_campaign->PlaySound(kClickSound);
    m_campaign->Restart();
}

void BindingDebrief::OnQuickLoad(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    m_campaign->PlaySound(kClickSound);
    m_campaign->QuickLoad();
}

void BindingDebrief::OnRewardPanelShown(const char* argument)
{
    // The movie sends a number as text: "1" gives true, while "0", text that is no number, or no
    // argument gives false.
    m_rewardPanelShown = argument != nullptr && std::atoi(argument) != 0;
}

// ---------------------------------------------------------------------------------------------
// Squad summary

bool BindingDebrief::FormatAttributeGain(int32_t decimals, float newValue, float oldValue,
                                         LocString& out)
{
    const float gain = newValue - oldValue;
    std::u16string number;
    if (decimals > 0 && gain > kFractionEpsilon)
    {
        number = DecimalText(gain, decimals);
    }
    else if (static_cast<int64_t>(gain) <= 0)
    {
        return false;
    }
    else
    {
        number = IntegerText(static_cast<int64_t>(gain));
    }
    Localizer::FormatText(out, kGainTextId, number);
    return true;
}

bool BindingDebrief::HasAttributeGain(const DebriefAttributes& deployed,
                                      const DebriefAttributes& current)
{
    // Cuts both values to whole numbers before comparing, as the summary prints them: 100.1 to
    // 100.9 is no growth, 100.9 to 101.2 is. The fractional attribute is compared as a float
    // instead.
    const auto grew = [](float before, float after)
    { return static_cast<int64_t>(after) - static_cast<int64_t>(before) > 0; };
    return grew(deployed.health, current.health) || grew(deployed.energy, current.energy) ||
           grew(deployed.damage, current.damage) ||
           current.fractional - deployed.fractional > kFractionEpsilon;
}

// Pages count from 0. Subtracting 1 keeps an exactly full page from opening an empty one:
// `kWargearPerPage` items end on page 0, one more ends on page 1. No items also gives page 0.
int32_t BindingDebrief::LastWargearPage(int32_t itemCount)
{
    return itemCount > 0 ? (itemCount - 1) / kWargearPerPage : 0;
}

// Packs the squads into the slots without gaps: `shown` counts filled slots, and a skipped squad
// uses none. If the second of three squads was not deployed, the third lands in slot 1. Squads
// beyond the last slot are dropped, and unused slots are hidden at the end.
void BindingDebrief::FillSquadSummary()
{
    size_t shown = 0;
    for (const DebriefSquad& squad : m_campaign->ReadSquads(m_won))
    {
        if (shown == m_squads.size())
        {
            break;
        }
        if (!squad.hasBlueprint || squad.skippedByDeployment)
        {
            continue;
        }
        SquadWidgets& widgets = m_squads[shown++];
        Show(widgets.clip, true);
        SetText(widgets.name, squad.name.c_str());
        if (widgets.portrait != nullptr)
        {
            widgets.portrait->SetImage(squad.portrait.c_str());
        }
        const bool gained = HasAttributeGain(squad.deployed, squad.current);
        Show(widgets.levelUpBack, gained);
        Show(widgets.levelUpArrows, gained);

        if (widgets.xpText != nullptr)
        {
            LocString xp;
            Localizer::FormatText(xp, kXPTextId, static_cast<int32_t>(squad.experience),
                                  static_cast<int32_t>(squad.nextThreshold));
            widgets.xpText->SetText(xp.c_str());
        }
        SetText(widgets.levelText, IntegerText(squad.level).c_str());

        // This order is the numbering of the movie's attr_0 to attr_3 clips, and it must be the
        // same in both arrays.
        const std::array<float, kAttributeCount> deployed = {
            squad.deployed.health, squad.deployed.fractional, squad.deployed.damage,
            squad.deployed.energy};
        const std::array<float, kAttributeCount> current = {
            squad.current.health, squad.current.fractional, squad.current.damage,
            squad.current.energy};
        for (size_t a = 0; a < deployed.size(); ++a)
        {
            // Index 1 is the fractional attribute, the one printed with a decimal place.
            // Reordering the arrays means changing this index too.
            const int32_t decimals = a == 1 ? 1 : 0;
            // The main text shows the value at deployment, and the increase stands beside it as a
            // separate text.
            SetText(widgets.values[a],
                    (decimals > 0 ? DecimalText(deployed[a], decimals)
                                  : IntegerText(static_cast<int64_t>(deployed[a])))
                        .c_str());
            LocString gain;
            const bool show = FormatAttributeGain(decimals, current[a], deployed[a], gain);
            for (SFText* text : {widgets.gains[a], widgets.gainShadows[a]})
            {
                if (show)
                {
                    SetText(text, gain.c_str());
                }
                Show(text, show);
            }
        }
        // Kept for `OnSquadSummaryFadeIn`, which sends it to the movie once the summary has faded
        // in.
        widgets.levelProgress = squad.levelProgress;
        m_attributeGain = m_attributeGain || gained;
    }
    for (size_t i = shown; i < m_squads.size(); ++i)
    {
        Show(m_squads[i].clip, false);
    }
}

void BindingDebrief::OnSquadSummaryFadeIn(const char* /*argument*/)
{
    SFMovie* movie = ResolveMovie();
    // The calls into the movie below need its view, so the animation is skipped when there is
    // none.
    if (movie == nullptr || !movie->HasMovieView())
    {
        return;
    }
    for (SquadWidgets& squad : m_squads)
    {
        SetLabel(squad.newAttributes, "begin", true);
    }
    // Passes exactly four progress values in slot order, so the call and the movie's function must
    // both change if the number of slots does.
    SFCallInvoke(movie, "StartSquadXPAnimation",
                 {GFxValue::MakeNumber(static_cast<double>(m_squads[0].levelProgress)),
                  GFxValue::MakeNumber(static_cast<double>(m_squads[1].levelProgress)),
                  GFxValue::MakeNumber(static_cast<double>(m_squads[2].levelProgress)),
                  GFxValue::MakeNumber(static_cast<double>(m_squads[3].levelProgress))});
    // One squad with a gain is enough for the sounds.
    if (m_attributeGain)
    {
        SFCallInvoke(movie, "StartAttributeIncreaseSounds", {});
    }
}

// ---------------------------------------------------------------------------------------------
// Wargear pages and tooltips

void BindingDebrief::FillWargearPage(int32_t page)
{
    // With nothing picked up the images are left alone, hidden since `FindWidgets`.
    const int32_t count = static_cast<int32_t>(m_pickedUp.size());
    if (count == 0)
    {
        return;
    }
    for (int32_t k = 0; k < kWargearPerPage; ++k)
    {
        SFImage* image = m_outgoing[static_cast<size_t>(k)];
        if (image == nullptr)
        {
            continue;
        }
        // Index into the whole list: slot 2 of page 1 shows item `kWargearPerPage` + 2. On the
        // last page this can pass the end, and those slots are hidden.
        const int32_t item = page * kWargearPerPage + k;
        if (item < count)
        {
            const DebriefItem& wargear = m_pickedUp[static_cast<size_t>(item)];
            image->SetImage(wargear.icon.c_str());
            HoldBlueprint(image, wargear.blueprint);
            image->SetVisible(true);
        }
        else
        {
            // The blueprint is cleared along with hiding the image, so a slot left over from a
            // fuller page has no tooltip to show.
            HoldBlueprint(image, nullptr);
            image->SetVisible(false);
        }
    }
}

// Call after each change of the page or the item list. On the first page the left arrow is
// disabled, on the last the right one; with a single page both are.
void BindingDebrief::UpdateArrows()
{
    const int32_t last = LastWargearPage(static_cast<int32_t>(m_pickedUp.size()));
    Enable(m_arrowLeft, m_wargearPage >= 1);
    Enable(m_arrowRight, m_wargearPage < last);
}

void BindingDebrief::OnWargearArrow(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    m_campaign->PlaySound(kClickSound);
    const int32_t last = LastWargearPage(static_cast<int32_t>(m_pickedUp.size()));
    // The limits are tested again here, so the page stays between 0 and the last whatever state
    // the arrows are in.
    if (widget != nullptr && widget == m_arrowLeft && m_wargearPage >= 1)
    {
        --m_wargearPage;
    }
    else if (widget != nullptr && widget == m_arrowRight && m_wargearPage < last)
    {
        ++m_wargearPage;
    }
    FillWargearPage(m_wargearPage);
    UpdateArrows();
}

void BindingDebrief::OnCoopWargearContinue(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    // Closes the guest reward panel alone; the results page beneath keeps its phase.
    Show(m_coopGroup, false);
}

void BindingDebrief::OnWargearRollOver(SFWidget* widget)
{
    // Wargear icons belong to the summary page, so hovering is ignored in other phases. The guest
    // reward handler does the same for the results page.
    if (m_phase == kPhaseSummary)
    {
        ShowWargearTooltip(widget);
    }
}

void BindingDebrief::OnCoopWargearRollOver(SFWidget* widget)
{
    if (m_phase == kPhaseResults)
    {
        ShowWargearTooltip(widget);
    }
}

void BindingDebrief::ShowWargearTooltip(SFWidget* widget)
{
    const PropertyBagGroup* wargear = HeldBlueprint(widget);
    // An empty slot gives neither tooltip nor sound.
    if (wargear == nullptr)
    {
        return;
    }
    if (TooltipPanel* tooltip = TooltipPanel::Instance())
    {
        tooltip->ShowWargearTooltip(widget, wargear, false, LocString(), 0);
    }
    m_campaign->PlaySound(kRollOverSound);
}

void BindingDebrief::OnItemRollOut(SFWidget* /*widget*/)
{
    if (TooltipPanel* tooltip = TooltipPanel::Instance())
    {
        tooltip->Hide(kWargearTooltipKind);
    }
}

/*
 * Shows the mission selected in the War Room controller, active or completed, and turns the
 * panel's buttons into controller calls. The constructors create the widgets once, and the other
 * methods use those pointers without checking them. Becoming visible runs Fill, which reads the
 * selection and the campaign state, writes texts, pictures and rewards, and queues the portrait
 * actions. Each update then steps that queue and rewrites the deploy button's label. The queued
 * actions are given the panel's widgets, so the queue is emptied when the panel hides or is
 * destroyed.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/gamemodui/talkingheadplayer.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
constexpr int32_t kWargearTooltipKind = 3;
constexpr int32_t kUnlockTooltipKind = 5;

// The campaign's flag word and the reward still to be chosen of its last completed mission.
bool IsCampaignFlagSet(const CampaignState& state, uint32_t mask)
{
    return state.TestFlag(static_cast<int32_t>(mask));
}

bool IsRewardPending(const CampaignState& state)
{
    return state.HasPendingReward();
}

// Outside a network campaign nobody is a guest. Inside one, a missing match counts as guest, so
// the deploy button stays hidden until a host is known.
bool IsNetworkedGuest()
{
    if (!CampaignManager::IsNetworkCampaign())
    {
        return false;
    }
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    return match == nullptr || !match->IsHost();
}

std::u16string Text(const LocString* text)
{
    // A missing text becomes an empty one, so an objective without text still takes its place in
    // the list and the later ones do not move up.
    return text != nullptr ? text->GetText() : std::u16string();
}

// The location of the mission's name on any planet (any case).
const CampaignPlanet* FindPlanetOfLocation(const CampaignState& state, std::string_view location)
{
    if (location.empty())
    {
        return nullptr;
    }
    // Planets are searched in index order and the first one that has the location wins. A mission
    // names its location but not its planet, which is why the search is needed.
    for (int32_t index = 0; index < state.GetPlanetCount(); ++index)
    {
        const CampaignPlanet* planet = state.GetPlanet(index);
        if (planet != nullptr && planet->FindLocation(location) != nullptr)
        {
            return planet;
        }
    }
    return nullptr;
}

// "/reward_%02d" followed by the child's path.
std::string RewardPath(int32_t index, const char* child)
{
    // Index 1 with "/mute" gives "/reward_01/mute", and an empty child gives the reward clip
    // itself. The longest path used here, "/reward_00/reward_selected", has 26 characters; a
    // longer child must still fit into 63.
    char path[64];
    std::snprintf(path, sizeof(path), "/reward_%02d%s", index, child);
    return path;
}
}  // namespace

WarRoomBriefing::WarRoomBriefing() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomBriefing::WarRoomBriefing(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomBriefing::~WarRoomBriefing()
{
    m_portraits.Clear();
    // The slot is cleared only while it still holds this movie's id. If another movie has
    // registered there since, its entry must survive this destructor.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomBriefing* WarRoomBriefing::Find()
{
    // Gives null when the slot is empty or holds a movie of another type, so callers have to check
    // the result.
    return dynamic_cast<WarRoomBriefing*>(FindPanelMovie(kPanelSlot));
}

void WarRoomBriefing::CreateWidgets()
{
    // Creates a button whose roll-over already plays the common sound. What a click does is bound
    // separately by the caller, as not all buttons have a press action.
    auto button = [this](const char* path)
    {
        auto* widget = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path)));
        widget->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnButtonRollOver));
        return widget;
    };
    m_close = button("/close_btn");
    m_close->SetPressDelegate(SFWidget::Press_Release,
                              fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnCloseRelease));
    m_deploy = button("/deploy_btn");
    m_deploy->SetPressDelegate(SFWidget::Press_Release,
                               fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnDeployRelease));
    m_tellMore = button("/tellmore_btn");
    m_interceptedVox = AddBoundWidget(new SFWidget(this, "/intercepted_vox_mc"));
    m_missionImage = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, "/mission_img")));
    m_planetImage = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, "/planet_img")));
    m_enemyRaceImage = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, "/enemy_race_img")));
    m_missionName = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/mission_name_txt")));
    m_missionStatus = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/mission_status_txt")));
    m_planetName = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/planet_name_txt")));
    m_tellMoreText =
        static_cast<SFText*>(AddBoundWidget(new SFText(this, "/tellmore_btn/btn_txt")));
    m_missionDetails = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/mission_details")));
    m_cheatUi = AddBoundWidget(new SFWidget(this, "/cheat_ui"));
    m_forceWin = button("/cheat_ui/force_win_btn");
    m_forceWin->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnCheatRelease));
    m_forceLose = button("/cheat_ui/force_lose_btn");
    m_forceLose->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnCheatRelease));
    m_portrait = static_cast<SFDivXMovie*>(AddBoundWidget(new SFDivXMovie(this, "/portrait")));
    m_portrait->SetVisible(false);
    m_portrait->SetLoop(true);
    // The marks of each reward start hidden and its category empty, so nothing from the clip's
    // design shows before the first SetupRewards.
    for (int32_t index = 0; index < kRewardCount; ++index)
    {
        Reward& reward = m_rewards[static_cast<size_t>(index)];
        reward.image =
            static_cast<SFImage*>(AddBoundWidget(new SFImage(this, RewardPath(index, "").c_str())));
        reward.image->SetVisible(false);
        reward.category = static_cast<SFText*>(
            AddBoundWidget(new SFText(this, RewardPath(index, "/category_txt").c_str())));
        reward.category->SetText(u"");
        reward.selected =
            AddBoundWidget(new SFWidget(this, RewardPath(index, "/reward_selected").c_str()));
        reward.selected->SetVisible(false);
        reward.mute = AddBoundWidget(new SFWidget(this, RewardPath(index, "/mute").c_str()));
        reward.mute->SetVisible(false);
        reward.hitArea = AddBoundWidget(new SFWidget(this, RewardPath(index, "/hit_area").c_str()));
        // The mouse is watched on the hit area and not on the picture. OnRewardRollOver compares
        // the widget it gets with these hit areas to find the reward, so the two must stay in
        // step.
        reward.hitArea->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnRewardRollOver));
        reward.hitArea->SetHoverDelegate(
            SFWidget::Hover_RollOut,
            fastdelegate::MakeDelegate(this, &WarRoomBriefing::OnRewardRollOut));
    }
    // Registered last, when all widget pointers are set, so a panel reached through Find is ready
    // for use.
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

// ---- Visibility, update and placement

void WarRoomBriefing::OnVisibilityChanged()
{
    // Showing the panel always fills it again, so a selection changed while it was hidden is
    // picked up.
    if (IsVisible())
    {
        Fill();
        return;
    }
    m_portraits.Clear();
    // The squad tabs' speech bubbles go back to the War Room's own conversations with the
    // co-operative panels; this War Room has no speech-bubble panel yet.
}

void WarRoomBriefing::OnUpdate(float dt)
{
    m_portraits.Update(dt, m_portrait);
    // The label depends on the launch countdown and on campaign state that can change while the
    // panel is open, so it is worked out again on each update.
    UpdateDeployButtonText();
}

void WarRoomBriefing::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelPlaced(WarRoomPanelSide::Left, width, height, scale, left, top, movieWidth,
                          movieHeight);
}

// Drops whatever the portrait was playing, unfinished briefings included, and queues a transition
// followed by the idle picture. A hidden panel is left with an empty queue, which Fill rebuilds
// when it shows again.
void WarRoomBriefing::ResetPortrait()
{
    m_portraits.Clear();
    if (IsVisible())
    {
        m_portraits.Add(
            std::make_unique<WarRoomPortraitActionTransition>(m_portrait, kTransitionSeconds));
        m_portraits.Add(std::make_unique<WarRoomPortraitActionIdle>(m_portrait, -1.0f));
    }
}

// ---- Fill

void WarRoomBriefing::Fill()
{
    // The old queue and any talking head still playing are stopped before the new mission is read,
    // so speech of the previous mission does not run on over the new text.
    m_portraits.Clear();
    if (TalkingHeadPlayer* player = GetWarRoomVideoPlayer())
    {
        player->StopAll();
    }
    m_cheatUi->SetVisible(false);
    const WarRoomController* controller = WarRoomController::Instance();
    CampaignState* state = CampaignManager::CurrentState();
    const MissionHistoryEntry* record = nullptr;
    const CampaignMission* mission = nullptr;
    if (controller != nullptr && state != nullptr)
    {
        // The controller keeps separate indices for completed and active missions, and this test
        // decides which one counts. At most one of record and mission is set afterwards, and the
        // rest of the method relies on that.
        if (controller->IsCompletedSelected())
        {
            record = state->GetCompletedMission(controller->GetSelectedCompletedIndex());
        }
        else
        {
            mission = state->GetActiveMission(controller->GetSelectedMissionIndex());
        }
    }
    if (record != nullptr)
    {
        FillCompleted(*state, *record);
    }
    else if (mission != nullptr)
    {
        FillMission(*state, *mission);
    }
    QueuePortraits(mission, record);

    m_tellMore->SetVisible(false);
    SFCallInvoke(this, "Receive_SetTellMeMoreScrollboxVisible", {GFxValue::MakeBool(false)});

    // Enabled first to undo what an earlier completed mission left behind. A completed mission
    // then disables the button, as it cannot be launched again, while an active one hides it from
    // the guests of a network campaign.
    m_deploy->SetEnabled(true);
    if (record != nullptr)
    {
        m_cheatUi->SetVisible(false);
        m_deploy->SetEnabled(false);
    }
    else
    {
        m_deploy->SetVisible(!IsNetworkedGuest());
    }
    m_interceptedVox->SetVisible(false);
}

void WarRoomBriefing::FillMission(const CampaignState& state, const CampaignMission& mission)
{
    const CampaignLocation* location = mission.GetLocation();
    const CampaignPlanet* planet =
        location != nullptr ? FindPlanetOfLocation(state, CampaignTextView(location->id)) : nullptr;
    // A mission without a location, or with one that no planet has, leaves the planet's name and
    // picture as they were.
    if (planet != nullptr)
    {
        m_planetName->SetText(planet->GetName().c_str());
        m_planetImage->SetImage(planet->GetBriefingImagePath());
    }

    FEHelpers::WarRoom::Briefing briefing;
    // The briefing passes primary objectives in the first list, secondary ones in the second, and
    // the intel as pairs of title and text. FillCompleted builds the same structure, so a change
    // of layout belongs in both.
    briefing.title = mission.GetBriefing().GetText();
    for (int32_t index = 0; index < mission.GetPrimaryObjectiveCount(); ++index)
    {
        briefing.first.push_back(Text(mission.GetPrimaryObjective(index)));
    }
    for (int32_t index = 0; index < mission.GetSecondaryObjectiveCount(); ++index)
    {
        briefing.second.push_back(Text(mission.GetSecondaryObjective(index)));
    }
    briefing.picture = mission.GetSecondaryObjectivesCustomIcon();
    for (int32_t index = 0; index < CampaignMission::kMissionIntelCount; ++index)
    {
        briefing.pairs.emplace_back(mission.GetMissionIntelTitleText(index).GetText(),
                                    mission.GetMissionIntelText(index).GetText());
    }
    FEHelpers::WarRoom::UpdateBriefing(this, briefing);

    m_missionName->SetText(mission.GetName().c_str());
    m_missionImage->SetImage(mission.GetBriefingBannerPath());
    m_missionDetails->SetText(mission.GetMissionDetailsText().c_str());

    m_missionStatus->SetText(Localizer::GetString(kNewStatusText).c_str());
    m_missionStatus->SetTextColor(kNewStatusColour);
    const std::string raceImage = WarRoomStarmap::GetMissionRaceImagePath(mission);
    // The enemy player is read without a check inside this branch, so a non-empty race picture
    // path must mean that the mission has one. The tooltip changes only when the race's name leads
    // to a race bag.
    if (!raceImage.empty())
    {
        m_enemyRaceImage->SetImage(raceImage.c_str());
        if (const RaceBag* bag = FindRaceBagByName(mission.GetEnemyPlayer()->race.data()))
        {
            m_enemyRaceImage->GetTooltip().SetText1(bag->raceNameText.c_str());
        }
    }
    // All three rewards depend on the race the campaign is played with. The key is held in a
    // string of its own so that its characters stay valid through the three lookups. The final -1
    // says that no reward has been chosen, so no slot is marked or muted.
    const std::string raceKey(GetCampaignRaceKey(state.GetRaceBlueprint()));
    SetupRewards(mission.GetGuaranteedReward(raceKey.c_str()),
                 mission.GetCategoryReward(raceKey.c_str()),
                 mission.GetGlobalAbilityReward(raceKey.c_str()), -1);
}

void WarRoomBriefing::FillCompleted(const CampaignState& state, const MissionHistoryEntry& record)
{
    // Everything shown here comes from the history entry, not from a mission object; the campaign
    // state serves only to find the planet of the recorded location.
    if (const CampaignPlanet* planet = FindPlanetOfLocation(state, record.GetLocationCompletedOn()))
    {
        m_planetName->SetText(planet->GetName().c_str());
        m_planetImage->SetImage(planet->GetBriefingImagePath());
    }
    FEHelpers::WarRoom::Briefing briefing;
    briefing.title = record.GetDescription().GetText();
    for (int32_t index = 0; index < record.GetPrimaryObjectiveCount(); ++index)
    {
        briefing.first.push_back(Text(record.GetPrimaryObjective(index)));
    }
    for (int32_t index = 0; index < record.GetSecondaryObjectiveCount(); ++index)
    {
        briefing.second.push_back(Text(record.GetSecondaryObjective(index)));
    }
    briefing.picture = std::string(record.GetCustomIconPath());
    for (int32_t index = 0; index < MissionHistoryEntry::kIntelCount; ++index)
    {
        briefing.pairs.emplace_back(Text(record.GetIntelTitleText(index)),
                                    Text(record.GetIntelText(index)));
    }
    FEHelpers::WarRoom::UpdateBriefing(this, briefing);

    m_missionName->SetText(record.GetTitle().c_str());
    // The temporary string lives until the end of the statement, so the pointer is valid during
    // the call but must not be kept beyond it.
    m_missionImage->SetImage(std::string(record.GetBriefingBannerImage()).c_str());
    m_missionDetails->SetText(record.GetMissionDetailsText().c_str());
    m_missionStatus->SetText(Localizer::GetString(kCompletedStatusText).c_str());
    m_missionStatus->SetTextColor(kCompletedStatusColour);
    m_enemyRaceImage->SetImage(std::string(record.GetEnemyRaceImage()).c_str());
    m_enemyRaceImage->GetTooltip().SetText1(record.GetEnemyRaceName().c_str());
    // The same three kinds of reward as for an active mission, in the same order, but taken from
    // the record and with the index of the one that was chosen.
    SetupRewards(record.GetArmyBuilderReward(MissionHistoryEntry::kRewardWargear),
                 record.GetArmyBuilderReward(MissionHistoryEntry::kRewardCategory),
                 record.GetArmyBuilderReward(MissionHistoryEntry::kRewardGlobalAbility),
                 record.GetArmyBuilderRewardChosen());
}

void WarRoomBriefing::QueuePortraits(const CampaignMission* mission,
                                     const MissionHistoryEntry* record)
{
    // The queue runs as transition, briefings, transition, idle. A new mission with two briefing
    // entries gives five actions; one whose briefing was already shown gives three, as does having
    // no mission at all.
    m_portraits.Add(
        std::make_unique<WarRoomPortraitActionTransition>(m_portrait, kTransitionSeconds));
    if (record != nullptr)
    {
        // A completed mission queues its briefings on each fill. An active one does so only while
        // its briefing does not count as shown, so reopening the panel does not repeat it.
        for (int32_t index = 0; index < record->GetMissionBriefingCount(); ++index)
        {
            if (const BriefingEntry* entry = record->GetMissionBriefing(index))
            {
                m_portraits.Add(std::make_unique<WarRoomPortraitActionBriefing>(m_portrait, *entry,
                                                                                m_interceptedVox));
            }
        }
    }
    else if (mission != nullptr && !mission->IsBriefingShown())
    {
        for (int32_t index = 0; index < mission->GetMissionBriefingCount(); ++index)
        {
            if (const BriefingEntry* entry = mission->GetMissionBriefing(index))
            {
                m_portraits.Add(std::make_unique<WarRoomPortraitActionBriefing>(m_portrait, *entry,
                                                                                m_interceptedVox));
            }
        }
    }
    m_portraits.Add(
        std::make_unique<WarRoomPortraitActionTransition>(m_portrait, kTransitionSeconds));
    m_portraits.Add(std::make_unique<WarRoomPortraitActionIdle>(m_portrait, -1.0f));
}

// ---- Rewards

void WarRoomBriefing::SetupRewards(const PropertyBagGroup* wargear,
                                   const PropertyBagGroup* firstUnlock,
                                   const PropertyBagGroup* secondUnlock, int32_t chosen)
{
    // All slots are emptied first, because the code below touches only those it fills. Clearing
    // the subject also keeps a roll-over from showing the wargear of the mission shown before.
    for (Reward& reward : m_rewards)
    {
        reward.image->SetVisible(false);
        reward.category->SetVisible(false);
        reward.subject = nullptr;
    }
    // The next free slot. Rewards are packed without gaps: with wargear in slot 0 the unlocks
    // start at slot 1, and without it they start at slot 0.
    size_t next = 0;
    if (const Wargear* bag = wargear != nullptr ? QueryWargearBag(wargear) : nullptr)
    {
        Reward& reward = m_rewards[0];
        reward.image->SetImage(bag->iconPath.c_str());
        reward.image->SetVisible(true);
        reward.category->SetText(Localizer::GetString(kWargearCategoryText).c_str());
        reward.category->SetVisible(true);
        // Only the wargear slot gets a subject, which OnRewardRollOver needs for the wargear
        // tooltip. Unlocks carry their tooltip on the picture instead.
        reward.subject = wargear;
        next = 1;
    }
    for (const PropertyBagGroup* unlock : {firstUnlock, secondUnlock})
    {
        if (unlock == nullptr || next >= m_rewards.size())
        {
            continue;
        }
        const LocString* name = nullptr;
        const LocString* description = nullptr;
        const LocString* type = nullptr;
        std::string icon;
        // The structure holds the addresses of the locals above, and the call below fills them
        // through it. The texts may stay null, so each is checked before use.
        const ArmyBuilderUnlockInfo info{&name, &description, &type, &icon, unlock};
        if (CampaignUtil::GetArmyBuilderUnlockedData(info) == kArmyUnlockNothing)
        {
            continue;
        }
        // The slot is taken only now, after the checks, so an unlock that yields nothing does not
        // leave a hole before the next one.
        Reward& reward = m_rewards[next++];
        reward.image->SetImage(icon.c_str());
        reward.image->SetVisible(true);
        reward.image->SetTooltipInfo(kUnlockTooltipKind, name != nullptr ? name->c_str() : u"",
                                     description != nullptr ? description->c_str() : u"",
                                     type != nullptr ? type->c_str() : u"", nullptr);
        reward.image->GetTooltip().SetIcon(icon.c_str());
        reward.category->SetText(name != nullptr ? name->c_str() : u"");
        reward.category->SetVisible(true);
    }
    for (int32_t index = 0; index < kRewardCount; ++index)
    {
        Reward& reward = m_rewards[static_cast<size_t>(index)];
        // With slot 1 chosen, that slot gets the mark and the others are muted. With -1, both
        // marks are off everywhere, which also removes those of a completed mission shown earlier.
        reward.selected->SetVisible(index == chosen);
        reward.mute->SetVisible(chosen >= 0 && index != chosen);
    }
}

const PropertyBagGroup* WarRoomBriefing::GetRewardSubject(int32_t index) const
{
    // Null for an index out of range, an empty slot and a slot that shows an unlock.
    return index >= 0 && index < kRewardCount ? m_rewards[static_cast<size_t>(index)].subject
                                              : nullptr;
}

void WarRoomBriefing::OnRewardRollOver(SFWidget* widget)
{
    for (const Reward& reward : m_rewards)
    {
        // Slots without a subject are passed over, so rolling over an empty slot or an unlock
        // opens no wargear tooltip.
        if (reward.hitArea == widget && reward.subject != nullptr)
        {
            if (TooltipPanel* tooltips = TooltipPanel::Instance())
            {
                tooltips->ShowWargearTooltip(widget, reward.subject, false, LocString(), 0);
            }
        }
    }
}

void WarRoomBriefing::OnRewardRollOut(SFWidget* /*widget*/)
{
    if (TooltipPanel* tooltips = TooltipPanel::Instance())
    {
        // Hides by kind, so the call is harmless for slots whose roll-over opened no wargear
        // tooltip.
        tooltips->Hide(kWargearTooltipKind);
    }
}

// ---- Deploy button

void WarRoomBriefing::UpdateDeployButtonText()
{
    LocString first;
    LocString second;
    const WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find();
    const CampaignState* state = CampaignManager::CurrentState();
    // The first case that holds wins: running countdown, pending reward, deployment first, plain
    // deploy. OnDeployRelease tests the reward and the deployment flag in the same order, so the
    // label names what a click will do; change both together.
    if (buttons != nullptr && buttons->IsLaunchRunning())
    {
        // The number is written in the player's language into a buffer of 32 characters, then put
        // into the countdown text. The second line of the label is fixed.
        char16_t number[32] = {};
        Localizer::ConvertNumber2Localized(buttons->GetLaunchCountdown(), number, 32);
        Localizer::FormatText(first, kCountdownFormat, std::u16string(number));
        second = Localizer::GetString(kCountdownSecond);
    }
    else if (state != nullptr && IsRewardPending(*state))
    {
        first = Localizer::GetString(kRewardPendingFirst);
        second = Localizer::GetString(kRewardPendingSecond);
    }
    else if (state != nullptr && IsCampaignFlagSet(*state, kDeploymentFirstFlag))
    {
        first = Localizer::GetString(kDeploymentFirstFirst);
        second = Localizer::GetString(kDeploymentFirstSecond);
    }
    else
    {
        first = Localizer::GetString(kDeployFirst);
        second = Localizer::GetString(kDeploySecond);
    }
    SFCallInvoke(this, "Receive_UpdateDeployButtonText",
                 {GFxValue::MakeStringW(first.c_str()), GFxValue::MakeStringW(second.c_str())});
}

// Returns the mission's id, not its displayed title, and an empty string when there is no
// controller, campaign or mission. It reads the controller's selection at the time of the call,
// not what Fill last wrote.
std::string WarRoomBriefing::GetShownMissionName() const
{
    const WarRoomController* controller = WarRoomController::Instance();
    const CampaignState* state = CampaignManager::CurrentState();
    if (controller == nullptr || state == nullptr)
    {
        return {};
    }
    if (controller->IsCompletedSelected())
    {
        const MissionHistoryEntry* record =
            state->GetCompletedMission(controller->GetSelectedCompletedIndex());
        return record != nullptr ? record->GetId() : std::string();
    }
    const CampaignMission* mission = state->GetActiveMission(controller->GetSelectedMissionIndex());
    return mission != nullptr ? mission->GetId() : std::string();
}

void WarRoomBriefing::OnDeployRelease(SFWidget* /*widget*/, const char* args)
{
    WarRoomController* controller = WarRoomController::Instance();
    const CampaignState* state = CampaignManager::CurrentState();
    if (args == nullptr || controller == nullptr)
    {
        return;
    }
    // A pending reward comes before anything else: the click opens the reward dialog and launches
    // nothing until the choice is made.
    if (state != nullptr && IsRewardPending(*state))
    {
        controller->SetMode(WarRoomController::kModeRewardDialog);
        return;
    }
    if (state != nullptr && IsCampaignFlagSet(*state, kDeploymentFirstFlag))
    {
        // The deployment panel's own deploy button is switched on before the mode changes, so the
        // player can go on from there. The mode changes even when that panel does not exist.
        if (WarRoomSquadDeployment* deployment = WarRoomSquadDeployment::Find())
        {
            deployment->ShowDeployButton(true);
        }
        controller->SetMode(WarRoomController::kModeDeployment);
        return;
    }
    const CampaignDescription* description =
        state != nullptr ? state->GetCampaignRecord() : nullptr;
    const std::string shown = GetShownMissionName();
    // Only the campaign's last mission asks for confirmation. The ids are compared without regard
    // to case, so "Final" matches "final". Without a campaign record or a selected mission the
    // question is skipped and the normal launch runs.
    if (description == nullptr || shown.empty() ||
        !base::EqualsNoCase(shown, description->GetLastMission()))
    {
        WarRoomController::RunLaunchButton();
        return;
    }
    controller->AskLaunchConfirmation();
}

void WarRoomBriefing::OnCloseRelease(SFWidget* /*widget*/, const char* args)
{
    if (args == nullptr)
    {
        return;
    }
    PlayFrontEndSound(WarRoomController::kSoundCancel);
    // The video player is shared by the War Room, so a briefing still speaking has to be stopped
    // here before the star map comes up.
    if (TalkingHeadPlayer* player = GetWarRoomVideoPlayer())
    {
        player->StopAll();
    }
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->SetMode(WarRoomController::kModeStarMap);
    }
}

void WarRoomBriefing::OnButtonRollOver(SFWidget* /*widget*/)
{
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
}

void WarRoomBriefing::OnCheatRelease(SFWidget* /*widget*/, const char* /*args*/) {}

/*
 * Offers the rewards of the last completed mission, lets the player pick one, then records it,
 * applies it to the campaign state and sends it over the campaign network if there is one. Showing
 * the movie runs Build, which turns the pending mission record into up to three reward records
 * with their own widgets; hiding it removes them again. A click on a reward's hit area sets
 * m_chosen and enables the continue button, and OnContinueClicked acts on that choice. The pending
 * record is looked up afresh at build and at continue, so no pointer to it is kept between the
 * two.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"

#include <cstdio>
#include <memory>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/panelcallbacks.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr const char* kContentSource = "WarRoomMissionRewardDialog::OnContinueClicked";

// A null group matches no type, so an empty reward slot on the mission is simply not counted as an
// offer.
bool IsOfType(const PropertyBagGroup* group, int32_t type)
{
    return group != nullptr && group->GetType() == type;
}

// What an army-builder reward unlocks: its kind (0 nothing) and the name, description and type
// texts and the icon.
struct Unlock
{
    int32_t kind = kArmyUnlockNothing;
    // The three texts are borrowed pointers that stay null unless the query fills them; read them
    // through TextOf.
    const LocString* name = nullptr;
    const LocString* description = nullptr;
    const LocString* type = nullptr;
    std::string icon;
};
// The query writes through the addresses placed in info, which point at the members of the local
// unlock, so those must be set before the call. The return value is the kind, and the texts and
// icon arrive through the pointers.
Unlock QueryUnlock(const PropertyBagGroup* reward)
{
    Unlock unlock;
    ArmyBuilderUnlockInfo info;
    info.name = &unlock.name;
    info.description = &unlock.description;
    info.type = &unlock.type;
    info.iconPath = &unlock.icon;
    info.reward = reward;
    unlock.kind = CampaignUtil::GetArmyBuilderUnlockedData(info);
    return unlock;
}

// Turns a missing text into an empty string, so callers can pass the result on without a null
// test. Otherwise the pointer belongs to the LocString and must not outlive it.
const char16_t* TextOf(const LocString* text)
{
    return text != nullptr ? text->c_str() : u"";
}
}  // namespace

WarRoomMissionRewardDialog::WarRoomMissionRewardDialog() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomMissionRewardDialog::WarRoomMissionRewardDialog(GFxMovieView* view)
    : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomMissionRewardDialog::~WarRoomMissionRewardDialog()
{
    // Clears the slot only while it still holds this movie's id. If another movie has registered
    // there since, its entry is left alone.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

// The dynamic_cast gives null both when the slot is empty and when the movie in it is of another
// type, so callers must test the result.
WarRoomMissionRewardDialog* WarRoomMissionRewardDialog::Find()
{
    return dynamic_cast<WarRoomMissionRewardDialog*>(FindPanelMovie(kPanelSlot));
}

// A reward index of -1 on the mission marks a choice still to be made. Null therefore means no
// campaign, no completed mission, or a choice already recorded.
MissionHistoryEntry* WarRoomMissionRewardDialog::FindPendingRecord()
{
    CampaignState* state = CampaignManager::CurrentState();
    MissionHistoryEntry* record = state != nullptr ? state->GetLastCompletedMission() : nullptr;
    return record != nullptr && record->GetArmyBuilderRewardChosen() == -1 ? record : nullptr;
}

// Makes the widgets that last as long as the dialog. The widgets of the single rewards depend on
// the number of offers, so Build makes those on each showing.
void WarRoomMissionRewardDialog::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    m_intro = AddBoundWidget(new SFWidget(this, "/intro"));
    m_twoRewards = AddBoundWidget(new SFWidget(this, kTwoRewards));
    m_threeRewards = AddBoundWidget(new SFWidget(this, kThreeRewards));
    m_continue = static_cast<SFButton*>(
        AddBoundWidget(new SFButton(this, "/intro/reward_body/continue_btn")));
    m_dismiss = static_cast<SFButton*>(
        AddBoundWidget(new SFButton(this, "/intro/reward_body/dismiss_btn")));
    for (SFButton* button : {m_continue, m_dismiss})
    {
        button->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomMissionRewardDialog::OnButtonRelease));
    }
    // Nothing is selected yet; SelectRecord enables the button.
    m_continue->SetEnabled(false);
}

void WarRoomMissionRewardDialog::OnVisibilityChanged()
{
    if (IsVisible())
    {
        Build();
    }
    else
    {
        ClearRecords();
    }
}

void WarRoomMissionRewardDialog::AdjustViewport(int32_t width, int32_t height, float scale,
                                                int32_t& left, int32_t& top, int32_t& movieWidth,
                                                int32_t& movieHeight)
{
    FitWarRoomPanelCentred(width, height, scale, left, top, movieWidth, movieHeight);
}

// The flag is read by Build, so a call before the dialog is shown takes effect when it is built. A
// non-empty m_base means the choice is already built, and then the animation has to be started
// here.
void WarRoomMissionRewardDialog::PlayOpening()
{
    m_playOpening = true;
    if (IsVisible() && !m_base.empty())
    {
        m_intro->SetFrameLabel("opening", true);  // asked for while the choice already shows
    }
}

// Maps a box position to the mission's reward index, which can differ because Build packs the
// offers together. Positions out of range, and boxes without an offer, give -1.
int32_t WarRoomMissionRewardDialog::GetOfferedReward(int32_t record) const
{
    return record >= 0 && record < kRecordCount ? m_records[static_cast<size_t>(record)].rewardIndex
                                                : -1;
}

bool WarRoomMissionRewardDialog::IsContinueEnabled() const
{
    return m_continue->IsEnabled();
}

// Packs the valid offers into the first records, picks the matching clip and fills one box per
// offer. Closes the dialog again if there is nothing to show.
void WarRoomMissionRewardDialog::Build()
{
    // Removes widgets left from an earlier build first; otherwise a second build would overwrite
    // the pointers to them and they could no longer be removed.
    ClearRecords();
    m_chosen = -1;
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->SetVideoPaused(true);  // busy while the choice is open
    }
    m_continue->SetEnabled(false);
    FEHelpers::WarRoom::PopulateDescriptionScrollbox(this, u"");

    const MissionHistoryEntry* entry = FindPendingRecord();
    int32_t offers = 0;
    if (entry != nullptr)
    {
        // Indexed by the mission's reward index: slot 0 must hold wargear, slots 1 and 2 upgrades.
        // A group of another type in a slot is skipped.
        const std::array<int32_t, kRecordCount> types = {BGT_Wargear, BGT_Upgrade, BGT_Upgrade};
        for (int32_t reward = 0; reward < MissionHistoryEntry::kRewardCount; ++reward)
        {
            if (IsOfType(entry->GetArmyBuilderReward(reward), types[static_cast<size_t>(reward)]))
            {
                // Offers are packed without gaps. If slot 0 is empty and slots 1 and 2 are valid,
                // record 0 gets reward 1, record 1 gets reward 2, and record 2 keeps its negative
                // index.
                m_records[static_cast<size_t>(offers++)].rewardIndex = reward;
            }
        }
    }
    if (offers == 0)
    {
        Close();
        return;
    }
    // Must be set before any box is made, because CreateRecordWidgets and HideEmptyBox build their
    // paths from it. One offer also uses the two-reward clip, with its second box hidden.
    m_base = offers == kRecordCount ? kThreeRewards : kTwoRewards;
    m_twoRewards->SetVisible(offers != kRecordCount);
    m_threeRewards->SetVisible(offers == kRecordCount);
    bool anyShown = false;
    // The clip's boxes: two, or three for three offers; a box without an offer is hidden.
    const int32_t boxes = offers == kRecordCount ? kRecordCount : kRecordCount - 1;
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        RewardRecord& record = m_records[static_cast<size_t>(i)];
        if (record.rewardIndex < 0)
        {
            if (i < boxes)
            {
                HideEmptyBox(i);
            }
            continue;
        }
        CreateRecordWidgets(i);
        // At least one offer was found, so entry cannot be null here.
        const PropertyBagGroup* group = entry->GetArmyBuilderReward(record.rewardIndex);
        if (record.rewardIndex == MissionHistoryEntry::kRewardWargear)
        {
            FillWargear(record, group);
        }
        else
        {
            FillUpgrade(record, group);
        }
        // The fill methods hide a reward they cannot present, so visibility is read back after
        // filling. With every offer hidden the dialog closes below.
        anyShown = anyShown || record.reward->IsVisible();
    }
    if (!anyShown)
    {
        Close();
        return;
    }
    if (m_playOpening)
    {
        m_intro->SetFrameLabel("opening", true);
    }
    else
    {
        m_intro->SetFrameLabel("open", false);
    }
}

// Makes and binds the widgets of one box. The argument is the box position, not the reward index,
// and m_base must already name the clip.
void WarRoomMissionRewardDialog::CreateRecordWidgets(int32_t i)
{
    RewardRecord& record = m_records[static_cast<size_t>(i)];
    char path[160];
    // The position is zero-based with two digits, so box 1 ends in "/reward_01" and its name text
    // in "/reward_01/reward_txt/txt".
    std::snprintf(path, sizeof(path), "%s/reward_%02d", m_base.c_str(), i);
    const std::string base = path;
    // Returns a temporary string whose c_str() lasts until the end of the full expression, long
    // enough for the widget constructor but not to be stored.
    const auto below = [&](const char* suffix) { return base + suffix; };
    record.reward = AddBoundWidget(new SFWidget(this, base.c_str()));
    record.highlight = AddBoundWidget(new SFWidget(this, below("/reward_icon/highlight").c_str()));
    record.pulse =
        AddBoundWidget(new SFWidget(this, below("/reward_icon/highlight_pulse").c_str()));
    record.hitArea = AddBoundWidget(new SFWidget(this, below("/reward_hit_area").c_str()));
    record.icon =
        static_cast<SFImage*>(AddBoundWidget(new SFImage(this, below("/reward_icon").c_str())));
    record.name =
        static_cast<SFText*>(AddBoundWidget(new SFText(this, below("/reward_txt/txt").c_str())));
    record.category = static_cast<SFText*>(
        AddBoundWidget(new SFText(this, below("/reward_category_txt/txt").c_str())));
    record.reward->SetVisible(true);
    record.highlight->SetVisible(false);
    record.pulse->SetVisible(true);
    record.hitArea->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomMissionRewardDialog::OnHitRelease));
    record.hitArea->SetHoverDelegate(
        SFWidget::Hover_RollOver,
        fastdelegate::MakeDelegate(this, &WarRoomMissionRewardDialog::OnHitRollOver));
    record.hitArea->SetHoverDelegate(
        SFWidget::Hover_RollOut,
        fastdelegate::MakeDelegate(this, &WarRoomMissionRewardDialog::OnHitRollOut));
    // Blanks the texts, so that a reward the fill step gives up on shows none from the clip.
    record.name->SetText(u"", true);
    record.category->SetText(u"", true);
}

// Only the reward widget is made here. The other pointers of the record stay null, which
// ClearRecords and SelectRecord allow for.
void WarRoomMissionRewardDialog::HideEmptyBox(int32_t i)
{
    char path[160];
    std::snprintf(path, sizeof(path), "%s/reward_%02d", m_base.c_str(), i);
    // Kept in the record, so that the hide step removes it with the others.
    RewardRecord& record = m_records[static_cast<size_t>(i)];
    record.reward = AddBoundWidget(new SFWidget(this, path));
    record.reward->SetVisible(false);
}

// The tooltip is set up on the hit area here, unlike for wargear, whose tooltip is requested on
// roll-over.
void WarRoomMissionRewardDialog::FillUpgrade(RewardRecord& record, const PropertyBagGroup* upgrade)
{
    const Unlock unlock = QueryUnlock(upgrade);
    if (unlock.kind == kArmyUnlockNothing)
    {
        record.reward->SetVisible(false);  // an upgrade that unlocks nothing is not offered
        return;
    }
    record.name->SetText(TextOf(unlock.name));
    record.category->SetText(TextOf(unlock.type));
    record.icon->SetImage(unlock.icon.c_str());
    record.hitArea->SetTooltipInfo(kUnlockTooltipKind, TextOf(unlock.type), TextOf(unlock.name),
                                   TextOf(unlock.description), nullptr);
    record.hitArea->GetTooltip().SetIcon(unlock.icon.c_str());
    // Kept for SelectRecord, which puts it in the description box when this reward is clicked.
    record.description = LocString(TextOf(unlock.description));
}

void WarRoomMissionRewardDialog::FillWargear(RewardRecord& record, const PropertyBagGroup* group)
{
    const Wargear* wargear = QueryOfGroupType<Wargear>(group);
    if (wargear == nullptr)
    {
        record.reward->SetVisible(false);
        return;
    }
    record.name->SetText(wargear->name.c_str());
    // Without a tuning bag the name keeps the colour it has in the clip.
    if (const ModTuning::WargearInfo* tuning = GetWargearTuningBag())
    {
        record.name->SetTextColor(tuning->GetMessageColour(*wargear).Packed());
    }
    LocString category;
    GetRewardTypeText(category, group);
    record.category->SetText(category.c_str());
    record.icon->SetImage(wargear->iconPath.c_str());
    // A non-null value here is what makes OnHitRollOver show the wargear tooltip for this record.
    record.wargear = group;
    record.description = wargear->description;
}

// Can run at any time, also when nothing was built, since null widgets are skipped.
void WarRoomMissionRewardDialog::ClearRecords()
{
    for (RewardRecord& record : m_records)
    {
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (SFWidget* widget :
             {record.reward, record.highlight, record.pulse, record.hitArea,
              static_cast<SFWidget*>(record.icon), static_cast<SFWidget*>(record.name),
              static_cast<SFWidget*>(record.category)})
        {
            if (widget != nullptr)
            {
                RemoveWidget(widget);
            }
        }
        // Resetting drops the pointers to the removed widgets and makes rewardIndex negative
        // again, which Build and SelectRecord read as "no offer".
        record = RewardRecord();
    }
    m_twoRewards->SetVisible(false);
    m_threeRewards->SetVisible(false);
    // An empty base marks the dialog as not built, which PlayOpening tests.
    m_base.clear();
}

// Leaves by switching the war room back to the star map, and undoes the video pause that Build
// set.
void WarRoomMissionRewardDialog::Close()
{
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->SetMode(WarRoomController::kModeStarMap);
        controller->SetVideoPaused(false);
    }
}

// Takes a box position and ignores one without an offer. Choosing again is allowed until continue
// is clicked, and the last choice counts.
void WarRoomMissionRewardDialog::SelectRecord(int32_t index)
{
    if (index < 0 || index >= kRecordCount || m_records[static_cast<size_t>(index)].rewardIndex < 0)
    {
        return;
    }
    PlayFrontEndSound(WarRoomController::kSoundClick);
    for (const RewardRecord& record : m_records)
    {
        // An empty box has neither highlight nor pulse. Both are made together, so one test covers
        // the two.
        if (record.highlight != nullptr)
        {
            record.highlight->SetVisible(false);
            // The pulse shows on all boxes until the first choice, then stays off until the next
            // build.
            record.pulse->SetVisible(false);
        }
    }
    const RewardRecord& record = m_records[static_cast<size_t>(index)];
    record.highlight->SetVisible(true);
    // Stores the mission's reward index, not the box position, because the mission record and the
    // network message use the former.
    m_chosen = record.rewardIndex;
    FEHelpers::WarRoom::PopulateDescriptionScrollbox(this, record.description.GetText());
    m_continue->SetEnabled(true);
}

void WarRoomMissionRewardDialog::OnHitRelease(SFWidget* widget, const char* /*args*/)
{
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        // The boxes share one handler, so the widget pointer tells which was clicked.
        if (m_records[static_cast<size_t>(i)].hitArea == widget)
        {
            SelectRecord(i);
            return;
        }
    }
}

void WarRoomMissionRewardDialog::OnHitRollOver(SFWidget* widget)
{
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
    for (const RewardRecord& record : m_records)
    {
        if (record.hitArea == widget && record.wargear != nullptr)
        {
            if (TooltipPanel* tooltip = TooltipPanel::Instance())
            {
                tooltip->ShowWargearTooltip(widget, record.wargear, false, LocString(), 0);
            }
        }
    }
}

void WarRoomMissionRewardDialog::OnHitRollOut(SFWidget* widget)
{
    FEHelpers::HideTooltipOnRollOut(widget);
}

void WarRoomMissionRewardDialog::OnButtonRelease(SFWidget* widget, const char* /*args*/)
{
    if (widget == m_continue)
    {
        OnContinueClicked();
    }
    else if (widget == m_dismiss)
    {
        OnDismissClicked();
    }
}

// Leaves the reward unchosen, so the mission stays pending and can be offered again. With the flag
// cleared, the next build goes to the "open" frame unless PlayOpening is called first.
void WarRoomMissionRewardDialog::OnDismissClicked()
{
    m_playOpening = false;
    Close();
}

// Commits the choice: marks the mission, grants the reward, queues a notification, tells the
// network and refreshes the star map.
void WarRoomMissionRewardDialog::OnContinueClicked()
{
    CampaignState* state = CampaignManager::CurrentState();
    MissionHistoryEntry* entry = FindPendingRecord();
    if (state == nullptr || entry == nullptr || m_chosen < 0)
    {
        return;  // nothing chosen yet, or the choice is already made
    }
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    // From here FindPendingRecord no longer returns this mission, so a second click stops at the
    // test above and cannot grant the reward twice.
    entry->SetArmyBuilderRewardChosen(m_chosen);
    // The log counts from one: reward index 0 is written as 1.
    dbTracef("FE -- War Room reward %d of mission %s chosen", m_chosen + 1, entry->GetId());
    // The network is optional; without it the choice is applied to the local state alone.
    if (network != nullptr)
    {
        network->SendRewardChoiceIndex(m_chosen);
    }
    const PropertyBagGroup* group = entry->GetArmyBuilderReward(m_chosen);
    if (group == nullptr)
    {
        dbTracef("Unable to get mission reward for mission: %s (mission reward type:%d)",
                 entry->GetId(), m_chosen);
        return;
    }
    auto notice = std::make_unique<CampaignNotification>();
    if (m_chosen == MissionHistoryEntry::kRewardWargear)
    {
        dbTracef("Rewarding the following wargear from mission reward choice screen: %s",
                 group->GetFilename().c_str());
        WargearItemEntry item;
        item.m_PBG = group;
        item.m_New = true;
        state->AddInventory(item);
        const Wargear* wargear = QueryOfGroupType<Wargear>(group);
        notice->SetIcon(wargear != nullptr ? std::string_view(wargear->iconPath)
                                           : std::string_view());
        notice->SetText(kWargearNotice);
    }
    else
    {
        state->AddPlayerUpgrade(group);
        // Queried again from the group, as the records hold no unlock kind; it selects the notice
        // text.
        const Unlock unlock = QueryUnlock(group);
        notice->SetIcon(unlock.icon);
        if (unlock.kind == kArmyUnlockSquad)
        {
            notice->SetText(kSquadUnlockNotice);
        }
        else if (unlock.kind == kArmyUnlockSquadUpgrade)
        {
            notice->SetText(kUpgradeUnlockNotice);
        }
        else
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kContentSource,
                                  "Invalid unlock type: %d", unlock.kind);
        }
    }
    // Ownership passes to the campaign state, so notice must not be used after this.
    state->AddNotification(std::move(notice));
    if (network != nullptr)
    {
        network->SendReward(group->GetID(), group->GetType());
    }
    // Comes after the reward was added to the state, so the refresh can take it into account.
    if (WarRoomStarmap* starmap = WarRoomStarmap::Find())
    {
        starmap->RefreshArmyBuilder();
    }
    Close();
}

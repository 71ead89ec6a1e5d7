// The levelling side of the squad window: level, experience and stats of the selected squad,
// the three attribute tracks with their unlock records, trait announcements one after another,
// and points added, undone or reset through the campaign network.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/paperdollview.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignsquadstats.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/simulation/actions/replaceabilityaction.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"

namespace
{
// Keeps the levelling widgets in step with the selected squad and turns clicks on them into point
// requests. CreateLevellingWidgets has to run first, because the refreshes use its widgets without
// testing most of them for null. RefreshStats fills the texts and, through FillUnlocks, the trait
// records, which may queue announcements in m_traitMessages. That queue is shown one entry at a
// time and moves on when the movie raises OnUnlockTraitDone. Point changes, local or the
// partner's, end in AfterPointChange, which refreshes the panel and compares the abilities shown
// with the remembered ones.
constexpr uint32_t kAbilityText = 9071482;
// The tracks filled, in the order the stats refresh fills them.
constexpr int32_t kFilledTracks[] = {0, 4, 1};
// The stat texts in the order of the panel's array.
constexpr const char* kStatClips[8] = {
    "/points/armor_rating_value",  "/points/health_value",          "/points/health_regen_value",
    "/points/ranged_damage_value", "/points/strength_damage_value", "/points/strength_skill_value",
    "/points/energy_value",        "/points/energy_regen_value"};
// Simulation ticks a second: regeneration is given per tick.
constexpr float kTicksPerSecond = 8.0f;

// Widens byte by byte, which is right for ASCII alone: a byte above 127 would be carried over as a
// number, not decoded. The callers here pass snprintf output of digits, sign and point.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// lround takes halves away from zero, so 2.5 gives "3" and -2.5 gives "-3". The buffer has ample
// room for the longest int.
std::u16string WholeNumber(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(std::lround(value)));
    return Ascii(buffer);
}

void PlaySound(const char* name)
{
    PlayNamedFrontEndSound(name);
}

// The additive part is scaled by the multiplier: add 100 with multiply 1.2 gives 120. A multiplier
// of 0 blanks the stat whatever was added.
float StatValue(const CampaignSquadStats& stats, CampaignSquadStats::Stat stat)
{
    const CampaignSquadStats::StatPair& pair = stats.stats[stat];
    return pair.add * pair.multiply;
}
}  // namespace

std::u16string WarRoomInventory::FormatOneDecimal(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.1f", static_cast<double>(value));
    return Ascii(buffer);
}

// The limit is tested before rounding: 49.5 stays "49.5" and 50.4 becomes "50", while 49.96 is
// still below 50 and so reads "50.0".
std::u16string WarRoomInventory::FormatRangedDamage(float value)
{
    return value >= 50.0f ? WholeNumber(value) : FormatOneDecimal(value);
}

void WarRoomInventory::CreateLevellingWidgets()
{
    // The casts in these helpers hold because each one creates the very type it casts back to.
    auto text = [&](const char* path)
    { return static_cast<SFText*>(AddBoundWidget(new SFText(this, path))); };
    auto widget = [&](const char* path) { return AddBoundWidget(new SFWidget(this, path)); };
    auto button = [&](const char* path)
    { return static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path))); };
    for (int32_t track = 0; track < kTrackCount; ++track)
    {
        // Tracks 2 and 3 have no name and so no clips. Their button stays null, and the other
        // methods read that null as "track not in use".
        if (kTrackNames[track][0] == '\0')
        {
            continue;
        }
        Track& entry = m_tracks[track];
        const std::string name = kTrackNames[track];
        entry.button = button(("/points/add_points_slider/buttons/" + name + "_btn").c_str());
        // All track buttons share this handler, which finds its track by comparing the widget
        // pointer with the stored buttons.
        entry.button->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomInventory::OnAddPointRelease));
        for (int32_t k = 0; k < kUnlocksPerTrack; ++k)
        {
            char path[96];
            // Record 3 of health becomes "/points/unlock_panel/health_03". OnUnlockRollOver builds
            // the same clip's name with dots, so the two formats have to change together.
            std::snprintf(path, sizeof(path), "/points/unlock_panel/%s_%02d", name.c_str(), k);
            UnlockRecord& unlock = entry.unlocks[k];
            unlock.widget = widget(path);
            unlock.widget->SetHoverDelegate(
                SFWidget::Hover_RollOver,
                fastdelegate::MakeDelegate(this, &WarRoomInventory::OnUnlockRollOver));
            unlock.widget->SetHoverDelegate(
                SFWidget::Hover_RollOut,
                fastdelegate::MakeDelegate(this, &WarRoomInventory::OnUnlockRollOut));
            unlock.up = static_cast<SFImage*>(
                AddBoundWidget(new SFImage(this, (std::string(path) + "/up").c_str())));
            unlock.over = widget((std::string(path) + "/over").c_str());
            unlock.locked = widget((std::string(path) + "/locked").c_str());
            // Both overlays start hidden and are set again by FillUnlockRecords; a record without
            // a trait keeps both off.
            unlock.over->SetVisible(false);
            unlock.locked->SetVisible(false);
        }
    }
    m_unitName = text("/squad_info/unit_name");
    m_unitType = text("/squad_info/unit_type");
    m_levelText = text("/points/xp_bar/level_txt");
    m_xpText = text("/points/xp_bar/xp_txt");
    m_pointsText = text("/points/add_points_slider/buttons/message/points_remaining_txt");
    m_abilityText = text("/squad_info/ability_txt");
    for (size_t i = 0; i < m_statTexts.size(); ++i)
    {
        m_statTexts[i] = text(kStatClips[i]);
    }
    m_xpBar = widget("/points/xp_bar");
    m_xpFill = widget("/points/xp_bar/fill");
    m_slider = widget("/points/add_points_slider");
    m_undoPanel = widget("/points/undo_panel_slider");
    // Matches the initial m_undoOpen of false, so the first PlayLabel with something to undo plays
    // the opening from a closed panel.
    m_undoPanel->SetFrameLabel("closed", false);
    m_undoButton = button("/points/undo_panel_slider/undo_panel/undo_btn");
    m_undoButton->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnUndoRelease));
    m_respecButton = button("/points/respec_btn");
    m_respecButton->SetVisible(false);  // shown by the campaign flag
    m_respecButton->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnRespecRelease));
    for (size_t a = 0; a < m_abilities.size(); ++a)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "/squad_info/ability%02d", static_cast<int>(a));
        m_abilities[a] = static_cast<SFImage*>(AddBoundWidget(new SFImage(this, path)));
        m_abilities[a]->SetVisible(false);
        m_abilities[a]->SetHoverDelegate(
            SFWidget::Hover_RollOver,
            fastdelegate::MakeDelegate(this, &WarRoomInventory::OnAbilityRollOver));
        m_abilities[a]->SetHoverDelegate(
            SFWidget::Hover_RollOut,
            fastdelegate::MakeDelegate(this, &WarRoomInventory::OnAbilityRollOut));
        m_abilityNew[a] = widget((std::string(path) + "/new_mc").c_str());
    }
    m_traitBox = widget("/points/unlock_trait");
    m_traitBox->SetVisible(false);
    m_traitOk = button("/points/unlock_trait/message_box/ok_btn");
    m_traitOk->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomInventory::OnTraitOkRelease));
    m_traitTitle = text("/points/unlock_trait/message_box/title_text");
    m_traitText = text("/points/unlock_trait/message_box/basic_text");
    // The announcement writes its description to reward_text, so this second text of the box is
    // emptied once here.
    m_traitText->SetText(u"");
    m_traitIcon =
        static_cast<SFImage*>(AddBoundWidget(new SFImage(this, "/points/unlock_trait/large_icon")));
    m_traitReward = text("/points/unlock_trait/reward_text");
    // The announcement queue advances on this command and not on the OK press, so without the
    // callback the first message would block all later ones.
    AddCallback(Dictionary::Instance().GetKey("OnUnlockTraitDone"),
                fastdelegate::MakeDelegate(this, &WarRoomInventory::OnUnlockTraitDone));
}

// Gives 0 for a track outside the table, the same value as for a track with nothing announced yet.
int32_t WarRoomInventory::GetAnnouncedTrait(int32_t track) const
{
    return track >= 0 && track < kTrackCount ? m_tracks[track].announced : 0;
}

// Treats everything the squad has already reached as announced. With 6 points stored, traits at 2
// and 5 stay quiet and one at 8 is queued once the points get there. It has to run before the
// records are filled for a newly shown squad, or its old traits would be announced again.
void WarRoomInventory::RememberAnnouncedTraits(const CampaignSquad& squad)
{
    for (int32_t track = 0; track < kTrackCount; ++track)
    {
        m_tracks[track].announced =
            static_cast<int32_t>(squad.GetTotalAttributePoints(static_cast<uint32_t>(track)));
    }
}

// Moves a sliding panel to the wanted state, with isOpen as the caller's memory of the last one. A
// change uses the transition label and updates the flag; a repeated call with the same state goes
// to the settled label, so refreshing twice does not replay the movement.
void WarRoomInventory::PlayLabel(SFWidget* widget, bool open, bool& isOpen)
{
    if (open == isOpen)
    {
        widget->SetFrameLabel(open ? "opened" : "closed", false);
        return;
    }
    widget->SetFrameLabel(open ? "opening" : "closing", true);
    isOpen = open;
}

void WarRoomInventory::RefreshStats()
{
    const CampaignSquad* squad = SelectedSquad();
    CampaignState* state = CampaignManager::CurrentState();
    // Without a campaign or a selected squad the widgets keep what they showed before.
    if (squad == nullptr || state == nullptr)
    {
        return;
    }
    const SquadUIExtInfo* ui = GetSquadUIExtInfoOrNull(squad->GetEffectiveBlueprint());
    m_unitName->SetText(ui != nullptr ? ui->ui.screenName.GetText().data() : u"");
    m_unitType->SetText(ui != nullptr ? ui->squadType.GetText().data() : u"");
    // Has to be set before the unlock records are filled further down, since FillUnlockRecords
    // puts this folder in front of each icon name.
    m_imageFolder = ui != nullptr ? ui->textureFolder : std::string();
    CampaignSquadStats stats;
    squad->ComputeStats(stats);
    const bool pointsShown = state->TestFlag(static_cast<int32_t>(kPointsFlag));
    m_slider->SetVisible(pointsShown);
    // With the campaign flag off the count is forced to 0, which also closes the slider and hides
    // every track's add button below.
    const int32_t unspent = pointsShown ? squad->GetAvailableAttributePoints() : 0;
    m_pointsText->SetText(WholeNumber(static_cast<float>(unspent)).c_str());
    PlayLabel(m_slider, unspent > 0, m_sliderOpen);
    for (int32_t track = 0; track < kTrackCount; ++track)
    {
        if (m_tracks[track].button == nullptr)
        {
            continue;
        }
        const std::vector<LevelBonusEntry>& entries = stats.bonusTables[static_cast<size_t>(track)];
        int32_t open = 0;
        // Entry 0 stands for no points and is not counted. With entries 1 to 10 of which 6 to 10
        // are locked, open is 5.
        for (size_t i = 1; i < entries.size(); ++i)
        {
            open += entries[i].locked ? 0 : 1;
        }
        const auto spent =
            static_cast<int32_t>(squad->GetSpentAttributePoints(static_cast<uint32_t>(track)));
        // A track takes another point while fewer are spent than its unlocked entries allow: with
        // 5 open, the button goes away at 5 spent even if points remain.
        m_tracks[track].button->SetVisible(unspent > 0 && spent < open);
    }
    const bool canUndo = squad->HasUncommittedAttributePoints();
    PlayLabel(m_undoPanel, canUndo, m_undoOpen);
    m_undoButton->SetVisible(canUndo);

    const int32_t level = squad->GetLevel();
    m_levelText->SetText(WholeNumber(static_cast<float>(level)).c_str());
    float needed = 0.0f;
    if (const LevelXPTable* table = squad->GetLevelTable())
    {
        // The row read is the next level's, held at the top level: level 3 of 20 reads row 4,
        // level 20 reads row 20 again. Without a table the requirement stays 0.
        needed = table->GetRow(static_cast<uint32_t>(std::min(level + 1, squad->GetMaxLevel())))
                     .requiredXP;
    }
    LocString experience;
    if (!Localizer::FormatText(experience, kExperienceFormat,
                               static_cast<int32_t>(squad->GetExperience()),
                               static_cast<int32_t>(needed)))
    {
        // Fallback when the localized format cannot be filled, giving text such as "1200 / 2000".
        experience = LocString(WholeNumber(squad->GetExperience()) + u" / " + WholeNumber(needed));
    }
    m_xpText->SetText(experience.GetText().data());
    // The bar's 101 frames: frame 1 empty, frame 101 full.
    m_xpFill->SetFrame(1 + static_cast<int32_t>(std::lround(squad->GetLevelProgress() * 100.0f)),
                       false);

    using Stat = CampaignSquadStats;
    // Positions must match kStatClips, because the loop below pairs the two arrays by index:
    // values[3] lands in ranged_damage_value. A regeneration of 0.25 a tick is shown as 2.0 a
    // second.
    const std::u16string values[8] = {
        WholeNumber(StatValue(stats, Stat::Stat_Defence)),
        WholeNumber(StatValue(stats, Stat::Stat_HealthMax)),
        FormatOneDecimal(StatValue(stats, Stat::Stat_HealthRegeneration) * kTicksPerSecond),
        FormatRangedDamage(StatValue(stats, Stat::Stat_RangedDamage)),
        WholeNumber(StatValue(stats, Stat::Stat_MeleeDamage)),
        WholeNumber(StatValue(stats, Stat::Stat_MeleeSkill)),
        WholeNumber(StatValue(stats, Stat::Stat_EnergyMax)),
        FormatOneDecimal(StatValue(stats, Stat::Stat_EnergyRegeneration) * kTicksPerSecond)};
    for (size_t i = 0; i < m_statTexts.size(); ++i)
    {
        m_statTexts[i]->SetText(values[i].c_str());
    }
    // This order also decides the announcements when one refresh reaches several traits: health
    // first, then offense, then energy.
    for (const int32_t track : kFilledTracks)
    {
        FillUnlocks(track, *squad, stats);
    }
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->Refresh();
    }
}

void WarRoomInventory::FillUnlocks(int32_t track, const CampaignSquad& squad,
                                   const CampaignSquadStats& stats)
{
    // Passes the total points, the same figure RememberAnnouncedTraits stores, so that points and
    // the announced mark can be compared. The add buttons go by the spent points instead.
    FillUnlockRecords(
        track, static_cast<int32_t>(squad.GetTotalAttributePoints(static_cast<uint32_t>(track))),
        stats.bonusTables[static_cast<size_t>(track)]);
}

void WarRoomInventory::FillUnlockRecords(int32_t track, int32_t points,
                                         const std::vector<LevelBonusEntry>& entries)
{
    // A null button means the track has no widgets, and the reset loop below would dereference
    // null overlays.
    if (track < 0 || track >= kTrackCount || m_tracks[track].button == nullptr)
    {
        return;
    }
    Track& entry = m_tracks[track];
    // All five records are emptied first, since the new table may fill fewer of them. A record
    // left invalid shows no tooltip.
    for (UnlockRecord& unlock : entry.unlocks)
    {
        unlock.over->SetVisible(false);
        unlock.locked->SetVisible(false);
        unlock.valid = false;
        unlock.name = LocString();
        unlock.description = LocString();
        unlock.icon.clear();
    }
    size_t filled = 0;
    for (size_t i = 1; i < entries.size() && filled < entry.unlocks.size(); ++i)
    {
        const LevelBonusEntry& bonus = entries[i];
        // Entries without the awarded flag take no record, so records fill without gaps: awarded
        // entries 2, 5 and 8 go to records 0, 1 and 2. Awarded entries beyond the fifth are not
        // shown or announced.
        if (!bonus.awarded)
        {
            continue;
        }
        // The entry's index is also the number of points it needs. At 5 points entries 2 and 5
        // show the reached overlay and entry 8 the locked one.
        const auto number = static_cast<int32_t>(i);
        UnlockRecord& unlock = entry.unlocks[filled++];
        unlock.valid = true;
        unlock.name = bonus.uiInfo.screenName;
        unlock.description = bonus.uiInfo.helpText;
        unlock.icon = m_imageFolder + bonus.uiInfo.iconName;
        unlock.up->SetImage(unlock.icon.c_str());
        unlock.over->SetVisible(points >= number);
        unlock.locked->SetVisible(points < number);
        // The announced mark rises with each queued trait, so the next refresh at the same points
        // queues nothing.
        if (number > entry.announced && points >= number)
        {
            entry.announced = number;
            m_traitMessages.push_back(
                {unlock.name, kTrackColours[track], unlock.icon, unlock.description});
        }
    }
    // Lowers the mark when points were taken back. If the trait at 5 was announced and an undo
    // leaves 4 points, the mark drops to 4 and reaching 5 announces it again.
    entry.announced = std::min(entry.announced, points);
    // While a message is on screen new ones just wait in the queue; OnUnlockTraitDone brings them
    // up.
    if (!m_traitMessages.empty() && !m_messageShowing)
    {
        ShowNextTraitMessage();
    }
}

// Shows the front message but leaves it in the queue until OnUnlockTraitDone removes it, so the
// queue's size includes the one on screen.
void WarRoomInventory::ShowNextTraitMessage()
{
    if (m_traitMessages.empty())
    {
        return;
    }
    const TraitMessage& message = m_traitMessages.front();
    m_messageShowing = true;
    m_traitBox->SetFrameLabel("added_point", true);
    m_traitBox->SetVisible(true);
    m_traitTitle->SetText(message.name.GetText().data());
    // The track colours leave the top byte at zero; it is filled here, turning 0x64F2A4 into
    // 0xFF64F2A4.
    m_traitTitle->SetTextColor(0xFF000000u | message.colour);
    m_traitIcon->SetImage(message.icon.c_str());
    m_traitReward->SetText(message.description.GetText().data());
    PlaySound(kUnlockSound);
    // Arms the OK button for one press of this message.
    m_okPending = true;
}

// Drops the message on screen along with the waiting ones. Both flags must be reset too: with
// m_messageShowing left on, FillUnlockRecords would not start another announcement.
void WarRoomInventory::ClearTraitMessages()
{
    m_traitMessages.clear();
    m_messageShowing = false;
    m_okPending = false;
    m_traitBox->SetVisible(false);
}

void WarRoomInventory::OnTraitOkRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    // Ignores a second press while the box is still playing its closing part, which would
    // otherwise restart it.
    if (!m_okPending)
    {
        return;
    }
    m_traitBox->SetFrameLabel("pressed_ok", true);
    m_okPending = false;
}

void WarRoomInventory::OnUnlockTraitDone(const char* /*args*/)
{
    m_messageShowing = false;
    // The queue may have been emptied by ClearTraitMessages before the movie finished, and
    // pop_front on an empty deque is undefined.
    if (m_traitMessages.empty())
    {
        m_traitBox->SetVisible(false);
        return;
    }
    m_traitMessages.pop_front();
    if (m_traitMessages.empty())
    {
        m_traitBox->SetVisible(false);
        return;
    }
    ShowNextTraitMessage();
}

void WarRoomInventory::OnUnlockRollOver(SFWidget* widget)
{
    for (int32_t track = 0; track < kTrackCount; ++track)
    {
        for (int32_t k = 0; k < kUnlocksPerTrack; ++k)
        {
            const UnlockRecord& unlock = m_tracks[track].unlocks[k];
            // Unused tracks have null widgets and invalid records, so they are passed over. A
            // record without a trait gives neither sound nor tooltip.
            if (unlock.widget != widget || !unlock.valid)
            {
                continue;
            }
            PlaySound(kRollOverSound);
            char clip[64];
            std::snprintf(clip, sizeof(clip), "points.unlock_panel.%s_%02d", kTrackNames[track], k);
            SFCallInvoke(
                this, "ShowTraitTooltip",
                {GFxValue::MakeString(clip), GFxValue::MakeStringW(unlock.name.GetText().data()),
                 GFxValue::MakeStringW(unlock.description.GetText().data()),
                 GFxValue::MakeString(unlock.icon.c_str()),
                 GFxValue::MakeNumber(kTrackColours[track])});
            return;
        }
    }
}

void WarRoomInventory::OnUnlockRollOut(SFWidget* /*widget*/)
{
    FEHelpers::WarRoom::HideTraitTooltip(this);
}

namespace
{
// Whether the squad has what the ability asks for: nothing; or a single levelling requirement
// on attribute points that the squad's points in its track and its level meet; or a list the
// squad's requirement record passes as a whole.
bool AbilityUnlocked(const CampaignSquad& squad, const AbilityBag& ability)
{
    // An ability without requirements is open to every squad.
    const PrerequisiteList& requirements = ability.requirements;
    if (requirements.empty())
    {
        return true;
    }
    if (requirements.size() == 1)
    {
        // The short path needs a levelling requirement whose category is one of the attribute
        // categories. Anything else, including a null entry, goes on to the general check below.
        if (const auto* leveling = dynamic_cast<const LevelingPrerequisite*>(requirements[0].get());
            leveling != nullptr && leveling->category < AttributePoints::kCategoryCount)
        {
            // Both conditions must hold: with a threshold of 5, a squad at level 4 fails even when
            // its points are in range.
            return leveling->AttributePointsInRange(
                       squad.GetTotalAttributePoints(leveling->category)) &&
                   leveling->levelThreshold <= squad.GetLevel();
        }
    }
    // The leader's weapons go into the requirement record, so a requirement on a weapon is judged
    // by what the leader carries.
    std::vector<const PropertyBagGroup*> leaderWeapons;
    squad.GetLeaderWeapons(leaderWeapons);
    return CheckPrerequisiteListForRecord(requirements,
                                          squad.BuildRequirementRecord(std::move(leaderWeapons)), 0,
                                          Prerequisite::kReasonAll);
}
}  // namespace

bool WarRoomInventory::ShowAbility(const PropertyBagGroup* group, bool remember)
{
    const AbilityBag* ability = group != nullptr ? QueryOfGroupType<AbilityBag>(group) : nullptr;
    // Checking for duplicates here lets the squad, its leader and its wargear offer the same
    // ability while it takes a single image.
    if (ability == nullptr || ability->GetIconFilePath().empty() ||
        ability->activation == AbilityBag::AA_AlwaysOn ||
        std::find(m_abilityShown.begin(), m_abilityShown.end(), group) != m_abilityShown.end())
    {
        return false;
    }
    // A null entry in m_abilityShown marks a free image. Once all seven are taken further
    // abilities are dropped, so those offered first win.
    const auto free = std::find(m_abilityShown.begin(), m_abilityShown.end(), nullptr);
    if (free == m_abilityShown.end())
    {
        return false;
    }
    const auto index = static_cast<size_t>(free - m_abilityShown.begin());
    *free = group;
    m_abilities[index]->SetImage(ability->GetIconFilePath().c_str());
    m_abilities[index]->SetVisible(true);
    m_abilities[index]->GetTooltip().SetText1(ability->ui.screenName.GetText().data());
    m_abilities[index]->GetTooltip().SetText2(ability->ui.helpText.GetText().data());
    m_abilityText->SetText(Localizer::GetString(kAbilityText).GetText().data());
    m_abilityText->SetVisible(true);
    if (remember)
    {
        // Stored beside the image's index, though RefreshAbilities later searches the whole array
        // and the position does not matter.
        m_rememberedAbilities[index] = group;
    }
    return true;
}

// Rebuilds the ability images from scratch. With remember set, the result becomes the baseline and
// nothing is marked; without it, the baseline stays and abilities missing from it get the new
// marker.
void WarRoomInventory::RefreshAbilities(bool remember)
{
    for (size_t a = 0; a < m_abilities.size(); ++a)
    {
        m_abilities[a]->SetImage("");
        m_abilities[a]->SetVisible(false);
        m_abilityNew[a]->SetVisible(false);
        m_abilityShown[a] = nullptr;
    }
    m_abilityText->SetVisible(false);
    // Done before the test for a squad, so that with none selected the old squad's abilities do
    // not remain as the baseline.
    if (remember)
    {
        m_rememberedAbilities.fill(nullptr);
    }
    const CampaignSquad* squad = SelectedSquad();
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetEffectiveBlueprint() : nullptr;
    if (blueprint == nullptr)
    {
        return;
    }
    // The squad's own abilities, then those of its loadout's first leader.
    std::vector<const PropertyBagGroup*> candidates;
    if (const SquadAbilityExtInfo* own = QuerySquadAbilityExtInfo(*blueprint))
    {
        // This assignment starts the list, so the squad's own abilities come before the leader's
        // and get the first images.
        candidates = own->abilities;
    }
    if (const SquadLoadoutExtInfo* loadout = Query<SquadLoadoutExtInfo>(*blueprint))
    {
        for (size_t i = 0; i < loadout->GetUnitCount(); ++i)
        {
            const PropertyBagGroup* unit = loadout->GetUnitEBP(i);
            if (unit == nullptr || QueryLeaderExtInfo(*unit) == nullptr)
            {
                continue;
            }
            if (const AbilityExtInfo* leader = QueryAbilityExtInfo(*unit))
            {
                candidates.insert(candidates.end(), leader->abilities.begin(),
                                  leader->abilities.end());
            }
            // The search ends at the first leader even if that unit has no ability info; a second
            // leader is not consulted.
            break;
        }
    }
    for (const PropertyBagGroup* group : candidates)
    {
        const AbilityBag* ability =
            group != nullptr ? QueryOfGroupType<AbilityBag>(group) : nullptr;
        if (ability != nullptr && AbilityUnlocked(*squad, *ability))
        {
            ShowAbility(group, remember);
        }
    }
    // Abilities the worn wargear swaps in.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        // An empty slot, or an item whose property bag is missing or is not wargear, adds no
        // abilities.
        const WargearItemEntry* item = squad->GetSlotItem(slot);
        const Wargear* wargear = item != nullptr && item->m_PBG != nullptr
                                     ? QueryOfGroupType<Wargear>(item->m_PBG)
                                     : nullptr;
        if (wargear == nullptr)
        {
            continue;
        }
        // Each of the four lists can hold ability replacements. Their abilities go to ShowAbility
        // directly, without the requirement test the candidates pass.
        for (const ActionList* list :
             {&wargear->onEquipEntityActions, &wargear->onEquipSquadActions,
              &wargear->onGrantEntityActions, &wargear->slotItemOnEquipSquadActions})
        {
            std::vector<const ActionInfo*> actions;
            squad->GatherActions(*list, actions);
            for (const ActionInfo* action : actions)
            {
                if (const auto* replace = dynamic_cast<const ReplaceAbilityAction*>(action))
                {
                    ShowAbility(replace->abilityToAdd, remember);
                }
            }
        }
    }
    if (!remember)
    {
        // What the change just gave the squad is marked new.
        for (size_t a = 0; a < m_abilities.size(); ++a)
        {
            const PropertyBagGroup* shown = m_abilityShown[a];
            // Compared by ability and not by image: with A and B remembered and A, C, B shown,
            // only C is marked although B has moved. As the baseline is left alone, C stays marked
            // through further added points.
            if (shown != nullptr &&
                std::find(m_rememberedAbilities.begin(), m_rememberedAbilities.end(), shown) ==
                    m_rememberedAbilities.end())
            {
                m_abilityNew[a]->SetVisible(true);
            }
        }
    }
}

void WarRoomInventory::OnAbilityRollOver(SFWidget* widget)
{
    for (size_t a = 0; a < m_abilities.size(); ++a)
    {
        const AbilityBag* ability = m_abilityShown[a] != nullptr
                                        ? QueryOfGroupType<AbilityBag>(m_abilityShown[a])
                                        : nullptr;
        // The bag is looked up anew from the shown ability; an image without one gives no tooltip.
        if (m_abilities[a] != widget || ability == nullptr)
        {
            continue;
        }
        PlaySound(kRollOverSound);
        SFCallInvoke(this, "ShowAbilityTooltip",
                     {GFxValue::MakeNumber(static_cast<double>(a)),
                      GFxValue::MakeStringW(ability->ui.screenName.GetText().data()),
                      GFxValue::MakeStringW(ability->ui.helpText.GetText().data())});
        return;
    }
}

void WarRoomInventory::OnAbilityRollOut(SFWidget* /*widget*/)
{
    // The window's movie calls have no hide function for abilities alone, so the wargear tooltip's
    // one is used.
    FEHelpers::WarRoom::HideWargearTooltip(this);
}

// ---------------------------------------------------------------------------------------------
// Points

void WarRoomInventory::AfterPointChange(int32_t squad, const char* sound, bool clearMessages)
{
    // Comes before the refreshes, so that any announcement they queue is not wiped out with the
    // old ones.
    if (clearMessages)
    {
        ClearTraitMessages();
    }
    if (CampaignState* state = CampaignManager::CurrentState())
    {
        state->RunOnTraitUnlock();
    }
    if (WarRoomSquadTabs* tabs = WarRoomSquadTabs::Find())
    {
        tabs->Refresh();
    }
    // A change to another squad, such as one by the partner, updates the tabs but leaves this
    // panel and its sounds alone.
    if (squad == m_selectedSquad && squad >= 0)
    {
        OnWargearChanged(squad, nullptr);
        // The same flag picks the ability mode: after an undo or respec the abilities become the
        // new baseline unmarked, after an added point what it unlocked is marked new.
        RefreshAbilities(clearMessages);
        if (sound != nullptr)
        {
            PlaySound(sound);
        }
    }
}

void WarRoomInventory::OnPointsChanged(int32_t squad, bool clearTraitMessages)
{
    // No sound is passed, so a change reported this way refreshes the panel silently.
    AfterPointChange(squad, nullptr, clearTraitMessages);
}

void WarRoomInventory::OnAddPointRelease(SFWidget* widget, const char* /*args*/)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    if (state == nullptr || network == nullptr || SelectedSquad() == nullptr)
    {
        return;
    }
    for (int32_t track = 0; track < kTrackCount; ++track)
    {
        // The null test keeps the unused tracks from matching a null widget.
        if (m_tracks[track].button == nullptr || m_tracks[track].button != widget)
        {
            continue;
        }
        // Any result other than Applied leaves panel and sound untouched here; OnPointsChanged
        // runs the same follow-up for a change that is reported later.
        if (network->SendSpendPoint(*state, m_selectedSquad, track) ==
            CampaignNetwork::RequestResult::Applied)
        {
            AfterPointChange(m_selectedSquad, kAddPointSound, false);
        }
        return;
    }
}

void WarRoomInventory::RequestPointsTakenBack(
    CampaignNetwork::RequestResult (CampaignNetwork::*send)(CampaignState&, int32_t),
    const char* sound)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    if (state == nullptr || network == nullptr || SelectedSquad() == nullptr)
    {
        return;
    }
    // The request is a pointer to a network method, so undo and respec share the checks and the
    // follow-up. The click is played here first, then the optional sound by AfterPointChange.
    if ((network->*send)(*state, m_selectedSquad) == CampaignNetwork::RequestResult::Applied)
    {
        PlaySound(kClickSound);
        AfterPointChange(m_selectedSquad, sound, true);
    }
}

void WarRoomInventory::OnUndoRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    RequestPointsTakenBack(&CampaignNetwork::SendUndoPoints, kSubtractPointSound);
}

void WarRoomInventory::OnRespecRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    // Passes no second sound, so a respec is heard as the click alone.
    RequestPointsTakenBack(&CampaignNetwork::SendResetPoints, nullptr);
}

bool WarRoomInventory::IsAbilityMarkedNew(size_t index) const
{
    // The marker's visibility is the state itself; there is no separate flag. An index past the
    // last image gives false.
    return index < m_abilityNew.size() && m_abilityNew[index]->IsVisible();
}

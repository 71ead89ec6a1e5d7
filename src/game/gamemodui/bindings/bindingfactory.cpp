/*
 * A compile-time table lists the HUD's bindings in creation order, and a registry maps each class
 * name to a creator. CreateBindingsFrom walks the table, runs the matching creator, gives the new
 * binding its panel slot and host field, and passes ownership to the host or to the manager of the
 * extra ability buttons. Order matters: that manager is row 3, and rows 4 to 6 find it through the
 * host field which row 3 fills. The second half turns fixed lists of clip paths, events, settings
 * and cursors into dictionary keys on first use, with text and key paired by index.
 */
#include "game/gamemodui/bindings/bindingfactory.h"

#include <array>
#include <utility>

#include "engine/debug/trace.h"
#include "game/gamemod/simulation/propertybags/speechcodelist.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindingallyheroarrows.h"
#include "game/gamemodui/bindings/bindingattackground.h"
#include "game/gamemodui/bindings/bindingattackmelee.h"
#include "game/gamemodui/bindings/bindingattackmove.h"
#include "game/gamemodui/bindings/bindingbastiondebrief.h"
#include "game/gamemodui/bindings/bindingbastionpanel.h"
#include "game/gamemodui/bindings/bindingbastionselectiontext.h"
#include "game/gamemodui/bindings/bindingbastionvictory.h"
#include "game/gamemodui/bindings/bindingbosshealth.h"
#include "game/gamemodui/bindings/bindingbuildqueue.h"
#include "game/gamemodui/bindings/bindingbuildtech.h"
#include "game/gamemodui/bindings/bindingcancelbuildbutton.h"
#include "game/gamemodui/bindings/bindingcommanderwargear.h"
#include "game/gamemodui/bindings/bindingcompletedupgrades.h"
#include "game/gamemodui/bindings/bindingconcedematch.h"
#include "game/gamemodui/bindings/bindingcontrolgroup.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/bindingdebrief.h"
#include "game/gamemodui/bindings/bindingdefendpingbutton.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindingfacingupdate.h"
#include "game/gamemodui/bindings/bindinggrakkameter.h"
#include "game/gamemodui/bindings/bindinghalt.h"
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"
#include "game/gamemodui/bindings/bindingingamemenu.h"
#include "game/gamemodui/bindings/bindingingamemessageboxmanager.h"
#include "game/gamemodui/bindings/bindingingameplayerlistpanel.h"
#include "game/gamemodui/bindings/bindingkickvotebox.h"
#include "game/gamemodui/bindings/bindinglisteningpostbutton.h"
#include "game/gamemodui/bindings/bindingminimap.h"
#include "game/gamemodui/bindings/bindingmpgameover.h"
#include "game/gamemodui/bindings/bindingmultiselectgroup.h"
#include "game/gamemodui/bindings/bindingnextsubselection.h"
#include "game/gamemodui/bindings/bindingobjectives.h"
#include "game/gamemodui/bindings/bindingobjectivesdialog.h"
#include "game/gamemodui/bindings/bindingobserverpanel.h"
#include "game/gamemodui/bindings/bindingobserverplayerlist.h"
#include "game/gamemodui/bindings/bindingoptionspanel.h"
#include "game/gamemodui/bindings/bindingoverheatmeter.h"
#include "game/gamemodui/bindings/bindingoverwatch.h"
#include "game/gamemodui/bindings/bindingpausedtext.h"
#include "game/gamemodui/bindings/bindingplaybackpanel.h"
#include "game/gamemodui/bindings/bindingportrait.h"
#include "game/gamemodui/bindings/bindingpressdemosplashscreen.h"
#include "game/gamemodui/bindings/bindingprevioussubselection.h"
#include "game/gamemodui/bindings/bindingreinforcement.h"
#include "game/gamemodui/bindings/bindingremotedetonate.h"
#include "game/gamemodui/bindings/bindingresourceerrorprompt.h"
#include "game/gamemodui/bindings/bindingresources.h"
#include "game/gamemodui/bindings/bindingresourcespromptdialog.h"
#include "game/gamemodui/bindings/bindingretreatall.h"
#include "game/gamemodui/bindings/bindingretreatbutton.h"
#include "game/gamemodui/bindings/bindingretreathero.h"
#include "game/gamemodui/bindings/bindingretreattogglebutton.h"
#include "game/gamemodui/bindings/bindingscriptedpromptdialog.h"
#include "game/gamemodui/bindings/bindingselectall.h"
#include "game/gamemodui/bindings/bindingselecthero.h"
#include "game/gamemodui/bindings/bindingselectiontext.h"
#include "game/gamemodui/bindings/bindingsquadtabs.h"
#include "game/gamemodui/bindings/bindingstancechange.h"
#include "game/gamemodui/bindings/bindingthreatarrows.h"
#include "game/gamemodui/bindings/bindingunloadbutton.h"
#include "game/gamemodui/bindings/bindingveskerror.h"
#include "game/gamemodui/bindings/bindingvictorypoints.h"
#include "game/gamemodui/bindings/bindingwargeardrop.h"

namespace
{
using F = BindingHostField;

// Fields not passed here keep the defaults of BindingRow; the helpers below and the control group
// loop in MakeRows then overwrite the ones they need. The note is plain information: the creation
// pass does not read it.
constexpr BindingRow Row(int32_t number, const char* className, int32_t slot, F field = F::None,
                         const char* note = "")
{
    BindingRow row;
    row.number = number;
    row.className = className;
    row.panelSlot = slot;
    row.hostField = field;
    row.note = note;
    return row;
}

// Fixes the panel slot at 3, so rows made this way differ in their number, class, clip path and
// note.
constexpr BindingRow SimpleButton(int32_t number, const char* className, const char* path,
                                  const char* note = "")
{
    BindingRow row = Row(number, className, 3, F::None, note);
    row.buttonPath = path;
    return row;
}

// The registration kind makes CreateBindingsFrom hand the binding to the extra-button manager
// instead of the host's own list. The path is stored as a printf pattern next to its index and
// both reach the constructor unformatted; index 0 would print as "/ability_btn00".
constexpr BindingRow ExtraCommandButton(int32_t number, const char* className, const char* note)
{
    BindingRow row = Row(number, className, 0, F::None, note);
    row.registration = BindingRegistration::AbilityButtonExtra;
    row.buttonPath = "/ability_btn%02i";
    row.buttonIndex = 0;
    return row;
}

// Takes and returns the row by value, so it can wrap a Row call inside the table's initializer.
// The 1000 given to row 9 ends up as a constructor argument of BindingSelectionText.
constexpr BindingRow WithRefreshInterval(BindingRow row, int32_t interval)
{
    row.refreshInterval = interval;
    return row;
}

// Row numbers start at 1, so the listed part holds 79 - 1 = 78 rows and the first control group
// sits at index 78.
constexpr int32_t kFirstControlGroupRow = 79;

// Rows 1 to 78 as listed; the thirty control groups follow, group by group, kinds 0 to 2.
constexpr std::array<BindingRow, kBindingRowCount> MakeRows()
{
    // The array's size is fixed: a row too many does not compile, and a missing one leaves a
    // default row at the end, which the static_assert on row 78 rejects. Keep
    // BindingAbilityButtonManager ahead of the ExtraCommandButton rows, since creation follows
    // this order. A new row also shifts kFirstControlGroupRow and the numbers after it.
    const std::array<BindingRow, kFirstControlGroupRow - 1> listed = {{
        Row(1, "BindingPortrait", 0, F::Portrait, "constructor"),
        Row(2, "BindingMultiSelectGroup", 0, F::MultiSelectGroup, "constructor"),
        Row(3, "BindingAbilityButtonManager", -1, F::AbilityButtonManager, "constructor"),
        ExtraCommandButton(4, "BindingUnloadButton", "command button"),
        ExtraCommandButton(5, "BindingListeningPostButton", "constructor"),
        ExtraCommandButton(6, "BindingCancelBuildButton", "no group, not placing"),
        Row(7, "BindingAllyHeroArrows", -1, F::None, "constructor"),
        Row(8, "BindingResources", 0, F::Resources),
        WithRefreshInterval(Row(9, "BindingSelectionText", 0), 1000),
        Row(10, "BindingBastionSelectionText", 0),
        Row(11, "BindingObjectives", 21, F::None, "constructor"),
        Row(12, "BindingRetreatAll", -1, F::None, "constructor"),
        Row(13, "BindingRetreatHero", -1, F::None, "constructor"),
        Row(14, "BindingRetreatToggleButton", 0, F::None, "constructor"),
        Row(15, "BindingSelectAll", -1, F::None, "constructor"),
        Row(16, "BindingSelectHero", -1, F::None, "constructor"),
        Row(17, "BindingNextSubselection", -1, F::None, "constructor"),
        Row(18, "BindingPreviousSubselection", -1, F::None, "constructor"),
        Row(19, "BindingTitleText", 3),
        Row(20, "BindingBackgroundImage", 3),
        SimpleButton(21, "BindingResumeButton", "/btn_resume"),
        SimpleButton(22, "BindingGameOptionsButton", "/btn_game_options"),
        SimpleButton(23, "BindingCloseButton", "/button_close"),
        Row(24, "BindingConcedeMatchButton", 3, F::ConcedeMatchButton),
        SimpleButton(25, "BindingExitToMenuButton", "/btn_exittomenu",
                     "one more pointer field, cleared"),
        Row(26, "BindingSaveGameButtons", 3, F::SaveGameButtons),
        SimpleButton(27, "BindingExitToWindowsButton", "/btn_exittowindows"),
        Row(28, "BindingFacingUpdate", -1),
        Row(29, "BindingOptionsPanel", 62),
        Row(30, "BindingMenuButton", 2),
        Row(31, "BindingRestartButton", 3),
        Row(32, "BindingQuickLoadButton", 3),
        Row(33, "BindingDefendPingButton", 5, F::None, "constructor"),
        Row(34, "BindingCompletedUpgrades", 0),
        Row(35, "BindingCommanderWargear", 0, F::CommanderWargear,
            "constructor: no squad, no entity, both refresh flags set"),
        Row(36, "BindingObserverPlayerList", 55, F::None, "constructor"),
        Row(37, "BindingConcedeMatch", 64, F::ConcedeMatch),
        Row(38, "BindingMPGameOver", 7, F::MPGameOver, "constructor"),
        Row(39, "BindingVeskError", 6, F::VeskError),
        Row(40, "BindingDebrief", 8, F::None, "constructor"),
        Row(41, "BindingVictoryPoints", 17, F::None, "constructor"),
        Row(42, "BindingGrakkaMeter", 0, F::GrakkaMeter, "constructor"),
        Row(43, "BindingWargearDrop", -1, F::None, "no entity"),
        Row(44, "BindingRemoteDetonate", -1, F::None, "no entity"),
        Row(45, "BindingOverheatMeter", 0),
        Row(46, "BindingBuildTech", 0, F::BuildTech, "constructor"),
        Row(47, "BindingObserverPanel", 54, F::ObserverPanel, "constructor"),
        Row(48, "BindingPlaybackPanel", 54, F::PlaybackPanel, "constructor"),
        Row(49, "BindingInGamePlayerListPanel", 32, F::None, "constructor"),
        Row(50, "BindingAttackGround", 0, F::AttackGround),
        Row(51, "BindingAttackMelee", 0, F::AttackMelee),
        Row(52, "BindingAttackMove", 0, F::AttackMove),
        Row(53, "BindingBuildQueue", 0),
        Row(54, "BindingBossHealth", 19, F::BossHealth, "constructor"),
        Row(55, "BindingCoreActions", 0, F::CoreActions),
        Row(56, "BindingEventCues", 29, F::EventCues, "constructor"),
        Row(57, "BindingHalt", 0, F::Halt),
        Row(58, "BindingRetreatButton", 0, F::RetreatButton),
        Row(59, "BindingResourcesPromptDialog", 25, F::ResourcesPromptDialog),
        Row(60, "BindingScriptedPromptDialog", 24, F::ScriptedPromptDialog),
        Row(61, "BindingStanceChange", 0, F::StanceChange),
        Row(62, "BindingInGameChatPanelMP", 31, F::InGameChat, "constructor"),
        Row(63, "BindingSquadTabs", 27, F::SquadTabs, "constructor"),
        Row(64, "BindingThreatArrows", -1, F::ThreatArrows, "no target entity, index -1"),
        Row(65, "BindingMiniMap", 5, F::MiniMap, "constructor"),
        Row(66, "BindingInGameMessageBoxManager", 68, F::InGameMessageBox,
            "constructor; registered as its Binding base"),
        Row(67, "BindingInitiateKickVoteBox", 56, F::InitiateKickVoteBox, "constructor"),
        Row(68, "BindingInitiateKickVoteConfirmBox", 57, F::InitiateKickVoteConfirmBox,
            "two indices set to -1"),
        Row(69, "BindingKickVoteBox", 58, F::KickVoteBox, "constructor"),
        Row(70, "BindingBastionDebrief", 9, F::BastionDebrief, "constructor"),
        Row(71, "BindingBastionPanel", 10, F::BastionPanel, "constructor"),
        Row(72, "BindingBastionVictory", 12, F::BastionVictory),
        Row(73, "BindingObjectivesDialog", 23, F::ObjectivesDialog, "constructor"),
        Row(74, "BindingResourceErrorPrompt", 26, F::ResourceErrorPrompt),
        Row(75, "BindingPausedText", 63, F::PausedText),
        Row(76, "BindingPressDemoSplashScreen", 65, F::PressDemoSplashScreen, "constructor"),
        Row(77, "BindingReinforcement", 0, F::Reinforcement, "constructor"),
        Row(78, "BindingOverwatch", -1, F::None, "constructor"),
    }};

    // next is both the write index and, plus one, the number of the row about to be written. It
    // carries on from the listed rows into the control groups.
    std::array<BindingRow, kBindingRowCount> rows{};
    size_t next = 0;
    for (const BindingRow& row : listed)
    {
        rows[next++] = row;
    }
    for (int32_t group = 0; group < kControlGroupCount; ++group)
    {
        for (int32_t kind = 0; kind < kControlGroupKinds; ++kind)
        {
            // With three kinds per group, the number is 79 + group * 3 + kind: group 4, kind 1
            // becomes row 92 at index 91.
            BindingRow row = Row(static_cast<int32_t>(next) + 1, "BindingControlGroup", -1, F::None,
                                 "constructor with group index and kind");
            // Thirty rows share one class name, so the group index and kind are what the creator
            // uses to tell them apart.
            row.controlGroup = group;
            row.controlGroupKind = kind;
            rows[next++] = row;
        }
    }
    return rows;
}

// Being constexpr, the table exists before any dynamic initialization runs, and a write past its
// end in MakeRows would be a compile error.
constexpr std::array<BindingRow, kBindingRowCount> kRows = MakeRows();
// FindBindingRow takes number - 1 as the index, so numbers must match positions. These two checks
// cover the seam between the listed rows and the control groups, and the end of the table; a swap
// inside the listed part would pass them.
static_assert(kRows[kFirstControlGroupRow - 2].number == kFirstControlGroupRow - 1);
static_assert(kRows.back().number == static_cast<int32_t>(kBindingRowCount));

// The constant texts; repeats are kept, each is interned once per listing.
constexpr const char* kClipPaths[] = {
    "/button_return",
    "/title",
    "/text",
    "/requisition_image",
    "/power_image",
    "/popcap_image",
    "/upkeep_image",
    "/tech_tree",
    "/ping_btn",
    "/defend_btn",
    "/rally_point_btn",
    "/root/chat_panel_mc/to_all_input/text_input/input_txt",
    "/root/chat_panel_mc/to_team_input/text_input/input_txt",
    "/root/chat_panel_mc/to_observers_input/text_input/input_txt",
    "/root/chat_panel_mc/to_all_input",
    "/root/chat_panel_mc/to_team_input",
    "/root/chat_panel_mc/to_observers_input",
    "/root/chat_panel_mc",
    "/text_mc/paused_text",
    "/resources/requisition_text",
    "/resources/requisition_rate_text",
    "/resources/power_text",
    "/resources/power_rate_text",
    "/resources/pop_cap_text",
    "/resources/requisition_image",
    "/resources/power_image",
    "/resources/popcap_image",
    "/req_kicker",
    "/req_kicker/kicker/kicker_text",
    "/power_kicker",
    "/power_kicker/kicker/kicker_text",
    "/main_panel/selection_text",
    "/main_panel/selection_text/unit_name",
    "/main_panel/selection_text/unit_type",
    "/main_panel/selection_text/unit_owner",
    "/main_panel/selection_text/unit_level",
    "/main_panel/kills_txt",
    "/main_panel/kills_count_txt",
    "/wargear/panel/equipped_accessory",
    "/wargear/panel/equipped_accessory",
    "/wargear/enemy_panel/equipped_weapon",
    "/wargear/enemy_panel/equipped_weapon",
    "/wargear/panel/equipped_weapon",
    "/wargear/panel/equipped_armor",
    "/wargear/enemy_panel/equipped_armor",
    "/wargear/enemy_panel/equipped_accessory",
    "/wargear",
    "/wargear/frame",
    "/wargear/frame2",
    "/wargear/enemy_frame",
    "/wargear/enemy_frame2",
    "/player_list_mc/unit_info_mc/portrait",
    "/player_list_mc/unit_info_mc/status_bars/health",
    "/player_list_mc/unit_info_mc/status_bars/energy",
    "/player_list_mc/unit_info_mc/status_bars/health/amount_txt",
    "/player_list_mc/unit_info_mc/status_bars/energy/amount_txt",
    "/player_list_mc/unit_info_mc/xp_bar",
    "/player_list_mc/unit_info_mc/xp_bar2",
    "/player_list_mc/unit_info_mc/selection_text",
    "/player_list_mc/unit_info_mc/selection_text/unit_name",
    "/player_list_mc/unit_info_mc/selection_text/unit_type",
    "/player_list_mc/unit_info_mc/selection_text/unit_owner",
    "/player_list_mc/unit_info_mc/selection_text/unit_level",
    "/player_list_mc/unit_info_mc/enemy_panel/equipped_weapon",
    "/player_list_mc/unit_info_mc/enemy_panel/equipped_armor",
    "/player_list_mc/unit_info_mc/enemy_panel/equipped_accessory",
    "/player_list_mc/unit_info_mc/squad_full/text",
    "/player_list_mc/unit_info_mc/squad_full",
    "/player_list_mc/unit_info_mc/squad_partial/text",
    "/player_list_mc/unit_info_mc/squad_partial",
    "/vp_panel_mc/bar",
    "/build_que_shell",
    "/health",
    "/boss_name",
    "/suppression",
    "/cover",
    "/portrait",
    "/status_bars/health",
    "/status_bars/energy",
    "/status_bars/health/amount_txt",
    "/status_bars/energy/amount_txt",
    "/portrait/unconscious_mc",
    "/xp_bar",
    "/xp_bar2",
    "/main_panel/reinforce_btn",
    "/main_panel/reinforce_btn/hotkey/hotkey_text",
    "/main_panel/reinforce_overwatch",
    "/main_panel/reinforce_queue_btn/progress_dial",
    "/main_panel/reinforce_queue_btn/count_txt",
    "/main_panel/reinforce_queue_btn",
    "/main_panel/squad_full/text",
    "/main_panel/squad_full",
    "/main_panel/squad_partial/text",
    "/main_panel/squad_partial",
};

// Each index here is also the index of its key in BindingConstants::events, so inserting or
// removing a text moves the keys after it. Indexes 0 and 1 hold the same text, as do 2 and 3, and
// 16 and 17.
constexpr const char* kEvents[] = {
    "OnSquadSummaryFadeIn",
    "OnSquadSummaryFadeIn",
    "OnDebriefingCloseAnimEnd",
    "OnDebriefingCloseAnimEnd",
    "OnBadgePanelShown",
    "OnRewardPanelSwap",
    "OnRewardPanelAnimEnded",
    "OnStartXPAnimSound",
    "OnXPBarFlip",
    "OnWaveCompleteAnimEnded",
    "OnWaveCompleteAnimRetracted",
    "OnKickerAnimComplete",
    "OnNewWaveAnnounceAnimRetracted",
    "OnBarRefillAnimComplete",
    "OnMultiplierFlashAnimComplete",
    "OnCaptureKickerAnimComplete",
    "OnCompleteAnimEnd",
    "OnCompleteAnimEnd",
    "OnRewardPanelShown",
    "OnVictoryTimelineComplete",
    "OnOutAnimEnd",
};

// The repeats take up indexes of their own: "CameraPanning" stands at 0, 4 and 8, and each place
// gets an entry in BindingConstants::settings. Dropping one would shift the later settings.
constexpr const char* kSettings[] = {
    "CameraPanning",   "SquadControl",    "CameraPanSpeed",
    "CameraPanAcc",    "CameraPanning",   "SquadControl",
    "CameraPanSpeed",  "CameraPanAcc",    "CameraPanning",
    "SquadControl",    "CameraPanSpeed",  "CameraPanAcc",
    "StickySelection", "StickySelection", "AdvancedSubSelection",
    "GridKeys",        "SquadEventCues",  "ShowSubtitles",
    "ShowQuicktips",   "PushToTalk",      "ScreenWidth",
    "ScreenHeight",    "ScreenPrevWidth", "ScreenPrevHeight",
    "ScreenGamma",     "MasterVolume",    "MusicVolume",
    "SpeechVolume",    "SfxVolume",       "SoundSpeakerConfig",
    "SoundVoices",     "SoundFrequency",  "envReverbChannels",
    "EffectsDensity",  "UIScale",
};

// "ablty" fills both index 0 and index 1, so "jumbo" is at 2 in the text list and in the key list
// alike.
constexpr const char* kCursors[] = {
    "ablty", "ablty", "jumbo", "crsr_atk", "crsr_dsbld", "atk_melee", "atk_mv",
};

// Returns one key per text in the same order, repeats included. BindingConstants::Find depends on
// this, because it takes the position of a text as the position of its key.
std::vector<Dictionary::Key> Intern(std::span<const char* const> texts)
{
    Dictionary& dictionary = Dictionary::Instance();
    std::vector<Dictionary::Key> keys;
    keys.reserve(texts.size());
    for (const char* text : texts)
    {
        keys.push_back(dictionary.GetKey(text));
    }
    return keys;
}

// Fills the four key lists, which Find can search, and five single values, which it cannot: the
// two arrow keys and the three packed state codes are reached through their fields alone.
BindingConstants MakeConstants()
{
    BindingConstants constants;
    constants.clipPaths = Intern(kClipPaths);
    constants.events = Intern(kEvents);
    constants.settings = Intern(kSettings);
    constants.cursors = Intern(kCursors);
    // The arrow names are resolved by dca::GetKey, not by the dictionary that serves the lists
    // above, so their keys should not be mixed with those.
    constants.objectiveArrow = dca::GetKey("UI/objective_arrow_00");
    constants.objectiveArrowTerrain = dca::GetKey("UI/objective_arrow_terrain_00");
    constants.stateOut = PackBindingShortCode("out");
    constants.stateDie = PackBindingShortCode("die");
    constants.stateVehicle = PackBindingShortCode("veh");
    return constants;
}

// The row is left out when the manager of the extra buttons is missing or takes none.
BindingExtraButtonOwner* FindExtraButtonOwner(const BindingHost& host)
{
    // The cast goes from the Binding in the host field to a separate interface. It yields null
    // both when the field is empty and when the binding there does not implement
    // BindingExtraButtonOwner, so callers have one case to test.
    return dynamic_cast<BindingExtraButtonOwner*>(
        host.GetFieldBinding(BindingHostField::AbilityButtonManager));
}
}  // namespace

// The span views a constant of static storage, so it stays valid for the whole run and needs no
// copy.
std::span<const BindingRow> GetBindingRows()
{
    return kRows;
}

const BindingRow* FindBindingRow(int32_t number)
{
    // The range check comes before the conversion to size_t, where 0 - 1 would wrap to a huge
    // index. Number 1 gives index 0 and number 78 gives index 77; zero, negative numbers and
    // numbers past the last row give null.
    if (number < 1 || number > static_cast<int32_t>(kRows.size()))
    {
        return nullptr;
    }
    return &kRows[static_cast<size_t>(number - 1)];
}

void BindingCreatorRegistry::Register(std::string_view className, Creator creator)
{
    // A second registration under the same name replaces the first instead of being ignored. The
    // name is copied into a string, so the caller's view need not outlive the call.
    m_creators.insert_or_assign(std::string(className), std::move(creator));
}

// The returned pointer refers to the creator stored in the registry, so it must not be kept longer
// than that entry.
const BindingCreatorRegistry::Creator* BindingCreatorRegistry::Find(
    std::string_view className) const
{
    const auto found = m_creators.find(className);
    // A name registered with an empty creator counts as not found. CreateBindingsFrom then leaves
    // the row out instead of calling an empty function.
    return found == m_creators.end() || !found->second ? nullptr : &found->second;
}

// The registry is filled on the first call, and the language makes that initialization happen once
// even if several threads arrive together. Later callers get a const reference, so a different set
// of creators needs a registry of its own passed to CreateBindingsFrom.
const BindingCreatorRegistry& BindingCreatorRegistry::Default()
{
    static const BindingCreatorRegistry registry = []
    {
        BindingCreatorRegistry made;
        RegisterBindingCreators(made);
        return made;
    }();
    return registry;
}

// The order of these lines has no effect on the order of creation, which the table decides. The
// name must equal the row's className exactly: a misspelt one compiles, but its row ends up in the
// report's leftOut list.
void RegisterBindingCreators(BindingCreatorRegistry& registry)
{
    // One line per binding class, by the name its table rows give, e.g.
    //   registry.Register<BindingResources>("BindingResources");
    // or, for a class that takes fields of its row:
    //   registry.Register("BindingControlGroup", [](BindingHost& host, const BindingRow& row) {
    //       return std::make_unique<BindingControlGroup>(&host, row.controlGroup,
    //                                                    row.controlGroupKind);
    //   });
    registry.Register<BindingPortrait>("BindingPortrait");
    registry.Register<BindingMultiSelectGroup>("BindingMultiSelectGroup");
    registry.Register<BindingCommanderWargear>("BindingCommanderWargear");
    registry.Register<BindingObserverPlayerList>("BindingObserverPlayerList");
    registry.Register<BindingGrakkaMeter>("BindingGrakkaMeter");
    registry.Register<BindingWargearDrop>("BindingWargearDrop");
    registry.Register<BindingRemoteDetonate>("BindingRemoteDetonate");
    registry.Register<BindingOverheatMeter>("BindingOverheatMeter");
    registry.Register<BindingBuildTech>("BindingBuildTech");
    registry.Register<BindingObserverPanel>("BindingObserverPanel");
    registry.Register<BindingPlaybackPanel>("BindingPlaybackPanel");
    registry.Register<BindingSquadTabs>("BindingSquadTabs");
    registry.Register<BindingInGamePlayerListPanel>("BindingInGamePlayerListPanel");
    registry.Register<BindingAttackGround>("BindingAttackGround");
    registry.Register<BindingAttackMelee>("BindingAttackMelee");
    registry.Register<BindingAttackMove>("BindingAttackMove");
    registry.Register<BindingCoreActions>("BindingCoreActions");
    registry.Register<BindingHalt>("BindingHalt");
    registry.Register<BindingStanceChange>("BindingStanceChange");
    registry.Register<BindingInGameChatPanelMP>("BindingInGameChatPanelMP");
    registry.Register<BindingRetreatAll>("BindingRetreatAll");
    registry.Register<BindingRetreatHero>("BindingRetreatHero");
    registry.Register<BindingRetreatToggleButton>("BindingRetreatToggleButton");
    registry.Register<BindingSelectAll>("BindingSelectAll");
    registry.Register<BindingSelectHero>("BindingSelectHero");
    registry.Register<BindingNextSubselection>("BindingNextSubselection");
    registry.Register<BindingPreviousSubselection>("BindingPreviousSubselection");
    registry.Register<BindingFacingUpdate>("BindingFacingUpdate");
    registry.Register<BindingOptionsPanel>("BindingOptionsPanel");
    registry.Register<BindingDefendPingButton>("BindingDefendPingButton");
    registry.Register<BindingCompletedUpgrades>("BindingCompletedUpgrades");
    registry.Register<BindingRetreatButton>("BindingRetreatButton");
    registry.Register<BindingResources>("BindingResources");
    // The lambda is needed because the constructor takes the row's refresh interval, which is 1000
    // in row 9.
    registry.Register(
        "BindingSelectionText", [](BindingHost& host, const BindingRow& row)
        { return std::make_unique<BindingSelectionText>(&host, row.refreshInterval); });
    registry.Register<BindingBastionSelectionText>("BindingBastionSelectionText");
    registry.Register<BindingReinforcement>("BindingReinforcement");
    registry.Register<BindingOverwatch>("BindingOverwatch");
    registry.Register<BindingBuildQueue>("BindingBuildQueue");
    registry.Register<BindingAbilityButtonManager>("BindingAbilityButtonManager");
    // The three extra command buttons take the index first, then the host, then the path pattern,
    // unlike the other creators here, which pass the host first.
    registry.Register(
        "BindingUnloadButton", [](BindingHost& host, const BindingRow& row)
        { return std::make_unique<BindingUnloadButton>(row.buttonIndex, &host, row.buttonPath); });
    registry.Register("BindingListeningPostButton",
                      [](BindingHost& host, const BindingRow& row) {
                          return std::make_unique<BindingListeningPostButton>(
                              row.buttonIndex, &host, row.buttonPath);
                      });
    registry.Register("BindingCancelBuildButton",
                      [](BindingHost& host, const BindingRow& row) {
                          return std::make_unique<BindingCancelBuildButton>(row.buttonIndex, &host,
                                                                            row.buttonPath);
                      });
    // One creator serves all the control group rows; it runs once per row, with that row's group
    // and kind.
    registry.Register("BindingControlGroup",
                      [](BindingHost& host, const BindingRow& row) {
                          return std::make_unique<BindingControlGroup>(&host, row.controlGroup,
                                                                       row.controlGroupKind);
                      });
    registry.Register<BindingEventCues>("BindingEventCues");
    registry.Register<BindingMiniMap>("BindingMiniMap");
    registry.Register<BindingThreatArrows>("BindingThreatArrows");
    registry.Register<BindingAllyHeroArrows>("BindingAllyHeroArrows");
    registry.Register<BindingBossHealth>("BindingBossHealth");
    registry.Register<BindingResourcesPromptDialog>("BindingResourcesPromptDialog");
    registry.Register<BindingScriptedPromptDialog>("BindingScriptedPromptDialog");
    registry.Register<BindingResourceErrorPrompt>("BindingResourceErrorPrompt");
    registry.Register<BindingPausedText>("BindingPausedText");
    registry.Register<BindingObjectives>("BindingObjectives");
    registry.Register<BindingObjectivesDialog>("BindingObjectivesDialog");
    registry.Register<BindingBastionDebrief>("BindingBastionDebrief");
    registry.Register<BindingBastionPanel>("BindingBastionPanel");
    registry.Register<BindingDebrief>("BindingDebrief");
    registry.Register<BindingPressDemoSplashScreen>("BindingPressDemoSplashScreen");
    registry.Register<BindingConcedeMatch>("BindingConcedeMatch");
    registry.Register<BindingMPGameOver>("BindingMPGameOver");
    registry.Register<BindingVictoryPoints>("BindingVictoryPoints");
    registry.Register<BindingBastionVictory>("BindingBastionVictory");
    registry.Register<BindingTitleText>("BindingTitleText");
    registry.Register<BindingBackgroundImage>("BindingBackgroundImage");
    registry.Register<BindingResumeButton>("BindingResumeButton");
    registry.Register<BindingGameOptionsButton>("BindingGameOptionsButton");
    registry.Register<BindingCloseButton>("BindingCloseButton");
    registry.Register<BindingConcedeMatchButton>("BindingConcedeMatchButton");
    registry.Register<BindingExitToMenuButton>("BindingExitToMenuButton");
    registry.Register<BindingSaveGameButtons>("BindingSaveGameButtons");
    registry.Register<BindingExitToWindowsButton>("BindingExitToWindowsButton");
    registry.Register<BindingMenuButton>("BindingMenuButton");
    registry.Register<BindingRestartButton>("BindingRestartButton");
    registry.Register<BindingQuickLoadButton>("BindingQuickLoadButton");
    registry.Register<BindingVeskError>("BindingVeskError");
    registry.Register<BindingInGameMessageBoxManager>("BindingInGameMessageBoxManager");
    registry.Register<BindingInitiateKickVoteBox>("BindingInitiateKickVoteBox");
    registry.Register<BindingInitiateKickVoteConfirmBox>("BindingInitiateKickVoteConfirmBox");
    registry.Register<BindingKickVoteBox>("BindingKickVoteBox");
}

// Makes one pass over the table and puts every row number into exactly one list of the report, in
// table order. A row that cannot be made is skipped without stopping the rest. Nothing here guards
// against a second pass over the same host; BindingHost::CreateBindings does that.
BindingCreationReport CreateBindingsFrom(BindingHost& host, const BindingCreatorRegistry& creators)
{
    BindingCreationReport report;
    for (const BindingRow& row : kRows)
    {
        const BindingCreatorRegistry::Creator* creator = creators.Find(row.className);
        BindingExtraButtonOwner* owner = nullptr;
        if (row.registration == BindingRegistration::AbilityButtonExtra)
        {
            // The owner is looked up anew for each such row, not once before the loop, because row
            // 3 puts the manager into the host field during this same pass. If the field holds no
            // usable owner, rows 4 to 6 are left out.
            owner = FindExtraButtonOwner(host);
        }
        std::unique_ptr<Binding> binding;
        // Both conditions are settled before the creator runs, so no extra button is constructed
        // when there is no manager to take it.
        if (creator != nullptr &&
            (row.registration == BindingRegistration::List || owner != nullptr))
        {
            binding = (*creator)(host, row);
        }
        // This also catches a creator that ran and returned null, so a creator can decline a row
        // in that way.
        if (!binding)
        {
            report.leftOut.push_back(row.number);
            continue;
        }
        // The slot and the host field are set while the binding is still held here; after either
        // branch below, the local pointer is empty. Rows without a panel pass their -1 on as it
        // is.
        binding->SetPanelSlot(row.panelSlot);
        // The host field receives a bare pointer and no ownership. The call is made for rows with
        // BindingHostField::None too, so SetFieldBinding has to cope with that value.
        host.SetFieldBinding(row.hostField, binding.get());
        if (owner != nullptr)
        {
            // The manager takes ownership through the unique_ptr, so an extra button does not
            // enter the host's binding list from here.
            owner->AddExtraButton(std::move(binding));
        }
        else
        {
            // release() gives up ownership before the call, so from here on the host is
            // responsible for deleting the binding.
            host.AddBinding(binding.release());
        }
        report.created.push_back(row.number);
    }
    return report;
}

void BindingHost::CreateBindings()
{
    // The flag is set before any binding is made, so a repeated call, even one from a constructor
    // during creation, returns at once. It also means that a pass which left rows out is not tried
    // again.
    if (std::exchange(m_bindingsCreated, true))
    {
        return;
    }
    const BindingCreationReport report =
        CreateBindingsFrom(*this, BindingCreatorRegistry::Default());
    // Rows left out are not fatal: the HUD runs without them and the trace gives the two counts.
    // With 108 rows and 2 left out it would report 106 created and 2 not available. The row
    // numbers themselves are in the report and are not traced.
    if (!report.leftOut.empty())
    {
        dbTracef("UI -- %zu HUD bindings created, %zu of the table not available",
                 report.created.size(), report.leftOut.size());
    }
}

// Interning waits for the first call, so the dictionary is not touched during static
// initialization. The same object is returned from then on, and references to it stay valid.
const BindingConstants& GetBindingConstants()
{
    static const BindingConstants constants = MakeConstants();
    return constants;
}

// A linear search through the lists in the order clip paths, events, settings, cursors; the first
// match wins. For a repeated text such as "CameraPanning" that is the key at index 0, not those at
// 4 or 8. Text in none of the lists gives INVALID, and nothing is added to the dictionary.
Dictionary::Key BindingConstants::Find(std::string_view text) const
{
    // Each static text array is paired with the member vector that MakeConstants filled from it. A
    // new list has to be added here as well, or its texts will not be found.
    const std::pair<std::span<const char* const>, const std::vector<Dictionary::Key>*> lists[] = {
        {kClipPaths, &clipPaths}, {kEvents, &events}, {kSettings, &settings}, {kCursors, &cursors}};
    for (const auto& [texts, keys] : lists)
    {
        // The second bound matters for a BindingConstants that did not come from MakeConstants:
        // its vectors may be shorter than the text arrays or empty, and the search then ends
        // without reading past them.
        for (size_t i = 0; i < texts.size() && i < keys->size(); ++i)
        {
            // Compares the characters of the whole text, not pointers, and case counts: "/wargear"
            // does not match "/wargear/frame".
            if (text == texts[i])
            {
                return (*keys)[i];
            }
        }
    }
    return Dictionary::Key::INVALID;
}

// The four getters from here on expose the source texts in list order, repeats included, so that
// entry i can be matched with key i of the corresponding BindingConstants list. The spans view
// static arrays and do not expire.
std::span<const char* const> GetBindingClipPathTexts()
{
    return kClipPaths;
}

std::span<const char* const> GetBindingEventTexts()
{
    return kEvents;
}

std::span<const char* const> GetBindingSettingTexts()
{
    return kSettings;
}

std::span<const char* const> GetBindingCursorTexts()
{
    return kCursors;
}

// The text is passed on with no check of its length or letters here; MakeConstants gives it the
// three-letter codes "out", "die" and "veh".
int32_t PackBindingShortCode(std::string_view text)
{
    // The packing of the speech codes.
    return ParseSpeechCode(text);
}

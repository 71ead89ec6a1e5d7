/*
 * Joins the front end's screens to the game behind them: the functions collect data from the
 * match, mod setup, campaign and profile singletons, turn it into GFx values and invoke named
 * functions of a screen's movie. Gathering is mostly kept apart from sending, as with
 * GatherPlayerStatsRows and Receive_PopulatePlayerStats, or GetRaceDropDownEntries and
 * PopulateRaceDropDown. Arguments reach the movie by position, so their order is part of each
 * call. Singletons and panels that may be absent are checked before use, and a missing one usually
 * ends in false, null or an empty result.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filestream.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/platform/system.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace FEHelper
{
namespace
{
constexpr size_t kCopyBlock = 1024;

// "<sign><number> (<second>)"
std::u16string SignedWithNumber(bool negative, int64_t magnitude, int64_t second)
{
    // The sign is passed apart from the magnitude, so callers hand in an absolute value: true, 15
    // and 1200 give "-15 (1200)".
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%c%lld (%lld)", negative ? '-' : '+',
                  static_cast<long long>(magnitude), static_cast<long long>(second));
    return base::Utf8ToUtf16(buffer);
}

// "<sign><number> (<text>)"
std::u16string SignedWithText(bool negative, int64_t magnitude, uint32_t textId)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%c%lld (", negative ? '-' : '+',
                  static_cast<long long>(magnitude));
    // Only the ASCII part goes through the narrow buffer. The localized text is appended as
    // UTF-16, so its length is not bound by the 32 bytes.
    std::u16string out = base::Utf8ToUtf16(buffer);
    out += Localizer::GetString(textId).c_str();
    out += u')';
    return out;
}
}  // namespace

void GoToScreen(const char* screen)
{
    TransitionToScreenWithCallback(screen, nullptr);
}

void CreateChildPanels(BaseForm& screen, std::span<const char* const> panels)
{
    // Clip forms are created by the FormManager, so a screen whose movie is of another type gets
    // no panels.
    auto* forms = dynamic_cast<FormManager*>(screen.GetMovie());
    if (forms == nullptr)
    {
        return;
    }
    for (const char* panel : panels)
    {
        // A panel that already exists is kept, which lets a screen call this again without
        // creating it twice.
        if (screen.FindChildForm(panel) == nullptr)
        {
            // The panel's name serves both as the clip below the screen and as the movie's file
            // name: "chat" under "root.lobby" gives the clip "root.lobby.chat" and the url
            // "chat.swf".
            const std::string clip = screen.GetClipPath() + "." + panel;
            const std::string url = std::string(panel) + ".swf";
            forms->CreateClipForm(clip.c_str(), url.c_str());
        }
    }
}

PopupMenuManager* GetPopupMenuManager()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    return manager != nullptr ? dynamic_cast<PopupMenuManager*>(manager->FindMovie(
                                    GetPanelMovieID(PanelMovieIDs::kPopupMenuManager)))
                              : nullptr;
}

// With null the current menu is looked up, so callers need not hold one; when there is none
// either, nothing happens.
void ClosePopupMenu(PopupMenuManager* menu)
{
    if (menu == nullptr)
    {
        menu = GetPopupMenuManager();
    }
    if (menu != nullptr)
    {
        menu->Close();
    }
}

ChatChannelsPanel* GetLobbyChatPanel()
{
    // The command line switch makes the panel count as absent, so callers need the same null check
    // for a disabled chat as for a panel that is not there.
    if (Plat::Options::Exist(kNoChatLobbySwitch))
    {
        return nullptr;
    }
    return dynamic_cast<ChatChannelsPanel*>(
        FindPanelMovie(ChatChannelsPanel::kPanelSlot, ChatChannelsPanel::kLayer));
}

InputBoxManager* GetFrontEndInputBox()
{
    return dynamic_cast<InputBoxManager*>(FindPanelMovie(PanelMovieIDs::kInputBoxManager));
}

bool FormatCountdownText(const CountdownMessage& message, LocString& text)
{
    // The stop flag is tested first and so wins over a countdown of -1. The result is true only
    // for the -1 case; the closed text and a running countdown both answer false, so it does not
    // tell whether a text was written, which happens on each path.
    if (message.stopFlag)
    {
        text = Localizer::GetString(kCountdownClosedText);
        return false;
    }
    if (message.countdown == -1)
    {
        text = Localizer::GetString(kCountdownStoppedText);
        return true;
    }
    Localizer::FormatText(text, kCountdownText, message.countdown);
    return false;
}

bool IsCountdownAnnounced(int32_t countdown)
{
    // The unsigned cast lets one test cover negative values too. 0 to 5 and multiples of five
    // pass, so 10 is announced and 7 is not. The stop value -1 becomes 4294967295, which is
    // divisible by five, so the stopped text is announced as well.
    const uint32_t value = static_cast<uint32_t>(countdown);
    return value < 6u || value % 5u == 0u;
}

bool AnnounceCountdown(const CountdownMessage& message)
{
    // The sound comes before the filter, so it plays for each countdown message, including those
    // that put no line into the chat.
    PlayFrontEndSound(kCountdownSound);
    LocString text;
    FormatCountdownText(message, text);
    if (!IsCountdownAnnounced(message.countdown))
    {
        return false;
    }
    ChatChannelsPanel* chat = GetLobbyChatPanel();
    if (chat == nullptr)
    {
        return false;
    }
    chat->BroadcastSystemText(std::u16string(text.GetText()));
    return true;
}

void SetEveryPlayerReady(bool ready)
{
    Net::MatchInterface* match = GetMatchInterface();
    // Ready states of other players are changed only from the host; on other machines the call
    // does nothing.
    if (match == nullptr || !match->IsHost())
    {
        return;
    }
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    for (const Net::MatchPlayerInfo& player : players)
    {
        // Only players whose state differs are sent to the match, so a repeated call with the same
        // value causes no further changes.
        if (player.slot.isReady != ready)
        {
            match->SetPlayerReady(player.userID, ready);
        }
    }
}

bool Receive_PopulateDropDownListEx(BaseForm& form, int32_t dropDownId, std::u16string_view title,
                                    std::span<const ExtendedDropDownItem> items)
{
    // A string_view need not end in a terminator, while MakeStringW gets a bare pointer. The copy
    // supplies the terminator and lives until Invoke has returned.
    const std::u16string titleCopy(title);
    std::vector<GFxValue> args;
    // Two leading arguments and a pair for each item: three items make eight arguments.
    args.reserve(2 + 2 * items.size());
    args.push_back(GFxValue::MakeNumber(dropDownId));
    args.push_back(GFxValue::MakeStringW(titleCopy.c_str()));
    for (const ExtendedDropDownItem& item : items)
    {
        args.push_back(GFxValue::MakeStringW(item.text.c_str()));
        args.push_back(GFxValue::MakeBool(item.enabled));
    }
    return form.Invoke("Receive_PopulateDropDownListEx", nullptr, args.data(),
                       static_cast<uint32_t>(args.size()));
}

bool Receive_PopulateDropDownList(BaseForm& form, int32_t dropDownId, std::u16string_view title,
                                  std::span<const DropDownEntry> entries, bool withIcons)
{
    const std::u16string titleCopy(title);
    std::vector<GFxValue> args;
    const char* function = MakeDropDownListCall(dropDownId, titleCopy, entries, withIcons, args);
    return form.Invoke(function, nullptr, args.data(), static_cast<uint32_t>(args.size()));
}

// Builds the call without sending it, so the arguments can be used apart from a form. They are
// made from the character pointers of `title` and `entries`, so both must stay alive and unchanged
// until the call has been made.
const char* MakeDropDownListCall(int32_t dropDownId, const std::u16string& title,
                                 std::span<const DropDownEntry> entries, bool withIcons,
                                 std::vector<GFxValue>& args)
{
    args.clear();
    args.reserve(2 + 2 * entries.size());
    args.push_back(GFxValue::MakeNumber(dropDownId));
    args.push_back(GFxValue::MakeStringW(title.c_str()));
    for (const DropDownEntry& entry : entries)
    {
        args.push_back(GFxValue::MakeStringW(entry.text.c_str()));
        // The icon argument is left out entirely rather than sent empty, so the number of
        // arguments per entry is two with icons and one without. The function name returned below
        // has to match that layout.
        if (withIcons)
        {
            args.push_back(GFxValue::MakeString(entry.icon.c_str()));
        }
    }
    return withIcons ? "Receive_PopulateDropDownListWithImage" : "Receive_PopulateDropDownList";
}

namespace
{
constexpr const char* kDropDownSelectionCall = "Receive_SetDropDownSelection";

// Shared by both SetDropDownSelection overloads, so that a form and a plain movie receive the same
// two arguments in the same order.
std::array<GFxValue, 2> DropDownSelectionArgs(int32_t dropDown, int32_t selection)
{
    return {GFxValue::MakeNumber(dropDown), GFxValue::MakeNumber(selection)};
}
}  // namespace

bool SetDropDownSelection(BaseForm& form, int32_t dropDown, int32_t selection)
{
    const std::array<GFxValue, 2> args = DropDownSelectionArgs(dropDown, selection);
    return form.Invoke(kDropDownSelectionCall, nullptr, args.data(), 2);
}

bool SetDropDownSelection(SFMovie* screen, int32_t dropDown, int32_t selection)
{
    const std::array<GFxValue, 2> args = DropDownSelectionArgs(dropDown, selection);
    return SFCallInvoke(screen, kDropDownSelectionCall, std::span<const GFxValue>(args));
}

bool GetRaceDropDownEntries(std::vector<DropDownEntry>& out)
{
    // Emptied before the setup is checked, so a false answer leaves no entries of an earlier call
    // behind.
    out.clear();
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return false;
    }
    const FEHelpers::HeroListSource& source = FEHelpers::HeroListSource::Instance();
    for (size_t i = 0; i < setup->GetRaceCount(); ++i)
    {
        const uint8_t race = setup->GetRaceIDAt(i);
        // Leaving a race out shifts the ones behind it: if the race at setup index 1 is skipped,
        // the one at index 2 becomes entry 1. A position in the drop-down is therefore not a setup
        // index.
        if (race == kUnofferedRaceId)
        {
            continue;
        }
        DropDownEntry entry;
        source.GetRaceDisplayName(race, entry.text);
        const std::string icon = source.GetRaceIconName(race);
        // A race without an icon keeps an empty string instead of a url built from an empty name.
        entry.icon = icon.empty() ? std::string() : FEHelpers::MakeUITextureUrl(icon);
        out.push_back(std::move(entry));
    }
    return true;
}

bool PopulateRaceDropDown(BaseForm& form)
{
    std::vector<DropDownEntry> entries;
    // The && stops the call when there is no mod setup, so the movie's list is then left
    // untouched.
    return GetRaceDropDownEntries(entries) &&
           Receive_PopulateDropDownList(form, 0, u"", entries, true);
}

std::vector<DropDownEntry> GetBastionHeroDropDownEntries()
{
    FEHelpers::HeroDisplayList heroes;
    FEHelpers::HeroListSource::Instance().GetSurvivalHeroList(heroes);
    std::vector<DropDownEntry> entries;
    entries.reserve(heroes.size());
    for (const FEHelpers::HeroDisplay& hero : heroes)
    {
        // The icon stays empty because this list is sent without icons.
        entries.push_back({hero.name, {}});
    }
    return entries;
}

bool PopulateBastionHeroDropDown(BaseForm& form)
{
    const std::vector<DropDownEntry> entries = GetBastionHeroDropDownEntries();
    // Only the result of filling the list is answered. The drop-down and the hero title are hidden
    // afterwards whether or not the filling worked.
    const bool filled = Receive_PopulateDropDownList(form, 2, u"", entries, false);
    const GFxValue hide[] = {GFxValue::MakeNumber(2), GFxValue::MakeBool(false)};
    form.Invoke("Receive_SetDropDownVisible", nullptr, hide, 2);
    form.SetHeroTitleVisible(false);
    return filled;
}

bool Receive_SetReferee(BaseForm& form, std::span<bool> refereeFlags, const char* text,
                        Net::MatchInterface* match)
{
    // Played before any check, so the click is heard even when the request is refused below.
    PlayFrontEndSound(2);
    // A caller may pass its own match; with null the network manager's current one is used, and
    // without a network manager the match stays null and the request is refused.
    if (match == nullptr)
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        match = network != nullptr ? network->GetMatchInterface() : nullptr;
    }
    if (text == nullptr || match == nullptr || !match->IsHost())
    {
        return false;
    }
    const char* end = text + std::strlen(text);
    int32_t slot = -1;
    const auto [next, error] = std::from_chars(text, end, slot);
    const Net::MatchInfo* info = match->GetMatchInfo();
    // The whole text has to be the number: "3" is taken, while "3x", " 3" and an empty text are
    // refused. The slot must lie inside both the caller's flags and the match's slots, since both
    // are indexed with it below.
    if (error != std::errc() || next != end || slot < 0 ||
        static_cast<size_t>(slot) >= refereeFlags.size() || info == nullptr ||
        static_cast<size_t>(slot) >= info->slots.size())
    {
        return false;
    }
    const auto index = static_cast<size_t>(slot);
    // The request is a toggle: the new value is the opposite of the stored flag, and the same
    // value then goes to the caller's array, the match and the movie, so the three are given one
    // state.
    const bool flag = !refereeFlags[index];
    refereeFlags[index] = flag;
    match->SetSlot(slot, kRefereeSlotStatus, 255, 255, 255, info->slots[index].raceStat1, nullptr,
                   true, flag);
    const GFxValue args[] = {GFxValue::MakeNumber(slot), GFxValue::MakeBool(flag)};
    form.Invoke("Receive_SetReferee", nullptr, args, 2);
    return true;
}

namespace
{
// The display name of the race of the first unit of the leader squad's loadout; false when a
// link of that chain is missing.
bool LeaderRaceName(const CampaignDescription& campaign, std::u16string& out)
{
    // Each step runs only when the one before it found something, so a break anywhere in the chain
    // ends as a null race. `out` is written only on success.
    const PropertyBagGroup* leader = campaign.GetLeaderSquadBlueprint();
    const SquadLoadoutExtInfo* loadout =
        leader != nullptr ? Query<SquadLoadoutExtInfo>(*leader) : nullptr;
    const PropertyBagGroup* unit = loadout != nullptr ? loadout->GetUnitEBP(0) : nullptr;
    const TypeExtInfo* type = unit != nullptr ? QueryTypeExtInfo(*unit) : nullptr;
    const RaceBag* race =
        type != nullptr && type->race != nullptr ? Query<RaceBag>(*type->race) : nullptr;
    if (race == nullptr)
    {
        return false;
    }
    out = race->raceNameText.c_str();
    return true;
}
}  // namespace

bool Receive_ShowNewCampaign(BaseForm& form, const char* typeName)
{
    // Null is treated as an empty name, which also gives the error message below a valid string to
    // print.
    const char* name = typeName != nullptr ? typeName : "";
    CampaignManager* campaigns = CampaignManager::Instance();
    const CampaignDescription* campaign = nullptr;
    std::string key;
    // The null test sits in the loop condition, so a campaign can only be found when the manager
    // exists. That is why `campaigns` is used without another check after the loop.
    for (int32_t i = 0; campaigns != nullptr && i < campaigns->GetCampaignCount(); ++i)
    {
        const char* entry = campaigns->GetCampaignEntry(i);
        if (entry != nullptr && base::EqualsNoCase(entry, name))
        {
            // The comparison ignores case, so the manager's own spelling is kept as the key
            // instead of the caller's.
            key = entry;
            campaign = campaigns->GetCampaignDescription(i);
            break;
        }
    }
    if (campaign == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "CampaignSelectionForm",
                              "Invalid campaign type given in OnChooseCampaignType: %s", name);
        return false;
    }
    campaigns->SetCurrentCampaignKey(key.c_str());
    std::u16string race;
    // A missing race is no failure: the campaign is still shown, with a localized text in place of
    // the race's name.
    if (!LeaderRaceName(*campaign, race))
    {
        race = Localizer::GetString(kUnknownCampaignRaceText).c_str();
    }
    const char* raceIcon = campaign->GetRaceIcon() != nullptr ? campaign->GetRaceIcon() : "";
    const char* heroIcon =
        campaign->GetRaceHeroIcon() != nullptr ? campaign->GetRaceHeroIcon() : "";
    // The title and description are held in local strings because the arguments below are made
    // from their pointers and have to last through Invoke.
    const std::u16string title(campaign->GetTitle().c_str());
    const std::u16string description(campaign->GetLongDescription().c_str());
    const GFxValue args[] = {GFxValue::MakeStringW(title.c_str()),
                             GFxValue::MakeStringW(description.c_str()),
                             GFxValue::MakeString(raceIcon), GFxValue::MakeString(heroIcon),
                             GFxValue::MakeStringW(race.c_str())};
    form.Invoke("Receive_ShowNewCampaign", nullptr, args, 5);
    return true;
}

RatingChangeTexts MakeRatingChangeTexts(double ratingFactor, int32_t oldRating, int32_t newRating,
                                        int32_t bonus)
{
    RatingChangeTexts texts;
    texts.change = newRating - oldRating;
    texts.bonus = bonus;
    // A factor below 1 gives fixed unranked texts and leaves `extra` empty. The numeric change and
    // bonus are already set above and are still returned.
    if (ratingFactor < 1.0)
    {
        texts.total = Localizer::GetString(kRatingUnrankedText).c_str();
        texts.result = Localizer::GetString(kRatingUnrankedNote).c_str();
        return texts;
    }
    // Widened to 64 bits so that neither subtracting the bonus nor taking the absolute value can
    // overflow.
    const int64_t change = texts.change;
    const bool negative = change < 0;
    // From 1000 to 1025 with a bonus of 5 the total is "+25 (1025)", the result "+20" with the win
    // text and the extra "+5" with the bonus text. From 1000 to 990 with the same bonus the total
    // is "-10 (990)", the result "-15" with the loss text, and there is no extra.
    texts.total = SignedWithNumber(negative, std::llabs(change), newRating);
    texts.result = SignedWithText(negative, std::llabs(change - bonus),
                                  negative ? kRatingLossText : kRatingWinText);
    if (!negative)
    {
        texts.extra =
            SignedWithText(false, std::llabs(static_cast<int64_t>(bonus)), kRatingBonusText);
    }
    return texts;
}

std::u16string MakeExperienceGainText(int64_t gained)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "+%lld",
                  static_cast<long long>(gained < 0 ? -gained : gained));
    return base::Utf8ToUtf16(buffer);
}

std::array<double, kPlayerStatsValueCount> GetPlayerStatsValues(const PlayerStatsEntry& entry)
{
    // Squads are not part of this sum, which adds structures, vehicles and infantry only. The cast
    // on the first operand makes the whole addition run in 64 bits.
    const int64_t lost =
        static_cast<int64_t>(entry.structuresLost) + entry.vehiclesLost + entry.infantryLost;
    const int64_t upgrades =
        static_cast<int64_t>(entry.playerUpgrades) + entry.entityUpgrades + entry.squadUpgrades;
    // The order here is the order in which Receive_PopulatePlayerStats sends the values. A new
    // value needs kPlayerStatsValueCount raised with it, and a removed one needs it lowered, as
    // the array would silently fill a missing end with zeros.
    return {static_cast<double>(entry.squadsProduced),
            static_cast<double>(entry.infantryProduced),
            static_cast<double>(entry.vehiclesProduced),
            static_cast<double>(entry.structuresBuilt),
            static_cast<double>(entry.squadsLost),
            static_cast<double>(entry.structuresLost),
            static_cast<double>(entry.vehiclesLost),
            static_cast<double>(entry.infantryLost),
            static_cast<double>(lost),
            static_cast<double>(upgrades),
            static_cast<double>(entry.kills),
            static_cast<double>(entry.heroesKilled),
            static_cast<double>(entry.infantryKilled),
            static_cast<double>(entry.vehiclesKilled),
            static_cast<double>(entry.structuresKilled),
            static_cast<double>(entry.resourcesGathered.requisition),
            static_cast<double>(entry.resourcesGathered.power),
            static_cast<double>(entry.pointsSeized),
            static_cast<double>(entry.pointsLost)};
}

namespace
{
// "img://<race UI folder>icon_squads/<icon>" of the squad of the race's hero; empty when the
// race, the hero or its squad blueprint is missing.
std::string HeroSquadIcon(const ModSetup& setup, uint8_t raceId, int32_t heroIndex)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const std::string raceName = setup.GetRaceName(raceId);
    // The race's name doubles as the last part of its blueprint path: a race named "x" is looked
    // up as "racebps\x". An empty name is not looked up at all.
    const PropertyBagGroup* group =
        groups != nullptr && !raceName.empty() ? groups->GetGroup("racebps\\" + raceName) : nullptr;
    // The group is queried only when it is of the race type and has finished loading; otherwise
    // the race counts as missing.
    const RaceBag* race =
        group != nullptr && group->GetType() == BGT_Race && group->IsLoadComplete()
            ? Query<RaceBag>(*group)
            : nullptr;
    if (race == nullptr || heroIndex < 0 || static_cast<size_t>(heroIndex) >= race->heroes.size())
    {
        return {};
    }
    const SquadUIExtInfo* ui =
        GetSquadUIExtInfoOrNull(race->heroes[static_cast<size_t>(heroIndex)].unitSbp);
    return ui != nullptr ? "img://" + ui->textureFolder + "icon_squads/" + ui->iconName
                         : std::string();
}
}  // namespace

std::vector<PlayerStatsRow> GatherPlayerStatsRows()
{
    std::vector<PlayerStatsRow> rows;
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return rows;
    }
    Net::ProfileInfo own;
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    // Without a readable profile no row is marked as the local user, because the default id in
    // `own` must not be compared with the players' ids.
    const bool haveOwn = account != nullptr && account->GetProfileInfo(0, own);
    const FEHelpers::HeroListSource& heroes = FEHelpers::HeroListSource::Instance();
    const size_t count = setup->GetRecord().slots.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The loop counts setup slots, but the getters below take the player id, so `i` must not
        // be passed to them.
        const uint32_t playerId = setup->GetPlayerIDAt(static_cast<uint32_t>(i));
        PlayerStatsRow row;
        const uint64_t userId = setup->GetPlayerOnlineId(playerId);
        row.isLocalUser = haveOwn && userId == own.userID;
        row.setupFlag = setup->IsPlayerHuman(playerId);
        row.setupNumber = setup->GetPlayerOnlineLevel(playerId);
        row.progression =
            PartyProgressionHelper::PartyProgresser::Instance().GetUserProgression(userId);
        row.name = setup->GetPlayerName(playerId);
        FEHelpers::HeroDisplayList list;
        heroes.GetRaceHeroList(setup->GetPlayerRace(playerId), list);
        const int32_t hero = setup->GetPlayerHeroIndex(playerId);
        // A hero index outside the race's list leaves the name empty, and the row is still added.
        if (hero >= 0 && static_cast<size_t>(hero) < list.size())
        {
            row.heroName = list[static_cast<size_t>(hero)].name;
        }
        row.squadIcon = HeroSquadIcon(*setup, setup->GetPlayerRace(playerId), hero);
        // A player without logged statistics keeps the row's initial values.
        if (const PlayerStatsEntry* entry = StatLogging::Instance().FindPlayerEntry(playerId))
        {
            row.values = GetPlayerStatsValues(*entry);
        }
        // The match description keeps no rating or experience of its players: the row keeps
        // factor 0 (an unrated change) and no experience gained.
        rows.push_back(std::move(row));
    }
    return rows;
}

size_t Receive_PopulatePlayerStats(BaseForm& form, std::span<const PlayerStatsRow> rows,
                                   const RankManager* ranks)
{
    size_t calls = 0;
    // Each row is a movie call of its own, and the returned count covers only the calls that
    // succeeded, so a result below the number of rows means that some were not shown.
    for (const PlayerStatsRow& row : rows)
    {
        const RatingChangeTexts rating =
            MakeRatingChangeTexts(row.ratingFactor, row.oldRating, row.newRating, row.ratingBonus);
        // Both sides are widened before subtracting, so a drop in experience comes out as a
        // negative number and does not wrap.
        const int64_t gained =
            static_cast<int64_t>(row.newExperience) - static_cast<int64_t>(row.oldExperience);
        const std::u16string gainText = MakeExperienceGainText(gained);
        std::vector<GFxValue> args;
        args.reserve(9 + kPlayerStatsValueCount + 7);
        // The movie gets no names with these values, so the pushes must keep their order: the
        // player's details, the statistics, the rating, then experience and ranks.
        args.push_back(GFxValue::MakeBool(row.isLocalUser));
        args.push_back(GFxValue::MakeBool(row.setupFlag));
        args.push_back(GFxValue::MakeNumber(row.setupNumber));
        args.push_back(GFxValue::MakeNumber(row.ratingFactor));
        args.push_back(GFxValue::MakeNumber(row.progression));
        args.push_back(GFxValue::MakeStringW(row.name.c_str()));
        args.push_back(GFxValue::MakeStringW(row.heroName.c_str()));
        args.push_back(GFxValue::MakeString(row.squadIcon.c_str()));
        for (const double value : row.values)
        {
            args.push_back(GFxValue::MakeNumber(value));
        }
        args.push_back(GFxValue::MakeNumber(rating.change));
        args.push_back(GFxValue::MakeNumber(rating.bonus));
        args.push_back(GFxValue::MakeStringW(rating.total.c_str()));
        args.push_back(GFxValue::MakeStringW(rating.result.c_str()));
        args.push_back(GFxValue::MakeStringW(rating.extra.c_str()));
        args.push_back(GFxValue::MakeNumber(static_cast<double>(gained)));
        args.push_back(GFxValue::MakeStringW(gainText.c_str()));
        // The rank for the new experience goes before the one for the old, and both are 0 when
        // there is no rank manager.
        args.push_back(
            GFxValue::MakeNumber(ranks != nullptr ? ranks->GetRank(row.newExperience) : 0));
        args.push_back(
            GFxValue::MakeNumber(ranks != nullptr ? ranks->GetRank(row.oldExperience) : 0));
        if (form.Invoke("Receive_PopulatePlayerStats", nullptr, args.data(),
                        static_cast<uint32_t>(args.size())))
        {
            ++calls;
        }
    }
    return calls;
}

size_t Receive_PopulatePlayerStats(BaseForm& form)
{
    const std::vector<PlayerStatsRow> rows = GatherPlayerStatsRows();
    // `rows` stays in a local variable because the other overload only receives a span over it.
    return Receive_PopulatePlayerStats(form, rows, RankManager::Instance());
}

std::vector<std::string> SplitTokens(std::string_view text, char separator)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    // Empty pieces are dropped: "a,,b," split at "," gives "a" and "b". The test allows start to
    // equal the size, which happens after a trailing separator; the search then finds nothing and
    // the loop ends.
    while (start <= text.size())
    {
        const size_t end = text.find(separator, start);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start)
        {
            tokens.emplace_back(text.substr(start, stop - start));
        }
        if (end == std::string_view::npos)
        {
            break;
        }
        start = end + 1;
    }
    return tokens;
}

std::vector<std::string> GetClipboardTokens(char separator)
{
    // The tokens are strings of their own, so they stay valid after the clipboard text is gone.
    return SplitTokens(Plat::System::GetClipboardText(), separator);
}

bool CopyFileByStreams(const std::string& destination, const std::string& source)
{
    // The source is opened first, so a source that does not open never leads to the destination
    // being opened for writing.
    fs::ByteStreamProxy in = fs::FilePath::OpenStream(source, fs::ByteStream::ModeRead);
    if (!in)
    {
        dbTracef("FE -- Cannot copy '%s': it does not open", source.c_str());
        return false;
    }
    std::unique_ptr<fs::FileStream> out =
        fs::FileStream::Open(destination, fs::ByteStream::ModeWrite);
    if (out == nullptr)
    {
        dbTracef("FE -- Cannot copy to '%s': it does not open for writing", destination.c_str());
        return false;
    }
    char block[kCopyBlock];
    for (;;)
    {
        // The last block is usually shorter than the buffer, so only the bytes actually read are
        // written: 2500 bytes go out as 1024, 1024 and 452.
        const size_t read = in.Read(block, sizeof(block));
        if (read == 0)
        {
            break;
        }
        if (out->Write(block, read) < read)
        {
            dbTracef("FE -- Copy to '%s' failed; the file is left as it was", destination.c_str());
            out->Abandon();
            return false;
        }
    }
    // The answer comes from Close, so a copy counts as done only when closing the destination
    // succeeds too.
    return out->Close();
}

bool GetRememberRaceSelection()
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile == nullptr || ModSetup::Instance() == nullptr)
    {
        return false;
    }
    bool remember = false;
    // True needs both a successful read and a stored true, so a profile without the setting counts
    // as not remembering.
    return profile->ReadSettingBool("live", "RememberRaceSelection", remember) && remember;
}

GameInfo::PlayerInfo* GetLocalGameInfoPlayer()
{
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        return nullptr;
    }
    GameInfo& info = app->GetGameInfo();
    const int32_t local = info.GetLocalPlayerIndex();
    // A negative index means there is no local player. The pointer leads into the app's game info,
    // so the caller does not own it.
    return local >= 0 ? &info.GetPlayerAt(static_cast<size_t>(local)) : nullptr;
}

const SquadWargearExtInfo* GetSquadWargearExtOrNull(const PropertyBagGroup* squadGroup)
{
    // GetSquadWargearExt takes a reference, so null has to be caught before the dereference; the
    // wrapper lets callers pass on a failed lookup directly.
    return squadGroup != nullptr ? GetSquadWargearExt(*squadGroup) : nullptr;
}

const WargearExtInfo* QueryWargearExtInfoOrNull(const PropertyBagGroup* entityGroup)
{
    return entityGroup != nullptr ? QueryWargearExtInfo(*entityGroup) : nullptr;
}
}  // namespace FEHelper

#pragma once

// Small operations many front-end forms share: moving to a screen, closing the popup menu,
// the lobby chat panel and the front end's input box, the lobby countdown's text, filling
// extended drop-down lists, the rating and experience texts of the post-game statistics,
// tokens of the clipboard, copying a file and the remember-race switch. None keeps state of
// its own. Main thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"

class BaseForm;
struct GFxValue;
class ChatChannelsPanel;
class InputBoxManager;
class LocString;
class PopupMenuManager;
struct PlayerStatsEntry;
class RankManager;
class SFMovie;
namespace Net
{
class MatchInterface;
}  // namespace Net
class PropertyBagGroup;
class SquadWargearExtInfo;
class WargearExtInfo;

namespace FEHelper
{
// Asks the transition form to move to the screen, without initialisation data.
void GoToScreen(const char* screen);

// Loads each panel a screen shows beside its own clip (the panel's form id; its clip "<the
// screen's clip path>.<id>" from "<id>.swf") that the screen does not have as a child yet, in
// the form manager that hosts the screen. Nothing for a screen hosted elsewhere. Call it from
// the screen's first update, not from its initialisation: the new children are added to it.
void CreateChildPanels(BaseForm& screen, std::span<const char* const> panels);

// The front end's popup menu (panel slot 70); null without one.
PopupMenuManager* GetPopupMenuManager();
// Closes the menu when it is shown: hidden, its title and items cleared. Null: the front
// end's menu.
void ClosePopupMenu(PopupMenuManager* menu = nullptr);

// The lobby chat panel (panel slot 66 on layer 3); null when the switch "nochatlobby" is
// given or no such panel is registered.
ChatChannelsPanel* GetLobbyChatPanel();
// The front end's input box (panel slot 69); null without one.
InputBoxManager* GetFrontEndInputBox();

// The lobby countdown as the set-up arbiter reports it.
using CountdownMessage = MatchSetupHelpers::SetupArbitrator::CountdownState;
constexpr uint32_t kCountdownStoppedText = 555030;
constexpr uint32_t kCountdownText = 555031;  // "%1%": the seconds left
constexpr uint32_t kCountdownClosedText = 559057;
constexpr int32_t kCountdownSound = 20;
// The countdown's text: a stop that keeps the match closed gives string 559057 (false); a stop
// (countdown -1) string 555030 (true); otherwise string 555031 with the seconds (false).
bool FormatCountdownText(const CountdownMessage& message, LocString& text);
// Whether the lobby chat hears a countdown value: below 6, or a multiple of 5, the value read
// as unsigned (so that the stop, -1, counts as a multiple of 5).
bool IsCountdownAnnounced(int32_t countdown);
// A lobby screen's countdown callback: front-end sound 20, then the text posted to the lobby
// chat panel when the value is announced and the panel exists. Whether it was posted.
bool AnnounceCountdown(const CountdownMessage& message);
// The host's ready flag for every player of the match: each player whose flag differs gets
// `ready`. Nothing on a client or without a match.
void SetEveryPlayerReady(bool ready);

// An item of an extended drop-down list: its text and its flag.
using ExtendedDropDownItem = OptionsListItem;
// "Receive_PopulateDropDownListEx" on the form's clip with the id (number), the title (wide
// text) and, per item, its text (wide) and its flag (bool). False when the clip lacks it.
bool Receive_PopulateDropDownListEx(BaseForm& form, int32_t dropDownId, std::u16string_view title,
                                    std::span<const ExtendedDropDownItem> items);

// The plain drop-down list on the form's clip: "Receive_PopulateDropDownList" with the id
// (number), the title and one text per item, or, with icons,
// "Receive_PopulateDropDownListWithImage" with each item's text followed by its picture address.
struct DropDownEntry
{
    std::u16string text;
    std::string icon;  // a UI texture address; used with icons only
};
bool Receive_PopulateDropDownList(BaseForm& form, int32_t dropDownId, std::u16string_view title,
                                  std::span<const DropDownEntry> entries, bool withIcons);
// The same call for any movie: its function name, and its arguments in `args`, which point
// into `title` and `entries` (both must outlive the call).
const char* MakeDropDownListCall(int32_t dropDownId, const std::u16string& title,
                                 std::span<const DropDownEntry> entries, bool withIcons,
                                 std::vector<GFxValue>& args);

// "Receive_SetDropDownSelection" with the drop-down and the selection, both as numbers: the one
// call by which the lobby screens mark a drop-down's chosen entry. Sent to the form (its clip,
// or its screen movie when it has one), or to the root of the screen movie a form holds
// itself. False when the function is not there.
bool SetDropDownSelection(BaseForm& form, int32_t dropDown, int32_t selection);
bool SetDropDownSelection(SFMovie* screen, int32_t dropDown, int32_t selection);

// The race drop-down (0) of the set-up screens: every race of the game-mod set-up but the one
// never offered, by its display name with its icon, under an empty title. False without the
// set-up or when the clip lacks the list.
constexpr uint8_t kUnofferedRaceId = 6;
bool PopulateRaceDropDown(BaseForm& form);
// Its entries; false without the set-up.
bool GetRaceDropDownEntries(std::vector<DropDownEntry>& out);
// The survival hero drop-down (2): the display name of every survival hero, no icons, under an
// empty title; then drop-down 2 and the hero title are hidden.
bool PopulateBastionHeroDropDown(BaseForm& form);
// Its entries.
std::vector<DropDownEntry> GetBastionHeroDropDownEntries();

// A lobby's referee toggle ("Receive_SetReferee" from the clip, `text` a decimal slot index).
// Only the host of the current match acts, for a slot within `refereeFlags` and the match's
// slot list: it inverts the slot's flag, makes the slot a referee slot (status 5, team, hero and
// race left as they are) with that flag and sends "Receive_SetReferee" (slot, flag). Front-end
// sound 2 plays in every case. `match` null: the network manager's match. True when it acted.
constexpr int32_t kRefereeSlotStatus = 5;
bool Receive_SetReferee(BaseForm& form, std::span<bool> refereeFlags, const char* text,
                        Net::MatchInterface* match = nullptr);

// The campaign selection's summary of a new campaign ("Receive_ShowNewCampaign"): the
// campaign whose key equals `typeName` without regard to case becomes the current campaign,
// and the form gets its title and description, its race icon and race hero icon, and the
// display name of the race of the first unit of its leader squad's loadout (string 18507 when
// that chain is incomplete). Another name writes the content message "Invalid campaign type
// given in OnChooseCampaignType: %s" (source "CampaignSelectionForm") and shows nothing.
constexpr uint32_t kUnknownCampaignRaceText = 18507;
bool Receive_ShowNewCampaign(BaseForm& form, const char* typeName);

// The rating line of the post-game statistics.
constexpr uint32_t kRatingUnrankedText = 9160084;  // first text below factor 1
constexpr uint32_t kRatingUnrankedNote = 9160085;  // second text below factor 1
constexpr uint32_t kRatingWinText = 9160086;
constexpr uint32_t kRatingLossText = 9160087;
constexpr uint32_t kRatingBonusText = 9160088;
struct RatingChangeTexts
{
    int32_t change = 0;  // new rating - old rating
    int32_t bonus = 0;
    std::u16string total;   // "+%d (%d)": |change| and the new rating
    std::u16string result;  // "+%d (%s)": |change - bonus| and the win (loss) text
    std::u16string extra;   // "+%d (%s)": |bonus| and the bonus text; empty for a loss
};
// Below factor 1 the texts are strings 9160084 and 9160085 and the third is empty; otherwise
// they carry the change, "-" instead of "+" when it is negative.
RatingChangeTexts MakeRatingChangeTexts(double ratingFactor, int32_t oldRating, int32_t newRating,
                                        int32_t bonus);
// "+%d" of |gained|.
std::u16string MakeExperienceGainText(int64_t gained);

// One row of the post-game player statistics.
constexpr size_t kPlayerStatsValueCount = 19;
struct PlayerStatsRow
{
    bool isLocalUser = false;
    bool setupFlag = false;     // the set-up's human flag of the player
    int32_t setupNumber = 0;    // the set-up's online level of the player
    double ratingFactor = 0.0;  // below 1: an unrated change
    uint32_t progression = 0;   // the party progression of the player's user id
    std::u16string name;
    std::u16string heroName;
    std::string squadIcon;  // "img://<race UI folder>icon_squads/<icon>"; empty: no squad
    std::array<double, kPlayerStatsValueCount> values{};
    int32_t oldRating = 0;
    int32_t newRating = 0;
    int32_t ratingBonus = 0;
    uint32_t oldExperience = 0;
    uint32_t newExperience = 0;
};
// The nineteen numbers of a statistics entry, in the entry's own order of its fields: squads,
// infantry and vehicles produced, structures built, squads, structures, vehicles and infantry
// lost, the sum of those three losses, the sum of the player, entity and squad upgrades,
// kills, heroes, infantry, vehicles and structures killed, the requisition and the power
// gathered (from its resource amounts), points seized and points lost.
std::array<double, kPlayerStatsValueCount> GetPlayerStatsValues(const PlayerStatsEntry& entry);
// The rows of the match: one per player of the game set-up, in set-up order, from the set-up,
// the application's match description, the match statistics and the party progression.
// Empty without the set-up.
std::vector<PlayerStatsRow> GatherPlayerStatsRows();
// One "Receive_PopulatePlayerStats" per row: the local-user and set-up flags, the set-up
// number, the rating factor and the progression, the player and hero names, the squad icon,
// the nineteen statistics, the rating change with its parts (MakeRatingChangeTexts), the
// experience gained as number and "+%d" text, and the ranks of the new and of the old
// experience (0 without the rank manager). Returns the calls made.
size_t Receive_PopulatePlayerStats(BaseForm& form, std::span<const PlayerStatsRow> rows,
                                   const RankManager* ranks);
// The same over the gathered rows and the program's rank manager.
size_t Receive_PopulatePlayerStats(BaseForm& form);

// Tokens of a text: the runs between separators; adjacent separators give no empty token.
std::vector<std::string> SplitTokens(std::string_view text, char separator);
// The same for the clipboard's text.
std::vector<std::string> GetClipboardTokens(char separator);

// Copies `source` (an aliased path, "DATA:..." or "profile:...") to `destination` (a disk
// path) in blocks of 1024 bytes. The destination is written to a temporary file that is
// renamed over it once every byte is written, so a failed copy leaves it as it was. False when
// the source does not open, the destination cannot be written or a write ran short.
bool CopyFileByStreams(const std::string& destination, const std::string& source);

// The current profile's "live" switch "RememberRaceSelection"; false without a profile, without
// the game-mod set-up or when the key is missing (nothing is written).
bool GetRememberRaceSelection();

// The local player's record in the application's match description; null without the
// application or without a local player (a playback has none).
GameInfo::PlayerInfo* GetLocalGameInfoPlayer();

// Null-safe blueprint queries for the squad displays: null for a null group, else the bag
// query's own answer with its checks (a group of another type stops the program).
const SquadWargearExtInfo* GetSquadWargearExtOrNull(const PropertyBagGroup* squadGroup);
// Also null when the entity group has no "wargear_ext" bag.
const WargearExtInfo* QueryWargearExtInfoOrNull(const PropertyBagGroup* entityGroup);
}  // namespace FEHelper

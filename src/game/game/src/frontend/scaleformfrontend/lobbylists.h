#pragma once

// The lobby's lists, shared by the lobby forms (game options panel, player list, party panels,
// matchmaking) and the survival-mode forms: the free-for-all choice, the player list of the
// current online match with one entry per slot, the hero shown for a slot, the two members of
// a co-operative party and a player's party status. Each sender reads the match through the
// network manager's match service, builds the argument list and invokes the function on the
// form's clip; when its input is missing it traces and sends nothing, so the clip keeps its
// previous list. Names and texts from other machines are sent as plain text. Main thread.

#include <cstdint>
#include <string>
#include <utility>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"

class FormManager;

namespace Net
{
class MatchInfo;
class MatchSlotInfo;
}  // namespace Net

namespace FEHelpers
{
// The matchmaking form's game-mode codes of the free-for-all rows.
constexpr int32_t kModeFreeForAllSolo = 5;
constexpr int32_t kModeFreeForAllTeam = 6;

// What a lobby form tells of its free-for-all choice. The game-options panel (form id
// "game_options_panel") answers from its two flags, the matchmaking form ("matchmaking")
// from the mode code of its selected game-mode row.
class LobbyModeChoice
{
public:
    virtual ~LobbyModeChoice() = default;
    virtual bool IsFreeForAllSoloChosen() const = 0;
    virtual bool IsFreeForAllTeamChosen() const = 0;
};

// The free-for-all choice of the lobby: the game-options panel's flag when it is set, else the
// matchmaking form's row, else (neither form up) the options record of the current match.
// The forms are looked up in the front end's form manager.
bool IsFreeForAllSolo();
bool IsFreeForAllTeam();
// The same with the forms given (null: not up; a form that tells no choice counts as up
// with nothing chosen).
bool IsFreeForAll(bool team, const BaseForm* gameOptions, const BaseForm* matchmaking);

// The number of thresholds among 62, 72, 84 and 100 that the rating reaches (0 to 4).
int32_t RatingBucket(uint16_t rating);

// "Receive_SetFFASolo", "Receive_SetFFATeam", then InvokePopulatePlayerList. The form then
// refreshes its own controls.
void RefreshLobbyModeAndPlayers(BaseForm& form);
// "Receive_SetMaxPlayers" and "Receive_PopulatePlayerList" of the current match. False (and
// nothing sent) without a match, for a co-operative or frozen one, or an unknown map.
bool InvokePopulatePlayerList(BaseForm& form);

// The race text, hero text and hero picture path shown for a slot's race and hero: the
// random hero's unless the race is known and the hero index is inside its hero list (in the
// survival mode the survival heroes, whatever the race).
struct SlotHeroDisplay
{
    static constexpr const char* kRandomHeroImage = "generic/fe/game_setup/heroes/hero_xs_random";
    static constexpr uint32_t kRandomText = 9099222;

    std::u16string raceText;
    std::u16string heroText;
    std::string imagePath;  // cut by CutHeroImagePath
};
SlotHeroDisplay GetSlotHeroDisplay(uint8_t race, uint8_t heroIndex);
// The name the player list shows for a slot: the player's name, or the text of an open,
// closed, open observer or computer slot (its difficulty's name).
std::u16string GetSlotDisplayName(const Net::MatchSlotInfo& slot, uint64_t localUser);

// "Receive_PopulateParty" with the slot id and name of each of the two slots of a
// co-operative party; false (traced) for any other number of slots or without a match.
bool Receive_PopulateParty(BaseForm& form);

// The party-status service of the campaign front end: a user's status in the party.
using PartyStatusQuery = int32_t (*)(uint64_t userId);
void SetPartyStatusQuery(PartyStatusQuery query);  // null: every status reads 0
// "Receive_SetPlayerStatus" with the index of the mod set-up's first player of that user and
// the user's status; without arguments when no player has that user.
void Receive_SetPlayerStatus(BaseForm& form, uint64_t userId);

namespace PopupMenuHelper
{
// The data of the popup item that opens a player's statistics.
struct PlayerStatsItemData : PopupMenuInfo::ItemData
{
    static constexpr uint32_t kItemText = 9101450;

    PlayerStatsItemData(uint64_t userId, std::u16string name, int32_t first, int32_t second,
                        int32_t third = -1)
        : userId(userId), name(std::move(name)), first(first), second(second), third(third)
    {
    }
    // The item of a form's player list: the statistics of that user, on that form.
    PlayerStatsItemData(BaseForm* owner, uint64_t userId, int32_t mode)
        : userId(userId), first(0), second(0), owner(owner), mode(mode)
    {
    }

    // The player's identity.
    uint64_t userId;
    std::u16string name;
    int32_t first;
    int32_t second;
    int32_t third = -1;  // -1 when unknown
    // The form that shows the statistics, and their page (-1 the default page).
    BaseForm* owner = nullptr;
    int32_t mode = -1;
};

// The data of the popup item that opens a user's online profile.
struct UserIDItemData : PopupMenuInfo::ItemData
{
    static constexpr uint32_t kItemText = 9150124;
    explicit UserIDItemData(uint64_t userId) : userId(userId) {}
    uint64_t userId;
};

// Appends the item of text 9101450 whose selection calls `open` with `data` (which stays the
// caller's and must outlive the menu).
void AddPlayerStatsItem(PopupMenuInfo& menu, PlayerStatsItemData* data,
                        PopupMenuInfo::ItemDelegate open);
// Appends the item of text 9101450 that shows the user's statistics on `owner`
// (OnPlayerStatsItem); the menu keeps the item's data.
void AddPlayerStatsItem(PopupMenuInfo& menu, BaseForm& owner, uint64_t userId, int32_t mode);
// The statistics item's action: the child "player_stats_frame" of the owner requested afresh
// with the user, whether the mode is 0 or above and the mode, then "Receive_ShowPlayerStats"
// on the owner. 1 when it was shown, 0 for data of another kind or without an owner.
int32_t OnPlayerStatsItem(int32_t index, PopupMenuInfo::ItemData* data);
// Appends the item of text 9150124 that opens the user's profile (OnViewProfileItem); the
// menu keeps the item's data.
void AddViewProfileItem(PopupMenuInfo& menu, uint64_t userId);
// The profile item's action: the platform overlay on the user's page, then front-end sound 2.
// 1 when it acted, 0 for data of another kind.
int32_t OnViewProfileItem(int32_t index, PopupMenuInfo::ItemData* data);

// What the player statistics frame is given.
struct PlayerStatsFrameData : BaseForm::InitInfoData
{
    PlayerStatsFrameData(uint64_t userId, bool ranked, int32_t mode)
        : userId(userId), ranked(ranked), mode(mode)
    {
    }
    uint64_t userId;
    bool ranked;  // the mode is 0 or above
    int32_t mode;
};
constexpr const char* kPlayerStatsFrame = "player_stats_frame";
}  // namespace PopupMenuHelper
}  // namespace FEHelpers

#pragma once

// The game options panel ("game_options_panel"), a child of the game set-up form and of the
// matchmaking form: the map (drop-down 0), the victory condition (drop-down 1) and three game
// options, victory-point tickets, starting location and starting resources (drop-downs 2 to
// 4). On the host every choice goes into the current match (its map name, its options text,
// its slot layout) and the match layer republishes it; every peer, the host included, redraws
// from the match-information-updated event. A client only mirrors the match. The host's last
// choices are kept in the player profile's "live" table. Main thread.
//
// What the player sees of the panel is its screen movie "ui\movies\front_end\game_options_panel"
// (over the right side of the set-up screen): the five drop-downs as the runtime's drop-down
// boxes "/dropdown_0" to "/dropdown_4" with their titles, mirrored from the clip calls; a choice
// there is handled as "OnSelectDropDownItem".
//
// Victory condition 1 is the solo free-for-all mode and 2 the team free-for-all mode: they
// switch the map list to the free-for-all maps and the slots to the free-for-all layout.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/gameengine/scenarioinfo.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/matchoptions.h"

namespace Net
{
class AdvertisementInfo;
class MatchInfo;
}  // namespace Net

// The parsed options text of a match.
using GameOptionsRecord = Net::MatchOptions;

// The three options the panel offers, by drop-down, with the profile value that remembers each.
struct GameOptionEntry
{
    uint32_t id;  // the option id; its bytes in memory spell the name in the comment
    int32_t dropDown;
    const char* profileKey;  // in the profile's "live" table
};
inline constexpr uint32_t kOptionTickets = 0x5650544B;            // "KTPV"
inline constexpr uint32_t kOptionStartingLocation = 0x534C4F43;   // "COLS"
inline constexpr uint32_t kOptionStartingResources = 0x52535354;  // "TSSR"
inline constexpr std::array<GameOptionEntry, 3> kGameOptionEntries{{
    {kOptionTickets, 2, "LastUsedNumberOfTickets"},
    {kOptionStartingLocation, 3, "LastUsedStartingLocation"},
    {kOptionStartingResources, 4, "LastUsedStartingResources"},
}};

class GameOptionsPanel : public BaseForm,
                         public Net::MatchListener,
                         public FEHelpers::LobbyModeChoice
{
public:
    static constexpr const char* kFormId = "game_options_panel";

    static constexpr int32_t kDropDownCount = 5;
    static constexpr int32_t kMapDropDown = 0;
    static constexpr int32_t kVictoryDropDown = 1;
    static constexpr int32_t kTicketsDropDown = 2;
    static constexpr int32_t kVictorySoloFreeForAll = 1;
    static constexpr int32_t kVictoryTeamFreeForAll = 2;
    static constexpr int32_t kDefaultVictoryCondition = 3;

    // Texts
    static constexpr uint32_t kVictoryTitle = 9089293;
    static constexpr uint32_t kTicketsTitle = 9114759;
    static constexpr uint32_t kMapTitle = 9098815;
    static constexpr uint32_t kSmallerMapTitle = 9105648;
    static constexpr uint32_t kSmallerMapText = 9105649;
    // The thumbnail of a map that has none (sent with "img://" in front).
    static constexpr const char* kGenericThumbnail =
        "DATA:ui/textures/generic/fe/game_setup/game_map";

    // The panel's data: whether it only shows the match (nothing can be edited, match events
    // are not heard).
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(uint8_t viewOnlyFlag = 0) : viewOnly(viewOnlyFlag) {}
        uint8_t viewOnly = 0;
    };

    explicit GameOptionsPanel(SFMovie* movie);
    ~GameOptionsPanel() override;

    // The show step: binds "OnSelectDropDownItem", builds the map list and, unless view-only,
    // brings the profile's last choices into the match (only the host publishes them).
    void Initialize(const ChildRequest& request) override;
    // Releases the screen movie.
    void OnUnload() override;
    // Type 4 (match information updated) redraws, type 5 (host migration) refreshes the
    // drop-downs; nothing while the listening flag is clear.
    void OnMatchEvent(const Net::MatchEvent& event) override;

    bool IsFreeForAllSoloChosen() const override { return m_soloFreeForAll != 0; }
    bool IsFreeForAllTeamChosen() const override { return m_teamFreeForAll != 0; }

    // "OnSelectDropDownItem" ("<drop-down>;<item>"): 0 the map, 1 the victory condition, 2 to
    // 4 the options; other drop-downs are ignored.
    void OnSelectDropDownItem(const char* text);

    // The maps of the current mode (free-for-all or team maps); on the host a selection that
    // no longer fits falls back to map 0, and the first refresh selects the profile's map.
    void RefreshMapList();
    // Host only: makes map `index` of the list the match's map. A smaller map than the current
    // one while other players are in asks the host first (the map is then pending).
    void SelectMap(int32_t index);
    // The answer of the smaller-map question: anything but the second button applies the
    // pending map (host only); the pending map is cleared either way.
    void OnMapChangeConfirmed(int32_t box, int32_t answer);
    // Mirrors the match information into the drop-downs.
    void ShowMatchSettings(const Net::MatchInfo& info);
    // Selects the entry of `mapName` (the last of equal names, ignoring case; -1 for none) in
    // drop-down 0 and sends its thumbnail; returns the index.
    int32_t SelectMapEntry(const std::u16string& mapName);
    // Refills drop-downs 0 to 4 and, when there is a match, ShowMatchSettings.
    void RefreshAllDropDowns();
    // Takes the victory condition of the match's options text and sets the mode flags.
    void ApplyModeFromMatch(const Net::MatchInfo& info);
    // Stores the victory condition and sets the free-for-all flags from it; the second form
    // also stores the selected map.
    void SetModeFlags(int32_t victoryCondition);
    void SetModeFlags(int32_t victoryCondition, int32_t mapIndex);
    // The matchmaking form's change of victory condition: SetModeFlags, then
    // RefreshAllDropDowns.
    void SetWinConditionAndRefresh(int32_t victoryCondition);
    // Match events are heard only while set; setting it refreshes every drop-down.
    void SetInteractive(bool interactive);

    // Host only: writes the victory condition into the match's options text, sets the mode
    // flags, refreshes the map and ticket drop-downs, lays the slots out for it (6 players for
    // the solo free-for-all, 3 teams for the team free-for-all, else the player count of the
    // match's map when it is a known map) and remembers 0 to 3 in the profile.
    void SetWinCondition(int32_t victoryCondition);
    // Host only: sets option `entry` (0 to 2, kGameOptionEntries) in the match's options text
    // unless it already has that value; an entry the text lacks is not added (the unchanged
    // text is still handed on). Then RememberMatchOption.
    void SetOption(int32_t entry, int32_t value);
    // Rebuilds the map list and refills drop-down 0 with it (every map enabled); the drop-down
    // is enabled only on the host and when not view-only.
    void InvokePopulateMapList();
    // Hands the expected frame time of the match's map (the profile's performance record for
    // its player count) to the match layer, in milliseconds.
    void SetMaxFrameTime();
    // "Receive_SetDropDownSelection" (drop-down, item).
    void SendDropDownSelection(int32_t dropDown, int32_t item);
    // "Receive_SetMapThumbnail" (url).
    void SendMapThumbnail(const std::string& url);
    // The free-for-all team of a slot: the slot itself in the solo mode, pairs in the team
    // mode.
    uint8_t GetFreeForAllTeam(int32_t slot) const;
    // Free-for-all: either flag set.
    bool IsFreeForAllSetup() const { return m_soloFreeForAll != 0 || m_teamFreeForAll != 0; }

    int32_t GetSelectedMap() const { return m_selectedMap; }
    int32_t GetVictoryCondition() const { return m_victoryCondition; }
    bool IsViewOnly() const { return m_viewOnly != 0; }
    bool IsInteractive() const { return m_interactive != 0; }
    int32_t GetPendingMap() const { return m_pendingMap; }
    const std::vector<ScenarioInfo>& GetMapList() const { return m_maps; }

    // The screen's drop-down box of drop-down `dropDown` and the root function that sets its
    // title.
    static std::string ScreenDropDownPath(int32_t dropDown);
    static std::string ScreenTitleFunction(int32_t dropDown);

private:
    void Dispatch(int32_t dropDown, int32_t item);
    // The screen's choice events: "Send_OnDropDownBoxSelectItem/dropdown_<n>" with the item.
    template <int32_t DropDown>
    void OnScreenSelect(const char* args);
    void ShowScreen();
    // Refills drop-down `dropDown` on the clip and on the screen.
    void FillDropDown(int32_t dropDown, const std::u16string& title,
                      const std::vector<std::u16string>& items, bool extended);
    // Makes map `index` the match's map: its name, the slot layout, the profile's last map.
    void ApplyMap(int32_t index);
    void FillVictoryDropDown();
    void FillTicketsDropDown();
    void FillOptionDropDowns();
    void SendDropDownEnabled(int32_t dropDown);
    void SendDropDownVisible(int32_t dropDown, bool visible);
    bool CanEdit() const;

    int32_t m_selectedMap = -1;
    int32_t m_victoryCondition = -1;
    uint8_t m_viewOnly = 0;
    uint8_t m_interactive = 1;
    uint8_t m_restoreMap = 1;
    uint8_t m_soloFreeForAll = 0;
    uint8_t m_teamFreeForAll = 0;
    int32_t m_pendingMap = -1;
    std::vector<ScenarioInfo> m_maps;
    int32_t m_pendingBox = -1;  // the open smaller-map question
    FormScreen m_screen{kFormId};
};

// Host only; the match has eight slots. Free-for-all: slots 0 to 5 play (each on its
// free-for-all team), 6 and 7 observe. Teams: slots 0 to 3 are team 0 and 4 to 7 team 1, the
// first slotCount / 2 of each team play and the rest observe. An observer slot is status 5
// when a user holds it, else 6. With `reset` 0 a team player slot is set back to a player slot
// (a computer stays one); with any other value the team player slots are left alone.
void RelayoutSlots(int32_t slotCount, int32_t reset);

// The profile's "LastUsedVictoryCondition" when it lies in 0 to 3, else (and without a
// profile) 3.
int32_t GetLastUsedVictoryCondition();
// Stores 0 to 3 only, and only when a profile exists.
void SaveLastUsedVictoryCondition(int32_t index);
// Remembers an option choice in the profile's "live" table under the key of its id
// (kGameOptionEntries) when a profile exists, the panel offers the option and the game mod's
// option table accepts the value; anything else is not written.
void RememberMatchOption(uint32_t optionId, int32_t value);
// The options a hosted match starts from: the win condition and every option the panel
// offers at the game mod's default, so that the host's later choices find their entries.
GameOptionsRecord DefaultMatchOptions(int32_t winCondition);
// The tickets default of a win condition: the multiplayer tuning's, else the option's own.
int32_t GetDefaultTickets(int32_t victoryCondition);
// The profile's value of an option (an unknown id counts as the tickets) when the game mod
// accepts it, else the option's default; 0 without a profile.
int32_t GetLastUsedOptionValue(uint32_t optionId);
// The victory condition of an advertisement's options text; 0 when it does not read.
int32_t GetVictoryConditionFromAdvertisement(const Net::AdvertisementInfo& advertisement);
// The map's thumbnail file: its path plus "_fe.dds", else (the missing one reported as a
// content message) plus "_mm.dds"; false when neither is a file.
bool GetMapThumbnailPath(std::string& out, const ScenarioInfo& scenario);
// Whether this machine hosts the current match.
bool IsMatchHost();

// Reads "<first>;<second>" (two decimal numbers, white space around each allowed, as the
// movies report a drop-down or list choice). Both outputs are 0 first; true only when both
// numbers were read within the integer range and nothing else follows.
bool ParseIntPair(const char* text, int32_t& first, int32_t& second);

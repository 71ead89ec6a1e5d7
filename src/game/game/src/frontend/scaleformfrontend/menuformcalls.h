#pragma once

// The menu screens' own calls into their movies: the credits list, drop-down lists of the
// army painter, the game set-up's player rows, hero selection, the local player's panel, the
// details of an advertised game and the cinematics list. Calls on a form go through the form's
// clip ("<clip path>.<function>"); the others are root functions of the screen's movie. Each
// sends nothing without a view. Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class BaseForm;
class SFMovie;

namespace FEHelpers
{
// Credits screen
namespace Credits
{
void Reset(SFMovie* movie);
// One line of the credits: its kind, its text and its narrow text (a style or picture name).
void AddItem(SFMovie* movie, int32_t kind, const std::u16string& text, const std::string& narrow);
void SetLegalText(SFMovie* movie, const std::u16string& text);
}  // namespace Credits

// Army painter: a drop-down list by name with its items (with pictures: the list shows an
// image per item).
void PopulateDropDownList(SFMovie* movie, double number, const std::string& listName,
                          const std::vector<std::u16string>& items, bool withImages);

// Game set-up: one player slot row.
struct PlayerSlotRow
{
    int32_t index = 0;
    int32_t kind = 0;
    std::u16string name;
    uint64_t playerId = 0;  // 0: no online player
    bool signedIn = false;  // the online account reports the player as signed in
    std::string racePicture;
    int32_t listLength = 0;
};
// "Receive_PopulateSlot"(index, kind, name, online flag, race picture url, list length - 1).
bool PopulateSlot(BaseForm& form, const PlayerSlotRow& row);

// Hero selection.
bool ShowHeroSelect(BaseForm& form, const std::u16string& text, bool flag);

// The single-player game types (campaign, skirmish, survival and free-for-all of one player).
constexpr uint32_t kSinglePlayerGameTypes = 0x2A6;
// "Receive_PopulateLocalInfo"(flag, whether `gameType` is a single-player type, the eight
// numbers of the form's state).
bool PopulateLocalInfo(BaseForm& form, bool flag, uint32_t gameType,
                       const std::array<double, 8>& state);

// Game list: the details of the advertised game the player selected.
struct AdvertisedGameDetails
{
    std::u16string name;  // the scenario's localised name when known, else the advertised one
    std::u16string host;
    std::u16string details;
    std::u16string winCondition;
    uint32_t winConditionColour = 0;
    int32_t occupiedSlots = 0;  // human and computer players
    int32_t otherSlots = 0;
    int32_t winConditionType = 0;
    std::string scenarioFileName;  // from the advertisement: only its base name is used
};
// The minimap of a scenario: the "anh" minimaps for win condition type 1, the "vpc" ones
// otherwise; "" when the name makes no picture path.
std::string AdvertisedMinimapUrl(int32_t winConditionType, const std::string& scenarioFileName);
// The win condition type read from an advertisement's options; when they could not be read
// the failure is traced with the advertisement's version, size and options, and type 4 used.
int32_t WinConditionTypeOrDefault(bool optionsRead, int32_t type, int32_t version,
                                  int32_t maxPlayers, const std::string& options);
// Plays front-end sound 2 and sends "Receive_PopulateGameDetails".
void PopulateGameDetails(SFMovie* movie, const AdvertisedGameDetails& game);

// Cinematics panel: "Receive_CreateCinematicsList"(title, index, title, index, ...).
void CreateCinematicsList(SFMovie* movie, const std::vector<std::u16string>& titles);

// The cinematics the panel lists: from the table "cinematics", each entry { video = name,
// title = string id } whose movie description "movies:<video>.lua" exists, in table order;
// the description paths and localised titles side by side. A video name that leaves the
// movies folder (a drive, a leading separator, "..") is skipped, as is an entry without one.
// The file is data: read without libraries, at most kMaxCinematics entries.
constexpr size_t kMaxCinematics = 256;
constexpr const char* kCinematicsFile = "DATA:config\\cinematics.lua";
struct CinematicsList
{
    std::vector<std::string> descriptions;
    std::vector<std::u16string> titles;
};
using FileExistsTest = std::function<bool(const std::string& path)>;
bool ReadCinematicsList(std::string_view text, const char* chunkName, const FileExistsTest& exists,
                        CinematicsList& out);
// Reads kCinematicsFile, testing the descriptions on the file system.
bool LoadCinematicsList(CinematicsList& out);
// Hiding the cinematics panel hides the full-screen display's movie (panel slot 16) when it is
// shown; false when there is none or it was hidden.
bool HideFullScreenDisplayMovie();
}  // namespace FEHelpers

#pragma once

// The map preferences panel ("map_preferences"), opened from the matchmaking form for one
// automatch type: per map of each automatch type the player leaves it neutral (0), marks it
// preferred (1) or vetoes it (2). The maps come from the content catalog's quick-match map
// list; the choices live in the player profile's "MapPreferences" table and reach the
// quick-match search through the matchmaking form. The number of vetoes per type is limited.
//
// What the player sees is the panel's screen movie "ui\movies\front_end\map_preferences": one
// row button per map of the shown type ("/map_<n>", kScreenRows at most) that steps its mark
// neutral, preferred, vetoed, and the save and cancel buttons. The screen keeps no state: the
// panel holds the marks being edited and hands them to its events as the movie's list would.
// Main thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/gameengine/scenarioinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

class ContentManager;

class MapPreferencesPanel : public BaseForm
{
public:
    static constexpr const char* kFormId = "map_preferences";
    static constexpr const char* kProfileTable = "MapPreferences";
    static constexpr const char* kTypeTablePrefix = "matchTypeID_";
    static constexpr const char* kMapKeyPrefix = "map_";
    static constexpr size_t kMaxMapKeyLength = 127;
    // The longest UTF-8 map file name looked up, and the longest name shown for a map.
    static constexpr size_t kMaxMapFileNameBytes = 127;
    static constexpr size_t kMaxMapDisplayName = 255;
    static constexpr uint32_t kNoMatchType = 255;
    // The free-for-all automatch types: their maps are named from the free-for-all list.
    static constexpr uint32_t kFreeForAllSoloType = 5;
    static constexpr uint32_t kFreeForAllTeamType = 6;
    static constexpr int32_t kScreenRows = 12;
    // The texts of a preferred and a vetoed map on the screen.
    static constexpr uint32_t kPreferredText = 9117011;
    static constexpr uint32_t kVetoedText = 9117012;
    // The list's title, given the most maps that may be vetoed.
    static constexpr uint32_t kListTitle = 9142995;

    explicit MapPreferencesPanel(SFMovie* movie);
    ~MapPreferencesPanel() override;

    // The show step: binds "OnClickMap", "OnClickSave" and "OnClickCancel", builds the map
    // lists from the content catalog and loads the profile's preferences (a type over its veto
    // limit back to neutral).
    void Initialize(const ChildRequest& request) override;
    // Releases the screen movie.
    void OnUnload() override;

    // Shows the maps of `matchType` (rebuilding the movie's list when the type changed),
    // enables the save button and shows the panel.
    void ShowForMatchType(uint32_t matchType);
    // The movie's events; the text is the preference values, comma-separated, one per map of
    // the shown type in list order.
    void OnClickMap(const char* text);
    void OnClickSave(const char* text);
    void OnClickCancel(const char* text);

    // Rewrites the profile's "MapPreferences" table (non-neutral maps only); nothing without a
    // profile.
    void SaveToProfile() const;
    // Reads the profile's preferences into the lists (nothing without a profile or without its
    // "MapPreferences" table); a missing or a value outside 0 to 2 reads as 0.
    void LoadMapPreferences();
    // Every type whose vetoes exceed its limit goes back to neutral.
    void EnforceVetoLimit();
    // "Receive_CreateMapList": the title (with the veto limit of the shown type's list), then
    // per map of that type its display name and its preference. The names come from the
    // free-for-all maps for types 5 and 6, else from the player-versus-player maps; a map
    // found in neither is shown under its file name (traced).
    void InvokeCreateMapList();
    // The maps of `matchType`; an empty list is added for a type that has none.
    std::vector<Net::QuickMatchMap>& GetRatings(uint32_t matchType);
    // Appends every map entry of every type, in ascending type order.
    void AppendSearchMaps(std::vector<Net::QuickMatchMap>& out) const;

    // The catalog the maps come from (tests); null: the application's.
    void UseCatalog(const ContentManager* catalog) { m_catalog = catalog; }

    uint32_t GetMatchType() const { return m_matchType; }
    const std::map<uint32_t, std::vector<Net::QuickMatchMap>>& GetPreferences() const
    {
        return m_preferences;
    }

private:
    const ContentManager* Catalog() const;
    // The screen's events: a row press steps that map's mark; save and cancel act with the
    // marks being edited.
    void OnScreenRow(const char* text);
    void OnScreenSave(const char* text);
    void ShowScreen();
    void HidePanel();
    void ShowScreenRows();
    void SetScreenSaveEnabled(bool enabled);

    uint32_t m_matchType = kNoMatchType;
    std::map<uint32_t, std::vector<Net::QuickMatchMap>> m_preferences;
    const ContentManager* m_catalog = nullptr;
    FormScreen m_screen{kFormId};
    std::vector<int32_t> m_editing;            // the marks of the shown type on the screen
    std::vector<std::u16string> m_shownNames;  // the names of the shown type's maps
    bool m_shown = false;                      // the screen is held
};

// floor(count x 0.4), at most 4.
uint32_t GetMapVetoLimit(size_t count);
// Whether the values hold no more vetoes (2) than the limit for their number.
bool IsWithinVetoLimit(const std::vector<int32_t>& values);
// Decimal integers separated by commas, replacing `out`; reading stops at the first character
// that is neither a digit nor a comma after a number, and after kMaxPreferenceValues values.
inline constexpr size_t kMaxPreferenceValues = 256;
void ParsePreferenceList(std::string_view text, std::vector<int32_t>& out);
// The localised display name of the scenario whose file name equals `fileName` ignoring case.
bool FindScenarioDisplayName(const std::vector<ScenarioInfo>& scenarios, std::string_view fileName,
                             std::u16string& out);

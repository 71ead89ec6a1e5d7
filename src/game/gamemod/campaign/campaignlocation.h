#pragma once

// One location of a campaign planet: the place a mission is fought. The planet's definition
// reader makes one per entry of the planet's "locations" table with the planet as its parent;
// the planet owns it, and the location owns its mission.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignstratagem.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignMission;
class CampaignPlanet;
class CampaignState;
class CRCBlock;
class Velloc;
namespace fs
{
class ByteStreamAdapter;
}

// How the War Room shows the planet's state at this location ("planet_state_ui_type").
enum PlanetStateDisplayKind : int32_t
{
    PLANET_STATE_SIMPLE = 0,
    PLANET_STATE_ANIMATED = 1,
    PLANET_STATE_UNIQUE_AND_ANIMATED = 2,
};
// "simple", "animated", "unique_and_animated" in any letter case; 0 for any other text.
int32_t ParsePlanetStateDisplayKind(std::string_view name);

enum VyrmidWeatherLevel : int32_t
{
    VYRMID_WEATHER_NONE = 0,
    VYRMID_WEATHER_LIGHT = 1,
    VYRMID_WEATHER_HEAVY = 2,
};

class CampaignLocation
{
public:
    static constexpr int32_t kBinaryVersion = 1;

    explicit CampaignLocation(CampaignPlanet* parent);
    virtual ~CampaignLocation();  // destroys the mission
    CampaignLocation(const CampaignLocation&) = delete;
    CampaignLocation& operator=(const CampaignLocation&) = delete;

    CampaignPlanet* GetParent() const { return m_parent; }

    // Reading and writing. LoadDefinition reads one entry of a planet's "locations" table and
    // LoadProfile one entry of a profile planet's "locations" list (each the current table).
    // ReadBinary commits nothing unless the whole record reads; false when it is refused
    // (an inner record of unknown version, a short or garbled stream).
    static void LoadDefinition(Velloc& state, CampaignLocation& location);
    static void LoadProfile(Velloc& state, CampaignLocation& location, const char* campaignId);
    static void WriteBinary(const CampaignLocation& location, fs::ByteStreamAdapter& out);
    static bool ReadBinary(CampaignLocation& location, fs::ByteStreamAdapter& in,
                           const char* campaignId);
    static void AddToChecksum(const CampaignLocation& location, CRCBlock& block);

    // A saved location record read but not yet applied: the planet's reader applies its
    // locations' records only once the whole planet record has read.
    struct SavedState
    {
        bool locked = false;
        std::unique_ptr<CampaignMission> mission;   // none: the record held none
        std::vector<CampaignStratagem> stratagems;  // the location's, with the saved values
        int32_t deployCount = 0;
        bool discovered = false;
    };
    // Throws fs::ByteStream::Exception on a short stream; false on an unknown version or
    // garbage.
    static bool ReadSavedState(const CampaignLocation& location, fs::ByteStreamAdapter& in,
                               const char* campaignId, SavedState& out);
    void ApplySavedState(SavedState&& saved);

    // The mission: SetMission destroys the current one and stores the new one; a mission (not
    // none) marks the location discovered. ReleaseMission hands the mission over.
    void SetMission(std::unique_ptr<CampaignMission> mission);
    CampaignMission* GetMission() const { return m_mission.get(); }
    std::unique_ptr<CampaignMission> ReleaseMission();

    // The mission's map override when it has a non-empty one, else the first map; null when
    // there is neither.
    const char* GetMapPath() const;
    const LocString& GetName() const { return name; }
    bool IsLocked() const { return locked; }
    int32_t GetStratagemCount() const { return static_cast<int32_t>(stratagems.size()); }

    // Definition (planets.lua)
    CampaignText id{};
    LocString name;
    LocString description;
    CampaignText bannerImagePath{};  // "banner_image_file_path"
    std::vector<CampaignText> maps;  // "maps"
    std::vector<CampaignStratagem> stratagems;
    bool stratagemsShown = true;  // "stratagems_ui_visible"
    int32_t targetCompletionSeconds = 0;
    std::vector<int32_t> weatherThresholds{0, 0};  // "vyrmid_weather_thresholds"
    int32_t planetStateDisplayKind = PLANET_STATE_SIMPLE;
    std::vector<CampaignText> weatherPostfixes;
    int32_t chosenPostfixIndex = -1;  // none; not read from any file

    // Campaign progress
    bool discovered = false;  // profile "is_discovered"
    bool locked = false;      // "initially_locked"; profile "locked"
    int32_t deployCount = 0;

private:
    CampaignPlanet* m_parent;
    std::unique_ptr<CampaignMission> m_mission;
};

// The weather level at `location` for the vyrmid rating of `planet`: the index of the first
// threshold the rating does not exceed, VYRMID_WEATHER_HEAVY above every threshold, for an
// empty list or for an index above 2.
int32_t GetVyrmidWeatherLevel(const CampaignLocation& location, const CampaignPlanet& planet);
// The first location over the state's planets in order whose id equals `id` (any letter
// case); null when none does.
CampaignLocation* FindLocationById(const char* id, const CampaignState& state);
// Adds 1 to `total` for every stratagem and 1 to `owned` for every one the player owns;
// either counter may be null.
void CountLocationStratagems(const CampaignLocation& location, int32_t* total, int32_t* owned);

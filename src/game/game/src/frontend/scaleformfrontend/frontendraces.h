#pragma once

// The playable races as the front-end screens show them: the race blueprints (group type 4)
// in the mod's race order, with what their race bags and the UI tuning give the screens (the
// display name, the army painter's and the leaderboards' icons, the name key the statistics
// use, and the squads the army painter previews). The screens read them through the source
// in use; tests install their own. Main thread.

#include <cstdint>
#include <string>
#include <vector>

class PropertyBagGroup;

// A squad the army painter can preview, with its display name.
struct FrontEndRaceUnit
{
    const PropertyBagGroup* squad = nullptr;
    std::u16string name;
};

struct FrontEndRace
{
    uint8_t raceId = 255;
    std::u16string displayName;   // "race_name"
    std::string armyPainterIcon;  // "image_filename", a texture name
    std::string leaderboardIcon;  // "loading_screen_icon_texture", a texture name
    std::string nameKey;          // the blueprint's file name, "ordovar" for "racebps\ordovar"
    std::vector<FrontEndRaceUnit> painterUnits;  // the UI tuning's army painter unit list
};

class FrontEndRaceSource
{
public:
    virtual ~FrontEndRaceSource() = default;

    // The installed source, else the default one.
    static FrontEndRaceSource& Instance();
    // Null restores the default; the source stays owned by the caller.
    static void SetInstance(FrontEndRaceSource* source);

    // In race order. The default reads the mod set-up's races and their loaded race bags; a
    // race without a loaded bag keeps only its id and name key.
    virtual std::vector<FrontEndRace> GetRaces() const;
};

// The race of that id in the list; null when none has it.
const FrontEndRace* FindFrontEndRace(const std::vector<FrontEndRace>& races, uint8_t raceId);
// Its position in the list; -1 when none has it.
int32_t FindFrontEndRaceIndex(const std::vector<FrontEndRace>& races, uint8_t raceId);

// The leaderboards' race icon: "img://DATA:UI\Textures\" and the race's leaderboard icon;
// empty for a race id no race blueprint has.
std::string& GetLeaderboardRaceIconUrl(std::string& out, uint8_t raceId);

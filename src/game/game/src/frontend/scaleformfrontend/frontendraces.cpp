/*
 * Builds the list of races for the front-end screens by joining the mod set-up's race order with
 * the race blueprints and the UI tuning. GetRaces makes a new list by value on every call, and the
 * find functions search a list that the caller holds. Missing data thins an entry out instead of
 * removing it, so positions in the list match the set-up's race indices.
 */
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"

#include <utility>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"

namespace
{
// Not owned; null makes Instance() use the fallback.
FrontEndRaceSource* s_installed = nullptr;

// The checks run left to right: null is ruled out before the group is read, and the bag is queried
// only once a race group has finished loading.
const RaceBag* LoadedRaceBag(const PropertyBagGroup* group)
{
    return group != nullptr && group->GetType() == BGT_Race && group->IsLoadComplete()
               ? Query<RaceBag>(*group)
               : nullptr;
}

// The squads of the UI tuning's army painter list of the race blueprint, with their names.
void AddPainterUnits(const ModTuning::UIInfo& tuning, const PropertyBagGroup& race,
                     std::vector<FrontEndRaceUnit>& out)
{
    const auto list = tuning.armyPainterUnitLists.find(race.GetID());
    if (list == tuning.armyPainterUnitLists.end())
    {
        // A race without a list leaves `out` as it was.
        return;
    }
    for (const PropertyBagGroup* squad : list->second)
    {
        const SquadUIExtInfo* ui = GetSquadUIExtInfoOrNull(squad);
        // A squad without UI info is still listed, with an empty name. The squad pointers are
        // borrowed from the tuning's list.
        out.push_back({squad, ui != nullptr ? ui->ui.screenName.GetText() : std::u16string()});
    }
}
}  // namespace

FrontEndRaceSource& FrontEndRaceSource::Instance()
{
    static FrontEndRaceSource fallback;
    return s_installed != nullptr ? *s_installed : fallback;
}

void FrontEndRaceSource::SetInstance(FrontEndRaceSource* source)
{
    s_installed = source;
}

std::vector<FrontEndRace> FrontEndRaceSource::GetRaces() const
{
    std::vector<FrontEndRace> races;
    const ModSetup* setup = ModSetup::Instance();
    // No set-up means no races, so callers must cope with an empty list.
    if (setup == nullptr)
    {
        return races;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The tuning is asked for only when the group manager exists; without it the races carry no
    // painter units.
    const ModTuning::UIInfo* tuning = groups != nullptr ? GetUITuningBag() : nullptr;
    races.reserve(setup->GetRaceCount());
    for (size_t index = 0; index < setup->GetRaceCount(); ++index)
    {
        FrontEndRace race;
        race.raceId = setup->GetRaceIDAt(index);
        race.nameKey = setup->GetRaceName(race.raceId);
        // The name key doubles as the blueprint's file name: "ordovar" looks up "racebps\ordovar".
        const PropertyBagGroup* group =
            groups != nullptr ? groups->GetGroup("racebps\\" + race.nameKey) : nullptr;
        if (const RaceBag* bag = LoadedRaceBag(group))
        {
            race.displayName = bag->raceNameText.c_str();
            race.armyPainterIcon = bag->imageFilename;
            race.leaderboardIcon = bag->loadingScreenIconTexture;
            if (tuning != nullptr)
            {
                AddPainterUnits(*tuning, *group, race.painterUnits);
            }
        }
        // Runs with or without a bag; skipping a race here would shift the positions of those
        // after it.
        races.push_back(std::move(race));
    }
    return races;
}

// The result points into `races`, so it holds only while that vector lives and isn't changed.
const FrontEndRace* FindFrontEndRace(const std::vector<FrontEndRace>& races, uint8_t raceId)
{
    const int32_t index = FindFrontEndRaceIndex(races, raceId);
    return index >= 0 ? &races[static_cast<size_t>(index)] : nullptr;
}

// The first match wins if an id occurs twice.
int32_t FindFrontEndRaceIndex(const std::vector<FrontEndRace>& races, uint8_t raceId)
{
    for (size_t index = 0; index < races.size(); ++index)
    {
        if (races[index].raceId == raceId)
        {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

std::string& GetLeaderboardRaceIconUrl(std::string& out, uint8_t raceId)
{
    // Must stay a named local, because `race` points into it until the URL is made.
    const std::vector<FrontEndRace> races = FrontEndRaceSource::Instance().GetRaces();
    const FrontEndRace* race = FindFrontEndRace(races, raceId);
    // Overwrites `out` in either case, so no earlier URL survives an unknown id.
    out = race != nullptr ? FEHelpers::MakeUITextureUrl(race->leaderboardIcon) : std::string();
    return out;
}

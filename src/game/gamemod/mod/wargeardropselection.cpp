#include "game/gamemod/mod/wargeardropselection.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"

const PropertyBagGroup* SelectWargearDropForPlayer(const Player& player,
                                                   const std::vector<float>& weights, int32_t level)
{
    ModWorld* world = ModWorld::Instance();
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(&player);
    const RaceBlueprint* race = modPlayer != nullptr ? modPlayer->GetRaceBlueprint() : nullptr;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    if (world == nullptr || !world->AllowsWargearDrops() || race == nullptr || groups == nullptr ||
        tuning == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* raceGroup = groups->GetGroup("racebps\\" + race->name);
    ModTuning::WargearInfo::DropWorld drops;
    drops.wargearDropMask = world->GetWargearDropMask();
    // The selection keeps its candidate lists between calls; the tuning is otherwise read-only.
    return const_cast<ModTuning::WargearInfo*>(tuning)->SelectWeightedDrop(*world, drops, raceGroup,
                                                                           weights, level);
}

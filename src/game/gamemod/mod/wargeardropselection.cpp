/*
 * Picks a wargear item for a player by gathering the world, the player's race group and the
 * wargear tuning, then handing them to the tuning's own selection. Both entry points build a fresh
 * DropContext through MakeDropContext and return null when it fails; they differ only in which
 * selection they call. Nothing is kept here between calls.
 */
#include "game/gamemod/mod/wargeardropselection.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"

namespace
{
// What both selections need: the world that allows drops, the player's race group and the
// tuning's wargear. False when one is missing.
struct DropContext
{
    ModWorld* world = nullptr;
    const PropertyBagGroup* race = nullptr;
    ModTuning::WargearInfo* tuning = nullptr;
    ModTuning::WargearInfo::DropWorld drops;
};

// Writes to out only after every check has passed, so a failed call leaves it as it was.
bool MakeDropContext(const Player& player, DropContext& out)
{
    ModWorld* world = ModWorld::Instance();
    // A player that is not a ModPlayer has no race blueprint here and so ends in the failure
    // below.
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(&player);
    const RaceBlueprint* race = modPlayer != nullptr ? modPlayer->GetRaceBlueprint() : nullptr;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    // The null test must come before the AllowsWargearDrops call on the same pointer.
    if (world == nullptr || !world->AllowsWargearDrops() || race == nullptr || groups == nullptr ||
        tuning == nullptr)
    {
        return false;
    }
    out.world = world;
    out.race = groups->GetGroup("racebps\\" + race->name);
    // The selection keeps its candidate lists between calls; the tuning is otherwise read-only.
    out.tuning = const_cast<ModTuning::WargearInfo*>(tuning);
    // Read from the world on each call, so a changed mask applies from the next pick.
    out.drops.wargearDropMask = world->GetWargearDropMask();
    return true;
}
}  // namespace

const PropertyBagGroup* SelectWargearDropForPlayer(const Player& player,
                                                   const std::vector<float>& weights, int32_t level)
{
    DropContext context;
    return MakeDropContext(player, context)
               ? context.tuning->SelectWeightedDrop(*context.world, context.drops, context.race,
                                                    weights, level)
               : nullptr;
}

const PropertyBagGroup* SelectDeathWargearForPlayer(const Player& player, int32_t dropType,
                                                    int32_t level)
{
    DropContext context;
    return MakeDropContext(player, context)
               ? context.tuning->SelectDrop(*context.world, context.drops, context.race, dropType,
                                            level, false)
               : nullptr;
}

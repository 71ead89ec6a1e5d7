/*
 * Finds the levelling object behind a squad, entity or target by asking a controller for its
 * levelling extension. Targets are sorted by kind, and entities are led to their squad first, so
 * members of one squad share one object.
 */
#include "game/gamemod/simulation/actions/core/levelingtarget.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"

namespace
{
Leveling::LevelingBase* LevelingOf(const ControllerBase* controller, int32_t id)
{
    // Squads and entities use different extension ids, so the id passed in must fit the kind of
    // controller.
    return controller != nullptr ? ExtensionCast<Leveling::LevelingBase*>(controller->QI(id))
                                 : nullptr;
}

Leveling::LevelingBase* SquadLeveling(const Squad& squad)
{
    return LevelingOf(squad.GetController(), SEXTID_Leveling);
}
}  // namespace

Leveling::LevelingBase* GetSquadLevelingBase(const Squad& squad)
{
    return SquadLeveling(squad);
}

Leveling::LevelingBase* GetEntityLevelingBase(const Entity& entity)
{
    // A squad id that the world does not resolve, or no world at all, counts as having no squad.
    const Squad* squad = g_World != nullptr && entity.GetSquadID() != Squad::InvalidID
                             ? g_World->GetSquadFromID(entity.GetSquadID())
                             : nullptr;
    // The entity's own extension is asked only when no squad was found; a squad without levelling
    // gives null, with no second try on the entity.
    return squad != nullptr ? SquadLeveling(*squad)
                            : LevelingOf(entity.GetController(), EXTID_Leveling);
}

Leveling::LevelingBase* GetTargetLevelingBase(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Squad:
            return SquadLeveling(*target.GetSquad());
        case Target::TK_Entity:
            return GetEntityLevelingBase(*target.GetEntity());
        default:
            return nullptr;
    }
}

/*
 * Combines two formation records, found through controller extensions, into one speed factor for
 * an entity: the squad's record tells whether a formation is active, the entity's own supplies
 * slot and factor.
 */
#include "game/gamemod/simulation/formation/formationrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
// Null without a controller, so callers must test the result before using it.
const FormationRecord* RecordOf(const ControllerBase* controller, int32_t id)
{
    return controller != nullptr ? ExtensionCast<const FormationRecord*>(controller->QI(id))
                                 : nullptr;
}
}  // namespace

bool FormationRecord::IsFormationActive() const
{
    return false;
}

// -1 stands for no slot; GetFormationSpeedFactor(entity) compares against exactly this value.
int32_t FormationRecord::GetFormationSlot() const
{
    return -1;
}

float FormationRecord::GetFormationSpeedFactor() const
{
    return 1.0f;
}

const FormationRecord* FormationRecord::OfSquad(const Squad& squad)
{
    return RecordOf(squad.GetController(), SEXTID_Formation);
}

const FormationRecord* FormationRecord::OfElement(const Entity& entity)
{
    return RecordOf(entity.GetController(), EXTID_Element);
}

float GetFormationSpeedFactor(const Entity& entity)
{
    const Squad* squad = GetEntitySquad(entity);
    const FormationRecord* formation =
        squad != nullptr ? FormationRecord::OfSquad(*squad) : nullptr;
    const FormationRecord* element = FormationRecord::OfElement(entity);
    // The null tests must precede the call on the squad's record.
    if (formation == nullptr || element == nullptr || !formation->IsFormationActive())
    {
        return 1.0f;
    }
    // Without a slot the element's factor is ignored: slot -1 with factor 1.2 gives 1, slot 0
    // gives 1.2.
    return element->GetFormationSlot() == -1 ? 1.0f : element->GetFormationSpeedFactor();
}

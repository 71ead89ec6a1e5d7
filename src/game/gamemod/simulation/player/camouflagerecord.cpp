/*
 * Answers whether an entity is camouflaged by going from the entity to its controller, then to the
 * controller's camouflage extension, and comparing the state found there. A missing link gives a
 * null record, which counts as not camouflaged.
 */
#include "game/gamemod/simulation/player/camouflagerecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

int32_t CamouflageRecord::GetCamouflageState() const
{
    // 0 differs from kCamouflaged (3), so a record that does not override this never counts as
    // camouflaged.
    return 0;
}

const CamouflageRecord* CamouflageRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<const CamouflageRecord*>(controller->QI(EXTID_Camouflage))
               : nullptr;
}

bool IsEntityCamouflaged(const Entity* entity)
{
    const CamouflageRecord* record = entity != nullptr ? CamouflageRecord::Of(*entity) : nullptr;
    return record != nullptr && record->GetCamouflageState() == CamouflageRecord::kCamouflaged;
}

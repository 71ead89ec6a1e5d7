#include "game/gamemod/simulation/controllers/simentity.h"

#include "engine/corvane/collision/gathercollisionattributes.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

SimEntity::SimEntity(uint32_t id, const PropertyBagGroup* blueprint,
                     std::unique_ptr<GatherCollisionAttributes> attributes)
    : Entity(id, blueprint),
      m_blocksLineOfSight(BlueprintAccess::Instance().GetValue(blueprint, "line_of_sight_ext",
                                                               "is_shot_blocking", 0.0f) != 0.0f)
{
    SetCollisionAttributeSource(std::move(attributes));
}

/*
 * Turns a decorator kind number into a newly allocated decorator by matching it against the kKind
 * constant of each class handled here.
 */
#include "game/gamemodui/decorators/automaticdecorators.h"

#include "game/gamemodui/decorators/bastioncapturepointdecorator.h"
#include "game/gamemodui/decorators/constructiondecorator.h"
#include "game/gamemodui/decorators/projectiledecorator.h"
#include "game/gamemodui/decorators/strategicpointreinforcementdecorator.h"

Decorator* CreateAutomaticDecorator(int32_t kind)
{
    switch (kind)
    {
        case ProjectileDecorator::kKind:
            return new ProjectileDecorator();
        case ConstructionDecorator::kKind:
            return new ConstructionDecorator();
        case StrategicPointReinforcementDecorator::kKind:
            return new StrategicPointReinforcementDecorator();
        case BastionCapturePointDecorator::kKind:
            return new BastionCapturePointDecorator();
        default:
            // Kinds 0, 2, 15 and 16 are in the kind table too but end up here, so the caller must
            // test for null.
            return nullptr;
    }
}

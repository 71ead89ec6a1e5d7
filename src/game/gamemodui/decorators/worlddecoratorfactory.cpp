/*
 * Maps decorator kinds to newly made objects and uses that same mapping to preload the movies. The
 * factory's createDecorator tests the kinds it handles itself and passes the rest on, while
 * SetKickerHooks adds the kickers. The warm-up builds its own factory, so it goes through the same
 * creation code as a match does.
 */
#include "game/gamemodui/decorators/worlddecoratorfactory.h"

#include <cstdint>

#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/decorators/automaticdecorators.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/decorators/kickerfactory.h"
#include "game/gamemodui/decorators/minedecorator.h"
#include "game/gamemodui/decorators/resourcepointdecorator.h"
#include "game/gamemodui/decorators/squadleaderdecorator.h"
#include "game/gamemodui/decorators/unconsciousherompdecorator.h"
#include "game/scaleform/sfmoviemanager.h"

DecoratorFactory MakeWorldDecoratorFactory()
{
    DecoratorFactory factory;
    factory.createDecorator = [](int32_t kind) -> Decorator*
    {
        if (kind == kResourcePointDecoratorKind)
        {
            return CreateResourcePointDecorator();
        }
        if (kind == kSquadLeaderDecoratorKind)
        {
            return CreateSquadLeaderDecorator();
        }
        if (kind == kUnconsciousHeroDecoratorKind)
        {
            return new UnconsciousHeroMPDecorator();
        }
        if (kind == kMineDecoratorKind)
        {
            return new MineDecorator();
        }
        // Any kind not matched above ends up here, so a new kind with its own creator needs a test
        // before this line.
        return CreateAutomaticDecorator(kind);
    };
    // Only createDecorator is assigned above. The warm-up calls the four kicker creators without
    // checking them, so they must be set by the time this returns.
    SetKickerHooks(factory);
    return factory;
}

int WarmUpWorldDecorators(SFMovieManager& manager)
{
    const DecoratorFactory factory = MakeWorldDecoratorFactory();
    const KickerRequest request;
    // The list is kept by hand: a decorator class left out of it is not preloaded.
    Decorator* made[] = {
        factory.createDecorator(kConstructionDecoratorKind),
        factory.createDecorator(kBastionCapturePointDecoratorKind),
        factory.createLevelUp(request),
        factory.createObjectiveText(request),
        factory.createDecorator(kProjectileDecoratorKind),
        factory.createDecorator(kResourcePointDecoratorKind),
        factory.createDecorator(kSquadLeaderDecoratorKind),
        factory.createDecorator(kStrategicPointReinforcementDecoratorKind),
        factory.createTextKicker(),
        factory.createWargearDrop(request),
        factory.createDecorator(kUnconsciousHeroDecoratorKind),
        factory.createDecorator(kMineDecoratorKind),
    };
    int queued = 0;
    for (Decorator* decorator : made)
    {
        // A creator may return null; such an entry is skipped and not counted, so the result is 12
        // only when every creator succeeds.
        if (decorator != nullptr)
        {
            // The add has to be queued before the removal. Nothing is deleted here, so the
            // decorators are left to the manager.
            manager.AddMovie(decorator, Decorator::kLayer);
            manager.RemoveMovie(decorator);
            ++queued;
        }
    }
    return queued;
}

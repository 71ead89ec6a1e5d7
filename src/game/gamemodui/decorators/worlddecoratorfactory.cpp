#include "game/gamemodui/decorators/worlddecoratorfactory.h"

#include <cstdint>

#include "game/gamemodui/decorators/automaticdecorators.h"
#include "game/gamemodui/decorators/kickerfactory.h"

DecoratorFactory MakeWorldDecoratorFactory()
{
    DecoratorFactory factory;
    factory.createDecorator = [](int32_t kind) -> Decorator*
    { return CreateAutomaticDecorator(kind); };
    SetKickerHooks(factory);
    return factory;
}

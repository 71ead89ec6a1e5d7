#include "game/gamemodui/decorators/worlddecoratorfactory.h"

DecoratorFactory MakeWorldDecoratorFactory()
{
    DecoratorFactory factory;
    return factory;
}

/*
 * Keeps the one installed factory in a function-local static, built on first use, so SetFactory
 * also works during static initialisation and Create reads whatever is installed when called.
 */
#include "game/game/src/gameobj/ai/aiplayer.h"

#include <utility>

#include "game/game/src/gameobj/ai/nullaiplayer.h"

namespace
{
AIPlayer::Factory& InstalledFactory()
{
    static AIPlayer::Factory factory;
    return factory;
}
}  // namespace

std::shared_ptr<AIPlayer> AIPlayer::Create(SimulationController& controller)
{
    const Factory& factory = InstalledFactory();
    if (factory)
    {
        return factory(controller);
    }
    return std::make_shared<NullAIPlayer>();
}

void AIPlayer::SetFactory(Factory factory)
{
    InstalledFactory() = std::move(factory);
}

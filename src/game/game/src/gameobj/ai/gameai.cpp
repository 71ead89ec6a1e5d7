/*
 * Holds one shared factory for all sessions; replacing it affects only later Create calls, and
 * Create hands on the factory's result unchecked, so callers must expect null.
 */
#include "game/game/src/gameobj/ai/gameai.h"

#include <utility>

#include "game/game/src/gameobj/ai/nullaiplayer.h"

namespace
{
GameAI::Factory& InstalledFactory()
{
    static GameAI::Factory factory;
    return factory;
}
}  // namespace

std::shared_ptr<GameAI> GameAI::Create(SimulationController& controller)
{
    const Factory& factory = InstalledFactory();
    if (factory)
    {
        return factory(controller);
    }
    return std::make_shared<NullAIPlayer>();
}

void GameAI::SetFactory(Factory factory)
{
    InstalledFactory() = std::move(factory);
}

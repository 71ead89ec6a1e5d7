#include "game/gamemod/ai/aisquadcombatstatus.h"

#include <utility>

#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aisquad.h"

int32_t GetSquadCombatStatus(const AISquad* squad, AIPlayer& /*player*/, bool /*ignoreAggression*/)
{
    return squad != nullptr && squad->IsValid() ? SQUADCOMBAT_None : SQUADCOMBAT_None;
}

bool IsSquadFighting(const AISquad* /*squad*/, bool /*ignoreAggression*/)
{
    return false;
}

int32_t ShouldSquadRetreat(const AISquad* /*squad*/, AIPlayer& /*player*/)
{
    return RETREAT_NONE;
}

bool ShouldSquadFallBack(const AISquad* /*squad*/, AIPlayer& /*player*/)
{
    return false;
}

bool IsSquadWeakened(const AISquad* /*squad*/, float /*capacity*/, float /*health*/)
{
    return false;
}

bool NeedsReinforcement(const AISquad* /*squad*/, bool /*requireProgress*/, bool /*withInProgress*/)
{
    return false;
}

Target ChooseFallbackTarget(const AISquad* /*squad*/, AIPlayer& /*player*/,
                            const AISquadTask* /*task*/,
                            const std::vector<AICombatTask*>* /*group*/)
{
    return {};
}

bool IsInFallbackCone(const Math::Vector3f& /*from*/, const Math::Vector3f& /*homeDirection*/,
                      const Math::Vector3f& /*candidate*/)
{
    return false;
}

bool FindFallbackSquadInGroup(const AISquad& /*squad*/, AIPlayer& /*player*/,
                              const AISquadTask* /*task*/,
                              const std::vector<AICombatTask*>& /*group*/,
                              const Math::Vector3f& /*homeDirection*/, Target& /*out*/)
{
    return false;
}

bool FindFallbackPoint(const AISquad& /*squad*/, AIPlayer& /*player*/, const AISquadTask* /*task*/,
                       const Math::Vector3f& /*homeDirection*/, Target& /*out*/)
{
    return false;
}

bool AllGroupSquadsCanRetreat(const AISquadTask& /*task*/,
                              const std::vector<AICombatTask*>& /*group*/)
{
    return false;
}

bool IsRetreatPointFarther(const AISquad* /*squad*/, Target& /*out*/, float /*distance*/)
{
    return false;
}

bool IsSquadHealthBelow(const AISquad* /*squad*/, float /*fraction*/)
{
    return false;
}

AIResource* FindAIRecordOfEntity(const Entity* /*entity*/, const AIPlayer& /*player*/)
{
    return nullptr;
}

void AddUnloadBeforeCommand(const ConstOwnerPointer& /*owner*/, std::unique_ptr<AICommand> command,
                            std::vector<std::unique_ptr<AICommand>>& list)
{
    list.push_back(std::move(command));
}

#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"

std::optional<PrerequisiteOwnerQueries::LevelingPoints>
ModPrerequisiteOwnerQueries::GetLevelingPoints(const ConstOwnerPointer& owner) const
{
    const Leveling::LevelingBase* leveling = nullptr;
    if (const Squad* squad = owner.GetSquad())
    {
        leveling = GetSquadLevelingBase(*squad);
    }
    else if (const Entity* entity = owner.GetEntity())
    {
        leveling = GetEntityLevelingBase(*entity);
    }
    if (leveling == nullptr)
    {
        return std::nullopt;
    }
    return LevelingPoints{leveling->GetLevel(), leveling->GetTotalPoints(),
                          leveling->GetSpentPoints(), leveling->GetBonusPoints()};
}

std::optional<PrerequisiteOwnerQueries::HealthValues> ModPrerequisiteOwnerQueries::GetEntityHealth(
    const Entity& entity) const
{
    const EntityController* controller = entity.GetController();
    const auto* health = controller != nullptr
                             ? ExtensionCast<const HealthExt*>(controller->QI(EXTID_Health))
                             : nullptr;
    if (health == nullptr)
    {
        return std::nullopt;
    }
    return HealthValues{health->GetHealth(), health->GetMaxHealth()};
}

std::optional<float> ModPrerequisiteOwnerQueries::GetSquadAvailableEnergy(const Squad& squad) const
{
    const SquadEnergyExt* energy = GetSquadEnergyExt(&squad);
    if (energy == nullptr)
    {
        return std::nullopt;
    }
    return energy->GetAvailableEnergy();
}

const SimVarCont* ModPrerequisiteOwnerQueries::GetSimVars(const ConstOwnerPointer& owner) const
{
    return owner.GetKind() != OwnerPointer::OP_None ? GetSimVarContainer(OwnerAsTarget(owner))
                                                    : nullptr;
}

bool ModPrerequisiteOwnerQueries::IsEntityUnderConstruction(const Entity& entity) const
{
    return ::IsEntityUnderConstruction(entity);
}

bool ModPrerequisiteOwnerQueries::IsEntityOwnedOrAllied(const Player& player,
                                                        const Entity& entity) const
{
    return ::IsEntityOwnedOrAllied(&player, &entity);
}

bool ModPrerequisiteOwnerQueries::IsEntityHostileToPlayer(const Entity& entity,
                                                          const Player& player) const
{
    return ::IsEntityHostileToPlayer(&entity, &player);
}

int32_t ModPrerequisiteOwnerQueries::GetGameTeamID(const Player& player) const
{
    return ModMatchRules::Instance().GetGameTeamID(player.GetID());
}

const ModPrerequisiteOwnerQueries& ModPrerequisiteOwnerQueries::Get()
{
    static const ModPrerequisiteOwnerQueries queries;
    return queries;
}

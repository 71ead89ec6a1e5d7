#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

#include <atomic>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

namespace
{
const PrerequisiteOwnerQueries kDefaultQueries;
std::atomic<const PrerequisiteOwnerQueries*> g_installed{nullptr};
}  // namespace

int32_t PrerequisiteOwnerQueries::CountUpgrades(int32_t, const PropertyBagGroup&,
                                                const ConstOwnerPointer&, bool) const
{
    return 0;
}

std::optional<PrerequisiteOwnerQueries::LevelingPoints> PrerequisiteOwnerQueries::GetLevelingPoints(
    const ConstOwnerPointer&) const
{
    return std::nullopt;
}

bool PrerequisiteOwnerQueries::IsMadeAvailable(const ConstOwnerPointer&,
                                               const PropertyBagGroup&) const
{
    return false;
}

std::optional<PrerequisiteOwnerQueries::HealthValues> PrerequisiteOwnerQueries::GetEntityHealth(
    const Entity&) const
{
    return std::nullopt;
}

std::optional<float> PrerequisiteOwnerQueries::GetSquadAvailableEnergy(const Squad&) const
{
    return std::nullopt;
}

std::optional<float> PrerequisiteOwnerQueries::GetSquadMaxEnergy(const Squad&) const
{
    return std::nullopt;
}

const SimVarCont* PrerequisiteOwnerQueries::GetSimVars(const ConstOwnerPointer&) const
{
    return nullptr;
}

bool PrerequisiteOwnerQueries::IsEntityUnderConstruction(const Entity&) const
{
    return false;
}

int32_t PrerequisiteOwnerQueries::CountQueuedSquads(const Player&, const PropertyBagGroup&) const
{
    return 0;
}

int32_t PrerequisiteOwnerQueries::GetGameTeamID(const Player& player) const
{
    return static_cast<int32_t>(player.GetID());
}

bool PrerequisiteOwnerQueries::IsEntityOwnedOrAllied(const Player&, const Entity&) const
{
    return false;
}

bool PrerequisiteOwnerQueries::IsEntityHostileToPlayer(const Entity&, const Player&) const
{
    return false;
}

const PrerequisiteOwnerQueries& PrerequisiteOwnerQueries::Instance()
{
    const PrerequisiteOwnerQueries* installed = g_installed.load();
    return installed != nullptr ? *installed : kDefaultQueries;
}

void PrerequisiteOwnerQueries::Install(const PrerequisiteOwnerQueries* queries)
{
    g_installed.store(queries);
}

int32_t CountUpgradesForOwner(int32_t scope, const PropertyBagGroup* upgrade,
                              const ConstOwnerPointer& owner, bool withInProgress)
{
    if (upgrade == nullptr || scope < 0 || scope > PrerequisiteOwnerQueries::kScopeTeam)
    {
        return 0;
    }
    return PrerequisiteOwnerQueries::Instance().CountUpgrades(scope, *upgrade, owner,
                                                              withInProgress);
}

const Squad* GetPrerequisiteOwnerSquad(const ConstOwnerPointer& owner)
{
    if (const Squad* squad = owner.GetSquad())
    {
        return squad;
    }
    const Entity* entity = owner.GetEntity();
    if (entity == nullptr || entity->GetSquadID() == Squad::InvalidID || g_World == nullptr)
    {
        return nullptr;
    }
    return g_World->GetSquadFromID(entity->GetSquadID());
}

const Entity* GetPrerequisiteOwnerEntity(const ConstOwnerPointer& owner)
{
    return owner.GetEntity();
}

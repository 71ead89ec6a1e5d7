#include "game/gamemod/mod/modworldrules.h"

#include "game/gamemod/mod/appliedmodifierlist.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
class AppliedList final : public AppliedModifierSet
{
public:
    void Clear() override { list.Clear(); }
    size_t GetCount() const override { return list.GetCount(); }
    AppliedModifierList list;
};
}  // namespace

uint32_t ModWorldRules::GetGameType() const
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
}

void ModWorldRules::AddResources(uint32_t playerID, const ResourceAmount& amount) const
{
    ModWorld* world = ModWorld::Instance();
    auto* player =
        world != nullptr ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
    if (player != nullptr)
    {
        player->AddResources(ModPlayer::RK_Refund, amount);
    }
}

float ModWorldRules::GetDamageReceivedMultiplier(uint32_t playerID) const
{
    const ModWorld* world = ModWorld::Instance();
    const auto* player = world != nullptr
                             ? dynamic_cast<const ModPlayer*>(world->GetPlayerFromID(playerID))
                             : nullptr;
    return player != nullptr ? player->GetDifficultyDamageReceivedMultiplier() : 1.0f;
}

bool ModWorldRules::AreCheatCommandsAllowed() const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && world->AreCheatCommandsAllowable();
}

int32_t ModWorldRules::GetGameTeamID(uint32_t playerID) const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetAlliance().GetGameTeamID(playerID) : ModAlliance::kNoTeam;
}

std::unique_ptr<AppliedModifierSet> ModWorldRules::ApplyModifiers(
    const std::vector<const Modifier*>& modifiers, Entity& target) const
{
    auto applied = std::make_unique<AppliedList>();
    AppliedModifierList& list = applied->list;
    const AppliedModifierReceiver receiver =
        [&list](std::unique_ptr<AppliedModifier> record, const Target&)
    { list.Add(std::move(record)); };
    Target at;
    at.SetEntity(target);
    for (const Modifier* modifier : modifiers)
    {
        ApplyModifierToTarget(modifier, at, receiver, 0);
    }
    return applied;
}

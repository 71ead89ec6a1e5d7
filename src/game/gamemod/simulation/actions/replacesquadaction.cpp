/*
 * Builds a successor squad beside the old one, copies the old one's condition across and only then
 * deletes the members it replaced. Execute merely creates the running state, whose update calls
 * Replace. Replace pairs each new entity with its old member and walks those pairs to fill the
 * squad, spawn, carry health and delete. The old members must stay alive until the last walk,
 * since health, courage, energy and the hotkey group are all taken over before it. The helpers in
 * the unnamed namespace each carry over one part of that condition.
 */
#include "game/gamemod/simulation/actions/replacesquadaction.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/replacesquadactionstate.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/player/hotkeygroups.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Gives null for an entity without a controller, so callers test the result before use.
HealthExt* HealthOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}

// Caps the old courage at the new blueprint's starting courage: with a start of 100, an old value
// of 130 becomes 100 and 40 stays 40. Nothing is carried unless both squads have the extension.
void CarryCourage(const Squad& from, Squad& to)
{
    const SquadCombatBehaviourExt* old = GetSquadCombatBehaviourExt(&from);
    SquadCombatBehaviourExt* fresh = GetSquadCombatBehaviourExt(&to);
    const PropertyBagGroup* blueprint = to.GetBlueprint();
    // The group type is checked first, so the info is only queried on a blueprint of the matching
    // kind.
    const SquadCombatBehaviourExtInfo* info =
        blueprint != nullptr && blueprint->GetType() == SquadCombatBehaviourExtInfo::kGroupType
            ? QuerySquadCombatBehaviourExtInfo(*blueprint)
            : nullptr;
    if (old != nullptr && fresh != nullptr)
    {
        // Without an info the old courage is its own upper limit, so only the floor of 0 has an
        // effect. The inner std::max keeps the upper bound from falling below 0, as std::clamp
        // requires its bounds in order.
        const float maximum = info != nullptr ? info->startingCourage : old->GetCourage();
        fresh->SetCourage(std::clamp(old->GetCourage(), 0.0f, std::max(maximum, 0.0f)));
    }
}

// A new entity of a held squad stands at the nearest free spot of its size by the member it
// replaces (its footprint is not the member's).
void PlaceNearInHold(Entity& made, const Entity& member)
{
    const Math::Vector3f at = member.GetPosition();
    Math::Vector2f free;
    // The search works on the ground plane, so free.y is a z coordinate and the height stays the
    // member's. When no spot is found, the entity remains where the member stands.
    if (GroundDynamicsUtils::FindNearestPassablePointForEntity(made, {at.x, at.z}, free))
    {
        made.SetPosition({free.x, at.y, free.y});
    }
}

void CarryEnergy(const Squad& from, Squad& to)
{
    const SquadEnergyExt* old = GetSquadEnergyExt(&from);
    SquadEnergyExt* fresh = FindSquadEnergyExt(&to);
    if (old == nullptr || fresh == nullptr)
    {
        return;
    }
    // Shifts the new squad's energy by the difference to the old one and keeps it within the new
    // maximum. If the new squad starts at 100 of 100, an old value of 30 gives d = -70 and a
    // result of 30; an old value of 150 gives d = 50 and is held at 100.
    const float d = old->GetCurrentEnergy() - fresh->GetCurrentEnergy();
    const float maximum = fresh->GetMaxEnergy();
    fresh->SetEnergy(
        std::min(std::max(fresh->GetEnergy() + d, 0.0f), std::min(maximum + d, maximum)));
}
}  // namespace

bool ReplaceSquadAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "squad_to_create", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    squadToCreate = groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    // Loading still succeeds; the null blueprint is what later makes CheckTarget refuse every
    // target.
    if (squadToCreate == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "You are trying to replace a squad with the squad: %s, which does "
                              "not exist in the game.",
                              name.c_str());
    }
    std::string rule;
    prop::GetStringWithDefault(attributes, "health_change_type", "", kMaxNameLength, rule);
    // Case does not matter, and a missing or unknown rule falls back to keeping the hit points.
    healthRule = base::EqualsNoCase(rule, "proportional")      ? HR_Proportional
                 : base::EqualsNoCase(rule, "direct_increase") ? HR_DirectIncrease
                 : base::EqualsNoCase(rule, "set_to_maximum")  ? HR_SetToMaximum
                                                               : HR_Keep;
    return true;
}

bool ReplaceSquadAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return CheckOwner(owner) && target.GetKind() == Target::TK_Squad && squadToCreate != nullptr;
}

std::unique_ptr<Action> ReplaceSquadAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    // The check is repeated here, so a caller that skipped CheckTarget gets no action instead of a
    // state without a blueprint.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    return std::make_unique<ReplaceSquadActionState>(OwnerAsTarget(owner), target, *this);
}

// From 60 of 100 to a maximum of 150, proportional gives 90, direct increase 110, set to maximum
// 150 and keep 60. To a maximum of 50, proportional gives 30, while direct increase leaves 60, as
// it never lowers the value.
float ReplaceSquadAction::CarryHealth(int32_t rule, float current, float oldMaximum,
                                      float newMaximum)
{
    switch (rule)
    {
        case HR_Proportional:
            // The lower bound on the divisor avoids a division by zero when the old maximum is 0.
            return current / std::max(oldMaximum, 1e-6f) * newMaximum;
        case HR_DirectIncrease:
            return oldMaximum <= newMaximum ? current + (newMaximum - oldMaximum) : current;
        case HR_SetToMaximum:
            return newMaximum;
        default:
            return current;
    }
}

Squad* ReplaceSquadAction::Replace(Squad& old) const
{
    const Player* player =
        g_World != nullptr ? g_World->GetPlayerFromID(old.GetOwnerID()) : nullptr;
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const SquadLoadout from = access.GetSquadLoadout(old.GetBlueprint());
    const SquadLoadout to = access.GetSquadLoadout(squadToCreate);
    // These conditions are tested before anything is created, so a null result here leaves the
    // world as it was.
    if (player == nullptr || player->IsKilled() || from.empty() || to.empty())
    {
        return nullptr;
    }
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&old);
    // Fetched at the start because it is needed again at the end, after the replaced members have
    // been deleted.
    Entity* hold = holdable != nullptr ? holdable->GetHoldEntity() : nullptr;
    std::vector<uint32_t> oldMembers;
    std::vector<std::pair<Entity*, Entity*>> pairs;  // (new, replaced)
    for (Entity* member : GetSquadMembers(&old, false))
    {
        // Every member's id is collected, even one without a loadout entry, because the hotkey
        // group is searched by the whole old squad.
        oldMembers.push_back(member->GetID());
        const auto entry = std::find_if(from.begin(), from.end(),
                                        [&](const SquadLoadoutEntry& e)
                                        { return e.entityBlueprint == member->GetBlueprint(); });
        if (entry == from.end())
        {
            continue;
        }
        // One new entity per member: the first entry of its blueprint decides.
        const size_t index = static_cast<size_t>(entry - from.begin());
        const SquadLoadoutEntry& target = index < to.size() ? to[index] : to.front();
        Entity* made =
            CreateEntityOnGround(target.entityBlueprint, old.GetOwnerID(), member->GetPosition());
        if (made == nullptr)
        {
            continue;
        }
        // Creation uses only the member's position, so the full placement is set afterwards to
        // take over the orientation. The hold adjustment has to follow, or this line would
        // overwrite it.
        made->SetTransform(GetEntityPlacement(*member));
        if (hold != nullptr)
        {
            PlaceNearInHold(*made, *member);
        }
        pairs.emplace_back(made, member);
    }
    // Leaving before CreateSquad means that no empty squad is made when no member could be
    // replaced.
    if (pairs.empty())
    {
        return nullptr;
    }
    Squad* fresh = g_World->CreateSquad(squadToCreate, old.GetOwnerID());
    for (const auto& [made, replaced] : pairs)
    {
        fresh->AddEntity(*made);
    }
    // Runs once the squad has its entities and before any of them is spawned.
    FinishSquadCreation(*fresh);
    for (const auto& [made, replaced] : pairs)
    {
        // Spawning at the entity's own position keeps the spot that PlaceNearInHold may have
        // chosen.
        g_World->SpawnEntity(*made, made->GetPosition());
        HealthExt* newHealth = HealthOf(*made);
        const HealthExt* oldHealth = HealthOf(*replaced);
        if (newHealth != nullptr && oldHealth != nullptr)
        {
            newHealth->SetHealth(CarryHealth(healthRule, oldHealth->GetHealth(),
                                             oldHealth->GetMaxHealth(), newHealth->GetMaxHealth()));
            // A member lying unconscious is struck down in its new form too.
            if (oldHealth->IsUnconscious())
            {
                // Comes after SetHealth, so that the carried hit points are not written over the
                // result of the strike.
                newHealth->Kill(0, nullptr, nullptr, true, false);
            }
        }
    }
    const HotkeyGroups& hotkeys = HotkeyGroups::Instance();
    size_t group = 0;
    // The group is looked up while the old members still exist; an old squad in no group adds no
    // task.
    if (hotkeys.FindGroup(oldMembers, true, group))
    {
        hotkeys.AddHotkeyTask(fresh->GetID(), group);
    }
    CarryCourage(old, *fresh);
    CarryEnergy(old, *fresh);
    // Only paired members are deleted, so those without a successor remain in the old squad.
    for (const auto& [made, replaced] : pairs)
    {
        g_World->DeleteEntity(replaced->GetID());
    }
    if (hold != nullptr)
    {
        WorldCommand command(SCMD_InstantLoad, WorldCommand::PT_Immediate, fresh->GetOwnerID());
        command.AddReceiver(WorldCommandReceiver::RT_Squad, fresh->GetID());
        LoadData data;
        data.target.SetEntity(*hold);
        // If the data cannot be packed, no command is sent and the new squad is still returned,
        // standing where it was placed.
        if (PackCustomData(command, data))
        {
            g_World->DoCommand(command);
        }
    }
    return fresh;
}

/*
 * Builds a fixed pair of weapon modifiers once, when the action info is constructed, and applies
 * that same pair to the target at each Execute. The AppliedModifierSet that comes back is moved
 * into the running action, which owns it from then on. Stop undoes the effect through that set,
 * not through the modifier list, so the list itself is shared by all runs and stays unchanged.
 */
#include "game/gamemod/simulation/actions/enablefiringmovingactioninfo.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/modifiers/appliedmodifierset.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
constexpr uint32_t kSetupModifier = 29;
constexpr uint32_t kDisableMovingFiringModifier = 28;

const Modifier* HardpointModifier(float value, uint32_t kind, int32_t usage, const char* name)
{
    // Without a manager the result is null; the constructor leaves nulls out, so the list handed
    // to the rules holds valid pointers only.
    ModifierManager* manager = ModifierManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    Modifier::Definition definition;
    definition.value = value;
    definition.kindIndex = kind;
    definition.applicationType = Modifier::AT_Weapon;
    definition.targetFamily = Modifier::TF_Weapon;
    definition.targetTypeName = "hardpoint_01";
    definition.usageType = usage;
    definition.exclusive = false;
    definition.exclusiveType = FindFamilyTypeIndex(FamilyManager::kTypeModifier, "tp_modifier");
    definition.showDecorator = true;
    return manager->GetOrCreateModifier(definition, name);
}
}  // namespace

EnableFiringMovingActionInfo::EnableFiringMovingActionInfo()
{
    // A braced list is evaluated in order, which keeps the set-up modifier ahead of the
    // moving-fire one in m_modifiers.
    for (const Modifier* modifier :
         {HardpointModifier(0.0f, kSetupModifier, Modifier::UT_Multiplication, "setup_modifier"),
          HardpointModifier(-1.0f, kDisableMovingFiringModifier, Modifier::UT_Enable,
                            "disable_moving_firing_modifier")})
    {
        if (modifier != nullptr)
        {
            m_modifiers.push_back(modifier);
        }
    }
}

std::unique_ptr<Action> EnableFiringMovingActionInfo::Execute(const ConstOwnerPointer& owner,
                                                              const Target& target,
                                                              const ActionExecuteContext&) const
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    std::unique_ptr<AppliedModifierSet> applied;
    // A target that is neither an entity nor a squad leaves the set null. The running action is
    // still made, and Stop and GetAppliedCount both allow for the null.
    if (Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr)
    {
        applied = rules.ApplyModifiers(m_modifiers, *entity);
    }
    else if (Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr)
    {
        applied = rules.ApplyModifiersToSquad(m_modifiers, *squad);
    }
    return std::make_unique<EnableFiringMovingAction>(OwnerAsTarget(owner), target,
                                                      std::move(applied));
}

EnableFiringMovingAction::EnableFiringMovingAction(const Target& owner, const Target& target,
                                                   std::unique_ptr<AppliedModifierSet> applied)
    : ActionCommand(owner, target), m_applied(std::move(applied))
{
}

// Defined here because the header only forward-declares AppliedModifierSet, and unique_ptr needs
// the complete type to delete it.
EnableFiringMovingAction::~EnableFiringMovingAction() = default;

void EnableFiringMovingAction::Stop()
{
    // Once the target is no longer set, the applied set is left alone rather than cleared.
    if (m_applied != nullptr && GetTarget().IsSet())
    {
        m_applied->Clear();
    }
}

size_t EnableFiringMovingAction::GetAppliedCount() const
{
    return m_applied != nullptr ? m_applied->GetCount() : 0;
}

/*
 * Turns template names into step descriptions, and descriptions into run-time steps.
 * CreatePlanStateInfo matches the last part of the name against a key table and allocates the type
 * for that kind. CreateState calls a factory kept in one pointer shared by all descriptions, so
 * SetStateFactory has to run before steps can be built.
 */
#include "game/gamemod/simulation/propertybags/squadplanstateinfo.h"

#include <array>
#include <cstring>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

namespace
{
SquadPlanStateInfo::StateFactory s_factory = nullptr;

// A key's position is its PlanStepKind value, so keys and enumerators must be added or reordered
// together.
constexpr std::array<const char*, PSK_Count> kKeys = {
    "perform_actions", "delay",    "stop",          "goto_phase", "move_los",     "move_away",
    "move_cover",      "sub_plan", "maleable_move", "melee",      "rotate_squad", "shoot_count"};

// Descriptions are allocated from the property-bag vector pool.
template <class Info>
std::shared_ptr<SquadPlanStateInfo> Make()
{
    // Ownership by a shared_ptr from the start is what lets CreateState call shared_from_this.
    return std::allocate_shared<Info>(PropertyBagAllocator<Info>());
}
}  // namespace

void SquadPlanStateInfo::PostLoadValidate(const PropertyBagGroup& /*group*/) {}

std::shared_ptr<SquadPlanState> SquadPlanStateInfo::CreateState(SquadPlanProcessor& processor) const
{
    // The factory receives a shared owner of this description, so a step can keep it alive after
    // the plan is reloaded.
    return s_factory != nullptr ? s_factory(shared_from_this(), processor) : nullptr;
}

void SquadPlanStateInfo::SetStateFactory(StateFactory factory)
{
    s_factory = factory;
}

const char* GetPlanStepKey(PlanStepKind kind)
{
    return kind >= 0 && kind < PSK_Count ? kKeys[static_cast<size_t>(kind)] : "";
}

std::shared_ptr<SquadPlanStateInfo> CreatePlanStateInfo(const char* templateName)
{
    if (templateName == nullptr)
    {
        return nullptr;
    }
    const char* slash = std::strrchr(templateName, '\\');
    if (slash == nullptr)
    {
        return nullptr;
    }
    const std::string_view key(slash + 1);
    size_t kind = 0;
    // Without a match the loop stops at PSK_Count and the result is null, as for an empty key
    // after a trailing backslash. "squad_plan\move_los" stops at 4, PSK_MoveLOS.
    while (kind < kKeys.size() && !base::EqualsNoCase(key, kKeys[kind]))
    {
        ++kind;
    }
    switch (static_cast<PlanStepKind>(kind))
    {
        case PSK_PerformActions:
            return Make<PlanStatePerformActionsInfo>();
        case PSK_Delay:
            return Make<PlanStateDelayInfo>();
        case PSK_Stop:
            return Make<PlanStateStopInfo>();
        case PSK_Goto:
            return Make<PlanStateGotoInfo>();
        case PSK_MoveLOS:
            return Make<PlanStateMoveLOSInfo>();
        case PSK_MoveAway:
            return Make<PlanStateMoveAwayInfo>();
        case PSK_MoveCover:
            return Make<PlanStateMoveNearCoverInfo>();
        case PSK_SubPlan:
            return Make<PlanStateSubPlanInfo>();
        case PSK_MaleableMove:
            return Make<PlanStateMaleableMoveInfo>();
        case PSK_Melee:
            return Make<PlanStateMeleeInfo>();
        case PSK_RotateSquad:
            return Make<PlanStateRotateSquadInfo>();
        case PSK_ShootCount:
            return Make<PlanStateShootCountInfo>();
        case PSK_Count:
            break;
    }
    return nullptr;
}

/*
 * Holds a list of modifiers with a duration and a permanent flag, but leaves applying them to a
 * runner callback and rebuilding a saved effect to a restorer callback. Both callbacks are shared
 * by all objects of this class and have to be installed before the calls that use them, which
 * otherwise return null. Gather is a separate path that lists the modifiers without applying them.
 */
#include "game/gamemod/simulation/actions/applymodifiersaction.h"

#include <utility>

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

namespace
{
// A static inside the function is built on first use, so a runner can be installed during static
// initialisation, whatever the order.
ApplyModifiersAction::Runner& InstalledRunner()
{
    static ApplyModifiersAction::Runner runner;
    return runner;
}

ApplyModifiersAction::Restorer& InstalledRestorer()
{
    static ApplyModifiersAction::Restorer restorer;
    return restorer;
}
}  // namespace

void ApplyModifiersAction::SetRestorer(Restorer restorer)
{
    InstalledRestorer() = std::move(restorer);
}

std::unique_ptr<Action> ApplyModifiersAction::RestoreRunning(const Target& owner,
                                                             const Target& target,
                                                             fs::Chunky& chunky) const
{
    return InstalledRestorer() ? InstalledRestorer()(*this, owner, target, chunky) : nullptr;
}

void ApplyModifiersAction::SetRunner(Runner runner)
{
    InstalledRunner() = std::move(runner);
}

bool ApplyModifiersAction::Load(AttributesInterface& attributes)
{
    // The table has to be left again before the next reads, because the duration and the permanent
    // flag sit beside the modifiers and not inside them.
    attributes.EnterTable("modifiers");
    LoadModifierList(modifiers, attributes);
    attributes.LeaveTable();
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 10000000.0f, 0.0f, seconds);
    // The duration is stored in simulation ticks, so code that uses it must not treat it as
    // seconds.
    duration = SecondsToTicks()(seconds);
    prop::GetBoolWithDefault(attributes, "permanent", false, permanent);
    return true;
}

bool ApplyModifiersAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid || kind == Target::TK_Position)
    {
        return false;
    }
    return IsOwnerValid(owner);
}

// True means that the query kind is handled, even when the output holds no usable list. Modifiers
// are appended, so entries from earlier calls stay in place.
bool ApplyModifiersAction::Gather(const ConstOwnerPointer&, int32_t queryKind,
                                  const ActionQueryOutput& output, int32_t) const
{
    if (queryKind != AQ_Modifiers)
    {
        return false;
    }
    if (auto* const* list = std::get_if<std::vector<const Modifier*>*>(&output);
        list != nullptr && *list != nullptr)
    {
        (*list)->insert((*list)->end(), modifiers.begin(), modifiers.end());
    }
    return true;
}

std::unique_ptr<Action> ApplyModifiersAction::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext&) const
{
    return CheckTarget(owner, target) ? Run(owner, target) : nullptr;
}

// Does not check the target itself; Execute does that before calling. The runner may return null,
// so the source is set just on a state that exists.
std::unique_ptr<Action> ApplyModifiersAction::Run(const ConstOwnerPointer& owner,
                                                  const Target& target) const
{
    std::unique_ptr<Action> state =
        InstalledRunner() ? InstalledRunner()(*this, owner, target) : nullptr;
    if (state != nullptr)
    {
        state->SetSavedSource(this);
    }
    return state;
}

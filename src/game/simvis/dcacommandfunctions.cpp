/*
 * Builds the animator commands by name and keeps them registered with the command blueprint
 * database. A call enters through AnimatorCommandFunction::Execute, which narrows the context to
 * an animator's, bundles everything into an AnimatorCall and passes it to RunInContext, whose
 * default hands the call and the visual to Run. A command overrides Run when the visual is enough,
 * and RunInContext when it also needs the data, the lateness or the context. Registration stores
 * each id in g_ids at the index of its name in kAnimatorCommandNames, and unregistration relies on
 * that pairing.
 */
#include "game/simvis/dcacommandfunctions.h"

#include <iterator>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/actioncallfunctions.h"
#include "game/simvis/commandfunctions/animatorlookfunctions.h"
#include "game/simvis/commandfunctions/animatorweld.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
// The argument's text as a decimal number; 0 for none or no number.
float ParsedArgument(const dca::CommandCall& call, int32_t index)
{
    return dca::KeyToFloat(dca::GetArgumentKey(call, index));
}

// 0 marks a name that is not registered, which is also the state before the first registration.
int32_t g_ids[std::size(SimVis::kAnimatorCommandNames)] = {};

// The constructor arguments are template parameters, so each instantiation is a plain function
// without parameters and fits the table in MakeAnimatorCommandFunction. That lets
// ActionCallFunction serve two commands, once made with true and once with false.
template <class Function, auto... Arguments>
std::unique_ptr<dca::CommandFunction> Make()
{
    return std::make_unique<Function>(Arguments...);
}
}  // namespace

namespace SimVis
{
AnimatorVisual* VisualOfContext(dca::Context& context)
{
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    return animator != nullptr ? animator->GetVisual() : nullptr;
}

const char* AnimatorCommandFunction::GetParameterName(int32_t index) const
{
    // A command without parameters has null m_names but also a count of 0, so the range test keeps
    // the array from being read.
    return index >= 0 && index < m_count ? m_names[index] : nullptr;
}

void AnimatorCommandFunction::Execute(const dca::CommandCall& call, float lateness,
                                      dca::Context& context, dca::Data* data)
{
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    if (animator != nullptr && animator->GetVisual() != nullptr)
    {
        // The AnimatorCall is a temporary full of references to the caller's arguments, so an
        // override of RunInContext must not keep it. data is passed on unchecked and may be null.
        RunInContext({call, lateness, *animator, *animator->GetVisual(), data});
    }
}

namespace
{
// The order here is the argument order that the Run methods index by, so both must change
// together. The base class keeps only a pointer to the array, which therefore needs static
// storage.
constexpr const char* kAttachmentParameters[] = {"enable", "attachment_name"};
constexpr const char* kTriggerEventParameters[] = {"Event"};
constexpr const char* kSetStateParameters[] = {"StateMachine", "State"};
constexpr const char* kSetVariableParameters[] = {"Variable", "Value"};
constexpr const char* kSetRandomVariableParameters[] = {"Variable", "Min", "Max"};
}  // namespace

AnimatorAttachmentFunction::AnimatorAttachmentFunction()
    : AnimatorCommandFunction(kAttachmentParameters, false)
{
}

void AnimatorAttachmentFunction::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    static const dca::Key kTrue = dca::GetKey("true");
    const char* name = dca::GetString(dca::GetArgumentKey(call, 1));
    // Arguments carry dca keys while attachments are requested by Dictionary keys, so the name is
    // converted through its text. A null text is replaced before the lookup.
    const Dictionary::Key attachment = Dictionary::Instance().GetKey(name != nullptr ? name : "");
    if (dca::GetArgumentKey(call, 0) == kTrue)
    {
        visual.RequestAttach(attachment);
    }
    else
    {
        visual.RequestDetach(attachment);
    }
}

TriggerEventFunction::TriggerEventFunction()
    : AnimatorCommandFunction(kTriggerEventParameters, true)
{
}

void TriggerEventFunction::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    visual.TriggerEvent(dca::GetArgumentKey(call, 0));
}

SetStateFunction::SetStateFunction() : AnimatorCommandFunction(kSetStateParameters, true) {}

void SetStateFunction::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    visual.SetState(dca::GetArgumentKey(call, 0), dca::GetArgumentKey(call, 1));
}

SetVariableFunction::SetVariableFunction() : AnimatorCommandFunction(kSetVariableParameters, true)
{
}

void SetVariableFunction::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    // A value that is missing or no number still sets the variable, to 0, rather than leaving it
    // as it was.
    visual.SetVariable(dca::GetArgumentKey(call, 0), ParsedArgument(call, 1));
}

SetRandomVariableFunction::SetRandomVariableFunction()
    : AnimatorCommandFunction(kSetRandomVariableParameters, true)
{
}

void SetRandomVariableFunction::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    const float minimum = ParsedArgument(call, 1);
    const float maximum = ParsedArgument(call, 2);
    const float r = visual.GetRandom().GetUnitInclusive();
    // With Min 2, Max 6 and r = 0.25 the result is 2 + 0.25 * 4 = 3. Bounds in the wrong order are
    // not swapped: 6 and 2 give 6 - 1 = 5.
    visual.SetVariable(dca::GetArgumentKey(call, 0), minimum + r * (maximum - minimum));
}

AddToVariableFunction::AddToVariableFunction()
    : AnimatorCommandFunction(kSetVariableParameters, true)
{
}

// Overrides RunInContext because the current value comes from the call's data, which Run is not
// given. The sum is written through the visual: a current 1.5 and "0.5" set 2, and without data
// the command acts like "setvariable".
void AddToVariableFunction::RunInContext(const AnimatorCall& call)
{
    const dca::Key variable = dca::GetArgumentKey(call.call, 0);
    const float current = call.data != nullptr ? call.data->GetVariable(variable) : 0.0f;
    call.visual.SetVariable(variable, current + ParsedArgument(call.call, 1));
}

std::unique_ptr<dca::CommandFunction> MakeAnimatorCommandFunction(std::string_view name)
{
    struct Entry
    {
        std::string_view name;
        std::unique_ptr<dca::CommandFunction> (*make)();
    };
    static constexpr Entry kMakers[] = {
        {"animator_attach", &Make<AnimatorAttachFunction>},
        {"animator_detach", &Make<AnimatorDetachFunction>},
        {"animator_set_orphan_on_death", &Make<AnimatorSetOrphanOnDeathFunction>},
        {"animator_interpolatefrom", &Make<AnimatorInterpolateFromFunction>},
        {"animator_forceupdate", &Make<AnimatorForceUpdateFunction>},
        {"animator_highlight", &Make<AnimatorHighlightFunction>},
        {"animator_camouflage", &Make<AnimatorCamouflageFunction>},
        {"animator_attachment", &Make<AnimatorAttachmentFunction>},
        {"animator_bind_material_param_to_bone", &Make<AnimatorBindMaterialParamToBoneFunction>},
        {"animator_bind_material_param_to_time", &Make<AnimatorBindMaterialParamToTimeFunction>},
        {"animator_object_scar", &Make<AnimatorObjectScarFunction>},
        {"trigger_object_scar", &Make<TriggerObjectScarFunction>},
        {"action_call", &Make<ActionCallFunction, true>},
        {"action_call_repeat", &Make<ActionCallRepeatFunction>},
        {"action_call_no_action_transform", &Make<ActionCallFunction, false>},
        {"attachment_replace_animator", &Make<AttachmentReplaceAnimatorFunction>},
        {"animator_scale", &Make<AnimatorScaleFunction>},
        {"set_translucent", &Make<SetTranslucentFunction>},
        {"triggerevent", &Make<TriggerEventFunction>},
        {"setstate", &Make<SetStateFunction>},
        {"setvariable", &Make<SetVariableFunction>},
        {"setrandomvariable", &Make<SetRandomVariableFunction>},
        {"addtovariable", &Make<AddToVariableFunction>},
    };
    // Catches a name added to only one of the two lists. It compares counts, not spelling: a name
    // that differs between them still compiles, and the lookup then returns null for it.
    static_assert(std::size(kMakers) == std::size(kAnimatorCommandNames));
    for (const Entry& entry : kMakers)
    {
        if (entry.name == name)
        {
            return entry.make();
        }
    }
    return nullptr;
}

bool RegisterAnimatorCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        // Leaves before g_ids is touched, so ids from an earlier registration survive a failed
        // call.
        return false;
    }
    // Must come before the loop, which overwrites g_ids: the old ids would be lost and their
    // functions could no longer be unregistered.
    UnregisterAnimatorCommandFunctions();
    for (size_t i = 0; i < std::size(kAnimatorCommandNames); ++i)
    {
        g_ids[i] = database->RegisterFunction(
            kAnimatorCommandNames[i],
            MakeAnimatorCommandFunction(kAnimatorCommandNames[i]).release());
    }
    return true;
}

void UnregisterAnimatorCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    for (size_t i = 0; i < std::size(g_ids); ++i)
    {
        if (database != nullptr && g_ids[i] != 0)
        {
            database->UnregisterFunction(kAnimatorCommandNames[i], g_ids[i]);
        }
        // Cleared even without a database, so an id from one that is gone is not used against a
        // later one.
        g_ids[i] = 0;
    }
}

size_t GetAnimatorCommandFunctionCount()
{
    size_t count = 0;
    for (const int32_t id : g_ids)
    {
        count += id != 0 ? 1 : 0;
    }
    return count;
}
}  // namespace SimVis

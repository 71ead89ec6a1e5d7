#include "game/simvis/dcacommandfunctions.h"

#include <iterator>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/commandbpdatabase.h"

namespace
{
// The argument's text as a decimal number; 0 for none or no number.
float ParsedArgument(const dca::CommandCall& call, int32_t index)
{
    return dca::KeyToFloat(dca::GetArgumentKey(call, index));
}

int32_t g_ids[std::size(SimVis::kAnimatorCommandNames)] = {};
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
    return index >= 0 && index < m_count ? m_names[index] : nullptr;
}

void AnimatorCommandFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                      dca::Context& context, dca::Data* /*data*/)
{
    if (AnimatorVisual* visual = VisualOfContext(context))
    {
        Run(call, *visual);
    }
}

namespace
{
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
    visual.SetVariable(dca::GetArgumentKey(call, 0), minimum + r * (maximum - minimum));
}

bool RegisterAnimatorCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return false;
    }
    UnregisterAnimatorCommandFunctions();
    dca::CommandFunction* functions[] = {
        new AnimatorAttachmentFunction(), new TriggerEventFunction(), new SetStateFunction(),
        new SetVariableFunction(), new SetRandomVariableFunction()};
    static_assert(std::size(functions) == std::size(kAnimatorCommandNames));
    for (size_t i = 0; i < std::size(functions); ++i)
    {
        g_ids[i] = database->RegisterFunction(kAnimatorCommandNames[i], functions[i]);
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

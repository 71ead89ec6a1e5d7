#include "game/simvis/dcacommandfunctions.h"

#include <iterator>

#include "engine/debug/fatal.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/random.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/commandbpdatabase.h"

namespace
{
const char* NameAt(const char* const* names, int32_t count, int32_t index)
{
    return index >= 0 && index < count ? names[index] : nullptr;
}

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

const char* AnimatorAttachmentFunction::GetParameterName(int32_t index) const
{
    static constexpr const char* kNames[] = {"enable", "attachment_name"};
    const char* name = NameAt(kNames, 2, index);
    if (name == nullptr)
    {
        dbFatalf("Invalid parameter index [%d] for 'animator_attachment'", index);
    }
    return name;
}

void AnimatorAttachmentFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                         dca::Context& context, dca::Data* /*data*/)
{
    AnimatorVisual* visual = VisualOfContext(context);
    if (visual == nullptr)
    {
        return;
    }
    static const dca::Key kTrue = dca::GetKey("true");
    const char* name = dca::GetString(dca::GetArgumentKey(call, 1));
    const Dictionary::Key attachment = Dictionary::Instance().GetKey(name != nullptr ? name : "");
    if (dca::GetArgumentKey(call, 0) == kTrue)
    {
        visual->RequestAttach(attachment);
    }
    else
    {
        visual->RequestDetach(attachment);
    }
}

const char* TriggerEventFunction::GetParameterName(int32_t index) const
{
    static constexpr const char* kNames[] = {"Event"};
    return NameAt(kNames, 1, index);
}

void TriggerEventFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                   dca::Context& context, dca::Data* /*data*/)
{
    if (AnimatorVisual* visual = VisualOfContext(context))
    {
        visual->TriggerEvent(dca::GetArgumentKey(call, 0));
    }
}

const char* SetStateFunction::GetParameterName(int32_t index) const
{
    static constexpr const char* kNames[] = {"StateMachine", "State"};
    return NameAt(kNames, 2, index);
}

void SetStateFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                               dca::Context& context, dca::Data* /*data*/)
{
    if (AnimatorVisual* visual = VisualOfContext(context))
    {
        visual->SetState(dca::GetArgumentKey(call, 0), dca::GetArgumentKey(call, 1));
    }
}

const char* SetVariableFunction::GetParameterName(int32_t index) const
{
    static constexpr const char* kNames[] = {"Variable", "Value"};
    return NameAt(kNames, 2, index);
}

void SetVariableFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                  dca::Context& context, dca::Data* /*data*/)
{
    if (AnimatorVisual* visual = VisualOfContext(context))
    {
        visual->SetVariable(dca::GetArgumentKey(call, 0), ParsedArgument(call, 1));
    }
}

const char* SetRandomVariableFunction::GetParameterName(int32_t index) const
{
    static constexpr const char* kNames[] = {"Variable", "Min", "Max"};
    return NameAt(kNames, 3, index);
}

void SetRandomVariableFunction::Execute(const dca::CommandCall& call, float /*lateness*/,
                                        dca::Context& context, dca::Data* /*data*/)
{
    AnimatorVisual* visual = VisualOfContext(context);
    if (visual == nullptr)
    {
        return;
    }
    const float minimum = ParsedArgument(call, 1);
    const float maximum = ParsedArgument(call, 2);
    const float r = visual->GetRandom().GetUnitInclusive();
    visual->SetVariable(dca::GetArgumentKey(call, 0), minimum + r * (maximum - minimum));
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

#pragma once

// The animator command functions that actions of animator models run: attachments by name
// ("animator_attachment"), the visual's states, variables and events ("setstate",
// "setvariable", "setrandomvariable", "triggerevent"). Each acts on the animator visual of the
// AnimatorDCAContext it runs in; in any other context it does nothing. Registered with the
// command blueprint database under their command names; the registration ids are kept so that
// unregistration takes out only these functions. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "shared/dataconditionaction/dcacontext.h"

class AnimatorDCAContext;
class AnimatorVisual;

namespace SimVis
{
// The visual of an animator context; null for any other context or a context without one.
AnimatorVisual* VisualOfContext(dca::Context& context);

// One call of a command on an animator context: what Execute was given, with the context
// known to be an animator's and its visual.
struct AnimatorCall
{
    const dca::CommandCall& call;
    float lateness;
    AnimatorDCAContext& context;
    AnimatorVisual& visual;
    dca::Data* data;
};

// What the animator command functions share: their parameter names (null beyond them), the
// visual of the context they run in, and whether they change the visual's data (what runs in
// deferred mode). Execute tests the kind of the context: in one that is no animator's (or has
// no visual) nothing happens. Commands that work on any context override Execute.
class AnimatorCommandFunction : public dca::CommandFunction
{
public:
    int32_t GetParameterCount() const final { return m_count; }
    const char* GetParameterName(int32_t index) const override;
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
    bool ModifiesContext() const final { return m_modifiesContext; }

protected:
    // A command without parameters.
    explicit AnimatorCommandFunction(bool modifiesContext)
        : m_names(nullptr), m_count(0), m_modifiesContext(modifiesContext)
    {
    }
    template <size_t N>
    AnimatorCommandFunction(const char* const (&names)[N], bool modifiesContext)
        : m_names(names), m_count(static_cast<int32_t>(N)), m_modifiesContext(modifiesContext)
    {
    }

private:
    // The call in an animator context; the default runs Run with the call and the visual.
    virtual void RunInContext(const AnimatorCall& call) { Run(call.call, call.visual); }
    virtual void Run(const dca::CommandCall& /*call*/, AnimatorVisual& /*visual*/) {}

    const char* const* m_names;
    int32_t m_count;
    bool m_modifiesContext;
};

// "animator_attachment": "enable" "true" requests the attachment named by "attachment_name",
// anything else its detachment.
class AnimatorAttachmentFunction final : public AnimatorCommandFunction
{
public:
    AnimatorAttachmentFunction();

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "triggerevent": "Event".
class TriggerEventFunction final : public AnimatorCommandFunction
{
public:
    TriggerEventFunction();

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "setstate": "StateMachine", "State".
class SetStateFunction final : public AnimatorCommandFunction
{
public:
    SetStateFunction();

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "setvariable": "Variable", "Value" (the value's text parsed as a decimal number).
class SetVariableFunction final : public AnimatorCommandFunction
{
public:
    SetVariableFunction();

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "setrandomvariable": "Variable", "Min", "Max": Min + r * (Max - Min), r drawn from the
// visual's own generator in [0, 1].
class SetRandomVariableFunction final : public AnimatorCommandFunction
{
public:
    SetRandomVariableFunction();

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "addtovariable": "Variable", "Value": the data instance's current value (0 without one) plus
// the parsed value.
class AddToVariableFunction final : public AnimatorCommandFunction
{
public:
    AddToVariableFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};

// Every command of the group, in registration order.
inline constexpr const char* kAnimatorCommandNames[] = {"animator_attach",
                                                        "animator_detach",
                                                        "animator_set_orphan_on_death",
                                                        "animator_interpolatefrom",
                                                        "animator_forceupdate",
                                                        "animator_highlight",
                                                        "animator_camouflage",
                                                        "animator_attachment",
                                                        "animator_bind_material_param_to_bone",
                                                        "animator_bind_material_param_to_time",
                                                        "animator_object_scar",
                                                        "trigger_object_scar",
                                                        "action_call",
                                                        "action_call_repeat",
                                                        "action_call_no_action_transform",
                                                        "attachment_replace_animator",
                                                        "animator_scale",
                                                        "set_translucent",
                                                        "triggerevent",
                                                        "setstate",
                                                        "setvariable",
                                                        "setrandomvariable",
                                                        "addtovariable"};

// A new function of the command of that name; null for a name not in the group.
std::unique_ptr<dca::CommandFunction> MakeAnimatorCommandFunction(std::string_view name);

// Registers one function of each name with CommandBPDatabase::Instance(); false without a
// database. A name the database has no blueprint for stays unregistered (the database traces
// it). Registering again first unregisters the earlier ones.
bool RegisterAnimatorCommandFunctions();
// Unregisters by the kept ids (nothing for the ones not registered) and forgets the ids.
void UnregisterAnimatorCommandFunctions();
// How many of the names are registered by the last registration.
size_t GetAnimatorCommandFunctionCount();
}  // namespace SimVis

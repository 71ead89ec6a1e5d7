#pragma once

// The running environment action: launches the operations and then the subactions in its
// first update (for an entity, squad or player owner only) and keeps their states as children.

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/environment.h"

class EnvironmentAction;

class EnvironmentActionState final : public ActionState
{
public:
    EnvironmentActionState(const Target& owner, const Target& target,
                           const EnvironmentAction& action,
                           FunctionalActions::ContextMapPtr environment,
                           const ActionExecuteContext& context);
    // Stops and deletes the children still running.
    ~EnvironmentActionState() override;

    // False once the duration is reached or no child runs.
    bool Update() override;
    const char* GetName() const override { return "EnvironmentActionState"; }
    void AppendDebugDetails(std::string& text) const override;

    const FunctionalActions::ContextMap& GetEnvironment() const { return *m_environment; }
    const ActionUpdater& GetChildren() const { return m_children; }

private:
    const EnvironmentAction& m_action;
    FunctionalActions::ContextMapPtr m_environment;
    ActionUpdater m_children;
    ActionExecuteContext m_context;
    int32_t m_counter = 0;
};

#pragma once

// The running gate of a RequirementAction: every update re-checks the requirements; the
// sub-actions run in the state's own updater while they hold, are stopped when they fail and
// run anew when they hold again. The state ends when its sub-actions have all ended, or at the
// first failed check when the description kills it on failed requirements.

#include <cstdint>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class RequirementAction;

class RequirementActionState final : public ActionState
{
public:
    RequirementActionState(const Target& owner, const Target& target, const RequirementAction& info,
                           const ActionExecuteContext& context);

    bool Update() override;
    const char* GetName() const override { return "RequirementActionState"; }

    // Whether the sub-actions run, their group's handle, the context and the own updater.
    void SaveState(fs::Chunky& chunky) const override;
    // Reads what SaveState wrote; throws fs::Chunky::Exception on damaged state.
    void ReadState(fs::Chunky& chunky);
    void Abandon() override { m_updater.DropWithoutStopping(); }

    bool IsActive() const { return m_active; }
    const ActionUpdater& GetUpdater() const { return m_updater; }

private:
    // The requirements for the state's own owner (kinds 1, 2 and 5 never meet them).
    bool RequirementsMet() const;

    const RequirementAction& m_info;
    ActionUpdater m_updater;
    int32_t m_handle = 0;
    bool m_active = false;
    ActionExecuteContext m_context;
};

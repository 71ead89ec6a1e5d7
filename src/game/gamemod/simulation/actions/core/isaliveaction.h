#pragma once

// Wraps a running action handed to the world without a group of its own: it forwards to the
// wrapped action, which it owns, and ends once the wrapped action's target is none or gone.

#include <memory>

#include "game/gamemod/simulation/actions/core/action.h"

class IsAliveAction final : public Action
{
public:
    explicit IsAliveAction(std::unique_ptr<Action> wrapped);

    void Stop() override { m_wrapped->Stop(); }
    void Abandon() override { m_wrapped->Abandon(); }
    bool Update() override;
    bool IsAlive() const override { return m_wrapped->IsAlive(); }
    const char* GetName() const override { return "IsAliveAction"; }
    // "Child:" and the wrapped action's debug string.
    void AppendDebugDetails(std::string& text) const override;

    const Action& GetWrapped() const { return *m_wrapped; }

private:
    std::unique_ptr<Action> m_wrapped;
};

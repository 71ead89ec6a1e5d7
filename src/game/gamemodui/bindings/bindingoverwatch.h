#pragma once

// The "overwatch" hot key: switches automatic reinforcement of the selected squad on and off.
// No widgets; active exactly when the reinforcement area is. Main thread.

#include "game/gamemodui/bindings/binding.h"

class AutoReinforceSource;

class BindingOverwatch : public Binding
{
public:
    // Loads the hot key.
    explicit BindingOverwatch(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    bool IsActive(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;

    // Null: the default (the running in-game UI). Not owned.
    void SetAutoReinforceSource(const AutoReinforceSource* source) { m_source = source; }

private:
    const AutoReinforceSource* m_source = nullptr;
};

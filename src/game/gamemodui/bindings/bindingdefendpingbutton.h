#pragma once

// The defend ping of the minimap (the clip "/defend_btn", key "defend"): the key puts the
// minimap's binding into its defend ping and makes it the targeting binding, so that the next
// pick places the ping. The minimap binding takes the ping mode through
// `BindingPingModeTarget`. Main thread.

#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"

class SFWidget;

// What the defend ping asks of the minimap's binding (the host's MiniMap field).
class BindingPingModeTarget
{
public:
    static constexpr int32_t kPingDefend = 3;

    virtual ~BindingPingModeTarget() = default;
    virtual void SetPingMode(int32_t mode) = 0;
};

class BindingDefendPingButton : public Binding
{
public:
    explicit BindingDefendPingButton(BindingHost* host);

    // Binding
    void RefreshHotkeys() override;
    // Finds the clip; its presses are the minimap's.
    bool Bind() override;
    void Unbind() override;
    // The minimap binding in defend ping mode, targeting with the ability cursor; nothing
    // without a minimap binding.
    void Execute(const BindingUpdateContext& context) override;

    SFWidget* GetDefendClip() const { return m_defendClip; }

private:
    Dictionary::Key m_path;
    SFWidget* m_defendClip = nullptr;
};

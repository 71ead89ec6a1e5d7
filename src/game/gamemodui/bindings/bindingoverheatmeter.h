#pragma once

// The overheat meter: registered with the other bindings, but no game mode shows it, so it is
// never active and never binds. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class SFWidget;

class BindingOverheatMeter : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel

    explicit BindingOverheatMeter(BindingHost* host);

    // Binding: always false.
    bool IsActive(const BindingUpdateContext& context) override;

private:
    int32_t m_frame = 0;
    bool m_shown = false;
    SFWidget* m_meter = nullptr;
};

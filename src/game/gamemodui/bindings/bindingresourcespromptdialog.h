#pragma once

// The resources prompt: the campaign's notices of requisition or power gained, or of both, in
// the resources prompt panel. Scripts' tasks call it; it updates nothing by itself. Bound only
// in campaign games. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class SFMovie;
class SFText;
class SFWidget;

class BindingResourcesPromptDialog : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 25;
    static constexpr int32_t kLayer = 6;
    // The localised texts, each with one number.
    static constexpr uint32_t kRequisitionText = 9140729;
    static constexpr uint32_t kPowerText = 9140730;
    enum Kind : int32_t
    {
        kRequisition = 0,
        kPower = 1,
    };

    explicit BindingResourcesPromptDialog(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;

    // One notice: the amount into its text, its box played from "start"; any other kind sets
    // nothing. Then the panel lays its texts out again.
    void ShowNotification(int32_t amount, int32_t kind);
    // Both amounts in the combined box.
    void ShowRequisitionAndPower(int32_t requisition, int32_t power);

    SFText* GetRequisitionText() const { return m_requisitionText; }
    SFText* GetPowerText() const { return m_powerText; }
    SFText* GetBothRequisitionText() const { return m_bothRequisitionText; }
    SFText* GetBothPowerText() const { return m_bothPowerText; }

    // The panel when it is in its layer; null otherwise.
    static SFMovie* FindPanel();

private:
    void CentreText();

    SFText* m_requisitionText = nullptr;
    SFWidget* m_requisitionBox = nullptr;
    SFText* m_powerText = nullptr;
    SFWidget* m_powerBox = nullptr;
    SFText* m_bothRequisitionText = nullptr;
    SFText* m_bothPowerText = nullptr;
    SFWidget* m_bothBox = nullptr;
};

#pragma once

// The resource bar of the selection panel: the local player's requisition, power and
// population with the two income rates, and the kickers that rise over the bar when the player
// gains requisition or power. Display only. Inactive without a local player, in survival games
// and in a campaign whose current record hides the resources; the rates stay hidden in a
// campaign whose record hides the income. Main thread.

#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"

class SFText;
class SFWidget;

class BindingResources : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    // Resource kinds of ShowKicker.
    static constexpr int32_t kKickerRequisition = 0;
    static constexpr int32_t kKickerPower = 1;
    // Localised texts: the kicker's amount, a rate per minute, population of maximum.
    static constexpr uint32_t kKickerTextId = 43400;
    static constexpr uint32_t kRateTextId = 38257;
    static constexpr uint32_t kPopulationTextId = 38254;
    // The income is kept per simulation tick; the bar shows it per minute.
    static constexpr float kTicksPerMinute = 600.0f;

    explicit BindingResources(BindingHost* host);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;

    // A gain of the local player: the kicker of the kind shows the amount (truncated) and
    // plays. Nothing for another kind or while the kicker's widgets are not bound.
    void ShowKicker(int32_t kind, float amount);

private:
    // A kicker: the clip whose timeline plays and its text.
    struct Kicker
    {
        SFWidget* clip = nullptr;
        SFText* text = nullptr;
    };

    void BindKicker(Kicker& kicker, Dictionary::Key clipPath, Dictionary::Key textPath);
    void ReleaseKicker(Kicker& kicker);

    SFText* m_requisitionText = nullptr;
    SFText* m_requisitionRateText = nullptr;
    SFText* m_powerText = nullptr;
    SFText* m_powerRateText = nullptr;
    SFText* m_populationText = nullptr;
    SFWidget* m_requisitionImage = nullptr;
    SFWidget* m_powerImage = nullptr;
    SFWidget* m_populationImage = nullptr;
    Kicker m_requisitionKicker;
    Kicker m_powerKicker;
};

#pragma once

// The requirement prompt: the message shown when the player's order misses a requirement
// (a resource, a building). The order's checks call it; it updates nothing by itself. Bound in
// every game; the box starts hidden. Main thread.

#include <cstdint>

#include "game/gamemodui/bindings/binding.h"

class LocString;
class SFText;
class SFWidget;

class BindingResourceErrorPrompt : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 26;
    static constexpr int32_t kLayer = 1;

    explicit BindingResourceErrorPrompt(BindingHost* host);

    // Binding
    bool Bind() override;
    void Unbind() override;

    // Only while both widgets are bound: shows them, sets the text (an unchanged text is not
    // sent again) and plays "requirement".
    void ShowRequirement(const LocString& text);

    SFWidget* GetRequirementBox() const { return m_requirementBox; }
    SFText* GetRequirementText() const { return m_requirementText; }

private:
    SFWidget* m_requirementBox = nullptr;
    SFText* m_requirementText = nullptr;
};

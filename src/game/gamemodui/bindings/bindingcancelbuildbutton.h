#pragma once

// The ability row's cancel-build button: shown while the local player's selected structure is
// being built. It shows the construction's progress and, in its tooltip, what cancelling gives
// back; its press destroys the construction. An extra button of the ability-button manager.
// Main thread.

#include <string>

#include "game/gamemodui/bindings/bindingcommandbutton.h"

class ConstructionExt;
class Entity;
class PropertyBagGroup;

class BindingCancelBuildButton : public BindingCommandButton
{
public:
    static constexpr uint32_t kTooltipExtra = 9106026;

    BindingCancelBuildButton(int32_t slot, BindingHost* host, const char* format);

    // Binding
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Update(const BindingUpdateContext& context) override;
    void Execute(const BindingUpdateContext& context) override;
    // BindingCommandButton: the structure's "hotkey_name".
    const char* GetHotkeyName() const override;

    const PropertyBagGroup* GetStructure() const { return m_structure; }
    const std::string& GetIconPath() const { return m_iconPath; }

private:
    const PropertyBagGroup* m_structure = nullptr;
    std::string m_iconPath;
};

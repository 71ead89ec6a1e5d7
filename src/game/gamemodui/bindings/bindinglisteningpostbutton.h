#pragma once

// The ability row's listening-post button: shown for a strategic point that the local
// player's team holds (captured, state 3) with nothing built on it, when the player's race
// may build a listening post there. Its press orders the listening post onto the point. An
// extra button of the ability-button manager. Main thread.

#include <string>

#include "game/gamemodui/bindings/bindingcommandbutton.h"

class Entity;
class ModPlayer;
class PropertyBagGroup;

// The listening post the player's race may build on the point; null for another entity, a
// player without a race or a point that offers none.
const PropertyBagGroup* FindListeningPostStructure(const Entity* point, const ModPlayer* player);

class BindingListeningPostButton : public BindingCommandButton
{
public:
    static constexpr uint32_t kTooltipTitle = 9058236;
    static constexpr uint32_t kTooltipText = 9101538;
    static constexpr uint32_t kTooltipExtra = 9108368;
    static constexpr int32_t kCapturedState = 3;

    BindingListeningPostButton(int32_t slot, BindingHost* host, const char* format);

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

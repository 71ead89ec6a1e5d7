#pragma once

// The command button of one structure that the selection can build: the structure's icon in
// its slot and its tooltip (name, texts and cost for the local player). Structures that build
// themselves sit in the global row, the others in the ability row. The ability-button manager
// sets its preferred slot from the structure's "icon_index". Main thread.

#include <cstdint>
#include <string>

#include "game/gamemodui/bindings/bindingcommandbutton.h"

class Player;
class PropertyBagGroup;

// The icon of a structure's button: its UI texture folder, then "icon_abilities/global/" for a
// self-constructing structure or "icon_abilities/build/", then its icon name; empty without UI
// data.
std::string MakeStructureIconPath(const PropertyBagGroup* structure);
// The structure's key-binding name ("hotkey_name" of its UI texts); null without one.
const char* GetStructureHotkeyName(const PropertyBagGroup* structure);

class BindingBuildButton : public BindingCommandButton
{
public:
    BindingBuildButton(int32_t slot, BindingHost* host, const char* format,
                       const PropertyBagGroup* structure);

    // Binding: the button with the structure's icon and tooltip.
    bool Bind() override;
    // BindingCommandButton
    const char* GetHotkeyName() const override;

    const PropertyBagGroup* GetStructure() const { return m_structure; }
    // The player whose costs the tooltip shows; null shows the base cost.
    void SetPlayer(const Player* player) { m_player = player; }

private:
    const PropertyBagGroup* m_structure;
    const Player* m_player = nullptr;
};

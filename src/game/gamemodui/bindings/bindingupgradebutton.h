#pragma once

// The command button of one upgrade or hero wargear item in the wargear panel: the item's icon
// in the numbered clip of its slot, enabled while the owner may produce it, and a press (or its
// hot key) that orders it for the selected owner through the command proxy. Made, kept and
// driven by the commander-wargear binding, which also reads its hot key. Main thread.

#include <cstdint>
#include <string>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemodui/bindings/bindingcommandbutton.h"

class ProductionItem;
class PropertyBagGroup;
class UpgradeBag;

// The upgrade data of an upgrade blueprint; null for a null blueprint or a group of another
// type.
const UpgradeBag* FindUpgradeData(const PropertyBagGroup* blueprint);

class BindingUpgradeButton : public BindingCommandButton
{
public:
    // The modes a button is made in.
    static constexpr int32_t kUpgradeMode = 0;
    static constexpr int32_t kHeroWargearMode = 1;

    // The item is read here, not kept: the button keeps its kind, blueprint and hot-key name.
    BindingUpgradeButton(int32_t slot, BindingHost* host, const char* format,
                         const ProductionItem& item, int32_t mode);

    // Command button: the item's hot-key name; null when it has none.
    const char* GetHotkeyName() const override;

    // Binding
    // While the selection has an owner (a single entity, else the first active squad).
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    // Enabled while the owner may produce the item.
    void Update(const BindingUpdateContext& context) override;
    // Orders the upgrade for the owner.
    void Execute(const BindingUpdateContext& context) override;

    // Whether the button was made for this item.
    bool IsMadeFor(const ProductionItem& item) const;
    int32_t GetKind() const { return m_kind; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    int32_t GetMode() const { return m_mode; }

    // The owner the selection gives; empty when none.
    static ConstOwnerPointer SelectionOwner(const BindingUpdateContext& context);

private:
    int32_t m_kind;
    const PropertyBagGroup* m_blueprint;
    int32_t m_mode;
    std::string m_hotkeyName;
};

#pragma once

// The command button of one upgrade or hero wargear item in the wargear panel: the item's icon
// in the numbered clip of its slot, shown while the single selected owner may be offered the
// item (or has it queued), enabled unless the production check names a blocking reason, with
// the item's tooltip (texts, costs, time, unmet requirements), the purchased and hint marks, and
// a press (or its hot key) that orders it for the owner through the command proxy or reports
// why it cannot. Made, kept and driven by the commander-wargear binding, which also reads its
// hot key. Main thread.

#include <cstdint>
#include <string>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/production/productionqueue.h"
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

    // The item is read here, not kept: the button keeps its kind, blueprint, hot-key name and
    // tooltip texts, and finds the item again in the owner's queue for costs and time.
    BindingUpgradeButton(int32_t slot, BindingHost* host, const char* format,
                         const ProductionItem& item, int32_t mode);

    // The hint list of the blueprint hints that marks upgrade buttons.
    static constexpr int32_t kUpgradeHintType = 1;

    // Command button: with grid keys on, an upgrade-mode button's row key (slot / 3 of the
    // upgrade keys) and a hero-wargear button's cell key (slot of the hero-upgrade grid); with
    // grid keys off the item's hot-key name. Null when there is none.
    const char* GetHotkeyName() const override;

    // Binding
    // False unless the selection has a single owner; true while the owner's production queue
    // holds the item; false for a blueprint without multiplayer usage; otherwise false when
    // the production check names reason 2 or 11.
    bool IsActive(const BindingUpdateContext& context) override;
    // The button with the upgrade's icon (none without upgrade data) and its purchased mark.
    bool Bind() override;
    void Unbind() override;
    // Enabled while the selection takes orders unless a reason is 0, 1, 2, 8, 9, 11, 13 or
    // 14; the tooltip; the purchased mark (hero wargear the squad owns); hidden while the
    // first reason is 13; the hint mark.
    void Update(const BindingUpdateContext& context) override;
    // While the selection takes orders: orders the upgrade for the owner when the check allows
    // it, else reports the reasons.
    void Execute(const BindingUpdateContext& context) override;

    // Whether the button was made for this item.
    bool IsMadeFor(const ProductionItem& item) const;
    int32_t GetKind() const { return m_kind; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    int32_t GetMode() const { return m_mode; }

    // The owner the selection gives: the selected entity, else the only active squad; empty
    // when the selection has neither.
    static ConstOwnerPointer SelectionOwner(const BindingUpdateContext& context);
    // Whether a reason of the list blocks a press (0, 1, 2, 8, 9, 11, 13, 14).
    static bool HasBlockingReason(const ProductionReasonList& reasons);
    // Whether the purchased mark showed at the last update.
    bool IsPurchased() const { return m_purchased; }
    SFWidget* GetPurchasedClip() const { return m_purchasedClip; }

private:
    // The owner's production-queue item of this button's kind and blueprint; null when the
    // owner has no queue or the queue no longer offers it.
    const ProductionItem* FindItem(const ConstOwnerPointer& owner) const;
    // Whether the owner's predicted queue holds an order of the blueprint.
    bool IsQueued(const BindingUpdateContext& context, const ConstOwnerPointer& owner) const;
    void FillTooltip(const ConstOwnerPointer& owner, const ProductionReasonList& reasons);

    int32_t m_kind;
    const PropertyBagGroup* m_blueprint;
    int32_t m_mode;
    std::string m_hotkeyName;
    LocString m_screenName;
    LocString m_briefText;
    LocString m_helpText;
    SFWidget* m_purchasedClip = nullptr;  // valid while bound
    bool m_purchased = false;
};

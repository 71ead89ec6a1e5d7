#pragma once

// The wargear panel of the selection panel ("/wargear"). For a selected hero squad outside
// campaign games it shows the hero's equipped weapon, armour and accessory (in the own or the
// enemy slots) and up to twelve buttons for the wargear the hero may still buy; for any other
// single selection, and for every selection in campaign games, the twelve buttons offer the
// owner's upgrades. One of four frames tells the case. The buttons are child upgrade buttons
// the binding makes, reuses and drives itself; they are refilled on a full refresh (a new
// selection, Bind, or a request of the in-game interface) and otherwise driven only when a
// child update was asked for. Main thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemodui/bindings/binding.h"

class BindingUpgradeButton;
class Entity;
class ProductionItem;
class SFButton;
class SFText;
class SFWidget;

class BindingCommanderWargear : public Binding
{
public:
    static constexpr int32_t kPanelSlot = 0;  // the selection panel
    static constexpr int32_t kButtons = 12;
    static constexpr const char* kButtonFormat = "/wargear/panel/button_wargear%02i";
    static constexpr int32_t kEquippedTooltipKind = 2;
    // The equipped slots by the wargear's slot type, own side then enemy side.
    static constexpr int32_t kEquippedSlots = 3;

    // Whether the current campaign's data lets the panel offer upgrades.
    using CampaignUpgradesShown = std::function<bool()>;
    using ItemList = std::vector<const ProductionItem*>;

    // `campaignUpgrades` null: no campaign data offers upgrades.
    explicit BindingCommanderWargear(BindingHost* host,
                                     CampaignUpgradesShown campaignUpgrades = nullptr);
    ~BindingCommanderWargear() override;

    // Binding
    void RefreshHotkeys() override;
    bool IsActive(const BindingUpdateContext& context) override;
    bool Bind() override;
    void Unbind() override;
    void Update(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;

    // Marks for the in-game interface: a full refresh, or a drive of the children.
    void SetNeedsRefresh() { m_needsRefresh = true; }
    void SetNeedsChildUpdate() { m_needsChildUpdate = true; }
    bool NeedsRefresh() const { return m_needsRefresh; }
    // Set by the event cues (on the event thread) when the local player's units are under
    // attack; cleared by whoever has shown it.
    void SetAttacked(bool attacked) { m_attacked.store(attacked, std::memory_order_relaxed); }
    bool IsAttacked() const { return m_attacked.load(std::memory_order_relaxed); }

    const std::vector<BindingUpgradeButton*>& GetUpgradeButtons() const { return m_upgradeButtons; }
    const std::vector<BindingUpgradeButton*>& GetWargearButtons() const { return m_wargearButtons; }
    const std::vector<uint32_t>& GetHeroSquads() const { return m_heroSquads; }
    uint32_t GetShownHero() const { return m_shownHero; }

    // Shared with the observer player list.
    // The items of `items` the selection may see for the owner, appended in order; nothing for
    // a null list.
    static void CollectShownItems(const BindingUpdateContext& context,
                                  const ConstOwnerPointer& owner,
                                  const ProductionQueue::ItemList* items, ItemList& out);
    // The highest tech tier (0-based) among the upgrades the entity's queue offers that it has
    // already researched; 0 for no entity, no queue or none researched.
    static uint32_t GetHQTier(const Entity* entity, const BindingUpdateContext& context);

private:
    using ButtonList = std::vector<BindingUpgradeButton*>;

    void RebuildHeroSquads(const BindingUpdateContext& context);
    void RefreshUpgrades(const BindingUpdateContext& context, const ConstOwnerPointer& owner,
                         int32_t kind);
    void RefreshHeroWargear(const BindingUpdateContext& context, const ConstOwnerPointer& owner);
    void ShowEquipped(const BindingUpdateContext& context, const ProductionItem& item,
                      int32_t slotType);
    void DriveChildren(const BindingUpdateContext& context);
    // Takes the child made for the item out of `old`, or makes one; null when none fits.
    BindingUpgradeButton* TakeOrMake(ButtonList& old, const ProductionItem& item, int32_t slot,
                                     int32_t mode);
    static void DeleteButtons(ButtonList& buttons);

    CampaignUpgradesShown m_campaignUpgrades;
    std::array<SFButton*, kEquippedSlots> m_ownEquipped{};
    std::array<SFButton*, kEquippedSlots> m_enemyEquipped{};
    SFWidget* m_panelRoot = nullptr;
    SFWidget* m_frame = nullptr;
    SFWidget* m_frame2 = nullptr;
    SFWidget* m_enemyFrame = nullptr;
    SFWidget* m_enemyFrame2 = nullptr;
    ButtonList m_upgradeButtons;  // owned
    ButtonList m_wargearButtons;  // owned
    std::array<SFText*, kButtons> m_hotkeyTexts{};
    std::vector<uint32_t> m_heroSquads;
    uint32_t m_shownHero;
    uint32_t m_lastSelected;
    bool m_lastSelectedIsEntity = false;
    bool m_needsRefresh = true;
    bool m_needsChildUpdate = true;
    std::atomic<bool> m_attacked{false};
};

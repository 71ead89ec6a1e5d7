#pragma once

// The production items that buy an upgrade: for an entity (item kind 0, a producer whose
// blueprint has "upgrade_ext"), for a squad (kind 2) and for a player (kind 4). Each reads the
// upgrade's "upgrade_bag" at every call and hands the order to the upgrade container that the
// bag's "owner_type" names: queued there while it waits (GE_UpgradeStarted), taken out on a
// cancel (GE_UpgradeCancelled), begun once the container has it queued (its
// "while_constructing_actions" run), and completed by the container (GE_UpgradeComplete, the
// upgrade applied). An entity or squad that applied a wargear upgrade before pays its re-equip
// cost, energy and time. A refused order tells GE_SquadProduction (3 for a full queue, else 5).

#include <memory>
#include <vector>

#include "game/gamemod/simulation/production/productionitem.h"

class UpgradeBag;
class UpgradeContainer;

class UpgradeProductionItem : public ProductionItem
{
public:
    explicit UpgradeProductionItem(const PropertyBagGroup* upgrade)
        : UpgradeProductionItem(PITEM_Upgrade, upgrade)
    {
    }

    Kind GetKind() const override { return m_kind; }
    const PropertyBagGroup* GetBlueprint() const override { return m_upgrade; }
    int32_t GetBuildTime(const ProductionOwner& owner) const override;
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner& owner) const override;
    float GetEnergyCost(const ProductionOwner& owner) const override;
    PopulationPair GetPopulationCost(const ProductionOwner& owner) const override;
    // The bag's "requirements"; met without a bag.
    bool CheckRequirements(const ProductionOwner& owner, int32_t mask) const override;
    void CollectUnmetRequirements(const ProductionOwner& owner, RequirementVector& out,
                                  int32_t limit) const override;
    // The first slot item the bag's "actions" answer.
    const PropertyBagGroup* GetActionQueryResult(const ProductionOwner& owner) const override;
    // The bag's "ui_info".
    const UIInfoData* GetUIInfo() const override;

    // 14 for another owner kind (an entity without "upgrade_ext" too) or no container, else
    // the container's CanApply with the copies of the upgrade queued at the producer (kinds 0,
    // 2 and 4; none without a queue).
    int32_t CanProduce(const ProductionOwner& owner, bool instant) const override;
    void OnQueued(const ProductionOwner& owner) const override;
    void OnRejected(const ProductionOwner& owner, int32_t reason) const override;
    void OnRemoved(const ProductionOwner& owner) const override;
    // 15 once the container has the upgrade queued, else 14.
    int32_t CanBegin(const ProductionOwner& owner, bool instant) const override;
    void OnBegin(const ProductionOwner& owner) const override;
    int32_t Complete(const ProductionOwner& owner, const Math::Vector3f* location,
                     bool instant) const override;

    // The container the bag's owner type names for the owner; null for another owner kind.
    UpgradeContainer* FindContainer(const ProductionOwner& owner) const;

protected:
    UpgradeProductionItem(Kind kind, const PropertyBagGroup* upgrade)
        : m_kind(kind), m_upgrade(upgrade)
    {
    }

private:
    const UpgradeBag* Bag() const;
    bool AcceptsOwner(const ProductionOwner& owner) const;
    bool IsReequip(const ProductionOwner& owner) const;
    uint32_t UpgradeID() const;

    Kind m_kind;
    const PropertyBagGroup* m_upgrade;
};

class SquadUpgradeProductionItem final : public UpgradeProductionItem
{
public:
    explicit SquadUpgradeProductionItem(const PropertyBagGroup* upgrade)
        : UpgradeProductionItem(PITEM_SquadUpgrade, upgrade)
    {
    }
};

class PlayerUpgradeProductionItem final : public UpgradeProductionItem
{
public:
    explicit PlayerUpgradeProductionItem(const PropertyBagGroup* upgrade)
        : UpgradeProductionItem(PITEM_PlayerUpgrade, upgrade)
    {
    }
};

// The producible upgrade lists: kind 0 from an entity's "upgrade_ext" slot lists (each slot
// kind in turn, each list in order), kind 2 from a squad's "squad_upgrade_ext" list, kind 4
// through GatherPlayerUpgradeItems.
void BuildUpgradeItems(ProductionItem::Kind kind, const ConstOwnerPointer& owner,
                       std::vector<std::unique_ptr<ProductionItem>>& out);
// For a player owner, one player upgrade item per upgrade of its race's "race_bag" list, in
// order; nothing for other owners or a player without a race.
void GatherPlayerUpgradeItems(std::vector<std::unique_ptr<ProductionItem>>& out,
                              const ConstOwnerPointer& owner);

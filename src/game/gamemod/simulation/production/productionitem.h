#pragma once

// One thing an owner can produce (an upgrade, a squad to spawn, a squad upgrade, a
// reinforcement or a player upgrade), as the production queue and its entries see it. The
// items themselves are built by the producible-list builders.

#include <cstdint>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Player;
class PropertyBagGroup;

// Production result codes shared by the items and the queues.
enum ProductionResult : int32_t
{
    PR_NotProducible = 0,        // not in the queue's lists, or removed for the player
    PR_UsageRequirements = 1,    // requirements for use are not met
    PR_DisplayRequirements = 2,  // requirements for display are not met
    PR_CannotAfford = 3,         // followed by 4 + the first short resource, or energy alone
    PR_NeedRequisition = 4,      // 4..7 by resource kind
    PR_PopulationCap = 8,
    PR_MaxCount = 9,
    PR_QueueFull = 10,     // five orders with a build time are queued
    PR_LimitReached = 11,  // a limit is reached or the item is already queued
    PR_NotAvailable = 13,  // locked for the player, or the producer refuses
    PR_NoValidOwner = 14,
    PR_Allowed = 15,
};

// A producer with its player: the owner's player, none when the owner has none and none for a
// player owner.
struct ProductionOwner
{
    ConstOwnerPointer owner;
    const Player* player = nullptr;

    static ProductionOwner Of(const ConstOwnerPointer& owner);
};

class ProductionItem
{
public:
    enum Kind : int32_t
    {
        PITEM_Upgrade = 0,
        PITEM_Spawn = 1,
        PITEM_SquadUpgrade = 2,
        PITEM_SquadReinforce = 3,
        PITEM_PlayerUpgrade = 4,
    };
    static constexpr int32_t kKindCount = 5;

    virtual ~ProductionItem() = default;

    virtual Kind GetKind() const = 0;
    // In ticks.
    virtual int32_t GetBuildTime(const ProductionOwner& owner) const = 0;
    // The wait after the build, in ticks: a spawn item's post-spawn delay, 0 for upgrades.
    virtual int32_t GetPostProductionDelay(const ProductionOwner& owner) const = 0;
    // The blueprint the item makes or applies; null for none.
    virtual const PropertyBagGroup* GetBlueprint() const { return nullptr; }
    // What one order costs its player, the owner squad's energy, and the population it takes
    // while it is built; none by default.
    virtual ResourceAmount GetCost(const ProductionOwner& /*owner*/) const { return {}; }
    virtual float GetEnergyCost(const ProductionOwner& /*owner*/) const { return 0.0f; }
    virtual PopulationPair GetPopulationCost(const ProductionOwner& /*owner*/) const { return {}; }
    // How many orders of the blueprint the queue may hold; -1 (the default) for no limit.
    virtual int32_t GetMaxCount(const ProductionOwner& /*owner*/) const { return -1; }

    // The queue's checks and hand-offs, each answering a production result where it answers.
    // By default an item may be produced and started at once and needs nothing done.
    virtual int32_t CanProduce(const ProductionOwner& /*owner*/) const { return PR_Allowed; }
    // Queued: the item takes what it costs (its queue-time effects).
    virtual void OnQueued(const ProductionOwner& /*owner*/) const {}
    // Leaves the queue, done or cancelled: what OnQueued took is given back unless done.
    virtual void Release(const ProductionOwner& /*owner*/, bool /*completed*/) const {}
    virtual int32_t CanStart(const ProductionOwner& /*owner*/) const { return PR_Allowed; }
    virtual void OnStart(const ProductionOwner& /*owner*/) const {}
    // The build time is over: the item's effect (a squad made, an upgrade applied).
    virtual int32_t Complete(const ProductionOwner& /*owner*/) const { return PR_Allowed; }
};

#pragma once

// One thing an owner can produce (an upgrade, a squad to spawn, a squad upgrade, a
// reinforcement or a player upgrade), as the production queue and its entries see it. The
// items themselves are built by the producible-list builders.

#include <cstdint>
#include <string_view>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Player;
class PropertyBagGroup;
struct UIInfoData;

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
    PR_QueueFull = 10,            // five orders with a build time are queued
    PR_LimitReached = 11,         // a limit is reached or the item is already queued
    PR_OutOfReinforceRange = 12,  // the squad is not where it may be reinforced
    PR_NotAvailable = 13,         // locked for the player, or the producer refuses
    PR_NoValidOwner = 14,
    PR_Allowed = 15,
};

// A player's production availability of a blueprint (ModMatchRules::GetProductionAvailability).
enum ProductionAvailability : int32_t
{
    PA_Locked = 0,
    PA_Unlocked = 1,  // its requirements are skipped
    PA_Removed = 2,
    PA_Default = 3,
};
// Whether the player has the blueprint unlocked outright; false without a player.
bool IsProductionUnlocked(const Player* player, const PropertyBagGroup* blueprint);

// A producer with its player: the owner's player, none when the owner has none and none for a
// player owner.
struct ProductionOwner
{
    ConstOwnerPointer owner;
    const Player* player = nullptr;

    static ProductionOwner Of(const ConstOwnerPointer& owner);
};

// The player that controls an order for the owner, given the commanding player or none: none
// for no owner; for an owner with a player, the commanding player when one is given, else the
// owner's own; for an ownerless entity whose blueprint has "control_override_ext", the
// commanding player; otherwise none. It trusts the commanding player: the command handlers
// refuse the orders of a player who may not command the owner before any queue sees them (the
// production extension another player's unless the producer has "control_override_ext" or the
// game is a campaign, the squad's extension any but its owner's, and a player's own queue
// takes only that player's).
const Player* ResolveControllingPlayer(const ConstOwnerPointer& owner, const Player* commanding);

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
    // The reasons a requirement list is checked for (a mask).
    enum RequirementReason : int32_t
    {
        RR_Usage = 1,
        RR_Display = 2,
        RR_Produce = 4,
    };
    // The string ids of the kind names (GetKindName).
    static constexpr uint32_t kUpgradeKindName = 38287;
    static constexpr uint32_t kReinforceKindName = 38288;
    static constexpr uint32_t kSpawnKindName = 38289;

    virtual ~ProductionItem() = default;

    virtual Kind GetKind() const = 0;
    // The string id naming the kind of item.
    virtual uint32_t GetKindName() const { return kUpgradeKindName; }
    // In ticks; 0 or less produces at once.
    virtual int32_t GetBuildTime(const ProductionOwner& owner) const = 0;
    // The updates to wait after the build: a spawn item's post-spawn delay, 0 for the others.
    virtual int32_t GetPostProductionCount(const ProductionOwner& owner) const = 0;
    // The blueprint the queue matches orders against; null for none.
    virtual const PropertyBagGroup* GetBlueprint() const { return nullptr; }
    // The file name of the item's own blueprint; empty without one.
    virtual std::string_view GetName() const;
    // GetName's key in the sync token's dictionary (invalid for an empty name); overridden
    // together with GetName.
    virtual Dictionary::Key GetSyncName() const;
    // What one order costs its player, the owner squad's energy, and the population it takes
    // while it is built; none by default.
    virtual ResourceAmount GetCost(const ProductionOwner& /*owner*/) const { return {}; }
    virtual float GetEnergyCost(const ProductionOwner& /*owner*/) const { return 0.0f; }
    virtual PopulationPair GetPopulationCost(const ProductionOwner& /*owner*/) const { return {}; }
    // How many orders of the blueprint the queue may hold; -1 (the default) for no limit.
    virtual int32_t GetMaxCount(const ProductionOwner& /*owner*/) const { return -1; }
    // The item's requirements for the reasons of the mask (RequirementReason); met by default.
    virtual bool CheckRequirements(const ProductionOwner& /*owner*/, int32_t /*mask*/) const
    {
        return true;
    }
    // For the user interface: appends the requirements the owner does not meet, at most `limit`
    // entries in `out` (-1 unlimited); nothing by default and nothing for a blueprint made
    // available to the player outright.
    virtual void CollectUnmetRequirements(const ProductionOwner& /*owner*/,
                                          RequirementVector& /*out*/, int32_t /*limit*/) const
    {
    }
    // The first answer of the item's actions to the slot-item query (AQ_Item); null for none.
    virtual const PropertyBagGroup* GetActionQueryResult(const ProductionOwner& /*owner*/) const
    {
        return nullptr;
    }
    // The user-interface record of the item's blueprint; null without one.
    virtual const UIInfoData* GetUIInfo() const { return nullptr; }

    // The queue's checks and hand-offs, each answering a production result where it answers.
    // `instant` is set during an instant production (InstantProduce). By default an item may
    // be produced and begun at once and needs nothing done.
    virtual int32_t CanProduce(const ProductionOwner& /*owner*/, bool /*instant*/) const
    {
        return PR_Allowed;
    }
    // Queued: the item takes what it holds while it waits (an upgrade marked queued).
    virtual void OnQueued(const ProductionOwner& /*owner*/) const {}
    // An order the enqueue checks refused, with the first reason.
    virtual void OnRejected(const ProductionOwner& /*owner*/, int32_t /*reason*/) const {}
    // Cancelled, or at the end of an instant production: what OnQueued took is given back.
    virtual void OnRemoved(const ProductionOwner& /*owner*/) const {}
    virtual int32_t CanBegin(const ProductionOwner& /*owner*/, bool /*instant*/) const
    {
        return PR_Allowed;
    }
    virtual void OnBegin(const ProductionOwner& /*owner*/) const {}
    // Every update while the order is at the head.
    virtual void OnProgress(const ProductionOwner& /*owner*/) const {}
    // The build time is over: the item's effect (a squad made, an upgrade applied, a member
    // added), at the order's location when it has one. 15 when done.
    virtual int32_t Complete(const ProductionOwner& /*owner*/, const Math::Vector3f* /*location*/,
                             bool /*instant*/) const
    {
        return PR_Allowed;
    }
    // A completion that answered `code`; `first` only on the first attempt.
    virtual void OnCompleteFailed(const ProductionOwner& /*owner*/, bool /*first*/,
                                  int32_t /*code*/) const
    {
    }
};

// Produces the item at once, outside any queue and without payment: CanProduce (nothing
// happens when it refuses), then CompleteInstantly without a location.
bool InstantProduce(const ProductionItem& item, const ProductionOwner& owner);
// OnQueued, CanBegin and, when that allows it, Complete at the location (OnCompleteFailed when
// it fails), then OnRemoved; every call as an instant production. True only when Complete
// answered 15.
bool CompleteInstantly(const ProductionItem& item, const ProductionOwner& owner,
                       const Math::Vector3f* location);

// The cap type (CT_Personnel 0, CT_Vehicle 1) the player's population would pass with
// `needed` added; -1 when it fits or the player's population is not known.
int32_t FindPopulationOverflow(const Player* player, const PopulationPair& needed);
// A build time in ticks from a modified float: truncated toward zero within +-1e6 ticks; 0 for
// a value that is not finite.
int32_t ClampToTicks(float ticks);
// GE_SquadProduction with the notice for the owner's squad (none for another owner kind).
void SendSquadProductionNotice(const ProductionOwner& owner, int32_t notice);

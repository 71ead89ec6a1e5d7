#pragma once

// The computer player's record of one producer it may use: an entity with a production queue,
// a squad with a squad production queue, or the player itself. A production task takes it
// while it orders from it, so two tasks never use one producer at once; the orders go through
// the record's own command sender.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/airesource.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AIClassRating;
class CommandProxy;
class Player;
class PropertyBagGroup;

// What one production task of the host orders: an item kind and its blueprint.
struct AIProductionRequest
{
    int32_t kind = 0;
    const PropertyBagGroup* blueprint = nullptr;
};

class AIProductionQueue : public AIResource
{
public:
    // Refusal codes of a production check.
    using Reasons = ProductionReasonList;
    static constexpr int32_t kNoItem = 0x7FFFFFFF;

    // `player` is the computer player's player, whose producers the record may use; the sender
    // issues through `proxy`, which outlives the record.
    AIProductionQueue(const ConstOwnerPointer& owner, AIManagerBase* manager, AIPlayer* host,
                      const Player* player, CommandProxy& proxy);
    ~AIProductionQueue() override;

    int32_t GetType() const override { return AIOT_ProductionQueue; }
    // The owner is an entity, a squad or a player that exists and belongs to (is) the
    // computer player's player.
    bool IsValid() const override;

    const ConstOwnerPointer& GetOwnerPointer() const { return m_owner; }
    AICommandSenderImp& GetSender() { return m_sender; }
    // The owner's production queue; null for another owner or without one.
    const ProductionQueue* GetProductionData() const;
    // The blueprint the producer is making now; null when invalid or idle.
    const PropertyBagGroup* GetCurrentProduction() const;
    // Whether the owner can produce the blueprint of the kind now; the refusals are written to
    // `reasons` otherwise. False for an owner that is no entity, squad or player.
    bool ValidateProduction(int32_t kind, const PropertyBagGroup* blueprint,
                            Reasons& reasons) const;
    // The index of the blueprint in the owner's list of the kind; kNoItem when invalid,
    // without production data or not offered.
    int32_t FindItemIndex(int32_t kind, const PropertyBagGroup* blueprint) const;
    // The requests that order an item this queue offers.
    uint32_t CountQueuedRequests(const std::vector<AIProductionRequest>& requests) const;

private:
    ConstOwnerPointer m_owner;
    uint32_t m_playerID;
    CommandProxy* m_proxy;
    AICommandSenderImp m_sender;
};

// Every refusal is one that time can mend (3 to 10, 12, 15); an empty list passes.
bool CanProduceEventually(const AIProductionQueue::Reasons& reasons);
// Every refusal is 15; an empty list passes.
bool CanProduceNow(const AIProductionQueue::Reasons& reasons);
// The cost of an item of the kind for the owner: the upgrade's cost (kinds 0, 2, 4), the
// squad's loadout (1), the reinforcement (3); zero otherwise or without a blueprint.
ResourceAmount GetProductionCost(int32_t kind, const ConstOwnerPointer& owner,
                                 const PropertyBagGroup* blueprint);
// The item is gone from what the owner can order: no live player, no queue, not offered, or
// none left of it.
bool IsProductionItemUnavailable(const ConstOwnerPointer& owner, int32_t kind,
                                 const PropertyBagGroup* blueprint);
// The queue's first entry is an item of that kind and blueprint.
bool IsFirstInProductionQueue(const ProductionQueue* queue, int32_t kind,
                              const PropertyBagGroup* blueprint);
// Adds the tuning ratings of the squad blueprints that the requests of the kind order.
void SumQueuedSquadRatings(const std::vector<AIProductionRequest>& requests, int32_t kind,
                           AIClassRating& rating);

#pragma once

// What a player command hands over to subsystems of their own: structure placement, ability
// use, player upgrades and their removal, slot items, production, hero resurrection, the
// computer players and the presentation of a ping or a failed placement. Player commands check
// the sender, the kind, the cheat rules and the blueprints, then call these with records that
// were read whole. The default places structures through the player's construction plans (and
// tells the HUD of a failed placement), queues and cancels player upgrades in the player's
// production queue, uses the player's abilities, removes its upgrades and slot items and
// does nothing else: each subsystem installs its own as it is built (tests
// install doubles). Simulation thread, except the presentation (main thread, through a task).

#include <cstdint>

#include "engine/math/vector.h"

class ModPlayer;
class PropertyBagGroup;
class Squad;
struct AbilityCommandData;
struct AbilityIdData;
struct AbilityTargetListData;
struct StructurePlacementData;

class PlayerCommandServices
{
public:
    virtual ~PlayerCommandServices() = default;

    // Structure, fence and field placement (kind 0, 1, 2; `instant`, already gated by the
    // cheat rules, places it free of cost): OrderStructureConstruction.
    virtual void PlaceStructure(ModPlayer& player, int32_t kind, const PropertyBagGroup& structure,
                                const StructurePlacementData& placement, bool instant, bool queued);
    // Ability use through the player's ability container: on the player itself (kind 25,
    // `cheat` as gated by the cheat rules: no cost), or on the targets of one of the records of
    // kinds 26 to 29 (every target given set). Unless `skipAvailability`, the player must be
    // able to use the ability on those targets (CanUseAbility with the ownership check).
    virtual void UseAbility(ModPlayer& player, const PropertyBagGroup& ability, bool cheat);
    virtual void UseAbilityOnTargets(ModPlayer& player, const PropertyBagGroup& ability,
                                     const AbilityCommandData* single,
                                     const AbilityTargetListData* list, bool cheat,
                                     bool skipAvailability);
    // A player upgrade through the player's production queue (nothing without one): queued for
    // the player, or produced at once. An upgrade the queue does not offer is produced at once
    // only with `allowUnoffered` (cheats) and never queued, since a queued entry must name an
    // item of the queue (a loaded game finds it there again).
    virtual void ProduceUpgrade(ModPlayer& player, const PropertyBagGroup& upgrade, bool instant,
                                bool allowUnoffered);
    // The completed player upgrade of that id leaves the player's upgrades (its counts with
    // it); nothing when the player has none.
    virtual void RemoveUpgrade(ModPlayer& player, uint32_t upgradeID);
    // The first slot of the player's slot items holding the item is emptied.
    virtual void RemoveSlotItem(ModPlayer& player, const PropertyBagGroup& item);
    // The player's production queue cancels the entry of that id.
    virtual void CancelProduction(ModPlayer& player, uint32_t itemID);
    // The player pays for every downed hero of the squad it can afford.
    virtual void ResurrectHero(ModPlayer& /*player*/, const Squad& /*squad*/,
                               const Math::Vector3f& /*position*/)
    {
    }
    // Tells the computer player of `playerID`, when one controls it, of a ping: through the
    // handler the computer players install (nothing without one).
    virtual void NotifyComputerPlayerPing(uint32_t playerID, const Math::Vector3f& position,
                                          int32_t kind);
    using ComputerPlayerPingHandler = void (*)(uint32_t playerID, const Math::Vector3f& position,
                                               int32_t kind);
    // Null removes the handler.
    static void SetComputerPlayerPingHandler(ComputerPlayerPingHandler handler);
    // The ping's presentation: whether the HUD has a minimap, the ping sound, a minimap ping.
    virtual bool HasMinimap() const { return false; }
    virtual void PlaySound(const char* /*name*/) {}
    virtual void ShowMinimapPing(const Math::Vector3f& /*position*/, int32_t /*kind*/) {}
    // A failed structure placement's presentation: the HUD's placement feedback and its event
    // cue, each told the player, the structure and where it was to stand.
    virtual void ShowPlacementFeedback(uint32_t /*playerID*/, const PropertyBagGroup& /*structure*/,
                                       const Math::Vector3f& /*position*/)
    {
    }
    virtual void CuePlacementFailure(uint32_t /*playerID*/, const PropertyBagGroup& /*structure*/,
                                     const Math::Vector3f& /*position*/)
    {
    }

    // Hands a failed placement to the presentation (ShowPlacementFeedback, then
    // CuePlacementFailure) as a call on the animator hand-off, run at the session's frame
    // boundary; nothing without the game-mod interface holder.
    static void ReportPlacementFailure(const ModPlayer& player, const PropertyBagGroup& structure,
                                       const Math::Vector3f& position);

    static PlayerCommandServices& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(PlayerCommandServices* services);
};

#pragma once

// What the requirement kinds ask of a live owner that the extensions answer: how many
// instances of an upgrade it has at a scope, its levelling state, an entity's health, a
// squad's energy, an entity's element, cover, camouflage, weapons and wargear, a squad's
// cease-fire, fighting and holds, a player's race and slot items, and how players stand to
// entities. The default answers as for an owner
// without extensions (no upgrades, levelling, health or energy; no relationships); the
// simulation installs its answers (ModPrerequisiteOwnerQueries).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"

class Entity;
class Player;
class SimVarCont;
class PropertyBagGroup;
class Squad;
class WeaponBag;

class PrerequisiteOwnerQueries
{
public:
    // Upgrade scopes
    static constexpr int32_t kScopeLocal = 0;
    static constexpr int32_t kScopeSquad = 1;
    static constexpr int32_t kScopePlayer = 2;
    static constexpr int32_t kScopeTeam = 3;

    struct LevelingPoints
    {
        uint32_t level = 0;
        AttributePoints total;
        AttributePoints spent;
        AttributePoints bonus;
    };

    virtual ~PrerequisiteOwnerQueries() = default;

    // The completed instances of the upgrade at the scope, plus those in progress when asked.
    virtual int32_t CountUpgrades(int32_t scope, const PropertyBagGroup& upgrade,
                                  const ConstOwnerPointer& owner, bool withInProgress) const;
    // The levelling state of an entity or squad owner; none without one.
    virtual std::optional<LevelingPoints> GetLevelingPoints(const ConstOwnerPointer& owner) const;
    // True when the owner's player has the blueprint made available to it outright, so that
    // none of its requirements counts as unmet.
    virtual bool IsMadeAvailable(const ConstOwnerPointer& owner,
                                 const PropertyBagGroup& blueprint) const;

    struct HealthValues
    {
        float health = 0.0f;
        float maxHealth = 0.0f;
    };
    // The entity's HealthExt values; none without one.
    virtual std::optional<HealthValues> GetEntityHealth(const Entity& entity) const;
    // The energy the squad may spend (through its energy modifier, never below 0); none
    // without a SquadEnergyExt.
    virtual std::optional<float> GetSquadAvailableEnergy(const Squad& squad) const;
    // The squad's maximum energy; none while it is not known.
    virtual std::optional<float> GetSquadMaxEnergy(const Squad& squad) const;
    // The simulation variables of an entity (its ModifierExt), squad (its SquadModifierExt) or
    // player; null without one.
    virtual const SimVarCont* GetSimVars(const ConstOwnerPointer& owner) const;
    // The entity has construction left.
    virtual bool IsEntityUnderConstruction(const Entity& entity) const;
    // Squads of the blueprint queued in the production queues of the player's entities.
    virtual int32_t CountQueuedSquads(const Player& player, const PropertyBagGroup& squad) const;
    // The player controls the entity or is allied with its owner both ways.
    virtual bool IsEntityOwnedOrAllied(const Player& player, const Entity& entity) const;
    // The player does not control the entity and is at war with its owner both ways.
    virtual bool IsEntityHostileToPlayer(const Entity& entity, const Player& player) const;
    // The player's game team; by default every player is a team of its own (its id).
    virtual int32_t GetGameTeamID(const Player& player) const;

    // Entities
    // The first entity of a strategic point's list of structures securing it; null without a
    // StrategicPointExt or with an empty list.
    virtual const Entity* GetStrategicPointEntity(const Entity& point) const;
    // The entity's ElementExt element; none without one.
    virtual std::optional<int32_t> GetEntityElement(const Entity& entity) const;
    // The current cover type of the entity's CoverExt; without one the cover family's default
    // (-1 without a family table).
    virtual int32_t GetEntityCoverType(const Entity& entity) const;
    // The entity's CamouflageExt state; none without one.
    virtual std::optional<int32_t> GetEntityCamouflageState(const Entity& entity) const;
    // Its current state is the knock-back state, active and not standing up.
    virtual bool IsEntityInKnockback(const Entity& entity) const;
    // The blueprints of the current weapons of the entity's CombatExt hardpoints, in
    // hardpoint order; nothing without one.
    virtual void GetEntityWeapons(const Entity& entity, std::vector<const WeaponBag*>& out) const;
    // A weapon of its hardpoints needs set-up; and that set-up weapon is set up.
    virtual bool EntityHasSetupWeapon(const Entity& entity) const;
    virtual bool IsEntitySetupWeaponSetUp(const Entity& entity) const;
    // The wargear its WargearExt holds; nothing without one.
    virtual void GetEntityWargear(const Entity& entity,
                                  std::vector<const PropertyBagGroup*>& out) const;

    // Squads
    // Its SquadCombatStanceExt cease-fire count; none without one.
    virtual std::optional<int32_t> GetSquadCeaseFire(const Squad& squad) const;
    // Which of its fighting and moving states are active.
    struct SquadActivity
    {
        bool moving = false;
        bool melee = false;
        bool meleeForced = false;  // the melee state was ordered against a forced target
        bool combat = false;
        bool combatForced = false;  // the combat state's forced-target flag
    };
    virtual SquadActivity GetSquadActivity(const Squad& squad) const;
    // The squad is in a hold: its SquadHoldableExt names a hold it is neither loading into nor
    // unloading from, a player's shared holds keep it, or its hold entity's HoldExt lists it.
    virtual bool IsSquadInBuilding(const Squad& squad) const;
    // One of the player's squads with a hero member is kept by some player's shared holds.
    virtual bool IsPlayerHeroInSharedHold(const Player& player) const;

    // Players
    // The player's race blueprint; null while it has none.
    virtual const PropertyBagGroup* GetPlayerRace(const Player& player) const;
    // The count of the first record of the slot item in the holder its blueprint names (the
    // owner squad's SquadItemSlotExt for a squad item, the owner player's store for a player
    // item); none without a holder or a record.
    virtual std::optional<int32_t> GetHeldSlotItemCount(const ConstOwnerPointer& owner,
                                                        const PropertyBagGroup& item) const;

    // The installed answers (the default when none is installed).
    static const PrerequisiteOwnerQueries& Instance();
    // Null restores the default. The caller keeps the object alive while it is installed.
    static void Install(const PrerequisiteOwnerQueries* queries);
};

// 0 for a null upgrade or a scope above 3; otherwise the installed count.
int32_t CountUpgradesForOwner(int32_t scope, const PropertyBagGroup* upgrade,
                              const ConstOwnerPointer& owner, bool withInProgress);

// The owner's squad: a squad owner itself, an entity owner's squad; null otherwise.
const Squad* GetPrerequisiteOwnerSquad(const ConstOwnerPointer& owner);
// The owner's entity (entity owners only); null otherwise.
const Entity* GetPrerequisiteOwnerEntity(const ConstOwnerPointer& owner);
// The squad's members that the world still has, in member order.
std::vector<const Entity*> GetPrerequisiteSquadMembers(const Squad& squad);

#pragma once

// The value getters: expressions that read a fact about a target from the running simulation
// (health, energy, its squad and squad sizes, team and player, simulation variables). Every
// missing piece (a target of the wrong kind, no squad, no extension, no container, an unknown
// variable) gives 0 of the getter's kind or an empty target; nothing is reported at evaluation.
// Without a "target" table a getter reads the variable "_target".
//
//   <types\actions\value_expressions\getters\get_health> { target = <types\actions\key> {...} }

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/actions/functional/targetexpression.h"

namespace FunctionalActions
{
// The getters of one "target" operand.
class ValueGetter final : public SingleTargetExpression
{
public:
    enum Fact : int32_t
    {
        GF_Energy,            // Float: the squad's energy (an entity's squad for an entity)
        GF_Health,            // Float: the entity's hit points
        GF_MaxHealth,         // Float: the entity's maximum hit points
        GF_Regeneration,      // Float: ten times the entity's regeneration per tick
        GF_LastDamage,        // Float: the damage of the first entry of the damage history
        GF_Squad,             // Target: the squad
        GF_SquadSize,         // Int: the squad's members
        GF_MaxSquadSize,      // Int: the squad's loadout limit
        GF_DefaultSquadSize,  // Int: the starting count of the squad blueprint's loadout
        GF_TeamID,            // Int: the player's game team (10000 without a player)
        GF_PlayerID,          // Int: the player's id (Player::InvalidID without one)
    };

    explicit ValueGetter(Fact fact) : m_fact(fact) {}

protected:
    const char* GetDebugFormat() const override;
    ValuePtr EvaluateTarget(const Value& resolved) const override;

private:
    Fact m_fact;
};

// "player_id" (ReadIntValue): the player of that id (a Float truncated); an empty target for
// an unknown id or a value that is no number.
class GetPlayerFromID final : public Expression
{
public:
    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    ValuePtr m_playerID;
};

// "target" and "sim_variable" (a name of the "sim_variable" family; unknown: -1, reported):
// the number (Float) or the target (a copy) the target's variable table holds for it.
class SimVariableGetter final : public SingleTargetExpression
{
public:
    explicit SimVariableGetter(bool readsTarget) : m_readsTarget(readsTarget) {}

    bool Load(AttributesInterface& attributes) override;
    void AppendDebugString(std::string& text) const override;

protected:
    const char* GetDebugFormat() const override;
    ValuePtr EvaluateTarget(const Value& resolved) const override;

private:
    bool m_readsTarget;
    int32_t m_variable = -1;
};

// The weapon getters: the weapon damage of an entity (a squad's summed over its members), the
// armour penetration of its active weapon, and the share its armour takes off a hit of the given
// penetration (a squad's leader, or its first member, answers for the squad). Both weapon
// values go through the weapon's and the entity's weapon modifiers.
//   GetWeaponDamage: "weapon_type" ("any", "range", "melee"; else any) and "damage_type"
//   ("damage_per_second", "damage_per_hit"; else per second), Float.
//   GetWeaponArmourPenetration: Int.  GetArmourDamageMitigation: "enemy_armour_penetration"
//   (ReadIntValue), Float.
class WeaponValueGetter final : public SingleTargetExpression
{
public:
    enum Fact : int32_t
    {
        WF_Damage,
        WF_ArmourPenetration,
        WF_ArmourMitigation,
    };
    enum WeaponChoice : int32_t
    {
        WC_Any = 0,
        WC_Range = 1,
        WC_Melee = 2,
    };
    enum DamageKind : int32_t
    {
        DK_PerSecond = 0,
        DK_PerHit = 1,
    };

    explicit WeaponValueGetter(Fact fact) : m_fact(fact) {}

    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;

protected:
    const char* GetDebugFormat() const override;
    ValuePtr EvaluateTarget(const Value& resolved) const override;

private:
    ValuePtr Answer(const Value& resolved, int32_t penetration) const;

    Fact m_fact;
    int32_t m_weaponChoice = WC_Any;
    int32_t m_damageKind = DK_PerSecond;
    ValuePtr m_enemyPenetration;
};

// The index of a "sim_variable" family name; -1 when unknown (also without families).
int32_t FindSimVariable(const std::string& name);
// The player a target stands for: a player's own, an entity's or a squad's owner; null for
// other kinds and for objects without an owner.
Player* GetTargetPlayer(const Target& target);
// The squad of an entity target (the entity's) or a squad target; null otherwise.
Squad* GetTargetSquad(const Target& target);
}  // namespace FunctionalActions

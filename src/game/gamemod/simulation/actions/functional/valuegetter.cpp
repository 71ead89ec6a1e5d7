/*
 * Answers questions about the game state for the action language: health, energy, squads,
 * ownership, simulation variables and weapons. Most getters share SingleTargetExpression's
 * operand, and a fact chosen at construction picks the branch that computes the answer. Each
 * lookup goes from target to unit to extension or blueprint, and a missing link gives a neutral
 * result such as 0 or an empty target, so evaluation goes on. Because of that, a zero does not
 * prove that the unit was found. Results are read live at each evaluation and nothing is cached.
 */
#include "game/gamemod/simulation/actions/functional/valuegetter.h"

#include <initializer_list>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/debug/format.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace FunctionalActions
{
namespace
{
constexpr size_t kMaxSimVariableLength = 256;
constexpr size_t kMaxWeaponChoiceLength = 64;
constexpr int32_t kNoTeam = 2147483646;

// Starts from the target's entity alone and searches no squad members. Each step is checked, as an
// entity may lack a controller or a controller the health extension.
const HealthExt* HealthOf(const Target& target)
{
    const Entity* entity = target.GetEntity();
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<const HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}

bool IsUnitTarget(const Target& target)
{
    return target.GetKind() == Target::TK_Entity || target.GetKind() == Target::TK_Squad;
}

float HealthFact(ValueGetter::Fact fact, const HealthExt& health)
{
    switch (fact)
    {
        case ValueGetter::GF_Health:
            return health.GetHealth();
        case ValueGetter::GF_MaxHealth:
            return health.GetMaxHealth();
        case ValueGetter::GF_Regeneration:
            // The stored rate is scaled here, so content sees ten times what the extension
            // returns: 0.5 is reported as 5.
            return health.GetRegeneration() * 10.0f;
        default:
            // The front entry supplies the answer; the empty test is required because front() on
            // an empty container is undefined behaviour.
            return health.GetDamageHistory().empty() ? 0.0f
                                                     : health.GetDamageHistory().front().damageDone;
    }
}

int32_t SquadFact(ValueGetter::Fact fact, const Squad& squad)
{
    switch (fact)
    {
        case ValueGetter::GF_SquadSize:
            // Counts the ids in the squad's member list, without looking the members up.
            return static_cast<int32_t>(squad.GetMemberIDs().size());
        case ValueGetter::GF_MaxSquadSize:
        {
            const SquadController* controller = squad.GetController();
            const auto* loadout =
                controller != nullptr
                    ? ExtensionCast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
                    : nullptr;
            // The limit comes from the live squad's loadout extension, whereas the default size
            // below is read from the blueprint and so ignores later changes to the squad.
            return loadout != nullptr ? loadout->GetTotalLoadoutLimit() : 0;
        }
        default:
        {
            const SquadLoadoutExtInfo* info = squad.GetBlueprint() != nullptr
                                                  ? QuerySquadLoadoutExt(squad.GetBlueprint())
                                                  : nullptr;
            return info != nullptr ? info->GetStartingCount() : 0;
        }
    }
}
}  // namespace

int32_t FindSimVariable(const std::string& name)
{
    // Returns -1 without a family manager or for an empty name, which callers test as a negative
    // index before using it.
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr && !name.empty()
               ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kSimVariable), name)
               : -1;
}

// Finds the player a target belongs to: the player itself, or the owner of an entity or squad.
// Positions and other kinds have no owner and give null, as does a missing world, even for a
// player target.
Player* GetTargetPlayer(const Target& target)
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    switch (target.GetKind())
    {
        case Target::TK_Player:
            return target.GetPlayer();
        case Target::TK_Entity:
            return g_World->GetPlayerFromID(target.GetEntity()->GetOwnerID());
        case Target::TK_Squad:
            return g_World->GetPlayerFromID(target.GetSquad()->GetOwnerID());
        default:
            return nullptr;
    }
}

Squad* GetTargetSquad(const Target& target)
{
    if (target.GetKind() == Target::TK_Squad)
    {
        return target.GetSquad();
    }
    // For an entity the squad is found through its id. InvalidID marks an entity outside any
    // squad, so it is filtered out before the world is asked.
    const Entity* entity = target.GetEntity();
    return entity != nullptr && g_World != nullptr && entity->GetSquadID() != Squad::InvalidID
               ? g_World->GetSquadFromID(entity->GetSquadID())
               : nullptr;
}

// Each format must hold exactly one %s, because the inherited AppendDebugString passes only the
// operand's text.
const char* ValueGetter::GetDebugFormat() const
{
    switch (m_fact)
    {
        case GF_Energy:
            return "GetEnergy(%s)";
        case GF_Health:
            return "GetHealth(%s)";
        case GF_MaxHealth:
            return "GetMaxHealth(%s)";
        case GF_Regeneration:
            return "GetHealthRegeneration(%s)";
        case GF_LastDamage:
            return "GetHealthLastDamage(%s)";
        case GF_Squad:
            return "GetSquad(%s)";
        case GF_SquadSize:
            return "GetSquadSize(%s)";
        case GF_MaxSquadSize:
            return "GetMaxSquadSize(%s)";
        case GF_DefaultSquadSize:
            return "GetDefaultSquadSize(%s)";
        case GF_TeamID:
            return "GetTeamID(%s)";
        case GF_PlayerID:
            return "GetPlayerID(%s)";
    }
    return "%s";
}

ValuePtr ValueGetter::EvaluateTarget(const Value& resolved) const
{
    const Target& target = resolved.GetTarget();  // empty for a value of another kind
    switch (m_fact)
    {
        case GF_Energy:
        {
            // Energy belongs to the squad, so an entity target answers with the energy of the
            // squad it is in.
            const SquadEnergyExt* energy =
                IsUnitTarget(target) ? GetSquadEnergyExt(GetTargetSquad(target)) : nullptr;
            return MakeValue(energy != nullptr ? energy->GetEnergy() : 0.0f);
        }
        case GF_Health:
        case GF_MaxHealth:
        case GF_Regeneration:
        case GF_LastDamage:
        {
            // The kind is checked first, then the extension, and only then does HealthFact read
            // it; that is why HealthFact can take a reference.
            const HealthExt* health = IsUnitTarget(target) ? HealthOf(target) : nullptr;
            return MakeValue(health != nullptr ? HealthFact(m_fact, *health) : 0.0f);
        }
        case GF_Squad:
        {
            // Stays empty when no squad is found, so the result is a Target value in either case
            // and can be tested for validity.
            Target squadTarget;
            if (const Squad* squad = IsUnitTarget(target) ? GetTargetSquad(target) : nullptr)
            {
                squadTarget.SetSquad(*squad);
            }
            return MakeValue(squadTarget);
        }
        case GF_SquadSize:
        case GF_MaxSquadSize:
        case GF_DefaultSquadSize:
        {
            const Squad* squad = IsUnitTarget(target) ? GetTargetSquad(target) : nullptr;
            // The literal is typed as int32_t so both branches agree and the result is an Int
            // value, not a Float as for health and energy.
            return MakeValue(squad != nullptr ? SquadFact(m_fact, *squad) : int32_t{0});
        }
        case GF_TeamID:
        {
            // Two cases are kept apart: an unset target gives kNoTeam, while a set target without
            // a player, such as a position, counts as neutral.
            if (!target.IsSet())
            {
                return MakeValue(kNoTeam);
            }
            const Player* player = GetTargetPlayer(target);
            return MakeValue(player != nullptr
                                 ? ModMatchRules::Instance().GetGameTeamID(player->GetID())
                                 : ModMatchRules::kTeamNeutral);
        }
        case GF_PlayerID:
        {
            const Player* player = target.IsSet() ? GetTargetPlayer(target) : nullptr;
            // The id is converted to the signed type that Int values hold, so InvalidID passes
            // through the same cast; compare it in that form.
            return MakeValue(
                static_cast<int32_t>(player != nullptr ? player->GetID() : Player::InvalidID));
        }
    }
    // Reached only if the fact matches no enumerator; every case above returns.
    return MakeInvalid();
}

bool GetPlayerFromID::Load(AttributesInterface& attributes)
{
    m_playerID = ReadIntValue("player_id", attributes);
    return true;
}

ValuePtr GetPlayerFromID::Evaluate(const ContextMap& environment) const
{
    int32_t id = 0;
    Target target;
    // The world is consulted only after the operand gave a number. The cast turns a negative id
    // into a large unsigned one, -1 into 4294967295, and an id that finds no player leaves the
    // target empty.
    if (GetIntValue(m_playerID, environment, id) && g_World != nullptr)
    {
        if (const Player* player = g_World->GetPlayerFromID(static_cast<uint32_t>(id)))
        {
            target.SetPlayer(*player);
        }
    }
    return MakeValue(target);
}

void GetPlayerFromID::AppendDebugString(std::string& text) const
{
    text += db::Format("GetPlayerFromID(%s)", OperandText(m_playerID).c_str());
}

bool SimVariableGetter::Load(AttributesInterface& attributes)
{
    // The base call reads the target operand and has to stay, since this override replaces the
    // base's Load.
    SingleTargetExpression::Load(attributes);
    std::string name;
    prop::GetStringWithDefault(attributes, "sim_variable", "", kMaxSimVariableLength, name);
    m_variable = FindSimVariable(name);
    // An unknown name is reported but loading still succeeds; the negative index stays in
    // m_variable and makes every later evaluation give the neutral answer.
    if (m_variable < 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "Invalid Sim Variable (%s).",
                              name.empty() ? "<invalid>" : name.c_str());
    }
    return true;
}

void SimVariableGetter::AppendDebugString(std::string& text) const
{
    // This override is needed because the formats below take a second argument, the variable's
    // index, which the base version would not pass.
    text += db::FormatUnchecked(GetDebugFormat(), OperandText(GetOperand()).c_str(), m_variable);
}

const char* SimVariableGetter::GetDebugFormat() const
{
    return m_readsTarget ? "TargetSimVariable(%s, %d)" : "SimVariable(%s, %d)";
}

ValuePtr SimVariableGetter::EvaluateTarget(const Value& resolved) const
{
    const Target& target = resolved.GetTarget();
    // The table is fetched only for a valid index and a set target. For index -1 the cast below
    // gives a huge number, but the table is then null, so that number is never used for a lookup.
    SimVarCont* table = m_variable >= 0 && target.IsSet() ? GetSimVarContainer(target) : nullptr;
    const auto variable = static_cast<uint32_t>(m_variable);
    if (m_readsTarget)
    {
        Target stored;
        if (table != nullptr)
        {
            // Stored targets are a list of index and value pairs, searched in order until the
            // first match. A variable with no entry gives an empty target.
            for (const auto& [index, value] : table->targets)
            {
                if (index == variable)
                {
                    stored = value;
                    break;
                }
            }
        }
        return MakeValue(stored);
    }
    return MakeValue(table != nullptr ? table->GetSimVar(variable) : 0.0f);
}
namespace
{
// The entity answering for a unit target: an entity's own, a squad's leader or first member.
const Entity* AnsweringEntity(const Target& target)
{
    // The entity is tried first, so the squad route is taken only when the target holds none. Both
    // can fail, and callers must handle null.
    if (const Entity* entity = target.GetEntity())
    {
        return entity;
    }
    const Squad* squad = target.GetSquad();
    return squad != nullptr ? GetSquadLeaderOrFirstEntity(*squad) : nullptr;
}

const Weapon* ChooseWeapon(const Entity& entity, int32_t choice)
{
    const CombatExt* combat = CombatExt::Of(entity);
    if (combat == nullptr)
    {
        return nullptr;
    }
    switch (choice)
    {
        case WeaponValueGetter::WC_Range:
            return combat->GetRangedWeapon();
        case WeaponValueGetter::WC_Melee:
            return combat->GetMeleeWeapon();
        // Any other choice, including the default of "any", means the weapon currently in use, not
        // the best of those carried.
        default:
            return combat->GetCurrentWeapon();
    }
}

// Accepts null, so callers can pass a world lookup straight in. Having no entity, weapon or weapon
// bag all count as 0 damage.
float EntityWeaponDamage(const Entity* entity, int32_t choice, int32_t kind)
{
    const Weapon* weapon = entity != nullptr ? ChooseWeapon(*entity, choice) : nullptr;
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    if (bag == nullptr)
    {
        return 0.0f;
    }
    const float base =
        kind == WeaponValueGetter::DK_PerHit ? bag->damageHp : bag->GetEffectiveDamageRate();
    // The base value comes from the blueprint and the entity's damage modifiers are applied on
    // top, the same modifier serving both damage kinds.
    return ModifyWeaponBlueprintValue(weapon, bag, entity, base, kDamageWeaponModifier);
}

int32_t EntityArmourPenetration(const Entity* entity)
{
    const Weapon* weapon =
        entity != nullptr ? ChooseWeapon(*entity, WeaponValueGetter::WC_Any) : nullptr;
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    if (bag == nullptr)
    {
        return 0;
    }
    // Modifiers work on floats, so the integer penetration is widened for the call and the result
    // truncated toward zero: a modified 12.9 is reported as 12.
    return static_cast<int32_t>(
        ModifyWeaponBlueprintValue(weapon, bag, entity, static_cast<float>(bag->armourPenetration),
                                   kArmourPenetrationModifier));
}

// Matches without regard to case. An empty or unknown name gives 0 just like the first entry, so
// the first name in each list is the default.
int32_t IndexOfName(const std::string& name, std::initializer_list<const char*> names)
{
    int32_t index = 0;
    for (const char* candidate : names)
    {
        if (base::EqualsNoCase(name, candidate))
        {
            return index;
        }
        ++index;
    }
    return 0;
}
}  // namespace

bool WeaponValueGetter::Load(AttributesInterface& attributes)
{
    SingleTargetExpression::Load(attributes);
    if (m_fact == WF_Damage)
    {
        std::string name;
        prop::GetStringWithDefault(attributes, "weapon_type", "", kMaxWeaponChoiceLength, name);
        // The index is used directly as the choice that ChooseWeapon compares with WC_Range and
        // WC_Melee, so the order of these names must match those enumerators.
        m_weaponChoice = IndexOfName(name, {"any", "range", "melee"});
        prop::GetStringWithDefault(attributes, "damage_type", "", kMaxWeaponChoiceLength, name);
        // Likewise the index is compared with DK_PerHit, so an absent or unknown name selects
        // damage per second.
        m_damageKind = IndexOfName(name, {"damage_per_second", "damage_per_hit"});
    }
    if (m_fact == WF_ArmourMitigation)
    {
        // Read only for this fact; for the others the pointer stays null, and Evaluate checks it
        // before resolving.
        m_enemyPenetration = ReadIntValue("enemy_armour_penetration", attributes);
    }
    return true;
}

const char* WeaponValueGetter::GetDebugFormat() const
{
    switch (m_fact)
    {
        case WF_Damage:
            return "GetWeaponDamage(%s)";
        case WF_ArmourPenetration:
            return "GetWeaponArmourPenetration(%s)";
        case WF_ArmourMitigation:
            return "GetArmourDamageMitigation(%s)";
    }
    return "%s";
}

// Replaces the inherited Evaluate because mitigation needs a second operand from the environment,
// which EvaluateTarget has no way to receive.
ValuePtr WeaponValueGetter::Evaluate(const ContextMap& environment) const
{
    int32_t penetration = 0;
    if (m_fact == WF_ArmourMitigation && m_enemyPenetration)
    {
        const ValuePtr number = ResolveValue(m_enemyPenetration, environment);
        penetration = number->GetInt();  // Float truncated, Int as it is, else 0
    }
    // The temporary pointer keeps the resolved value alive until Answer returns, so Answer may
    // hold a reference to its target meanwhile.
    return Answer(*ResolveValue(GetOperand(), environment), penetration);
}

ValuePtr WeaponValueGetter::EvaluateTarget(const Value& resolved) const
{
    // Required by the base's pure virtual method; with no environment to resolve the second
    // operand, it answers with a penetration of 0.
    return Answer(resolved, 0);
}

ValuePtr WeaponValueGetter::Answer(const Value& resolved, int32_t penetration) const
{
    const Target& target = resolved.GetTarget();  // empty for a value of another kind
    switch (m_fact)
    {
        case WF_Damage:
        {
            if (const Entity* entity = target.GetEntity())
            {
                return MakeValue(EntityWeaponDamage(entity, m_weaponChoice, m_damageKind));
            }
            // A squad's damage is the sum over its members: 10 and 12.5 give 22.5. An id that
            // finds no entity adds 0, and a target that is neither entity nor squad ends with a
            // sum of 0.
            float sum = 0.0f;
            const Squad* squad = target.GetSquad();
            if (squad != nullptr && g_World != nullptr)
            {
                for (const uint32_t id : squad->GetMemberIDs())
                {
                    sum += EntityWeaponDamage(g_World->GetEntityFromID(id), m_weaponChoice,
                                              m_damageKind);
                }
            }
            return MakeValue(sum);
        }
        case WF_ArmourPenetration:
            // Penetration is not summed as damage is: one entity speaks for the whole squad, and
            // the same holds for mitigation below.
            return MakeValue(EntityArmourPenetration(AnsweringEntity(target)));
        case WF_ArmourMitigation:
        {
            const Entity* entity = AnsweringEntity(target);
            return MakeValue(entity != nullptr ? GetArmourMitigation(entity, penetration) : 0.0f);
        }
    }
    return MakeInvalid();
}
}  // namespace FunctionalActions

/*
 * Decides whether a target meets a typed condition, often relative to an owner, and builds such
 * conditions from attributes. LoadTargetValidation reads a type name, FindTargetValidationType
 * maps it to a number, CreateTargetValidation picks the class for that number, and the new
 * object's Load reads whatever else the type needs. Check answers for the types that need no class
 * of their own. The types that compare a target with the owner accept it when the owner is not
 * valid, so they filter only when a living owner is supplied.
 */
#include "game/gamemod/simulation/actions/targetvalidation.h"

#include <array>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/compositetargetvalidation.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"
#include "game/gamemod/simulation/actions/typetargetvalidation.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"

namespace
{
constexpr std::string_view kTemplateFolder = "types\\targets\\";
constexpr size_t kMaxReferenceLength = 255;

// Indexed by type number, both when a name is looked up and when a number is turned back into
// text. A new type must take the same place here as in the enum, before TV_Invalid.
constexpr std::array<std::string_view, TV_Invalid> kTypeNames = {
    "all",
    "never",
    "own",
    "allied",
    "enemy",
    "has_armour_type",
    "has_unit_type",
    "is_entity",
    "is_squad",
    "is_position",
    "is_moving",
    "is_attacking",
    "has_health_ext",
    "has_construction_ext",
    "is_self",
    "is_self_relaxed",
    "binary_expr",
    "unary_expr",
    "is_building",
    "melee_target",
    "ranged_target",
    "has_race_type",
    "is_conscious",
    "is_in_hold",
};

// A null entity or one without a controller counts as lacking the extension, so callers need no
// null test of their own.
bool HasExtension(const Entity* entity, int32_t id)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr && controller->QI(id) != nullptr;
}

// Every member passes (true for an empty squad).
template <typename Test>
bool EveryMember(const Squad* squad, Test test)
{
    for (const Entity* member : GetSquadMembers(squad, false))
    {
        if (!test(member))
        {
            return false;
        }
    }
    return true;
}

// Targets that are neither an entity nor a squad give Player::InvalidID. Two such IDs compare
// equal, so a caller must rule that case out where it matters.
uint32_t OwnerIDOf(const ConstTarget& target)
{
    if (const Entity* entity = target.GetEntity())
    {
        return entity->GetOwnerID();
    }
    if (const Squad* squad = target.GetSquad())
    {
        return squad->GetOwnerID();
    }
    return Player::InvalidID;
}

// The target's squad: the squad itself, or the entity's.
const Squad* SquadOf(const ConstTarget& target)
{
    if (const Squad* squad = target.GetSquad())
    {
        return squad;
    }
    const Entity* entity = target.GetEntity();
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}

// An entity without the health extension counts as conscious. The squad case in Check treats such
// members differently.
bool IsConscious(const Entity* entity)
{
    return !HasExtension(entity, EXTID_Health) || !IsEntityUnconscious(entity);
}

// Check calls this only with a valid owner. A valid owner can still have no owning player, so
// player may be null here.
bool CheckOwnerRelation(int32_t type, const ConstOwnerPointer& owner, const ConstTarget& target)
{
    const Player* player = owner.GetOwningPlayer();
    const Entity* entity = target.GetEntity();
    const Squad* squad = target.GetSquad();
    switch (type)
    {
        case TV_Own:
            // Without this test a position, whose owner ID is InvalidID, would count as the
            // property of an owner that has no player.
            if (entity == nullptr && squad == nullptr)
            {
                return false;
            }
            // An owner without a player stands for InvalidID, so it matches entities and squads
            // that carry that same ID.
            return (player != nullptr ? player->GetID() : Player::InvalidID) == OwnerIDOf(target);
        case TV_Allied:
            return entity != nullptr ? IsEntityOwnedOrAllied(player, entity)
                                     : IsSquadOwnedOrAllied(player, squad);
        case TV_Enemy:
        {
            // A berserk squad's entity fights its allies too.
            const Entity* ownerEntity = owner.GetEntity();
            const bool berserk = ownerEntity != nullptr && IsEntitySquadBerserk(ownerEntity);
            if (entity != nullptr)
            {
                // Berserk widens the test and replaces nothing: for a berserk owner an allied
                // entity passes as enemy and still passes as allied, so the two types do not
                // exclude each other.
                return IsEntityHostileToPlayer(entity, player) ||
                       (berserk && IsEntityOwnedOrAllied(player, entity));
            }
            if (squad != nullptr)
            {
                return IsSquadHostileToPlayer(player, squad) ||
                       (berserk && IsSquadOwnedOrAllied(player, squad));
            }
            return false;
        }
        default:
            return false;
    }
}

// Strict asks for the very object that owns the check, while relaxed also takes what belongs with
// it. For an owner entity, another member of its squad fails strict and passes relaxed. The owner
// must be valid, because its entity is dereferenced below.
bool CheckSelf(bool relaxed, const ConstOwnerPointer& owner, const ConstTarget& target)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
        {
            const Entity* self = owner.GetEntity();
            if (target.GetEntity() == self)
            {
                return true;
            }
            const Squad* squad = SquadOf(target);
            // The null test keeps two entities that both have no squad from matching each other.
            return relaxed && squad != nullptr && squad == GetEntitySquad(*self);
        }
        case OwnerPointer::OP_Squad:
            // A valid squad owner is not null, so a target without a squad cannot match it here.
            return relaxed ? SquadOf(target) == owner.GetSquad()
                           : target.GetSquad() == owner.GetSquad();
        case OwnerPointer::OP_Player:
            if (relaxed)
            {
                // Relaxed takes the player's entities and squads through their owner ID. A player
                // target has no such ID in OwnerIDOf, so it is compared separately.
                return OwnerIDOf(target) == owner.GetID() ||
                       (target.GetKind() == Target::TK_Player &&
                        target.GetPlayer() == owner.GetPlayer());
            }
            return target.GetKind() == Target::TK_Player && target.GetPlayer() == owner.GetPlayer();
        default:
            return false;
    }
}
}  // namespace

// Each call returns the same object, built on the first call and kept until the program ends, so
// callers may hold the reference. The filters below work the same way.
const TargetValidation::SimpleFilterType& TargetValidation::SimpleFilterType::Own()
{
    static const SimpleFilterType filter(TV_Own);
    return filter;
}

const TargetValidation::SimpleFilterType& TargetValidation::SimpleFilterType::Allied()
{
    static const SimpleFilterType filter(TV_Allied);
    return filter;
}

const TargetValidation::SimpleFilterType& TargetValidation::SimpleFilterType::Enemy()
{
    static const SimpleFilterType filter(TV_Enemy);
    return filter;
}

const TargetValidation::SimpleFilterType& TargetValidation::SimpleFilterType::HasHealthExt()
{
    static const SimpleFilterType filter(TV_HasHealthExt);
    return filter;
}

const TargetValidation::SimpleFilterType& TargetValidation::SimpleFilterType::IsBuilding()
{
    static const SimpleFilterType filter(TV_IsBuilding);
    return filter;
}

// The kind alone is not enough: the object behind it must still be found. An owner whose entity is
// gone is therefore treated like no owner at all, and the owner-related types in Check then let
// targets through.
bool IsOwnerValid(const ConstOwnerPointer& owner)
{
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
            return owner.GetEntity() != nullptr;
        case OwnerPointer::OP_Squad:
            return owner.GetSquad() != nullptr;
        case OwnerPointer::OP_Player:
            return owner.GetPlayer() != nullptr;
        default:
            return false;
    }
}

bool TargetValidation::Check(const ConstOwnerPointer& owner, const ConstTarget& target) const
{
    const Target::Kind kind = target.GetKind();
    // This comes before the switch, so even the type that accepts everything refuses a target that
    // is not set.
    if (kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return false;
    }
    const Entity* entity = target.GetEntity();
    const Squad* squad = target.GetSquad();
    // Worked out once for the owner-related cases below, which test it before they call a helper
    // that relies on the owner.
    const bool ownerValid = IsOwnerValid(owner);
    switch (m_type)
    {
        case TV_All:
            return true;
        case TV_Own:
        case TV_Allied:
        case TV_Enemy:
            return !ownerValid || CheckOwnerRelation(m_type, owner, target);
        case TV_IsEntity:
            // These three go by the kind alone and do not ask whether the entity or squad still
            // exists.
            return kind == Target::TK_Entity;
        case TV_IsSquad:
            return kind == Target::TK_Squad;
        case TV_IsPosition:
            return kind == Target::TK_Position;
        case TV_IsMoving:
            return entity != nullptr ? IsEntityMoving(entity) : IsSquadMoving(squad);
        case TV_IsAttacking:
            return entity != nullptr ? DidEntityAttackWithin(entity, kAttackingWindow)
                                     : DidSquadAttackWithin(squad, kAttackingWindow);
        case TV_HasHealthExt:
        case TV_HasConstructionExt:
        {
            const int32_t id = m_type == TV_HasHealthExt ? EXTID_Health : EXTID_Construction;
            if (entity != nullptr)
            {
                return HasExtension(entity, id);
            }
            // A squad passes only when each member has the extension, so one member without it
            // fails the whole squad. A position has neither entity nor squad and fails.
            return squad != nullptr && EveryMember(squad, [id](const Entity* member)
                                                   { return HasExtension(member, id); });
        }
        case TV_IsSelf:
        case TV_IsSelfRelaxed:
            return !ownerValid || CheckSelf(m_type == TV_IsSelfRelaxed, owner, target);
        case TV_IsBuilding:
            // A squad target fails here whatever its members are.
            return entity != nullptr && IsEntityStructure(entity);
        case TV_MeleeTarget:
        {
            if (!ownerValid)
            {
                return true;
            }
            const Entity* self = owner.GetEntity();
            const MeleeRecord* melee = self != nullptr ? MeleeRecord::Of(*self) : nullptr;
            // Only an entity target can match. An owner without an entity or without a melee
            // record fails, unlike an owner that is not valid, which has already passed above.
            return melee != nullptr && entity != nullptr && melee->GetMeleeTarget() == entity;
        }
        case TV_RangedTarget:
        {
            if (!ownerValid)
            {
                return true;
            }
            const Entity* self = owner.GetEntity();
            const CombatWeaponsRecord* combat =
                self != nullptr ? CombatWeaponsRecord::Of(*self) : nullptr;
            if (combat == nullptr || entity == nullptr)
            {
                return false;
            }
            const Target attacked = combat->GetAttackTarget();
            // The attack target can be of another kind, so the kind is checked before the entities
            // are compared.
            return attacked.GetKind() == Target::TK_Entity && attacked.GetEntity() == entity;
        }
        case TV_IsConscious:
            if (entity != nullptr)
            {
                return IsConscious(entity);
            }
            if (squad != nullptr)
            {
                for (const Entity* member : GetSquadMembers(squad, false))
                {
                    // One conscious member is enough, but a member without the health extension
                    // does not count. A squad made up only of such members fails, although each of
                    // them would pass as an entity target.
                    if (HasExtension(member, EXTID_Health) && !IsEntityUnconscious(member))
                    {
                        return true;
                    }
                }
            }
            return false;
        case TV_IsInHold:
        {
            // Held, kept by a shared hold, or listed by its hold while it enters or leaves.
            const Squad* held = SquadOf(target);
            // An entity is judged by its squad, so the members of a held squad all pass. The first
            // test turns away targets such as positions.
            return (entity != nullptr || squad != nullptr) &&
                   (IsSquadInHold(held) || FindSharedHoldOwner(held) != nullptr ||
                    IsSquadListedInItsHold(held));
        }
        default:  // never, and the subclass types a plain object does not answer
            return false;
    }
}

// A plain object has no nested conditions to look into, so its own type number settles the answer.
bool TargetValidation::IsRestrictedTo(const FilterFunctor& filter) const
{
    return filter.Accepts(m_type);
}

// Does nothing because a plain type is fully described by its name, which has been read by then.
// LoadTargetValidation calls Load on whatever object it created, so subclasses with data of their
// own override it.
void TargetValidation::Load(AttributesInterface&, uint32_t) {}

int32_t FindTargetValidationType(std::string_view name, const AttributesInterface* attributes)
{
    for (size_t i = 0; i < kTypeNames.size(); ++i)
    {
        // The length is compared first, which keeps both substr calls in range and stops a longer
        // name from matching by its beginning. For "types\targets\own" the folder takes 14
        // characters and the type 3, so only a name of 17 characters is compared further.
        if (name.size() == kTemplateFolder.size() + kTypeNames[i].size() &&
            base::EqualsNoCase(name.substr(0, kTemplateFolder.size()), kTemplateFolder) &&
            base::EqualsNoCase(name.substr(kTemplateFolder.size()), kTypeNames[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    // Passing null attributes makes the lookup silent; the result is TV_Invalid either way.
    if (attributes != nullptr)
    {
        const std::string text(name);
        prop::Warning(*attributes,
                      "Loading error in area information for target validation, bad type name %s",
                      text.c_str());
    }
    return TV_Invalid;
}

std::string GetTargetValidationTypeName(int32_t type)
{
    // The range test guards the array index below, so TV_Invalid and negative numbers give an
    // empty string.
    if (type < 0 || type >= TV_Invalid)
    {
        return {};
    }
    return std::string(kTemplateFolder) + std::string(kTypeNames[static_cast<size_t>(type)]);
}

// Types that carry data or nested conditions get a class of their own. The rest share the plain
// class, whose Check switches on the number. A new type with its own class needs a case here, or
// it becomes a plain object that refuses every target.
std::unique_ptr<TargetValidation> CreateTargetValidation(int32_t type)
{
    switch (type)
    {
        case TV_HasArmourType:
            return std::make_unique<HasArmourTypeTargetValidation>();
        case TV_HasUnitType:
            return std::make_unique<HasUnitTypeTargetValidation>();
        case TV_BinaryExpr:
            return std::make_unique<BinaryTargetValidation>();
        case TV_UnaryExpr:
            return std::make_unique<UnaryTargetValidation>();
        case TV_HasRaceType:
            return std::make_unique<HasRaceTypeTargetValidation>();
        default:
            // TV_Invalid from a failed name lookup ends here as null, which is different from the
            // "never" type: that one gives a real object that refuses.
            if (type < 0 || type >= TV_Invalid)
            {
                return nullptr;
            }
            return std::make_unique<TargetValidation>(type);
    }
}

std::unique_ptr<TargetValidation> LoadTargetValidation(AttributesInterface& attributes,
                                                       uint32_t depth)
{
    // Depths from 0 to kMaxNesting - 1 load, and anything deeper is dropped with a warning, which
    // bounds the recursion on deeply nested data.
    if (depth >= TargetValidation::kMaxNesting)
    {
        prop::Warning(attributes, "Target validation nested deeper than %u levels, skipped",
                      TargetValidation::kMaxNesting);
        return nullptr;
    }
    std::string name;
    const bool fits = ReadBoundedName(attributes, AttributesInterface::GetReferenceAttributeName(),
                                      "types\\targets\\all", kMaxReferenceLength, name);
    // A reference too long for its buffer names no type (it is never cut to another one).
    const int32_t type = fits ? FindTargetValidationType(name, &attributes) : TV_Invalid;
    // The lookup was skipped for a name that is too long, so its warning is given here instead.
    if (!fits)
    {
        prop::Warning(attributes,
                      "Loading error in area information for target validation, bad type name %s",
                      name.c_str());
    }
    std::unique_ptr<TargetValidation> validation = CreateTargetValidation(type);
    // A bad name reaches this point after its first warning, so it is reported twice, and the
    // caller has to cope with null.
    if (validation == nullptr)
    {
        prop::Warning(attributes, "WARNING: Failed to load target validation %s", name.c_str());
        return nullptr;
    }
    // The object receives its own depth, not the next one, so a subclass that loads nested
    // validations must add the level itself for the limit above to work.
    validation->Load(attributes, depth);
    return validation;
}

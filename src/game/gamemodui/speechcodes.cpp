/*
 * Turns simulation state into speech code lists and finds what a spoken order refers to. The
 * weapon, garrison and ability functions read squads, entities and blueprints through g_World and
 * the extension queries, then copy or compose codes. The command functions near the end pick out
 * the hold, squad, ability or place of an order. Entity and squad variants hand over to each other
 * where a unit belongs to a squad or a member casts for it. Missing data isn't an error: it gives
 * an empty list, null, 0 or false.
 */
#include "game/gamemodui/speechcodes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/levelingext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/speecheventintake.h"
#include "game/gamemodui/speechtokens.h"

namespace
{
// Null for no entity, no world or no squad found; callers treat null as a unit outside squads.
const Squad* SquadOf(const Entity* entity)
{
    return entity != nullptr && g_World != nullptr ? g_World->GetSquadFromID(entity->GetSquadID())
                                                   : nullptr;
}

// Blueprints are queried here only after this test, which covers null as well as a load still
// running.
bool IsLoaded(const PropertyBagGroup* group)
{
    return group != nullptr && group->IsLoadComplete();
}

// The codes of `first` followed by those of `rest`.
SpeechCodeList Joined(const SpeechCodeList& first, const SpeechCodeList& rest)
{
    SpeechCodeList list;
    list.CopyFrom(first);
    for (size_t i = 0; i < rest.GetCount(); ++i)
    {
        // -1 marks an entry without a code. Skipping it keeps gaps out of the joined part, and an
        // empty `rest` leaves just `first`.
        if (rest.GetCode(i) != -1)
        {
            list.Append(rest.GetCode(i));
        }
    }
    return list;
}

// Puts "gud" in front, so codes {a, b} become {gud, a, b}.
SpeechCodeList Garrisoned(const SpeechCodeList& codes)
{
    return Joined(SpeechLiteral("gud"), codes);
}

// Weapon wargear: the bag of a weapon item, null for other items.
const Wargear* WeaponBag(const PropertyBagGroup* group)
{
    if (!IsLoaded(group))
    {
        return nullptr;
    }
    const Wargear* bag = Query<Wargear>(*group);
    return bag != nullptr && bag->kind == kWargearWeapon ? bag : nullptr;
}

// An item that isn't a loaded weapon is neither melee nor ranged: it gives false for both values
// of `melee`.
bool IsWeaponOfKind(const PropertyBagGroup* group, bool melee)
{
    const Wargear* bag = WeaponBag(group);
    return bag != nullptr && bag->IsMeleeWeapon() == melee;
}

// Only an effective range stance of 1 asks for melee; a squad without a stance extension counts as
// ranged.
bool WantsMelee(const Squad* squad)
{
    const SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    return stance != nullptr && stance->GetEffectiveRangeStance() == 1;
}

int32_t SquadLevel(const Squad* squad)
{
    const SquadLevelingExt* leveling = FindSquadLevelingExt(squad);
    return leveling != nullptr ? static_cast<int32_t>(leveling->GetLevel()) : 0;
}

// The entity blueprint's first default weapon of the kind for the squad and level.
const PropertyBagGroup* DefaultWeapon(const Entity& entity, const Squad* squad, int32_t level,
                                      bool melee)
{
    if (!IsLoaded(entity.GetBlueprint()))
    {
        return nullptr;
    }
    const WargearExtInfo* info = QueryWargearExtInfo(*entity.GetBlueprint());
    if (info == nullptr)
    {
        return nullptr;
    }
    // The squad is null for an entity outside squads; the level is then the entity's own.
    const size_t count = info->GetDefaultWargearCountForSquad(squad, level);
    for (size_t i = 0; i < count; ++i)
    {
        const PropertyBagGroup* wargear = info->GetDefaultWargearForSquad(squad, i, level);
        if (IsWeaponOfKind(wargear, melee))
        {
            return wargear;
        }
    }
    return nullptr;
}

// The entity's first equipped weapon of the kind that is not `skip`.
const PropertyBagGroup* EquippedWeapon(const Entity& entity, const PropertyBagGroup* skip,
                                       bool melee)
{
    const WargearExt* worn = WargearExt::Of(entity);
    if (worn == nullptr)
    {
        return nullptr;
    }
    for (const PropertyBagGroup* wargear : worn->GetEquipped())
    {
        // Callers pass the default weapon as `skip`, so wearing it doesn't count as having a
        // special one. A null `skip` excludes nothing.
        if (wargear != nullptr && wargear != skip && IsWeaponOfKind(wargear, melee))
        {
            return wargear;
        }
    }
    return nullptr;
}

SpeechCodeList WargearCodes(const PropertyBagGroup* wargear)
{
    const Wargear* bag = WeaponBag(wargear);
    SpeechCodeList list;
    if (bag != nullptr)
    {
        list.CopyFrom(bag->speech.speechCode3);
    }
    return list;
}

// The two-character code of a toggled ability with the switch digit: "0" while the container
// has it active, "1" otherwise.
SpeechCodeList ToggleCode(const AbilityBag& bag, const AbilityContainer& container,
                          const PropertyBagGroup* ability)
{
    const Ability* record = container.FindAbility(ability);
    // An ability without a record in the container counts as switched off.
    const bool active = record != nullptr && record->GetStatus() == AbilityContainer::kActive;
    // A code text of "abc" gives "ab0" while active and "ab1" otherwise. Callers first make sure
    // that the code isn't -1.
    const std::string text =
        SpeechCodeText(bag.speech.speechCode2.GetFirst()).substr(0, 2) + (active ? "0" : "1");
    return SpeechLiteral(text.c_str());
}

const AbilityBag* AbilityBagOf(const PropertyBagGroup* ability)
{
    return IsLoaded(ability) ? Query<AbilityBag>(*ability) : nullptr;
}
}  // namespace

// Finds the first default weapon of the kind the stance asks for, then looks for another equipped
// weapon of that kind, which wins. With default R and both R and S worn, the codes are those of S;
// with only R worn, those of R.
SpeechCodeList GetEntityWeaponSpeechCode(const Entity* entity)
{
    if (entity == nullptr)
    {
        return SpeechCodeList();
    }
    const Squad* squad = SquadOf(entity);
    const bool melee = WantsMelee(squad);
    int32_t level = SquadLevel(squad);
    // Without a squad there is no squad level, so the entity's own leveling extension supplies it,
    // or 0 if it has none.
    if (squad == nullptr)
    {
        const LevelingExt* own = FindLevelingExt(entity);
        level = own != nullptr ? static_cast<int32_t>(own->GetLevel()) : 0;
    }
    const PropertyBagGroup* standard = DefaultWeapon(*entity, squad, level, melee);
    const PropertyBagGroup* equipped = EquippedWeapon(*entity, standard, melee);
    return WargearCodes(equipped != nullptr ? equipped : standard);
}

// Uses one stance and one level for the whole squad. The default weapon comes from the first
// member that has one and also serves the members after it.
SpeechCodeList GetSquadWeaponSpeechCode(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return SpeechCodeList();
    }
    const bool melee = WantsMelee(squad);
    const int32_t level = SquadLevel(squad);
    const PropertyBagGroup* standard = nullptr;
    const PropertyBagGroup* result = nullptr;
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        if (member == nullptr)
        {
            continue;
        }
        if (standard == nullptr)
        {
            standard = DefaultWeapon(*member, squad, level, melee);
        }
        const PropertyBagGroup* equipped = EquippedWeapon(*member, standard, melee);
        // Each member found overwrites the result, so the last one decides: with default D,
        // members wearing D, S and D give D.
        result = equipped != nullptr ? equipped : standard;
    }
    return WargearCodes(result);
}

SpeechCodeList GetGarrisonedSquadSpeechCode(const Squad* squad)
{
    const SpeechCodeList codes = GetSquadSpeechCodes(squad);
    return IsSquadInHold(squad) ? Garrisoned(codes) : codes;
}

SpeechCodeList GetGarrisonedEntitySpeechCode(const Entity* entity)
{
    if (entity == nullptr)
    {
        return SpeechCodeList();
    }
    const SpeechCodeList codes = GetEntitySpeechCodes(entity);
    // A unit gets the prefix as an occupant, when its squad is in a hold, or as the holder, when
    // its own blueprint has one.
    const bool isHold =
        IsLoaded(entity->GetBlueprint()) && QueryHoldExtInfo(*entity->GetBlueprint()) != nullptr;
    // || binds tighter than ?:, so either condition alone adds the prefix.
    return IsEntitySquadInHold(entity) || isHold ? Garrisoned(codes) : codes;
}

SpeechCodeList GetGarrisonedSpeechCode(const Entity* entity)
{
    if (entity == nullptr)
    {
        return SpeechCodeList();
    }
    const Squad* squad = SquadOf(entity);
    // The squad takes precedence: a squad member whose blueprint has a hold gets the prefix only
    // if the squad itself is in one.
    return squad != nullptr ? GetGarrisonedSquadSpeechCode(squad)
                            : GetGarrisonedEntitySpeechCode(entity);
}

// An entity target is answered through its squad's codes, like a squad target. Other kinds, such
// as a position, give an empty list.
SpeechCodeList GetTargetSquadSpeechCode(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Squad:
            return GetSquadSpeechCodes(target.GetSquad());
        case Target::TK_Entity:
            return target.GetEntity() != nullptr ? GetEntitySquadSpeechCodes(target.GetEntity())
                                                 : SpeechCodeList();
        default:
            return SpeechCodeList();
    }
}

// The code of a toggled ability depends on its current state, which is in the caster's container.
// Without an ability extension there is no state to read, and the ability's plain code is used.
SpeechCodeList GetEntityAbilitySpeechCode(const Entity* entity, const PropertyBagGroup* ability)
{
    const AbilityBag* bag = AbilityBagOf(ability);
    if (bag == nullptr)
    {
        return SpeechCodeList();
    }
    const AbilityExt* ext = entity != nullptr ? FindAbilityExt(entity) : nullptr;
    if (bag->activation != AbilityBag::AA_Toggled || ext == nullptr)
    {
        return GetAbilitySpeechCode(ability);
    }
    // The switch digit needs a code to follow, so the list stays empty here.
    // GetSquadAbilitySpeechCode uses the plain code in this case.
    if (bag->speech.speechCode2.GetFirst() == -1)
    {
        return SpeechCodeList();
    }
    return ToggleCode(*bag, ext->GetAbilities(), ability);
}

SpeechCodeList GetSquadAbilitySpeechCode(const Squad* squad, const PropertyBagGroup* ability)
{
    const AbilityBag* bag = AbilityBagOf(ability);
    if (squad == nullptr || bag == nullptr)
    {
        return SpeechCodeList();
    }
    if (bag->squadCaster != AbilityBag::SC_Squad)
    {
        // The first member stands for the squad when the squad itself isn't the caster; its own
        // container then supplies the toggle state.
        return GetEntityAbilitySpeechCode(GetFirstSquadMember(squad), ability);
    }
    const SquadAbilityExt* ext = FindSquadAbilityExt(squad);
    if (bag->activation == AbilityBag::AA_Toggled && ext != nullptr &&
        bag->speech.speechCode2.GetFirst() != -1)
    {
        return ToggleCode(*bag, ext->GetAbilities(), ability);
    }
    return GetAbilitySpeechCode(ability);
}

SpeechCodeList GetSquadRaceSpeechCode(const Squad* squad)
{
    return GetRaceSpeechCode(GetSquadRaceGroup(squad));
}

SpeechCodeList GetEntityOrSquadSpeechCode(const Entity* entity)
{
    return GetSpeakerSpeechCodes(entity);
}

// Divides the sum of the members' health shares by the loadout's full head count, so losses lower
// the ratio as wounds do. A loadout of 3 + 1 units with two members at full health and one at half
// gives 2.5 / 4 = 0.625. There is no upper limit: 5 healthy members against a loadout of 4 give
// 1.25.
float GetSquadHealthRatio(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr || !IsLoaded(squad->GetBlueprint()))
    {
        return 0.0f;
    }
    const SquadLoadoutExtInfo* loadout = RequireSquadLoadoutExtInfo(*squad->GetBlueprint());
    int32_t total = 0;
    for (size_t i = 0; loadout != nullptr && i < loadout->GetUnitCount(); ++i)
    {
        total += loadout->GetUnitNum(i);
    }
    // A loadout that is missing or has no units would lead to a division by zero below.
    if (total <= 0)
    {
        return 0.0f;
    }
    float sum = 0.0f;
    for (uint32_t id : squad->GetMemberIDs())
    {
        const HealthExt* health = QueryEntityExt0(g_World->GetEntityFromID(id));
        const float most = health != nullptr ? health->GetMaxHealth() : 0.0f;
        // A member without a health extension, or with a maximum of 0, adds nothing; negative
        // health counts as 0.
        if (most > 0.0f)
        {
            sum += std::max(0.0f, health->GetHealth() / most);
        }
    }
    return sum / static_cast<float>(total);
}

// The empty test must precede front(), which needs an element. The id may still lead to no entity,
// so callers have to expect null.
const Entity* GetFirstSquadMember(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr || squad->GetMemberIDs().empty())
    {
        return nullptr;
    }
    return g_World->GetEntityFromID(squad->GetMemberIDs().front());
}

// When several members have a hold, the first in member order is taken.
const Entity* FindSquadMemberWithHold(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        if (member != nullptr && GetEntityHoldExt(member) != nullptr)
        {
            return member;
        }
    }
    return nullptr;
}

// The two orders use the squad in opposite roles. For SCMD_Load it is the squad going in, and the
// target entity is the hold; for SCMD_UnloadSquads one of its members is the hold. Only `hold`
// decides the result, so `loaded` may be null when this returns true. Other commands leave both
// null.
bool GetLoadCommandTargets(const QueuedGameEvent& command, const Squad* squad, const Entity*& hold,
                           const Squad*& loaded)
{
    hold = nullptr;
    loaded = nullptr;
    if (command.kind == static_cast<int32_t>(SCMD_Load))
    {
        hold = command.target.GetKind() == Target::TK_Entity ? command.target.GetEntity() : nullptr;
        loaded = squad;
    }
    else if (command.kind == static_cast<int32_t>(SCMD_UnloadSquads))
    {
        hold = FindSquadMemberWithHold(squad);
        // The squad the order names: an entity target's squad, or the squad target.
        const Entity* named = command.target.GetEntity();
        loaded = SquadOf(named);
        if (loaded == nullptr)
        {
            loaded = command.target.GetSquad();
        }
        const HoldExt* ext = GetEntityHoldExt(hold);
        // An order that names no squad falls back to the first one held; an empty hold leaves
        // `loaded` null.
        if (loaded == nullptr && ext != nullptr && g_World != nullptr)
        {
            const std::vector<uint32_t> held = ext->GetHeldSquadIDs();
            loaded = held.empty() ? nullptr : g_World->GetSquadFromID(held.front());
        }
    }
    return hold != nullptr;
}

// Accepts only an ability order with a loaded ability blueprint, given to a squad with a conscious
// member. On refusal `ability` is null, while `target` keeps what the caller had in it.
bool GetAbilityCommandTarget(const QueuedGameEvent& command, const Squad* squad, Target& target,
                             const PropertyBagGroup*& ability)
{
    ability = nullptr;
    // The order of the tests matters: the squad is checked before its members are read, and the
    // blueprint's load before its query.
    if (squad == nullptr || !IsAnyEntityConscious(GetSquadMembers(squad, false)) ||
        command.kind != static_cast<int32_t>(SCMD_Ability) || !IsLoaded(command.blueprint) ||
        Query<AbilityBag>(*command.blueprint) == nullptr)
    {
        return false;
    }
    ability = command.blueprint;
    target = command.target;
    return true;
}

bool GetTargetGroundPosition(const Target& target, Math::Vector2f& position)
{
    const Target::Kind kind = target.GetKind();
    // This range test relies on the declared order of the kinds; one placed after TK_Squad would
    // be refused.
    if (kind < Target::TK_Invalid || kind > Target::TK_Squad)
    {
        position = Math::Vector2f{};
        return false;
    }
    const Math::Vector3f at = target.GetPosition();
    // The ground plane is x and z, so a target at (10, 3, 25) gives (10, 25).
    position = Math::Vector2f{at.x, at.z};
    return true;
}

// The search is centred on the target's position, so only positions, entities and squads are
// accepted; other kinds give null.
const Entity* FindPlayerEntityNearTarget(const Target& target, float radius, uint32_t playerID)
{
    const Target::Kind kind = target.GetKind();
    if (kind != Target::TK_Position && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return nullptr;
    }
    return FindPlayerSquadMemberNear(playerID, target.GetPosition(), radius);
}

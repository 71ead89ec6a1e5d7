/*
 * Answers script questions about blueprints and abilities through small functions that Register
 * binds by name. Blueprint questions treat a null blueprint as an ordinary value and return a
 * fallback. Most ability questions go through AbilityOf, which separates a null blueprint (neutral
 * answer) from one that is not an ability (script error). The functions that return script
 * function names add TacticOf on top, which looks the ability up in the AI tuning. Nothing here
 * keeps state between calls beyond constant empty fallbacks.
 */
#include "game/gamemod/ai/ailuablueprint.h"

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiabilitytargets.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr const char* kInvalidName = "invalid-pbg";
// The largest 32-bit unsigned value, the id scripts receive for a null blueprint.
constexpr unsigned long kInvalidID = 4294967295ul;
// The squad-blueprint modifier that bars capturing when its enable count is negative.
constexpr size_t kCaptureModifier = 7;

// The ability bag of a blueprint; null for a null blueprint. A blueprint that is no ability is
// the script's error.
const AbilityBag* AbilityOf(const char* function, const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr)
    {
        return nullptr;
    }
    const AbilityBag* bag = QueryAIAbilityBag(blueprint);
    if (bag == nullptr)
    {
        // The message carries the script-side function name given by the caller, so the script
        // author sees which call failed.
        ThrowLuaBindingException("%s: blueprint '%s' is not an ability", function,
                                 blueprint->GetFilename().c_str());
    }
    return bag;
}

// The tuning's tactic record of the ability (its "tactic_info"); empty texts when none.
const AITuningInfo::TacticInfo& TacticOf(const char* function, const PropertyBagGroup* blueprint)
{
    // Static because the function returns a reference and its callers hand out c_str() pointers
    // into the record; a local one would be gone before the script binding read the text.
    static const AITuningInfo::TacticInfo kNone;
    // Called for its check as much as its result: a blueprint that is not an ability raises the
    // script error here, before the tuning is consulted. The bag itself is not needed.
    if (AbilityOf(function, blueprint) == nullptr)
    {
        return kNone;
    }
    const AITuningInfo* tuning = GetAITuningInfo();
    return tuning != nullptr ? tuning->GetAbilityTacticInfo(*blueprint).tacticInfo : kNone;
}

// Blueprints

const char* GetName(OptionalBlueprint blueprint)
{
    return blueprint.blueprint != nullptr ? blueprint.blueprint->GetFilename().c_str()
                                          : kInvalidName;
}

unsigned long GetID(OptionalBlueprint blueprint)
{
    return blueprint.blueprint != nullptr ? blueprint.blueprint->GetID() : kInvalidID;
}

OptionalBlueprint GetByName(const char* name)
{
    // Without a manager instance the script gets the null blueprint, the same answer as for a
    // lookup that yields null.
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    return {blueprints != nullptr ? blueprints->GetGroup(name) : nullptr};
}

// Compares identity, not name or id, so two null blueprints count as the same.
bool IsSame(OptionalBlueprint a, OptionalBlueprint b)
{
    return a.blueprint == b.blueprint;
}

bool IsStructure(OptionalBlueprint blueprint)
{
    // The order matters: the null test guards the calls after it, and the extension is queried
    // only on a fully loaded entity blueprint.
    return blueprint.blueprint != nullptr && blueprint.blueprint->GetType() == BGT_Entity &&
           blueprint.blueprint->IsLoadComplete() &&
           QueryStructureExtInfo(*blueprint.blueprint) != nullptr;
}

float GetDefencePriority(OptionalBlueprint /*blueprint*/)
{
    return 0.0f;
}

bool CanCaptureEver(OptionalBlueprint blueprint)
{
    return blueprint.blueprint != nullptr && blueprint.blueprint->GetType() == BGT_Squad &&
           blueprint.blueprint->IsLoadComplete() &&
           QuerySquadCaptureExtInfo(*blueprint.blueprint) != nullptr;
}

// CanCaptureEver must come before the modifier lookup, because it proves the blueprint non-null
// before GetID is called on it. An enable count of 0 still allows capturing; -1 bars it. An AI
// player without a player gets false.
bool CanCapture(AIPlayer* ai, OptionalBlueprint blueprint)
{
    const ModPlayer* player = ai->GetPlayer();
    return player != nullptr && CanCaptureEver(blueprint) &&
           player->GetBlueprintModifier(ModPlayer::BM_Squad, blueprint.blueprint->GetID(),
                                        kCaptureModifier)
                   .enableCount >= 0.0f;
}

// Abilities

ResourceAmount GetCost(const Player* player, OptionalBlueprint ability)
{
    // A null ability costs the default ResourceAmount. Otherwise the bag works out the cost for
    // this player as owner, so the answer can differ between players.
    const AbilityBag* bag = AbilityOf("AIAbility_GetCost", ability.blueprint);
    return bag != nullptr
               ? bag->GetCostForOwner(ability.blueprint->GetID(), ConstOwnerPointer(player))
               : ResourceAmount{};
}

unsigned GetPlayerCount(AIPlayer* ai)
{
    const ModPlayer* player = ai->GetPlayer();
    return player != nullptr ? static_cast<unsigned>(GetPlayerAbilityList(*player).size()) : 0u;
}

// Indices start at 0 here, so with three abilities 0 to 2 are valid and 3 raises the error.
// Scripts should loop up to GetPlayerCount, which reads the same list.
OptionalBlueprint GetPlayerAt(AIPlayer* ai, unsigned index)
{
    const ModPlayer* player = ai->GetPlayer();
    // A missing player counts as zero abilities, so every index is then out of range and the error
    // is raised before player is dereferenced below.
    const size_t count = player != nullptr ? GetPlayerAbilityList(*player).size() : 0;
    if (index >= count)
    {
        ThrowLuaBindingException("AIAbility_GetPlayerAt: index %u out of range (%u abilities)",
                                 index, static_cast<unsigned>(count));
    }
    return {GetPlayerAbilityList(*player)[index]};
}

// This and the next four functions differ only in the tactic field they read. For a null ability
// or without tuning, the text comes from TacticOf's empty record, so the script gets an empty
// string rather than nil.
const char* GetFilterFunc(OptionalBlueprint ability)
{
    return TacticOf("AIAbility_GetFilterFunc", ability.blueprint).tacticFilter.c_str();
}

const char* GetDemandFunc(OptionalBlueprint ability)
{
    return TacticOf("AIAbility_GetDemandFunc", ability.blueprint).tacticDemand.c_str();
}

const char* GetSquadFunc(OptionalBlueprint ability)
{
    return TacticOf("AIAbility_GetSquadFunc", ability.blueprint).squadTargetFilter.c_str();
}

const char* GetEntityFunc(OptionalBlueprint ability)
{
    return TacticOf("AIAbility_GetEntityFunc", ability.blueprint).entityTargetFilter.c_str();
}

const char* GetPositionFunc(OptionalBlueprint ability)
{
    return TacticOf("AIAbility_GetPositionFunc", ability.blueprint).positionTargetFilter.c_str();
}

bool IsTargeted(OptionalBlueprint ability)
{
    const AbilityBag* bag = AbilityOf("AIAbility_IsTargeted", ability.blueprint);
    return bag != nullptr && bag->activation == AbilityBag::AA_Targeted;
}

// True when the ability is placed as a box or its directional type is one of the two
// user-specified values. The second counts too, despite its name.
bool IsFacing(OptionalBlueprint ability)
{
    constexpr int32_t kUserSpecified = 1;
    constexpr int32_t kUserSpecifiedNoFacing = 2;
    const AbilityBag* bag = AbilityOf("AIAbility_IsFacing", ability.blueprint);
    return bag != nullptr && (bag->boxPlacement || bag->directionalType == kUserSpecified ||
                              bag->directionalType == kUserSpecifiedNoFacing);
}

bool TargetsKind(const char* function, const PropertyBagGroup* ability, int32_t kind)
{
    const AbilityBag* bag = AbilityOf(function, ability);
    // targetKinds is a bit mask, so one ability can answer true to several of the three target
    // questions.
    return bag != nullptr && (bag->targetKinds & kind) != 0;
}

bool DoesTargetEntity(OptionalBlueprint ability)
{
    return TargetsKind("AIAbility_DoesTargetEntity", ability.blueprint, AbilityBag::kTargetEntity);
}

bool DoesTargetSquad(OptionalBlueprint ability)
{
    return TargetsKind("AIAbility_DoesTargetSquad", ability.blueprint, AbilityBag::kTargetSquad);
}

bool DoesTargetPosition(OptionalBlueprint ability)
{
    return TargetsKind("AIAbility_DoesTargetPosition", ability.blueprint,
                       AbilityBag::kTargetPosition);
}

// Does not go through AbilityOf, so a null or non-ability blueprint is passed on to
// CanCastPlayerAbility as it is.
bool CanPlayerCastAbility(AIPlayer* ai, OptionalBlueprint ability)
{
    return CanCastPlayerAbility(*ai, ability.blueprint);
}
}  // namespace

// The result is a reference, hence the static empty list for a player without a race, with a race
// still loading, or without a race bag. The order is that of the race bag, and script indices
// depend on it.
const std::vector<const PropertyBagGroup*>& GetPlayerAbilityList(const ModPlayer& player)
{
    static const std::vector<const PropertyBagGroup*> kNone;
    const PropertyBagGroup* race = player.GetRaceGroup();
    const RaceBag* bag =
        race != nullptr && race->IsLoadComplete() ? Query<RaceBag>(*race) : nullptr;
    return bag != nullptr ? bag->abilities : kNone;
}

namespace AILuaBlueprint
{
void Register(LuaLibrary& library, Velloc& state)
{
    // The generic lambda accepts any function signature; LuaBinding derives the argument and
    // result conversion from the function's type. The ability functions repeat their bound names
    // in error texts, so a rename has to change both places.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("PBG_GetName", &GetName);
    bind("PBG_GetID", &GetID);
    bind("PBG_Get", &GetByName);
    bind("PBG_IsSame", &IsSame);
    bind("PBG_IsStructure", &IsStructure);
    bind("PBG_GetDefencePriority", &GetDefencePriority);
    bind("PBG_CanCapture", &CanCapture);
    bind("PBG_CanCaptureEver", &CanCaptureEver);
    bind("AIAbility_GetCost", &GetCost);
    bind("AIAbility_GetPlayerCount", &GetPlayerCount);
    bind("AIAbility_GetPlayerAt", &GetPlayerAt);
    bind("AIAbility_GetFilterFunc", &GetFilterFunc);
    bind("AIAbility_GetDemandFunc", &GetDemandFunc);
    bind("AIAbility_GetSquadFunc", &GetSquadFunc);
    bind("AIAbility_GetEntityFunc", &GetEntityFunc);
    bind("AIAbility_GetPositionFunc", &GetPositionFunc);
    bind("AIAbility_IsTargeted", &IsTargeted);
    bind("AIAbility_IsFacing", &IsFacing);
    bind("AIAbility_DoesTargetEntity", &DoesTargetEntity);
    bind("AIAbility_DoesTargetSquad", &DoesTargetSquad);
    bind("AIAbility_DoesTargetPosition", &DoesTargetPosition);
    bind("AIPlayer_CanPlayerCastAbility", &CanPlayerCastAbility);
}
}  // namespace AILuaBlueprint

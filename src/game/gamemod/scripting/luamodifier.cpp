/*
 * Lets scripts create modifiers, apply them to a player, squad or entity, and remove them again.
 * Create fills a definition and gets the modifier from ModifierManager. The three ApplyTo
 * functions wrap their argument in a Target and share Apply, which puts the resulting record into
 * the world's applied modifiers and returns its handle. The script must keep that handle, as
 * RemoveInternal finds the record by it. Failures in creating or applying are raised as binding
 * exceptions.
 */
#include "game/gamemod/scripting/luamodifier.h"

#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Marks that no record was made. Apply treats it as failure, so it must never be the handle of a
// real record.
constexpr uint32_t kNoApplication = 0xFFFFFFFFu;
// In bytes and inclusive: a text of 511 is accepted, one of 512 is refused.
constexpr size_t kMaxTargetType = 511;

// The blueprint group type of a numeric target type; -1 for an application type without one.
int32_t BlueprintTypeOf(int applicationType)
{
    // The results are group numbers for PropertyBagGroupManager. With -1, TargetTypeText skips the
    // lookup, so a numeric target for AT_Weapon, for example, ends in the invalid blueprint error.
    switch (applicationType)
    {
        case Modifier::AT_EntityType:
            return 0;
        case Modifier::AT_SquadType:
            return 1;
        case Modifier::AT_Upgrade:
            return 5;
        case Modifier::AT_Ability:
            return 6;
        default:
            return -1;
    }
}

// Turns the script's last argument into the target type name: a number becomes the file name of
// its blueprint, other text is taken as it is, and nil or another type gives an empty name.
std::string TargetTypeText(int applicationType, LuaBinding::StackVar target)
{
    lua_State* state = target.state;
    const int type = lua_type(state, target.index);
    // lua_isnumber also accepts text that converts to a number, so "12" is looked up as blueprint
    // 12 and not used as a name.
    if (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(state, target.index) != 0))
    {
        const double number = lua_tonumber(state, target.index);
        // The range is tested first because casting a double that does not fit an int is
        // undefined. NaN fails both comparisons and becomes -1 too. Fractions are cut off, so 3.9
        // means 3; an id of 3000000000 is reported as -1.
        const int id =
            number >= -2147483648.0 && number <= 2147483647.0 ? static_cast<int>(number) : -1;
        const int32_t group = BlueprintTypeOf(applicationType);
        const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
        const PropertyBagGroup* blueprint =
            group >= 0 && id >= 0 && manager != nullptr
                ? manager->GetGroup(group, static_cast<uint32_t>(id))
                : nullptr;
        if (blueprint == nullptr)
        {
            ThrowLuaBindingException("Modifier_Create: invalid blueprint ID: %d", id);
        }
        return std::string(blueprint->GetFilename());
    }
    if (type == LUA_TSTRING)
    {
        // The length comes from Lua, so text with embedded zero bytes is measured and copied
        // whole. The pointer belongs to Lua, hence the copy into a std::string.
        size_t length = 0;
        const char* text = lua_tolstring(state, target.index, &length);
        if (length > kMaxTargetType)
        {
            ThrowLuaBindingException("Modifier_Create: target type of %d bytes is too long",
                                     static_cast<int>(length));
        }
        return std::string(text, length);
    }
    return std::string();
}

const Modifier* Create(int applicationType, const char* name, int usageType, bool exclusive,
                       float value, LuaBinding::StackVar target)
{
    // Both are filled in by FindModifierKind. The family comes from the modifier's kind, so a
    // script cannot pick one that does not match it.
    uint32_t kindIndex = 0;
    int32_t family = 0;
    if (!FindModifierKind(name, kindIndex, family))
    {
        ThrowLuaBindingException(
            "Modifier %s could not be created. Could not find modifier in code.", name);
    }
    Modifier::Definition definition;
    definition.value = value;
    definition.kindIndex = kindIndex;
    definition.applicationType = applicationType;
    definition.targetFamily = family;
    definition.targetTypeName = TargetTypeText(applicationType, target);
    definition.usageType = usageType;
    definition.exclusive = exclusive;
    // This and the decorator flag are fixed for modifiers made by scripts; Modifier_Create has no
    // parameter for them.
    definition.exclusiveType = 0;
    definition.showDecorator = true;
    ModifierManager* manager = ModifierManager::Instance();
    const Modifier* modifier =
        manager != nullptr ? manager->GetOrCreateModifier(definition, name, "a script") : nullptr;
    // Covers both a missing manager and a definition that the manager turned down.
    if (modifier == nullptr)
    {
        ThrowLuaBindingException(
            "Modifier %s cannot be created - please see designer warnings for details.", name);
    }
    return modifier;
}

// Deliberately empty in effect: Create hands out a plain pointer obtained from the manager, so the
// script owns nothing that has to be freed.
void Destroy(const Modifier*) {}

unsigned long Apply(const Modifier* modifier, const Target& target)
{
    SimulationGuard::CheckChange("Modifier_Apply");
    if (modifier == nullptr)
    {
        ThrowLuaBindingException("An error occurred applying modifier (modifier is NULL)");
    }
    ModWorld& world = ScriptWorld();
    uint32_t last = kNoApplication;
    // The callback refers to locals of this function, and last is read right afterwards, so it has
    // to run before ApplyModifierToTarget returns. If it runs more than once, the last run decides
    // the result.
    ApplyModifierToTarget(
        modifier, target,
        [&world, &last](std::unique_ptr<AppliedModifier> record, const Target&)
        {
            if (record == nullptr)
            {
                last = kNoApplication;
                return;
            }
            // Read before the move below, which leaves record empty.
            last = record->GetHandle();
            world.GetAppliedModifiers().Add(std::move(record));
        },
        0);
    // Also true when the callback never ran, because last starts with this value.
    if (last == kNoApplication)
    {
        ThrowLuaBindingException("An error occurred applying modifier");
    }
    return last;
}

unsigned long ApplyToPlayer(const Modifier* modifier, ModPlayer* player)
{
    Target target;
    target.SetPlayer(*player);
    return Apply(modifier, target);
}

unsigned long ApplyToSquad(const Modifier* modifier, Squad* squad)
{
    // Refused up front, so the script gets a message naming its call instead of the general one
    // from Apply.
    if (squad->GetMemberCount() == 0)
    {
        ThrowLuaBindingException(
            "Modifier_ApplyToSquad: Squad passed to modifier is empty or invalid");
    }
    Target target;
    target.SetSquad(*squad);
    return Apply(modifier, target);
}

unsigned long ApplyToEntity(const Modifier* modifier, Entity* entity)
{
    if (!entity->IsAliveAndSpawned())
    {
        ThrowLuaBindingException(
            "Modifier_ApplyToEntity: Entity passed to modifier is despawned, dead or invalid");
    }
    Target target;
    target.SetEntity(*entity);
    return Apply(modifier, target);
}

void RemoveInternal(unsigned long id)
{
    // The cast below brings the id back to the 32 bits in which Apply received the handle.
    SimulationGuard::CheckChange("Modifier_RemoveInternal");
    ScriptWorld().GetAppliedModifiers().Remove(static_cast<uint32_t>(id));
}
}  // namespace

bool LuaModifier::Register(Velloc& state)
{
    // The constants are written into the globals table, which must be popped before the functions
    // are bound. Scripts pass the values back to Create as applicationType and usageType, so they
    // are taken from Modifier itself and not repeated as numbers.
    state.PushTableGlobals();
    state.SetNumber("MAT_EntityType", Modifier::AT_EntityType);
    state.SetNumber("MAT_Entity", Modifier::AT_Entity);
    state.SetNumber("MAT_Player", Modifier::AT_Player);
    state.SetNumber("MAT_Squad", Modifier::AT_Squad);
    state.SetNumber("MAT_SquadType", Modifier::AT_SquadType);
    state.SetNumber("MAT_Weapon", Modifier::AT_Weapon);
    state.SetNumber("MAT_Ability", Modifier::AT_Ability);
    state.SetNumber("MAT_Upgrade", Modifier::AT_Upgrade);
    state.SetNumber("MUT_Addition", Modifier::UT_Addition);
    state.SetNumber("MUT_Multiplication", Modifier::UT_Multiplication);
    state.SetNumber("MUT_Enable", Modifier::UT_Enable);
    state.PopTable();
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Modifier_Create", &Create));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Modifier_Destroy", &Destroy));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Modifier_ApplyToPlayer", &ApplyToPlayer));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Modifier_ApplyToSquad", &ApplyToSquad));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Modifier_ApplyToEntity", &ApplyToEntity));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Modifier_RemoveInternal", &RemoveInternal));
    return true;
}

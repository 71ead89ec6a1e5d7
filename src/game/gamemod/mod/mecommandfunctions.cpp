/*
 * Implements the command functions as pairs of Describe and Execute. Describe checks that the
 * receiver suits the function and appends descriptions with parameter names, defaults and ranges;
 * Execute checks the id and the receiver again, reads the parameters by those same names and acts
 * once the required ones are readable. Animator commands go to the entity's animator, health and
 * terrain are changed directly, and the sphere impulse is posted for the main thread. The name
 * filters come from a Lua table and limit what is described, not what is executed.
 */
#include "game/gamemod/mod/mecommandfunctions.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/base/asciicase.h"
#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/dcakey.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gameengine/dcainterface.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/simulation/animator/entityanimator.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"

namespace MECommand
{
namespace
{
// Names of the filter are compared without case, over at most this many characters.
constexpr size_t kMaxFilterNameLength = 511;

// An empty filter matches nothing, so without a readable configuration no variable or state
// machine is offered. Only the queried name is cut, not the entries: a name of 600 characters is
// compared by its first 511.
bool InFilter(const std::vector<std::string>& filter, std::string_view name)
{
    name = name.substr(0, std::min(name.size(), kMaxFilterNameLength));
    return std::any_of(filter.begin(), filter.end(),
                       [&](const std::string& entry) { return base::EqualsNoCase(entry, name); });
}

// std::any keeps the exact type it is given, which is why callers pass std::string() and
// int32_t{0}: a bare "" would be held as a const char* instead of a string.
ParameterDescription Parameter(const char* name, int32_t type, std::any value, std::any range)
{
    ParameterDescription parameter;
    parameter.name = name;
    parameter.type = type;
    parameter.value = std::move(value);
    parameter.range = std::move(range);
    return parameter;
}

ParameterDescription FloatParameter(const char* name, float value, float minimum, float maximum)
{
    return Parameter(name, PT_Float, value, FloatRange{minimum, maximum});
}

// The animator of the receiver's entity; null when any link is missing.
EntityAnimator* AnimatorOf(const Environment& env, const CommandReceiver& receiver)
{
    // A non-null result therefore also proves that env.dca is set, and both animator Describe
    // methods rely on this when they call through m_env.dca without a test of their own.
    if (env.dca == nullptr)
    {
        return nullptr;
    }
    const Entity* entity = env.FindEntity(receiver);
    ModActor* actor = entity != nullptr ? ModActor::Of(*entity) : nullptr;
    return actor != nullptr ? actor->GetAnimator() : nullptr;
}

// Reads a parameter as T into `out`; false when it is missing or holds another type (the
// command is then skipped, with a trace for the wrong type).
template <typename T>
bool ReadParameter(const Command& command, const char* name, T& out)
{
    const CommandParameter* parameter = command.FindParameter(name);
    if (parameter == nullptr)
    {
        return false;
    }
    try
    {
        // When Get throws, the assignment does not happen and `out` keeps its earlier value.
        // Deformation uses this for its optional Rotation, which stays at 0.
        out = parameter->Get<T>();
        return true;
    }
    catch (const fs::Chunky::Exception& error)
    {
        dbTracef("MECommand -- command skipped: %s", error.what());
        return false;
    }
}

// MECommandImp::Execute already picks the function by id; this repeats the test for callers that
// reach a function directly.
bool Applies(const CommandFunction& function, const Command& command)
{
    return command.id == function.GetId();
}

// Expects the "filter" table on top of the Lua stack and leaves the stack as it found it. Names
// are appended to `out` without removing duplicates; a key that holds no table adds nothing, and
// entries that are not strings are passed over.
void ReadNameTable(lua_State* lua, const char* key, std::vector<std::string>& out)
{
    lua_getfield(lua, -1, key);
    if (lua_istable(lua, -1))
    {
        // The entries in index order first, so that a list keeps its order; keyed strings
        // follow in the table's own order, which only widens an editor's offer.
        const size_t count = lua_objlen(lua, -1);
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(lua, -1, static_cast<int>(i));
            // lua_isstring would accept numbers as well, so the type is compared directly.
            if (lua_type(lua, -1) == LUA_TSTRING)
            {
                size_t length = 0;
                const char* text = lua_tolstring(lua, -1, &length);
                out.emplace_back(text, length);
            }
            lua_pop(lua, 1);
        }
        lua_pushnil(lua);
        // lua_next takes the previous key off the stack and pushes the next key and its value, or
        // nothing at the end. The loop body must therefore pop the value alone and leave the key
        // in place for the next call.
        while (lua_next(lua, -2) != 0)
        {
            // Skips what the index loop has already added: whole-number keys from 1 to count. With
            // a count of 3, key 2 is skipped, while 7, 2.5 and the string "2" are not. The type
            // test comes first because lua_tonumber would also convert the string "2", and the
            // range tests come before the cast so that it only sees values that fit.
            const bool listed =
                lua_type(lua, -2) == LUA_TNUMBER && lua_tonumber(lua, -2) >= 1 &&
                lua_tonumber(lua, -2) <= static_cast<lua_Number>(count) &&
                lua_tonumber(lua, -2) ==
                    static_cast<lua_Number>(static_cast<size_t>(lua_tonumber(lua, -2)));
            if (!listed && lua_type(lua, -1) == LUA_TSTRING)
            {
                size_t length = 0;
                const char* text = lua_tolstring(lua, -1, &length);
                out.emplace_back(text, length);
            }
            lua_pop(lua, 1);
        }
    }
    // Removes the value lua_getfield pushed, which is there even when it is nil or no table.
    lua_pop(lua, 1);
}

// The answer tells whether "filter" is a table, not whether it held names: a table with neither
// list is a success with both filters empty.
bool ReadFilters(Velloc& state, Filters& out)
{
    lua_State* lua = state.GetState();
    lua_getglobal(lua, "filter");
    const bool table = lua_istable(lua, -1);
    if (table)
    {
        ReadNameTable(lua, "dcaStateMachines", out.stateMachines);
        ReadNameTable(lua, "dcaVariables", out.variables);
    }
    lua_pop(lua, 1);
    return table;
}
}  // namespace

Entity* Environment::FindEntity(const CommandReceiver& receiver) const
{
    const auto* entityReceiver = dynamic_cast<const EntityCommandReceiver*>(&receiver);
    if (entityReceiver == nullptr || entityReceiver->entityID == 0)
    {
        return nullptr;
    }
    return world.GetEntityFromID(entityReceiver->entityID);
}

bool Environment::IsInsideStep() const
{
    return !world.IsRandomLocked();
}

bool LoadFiltersText(std::string_view text, Filters& out)
{
    // ReadNameTable only appends, so old names have to go first; a text that fails to load then
    // also leaves `out` empty.
    out = {};
    Velloc state("mecommand");
    if (!VellocSave::LoadLuaText(state, text, "mecommand.lua", VellocSave::Mode::Data))
    {
        return false;
    }
    return ReadFilters(state, out);
}

Filters LoadFilters(const std::string& path)
{
    Filters filters;
    Velloc state("mecommand");
    // The second test runs only after a successful load, and both failures end in the same trace
    // and empty filters.
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data) ||
        !ReadFilters(state, filters))
    {
        dbTracef("MECommand -- '%s' not read: no variables or state machines are offered",
                 path.c_str());
        filters = {};
    }
    return filters;
}

// ---- DCA variable

bool EntityCommandFunction_DCAVariable::Describe(const CommandReceiver& receiver,
                                                 std::vector<CommandDescription>& out) const
{
    EntityAnimator* animator = AnimatorOf(m_env, receiver);
    std::vector<AnimatorVariableDefinition> variables;
    if (animator == nullptr ||
        !m_env.dca->GetAnimatorVariables(animator->GetName().c_str(), variables))
    {
        return false;
    }
    for (const AnimatorVariableDefinition& variable : variables)
    {
        if (!InFilter(m_filter, variable.name))
        {
            continue;
        }
        CommandDescription description;
        description.id = kDCAVariable;
        description.label = "DCA Variable: " + variable.name;
        // The target holds the bare name, which Execute turns into the animator key; the label
        // with its prefix is only for display.
        description.target = variable.name;
        description.parameters.push_back(
            FloatParameter("Value", variable.defaultValue, variable.minimum, variable.maximum));
        out.push_back(std::move(description));
    }
    // Also true when the filter let nothing through. False means that there is no animator or that
    // its variables could not be fetched.
    return true;
}

void EntityCommandFunction_DCAVariable::Execute(const CommandReceiver& receiver,
                                                const Command& command, bool /*editor*/)
{
    // The id is tested first, so a command meant for another function costs no entity lookup.
    EntityAnimator* animator = Applies(*this, command) ? AnimatorOf(m_env, receiver) : nullptr;
    float value = 0.0f;
    if (animator != nullptr && ReadParameter(command, "Value", value))
    {
        // The value is passed on as stored, with no clamping to the described range. The filter is
        // not consulted either, so a stored command still works after its variable is no longer
        // offered.
        animator->SetVariable(dca::GetKey(command.target), value, true);
    }
}

// ---- DCA state

bool EntityCommandFunction_DCAState::Describe(const CommandReceiver& receiver,
                                              std::vector<CommandDescription>& out) const
{
    EntityAnimator* animator = AnimatorOf(m_env, receiver);
    std::vector<AnimatorStateDefinition> machines;
    if (animator == nullptr || !m_env.dca->GetAnimatorStates(animator->GetName().c_str(), machines))
    {
        return false;
    }
    for (const AnimatorStateDefinition& machine : machines)
    {
        if (!InFilter(m_filter, machine.name))
        {
            continue;
        }
        CommandDescription description;
        description.id = kDCAState;
        description.label = "DCA State: " + machine.name;
        description.target = machine.name;
        // The range lists the machine's own values, and the initial one is preselected. Execute
        // expects the chosen value back as a string.
        description.parameters.push_back(Parameter("State", PT_StringList, machine.initialValue,
                                                   StringListRange{machine.values}));
        out.push_back(std::move(description));
    }
    return true;
}

void EntityCommandFunction_DCAState::Execute(const CommandReceiver& receiver,
                                             const Command& command, bool /*editor*/)
{
    EntityAnimator* animator = Applies(*this, command) ? AnimatorOf(m_env, receiver) : nullptr;
    std::string state;
    if (animator != nullptr && ReadParameter(command, "State", state))
    {
        // Machine and state are both looked up by key, the machine from the target and the state
        // from the parameter.
        animator->SetState(dca::GetKey(command.target), dca::GetKey(state), 0);
    }
}

// ---- Health

bool EntityCommandFunction_SetHealth::Describe(const CommandReceiver& receiver,
                                               std::vector<CommandDescription>& out) const
{
    const Entity* entity = m_env.FindEntity(receiver);
    if (entity == nullptr || QueryEntityExt0(entity) == nullptr)
    {
        return false;
    }
    CommandDescription description;
    description.id = kSetHealth;
    description.label = "SetHealth";
    description.parameters.push_back(FloatParameter("Percentage", 1.0f, 0.0f, 1.0f));
    out.push_back(std::move(description));
    return true;
}

// The step is tested only after the id, the entity, its HealthExt and the parameter, so the trace
// about a missing step appears just for commands that could otherwise have acted. Nothing is
// changed before that point.
void EntityCommandFunction_SetHealth::Execute(const CommandReceiver& receiver,
                                              const Command& command, bool editor)
{
    Entity* entity = Applies(*this, command) ? m_env.FindEntity(receiver) : nullptr;
    if (entity == nullptr)
    {
        return;
    }
    HealthExt* health = QueryEntityExt0(entity);
    if (health == nullptr)
    {
        const PropertyBagGroup* blueprint = entity->GetBlueprint();
        dbTracef(
            "Error: trying execute a Health command but the entity (%s) doesn't have a "
            "HealthExt",
            blueprint != nullptr ? blueprint->GetFilename().c_str() : "");
        return;
    }
    float percentage = 0.0f;
    if (!ReadParameter(command, "Percentage", percentage))
    {
        return;
    }
    // The health is simulation state: only a step changes it, on every machine alike.
    if (!m_env.IsInsideStep())
    {
        dbTracef("MECommand -- health command outside a simulation step skipped");
        return;
    }
    const float cached = health->GetCachedMaxHealth();
    // kMaxHealthNotCached is a marker and not a health value, so it must not reach the
    // multiplication below; GetMaxHealth supplies the maximum in that case.
    const float maximum =
        cached == HealthExt::kMaxHealthNotCached ? health->GetMaxHealth() : cached;
    // Despite its name the parameter is a fraction from 0 to 1: with a maximum of 400, a value of
    // 0.25 sets the health to 100.
    health->SetHealth(maximum * percentage);
    // Only an exact 0 goes on to the death handling; 0.001 leaves the entity with a sliver of
    // health.
    if (percentage != 0.0f)
    {
        return;
    }
    // In the editor the entity is not killed. It only stops being a pathfinding obstacle, if its
    // health info asks for that on death, so that paths run as they would after a real death.
    if (editor)
    {
        const HealthExtInfo* info = GetEntityHealthExtInfo(entity);
        if (info != nullptr && info->removeFromPathfindingOnDeath)
        {
            entity->ClearEntityFlag(Entity::EF_PathfindingObstacle);
        }
        return;
    }
    health->Kill(0, nullptr, nullptr, true, false);
}

// ---- Deformation

bool PointCommandFunction_Deformation::Describe(const CommandReceiver& receiver,
                                                std::vector<CommandDescription>& out) const
{
    if (dynamic_cast<const PointCommandReceiver*>(&receiver) == nullptr)
    {
        return false;
    }
    CommandDescription description;
    description.id = kDeformation;
    description.label = "Deformation";
    // Execute finds the parameters by these exact names, so a name has to change in both places.
    // Apart from Rotation, one that is missing makes the whole command do nothing.
    description.parameters = {
        FloatParameter("Radius", 1.0f, 0.0f, 100.0f),
        Parameter("DeformFilename", PT_Filename, std::string(),
                  FilenameRange{"simulation/deformdata", 0}),
        Parameter("SplatFilename", PT_Filename, std::string(),
                  FilenameRange{"art/scenarios/textures/splats", 0}),
        FloatParameter("DeformVerticalScale", 0.01f, 0.0f, 100.0f),
        FloatParameter("Rotation", 0.0f, 0.0f, 360.0f),
        Parameter("CoverType", PT_Int, int32_t{0}, IntRange{0, 100}),
    };
    out.push_back(std::move(description));
    return true;
}

void PointCommandFunction_Deformation::Execute(const CommandReceiver& receiver,
                                               const Command& command, bool editor)
{
    const auto* point = dynamic_cast<const PointCommandReceiver*>(&receiver);
    ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
    if (point == nullptr || deformation == nullptr || !Applies(*this, command))
    {
        return;
    }
    float radius = 0.0f;
    float verticalScale = 0.0f;
    int32_t coverType = 0;
    std::string deformName;
    std::string splatName;
    // All required parameters are read before the terrain is touched, so an incomplete command
    // leaves the ground as it was.
    if (!ReadParameter(command, "Radius", radius) ||
        !ReadParameter(command, "DeformFilename", deformName) ||
        !ReadParameter(command, "SplatFilename", splatName) ||
        !ReadParameter(command, "DeformVerticalScale", verticalScale) ||
        !ReadParameter(command, "CoverType", coverType))
    {
        return;
    }
    // Rotation is optional: the result is ignored, and a missing or mistyped value means 0.
    float rotation = 0.0f;
    ReadParameter(command, "Rotation", rotation);
    // The terrain calls take a full width, not a radius: a radius of 5 gives a size of 10 for the
    // cleared area, the deformation and the splat alike.
    const float size = 2.0f * radius;
    // Clearing has to come before the new deformation and splat, as it covers the same area. With
    // both file names empty, the command does nothing but clear.
    deformation->ClearTerrainArea(point->GetPoint(), size);
    // In the editor the ground keeps its shape, while the splat below is still placed.
    if (!deformName.empty() && !editor)
    {
        TerrainDeformDesc description;
        description.name = deformName;
        description.deformType = TerrainDeformDesc::DT_Additive;
        description.scale = {size, size};
        description.rotation = rotation;
        description.verticalScale = verticalScale;
        deformation->ApplyDeformation(point->transform, description);
    }
    if (!splatName.empty())
    {
        deformation->CreateSplat(splatName, point->GetPoint(), size, 0, rotation);
    }
}

// ---- Sphere impulse

bool PointCommandFunction_PhysicsSphereImpulse::Describe(const CommandReceiver& receiver,
                                                         std::vector<CommandDescription>& out) const
{
    // Only the kind of receiver counts here, not its position, so MECommandImp can ask with an
    // identity transform.
    if (dynamic_cast<const PointCommandReceiver*>(&receiver) == nullptr)
    {
        return false;
    }
    CommandDescription description;
    description.id = kSphereImpulse;
    description.label = "Physics Sphere Impulse";
    description.parameters = {FloatParameter("Radius", 1.0f, 0.0f, 100.0f),
                              FloatParameter("CenterStrength", 1.0f, 0.0f, 10000.0f),
                              FloatParameter("OuterStrength", 1.0f, 0.0f, 10000.0f)};
    out.push_back(std::move(description));
    return true;
}

void PointCommandFunction_PhysicsSphereImpulse::Execute(const CommandReceiver& receiver,
                                                        const Command& command, bool /*editor*/)
{
    const auto* point = dynamic_cast<const PointCommandReceiver*>(&receiver);
    if (point == nullptr || !Applies(*this, command))
    {
        return;
    }
    DispatchRecord record;
    record.kind = DispatchRecord::DR_SphereImpulse;
    record.point = point->GetPoint();
    // The values are read straight into the record, and && stops at the first failure, so a partly
    // filled record is never posted.
    if (ReadParameter(command, "Radius", record.radius) &&
        ReadParameter(command, "CenterStrength", record.centreStrength) &&
        ReadParameter(command, "OuterStrength", record.outerStrength))
    {
        m_env.dispatch.Post(record);
    }
}
}  // namespace MECommand

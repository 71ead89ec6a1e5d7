/*
 * Read-only script functions that look up states on an entity's or a squad's controller. The name
 * and enabled functions go through FindState, which turns a missing controller or an id past the
 * end into null, and they pass that on as a null name or false. Register binds the functions and
 * publishes the two id limits as globals, so a script can loop from 0 to the limit minus one.
 */
#include "game/gamemod/scripting/luamodstates.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
const BaseState* FindState(const ControllerBase* controller, unsigned long id, unsigned long count)
{
    // The id is unsigned, so one upper test covers the range, and it must come before the
    // narrowing to int32_t. With a count of 17, id 16 is looked up and 17 gives null.
    if (controller == nullptr || id >= count)
    {
        return nullptr;
    }
    return controller->QIState(static_cast<int32_t>(id));
}

const char* EntityStateName(Entity* entity, unsigned long id)
{
    const BaseState* state = FindState(entity->GetController(), id, ESID_Count);
    return state != nullptr ? state->GetName() : nullptr;
}

bool EntityStateEnabled(Entity* entity, unsigned long id)
{
    return FindState(entity->GetController(), id, ESID_Count) != nullptr;
}

bool EntityStateProcessingEnabled(Entity* entity)
{
    const EntityController* controller = entity->GetController();
    if (controller == nullptr)
    {
        return false;
    }
    const StateProcessor& processor = controller->GetStateProcessor();
    // A pending request is enough, so the answer can be true while no state is current.
    return processor.GetCurrentState() != nullptr || processor.IsProcessingRequired();
}

const char* SquadStateName(Squad* squad, unsigned long id)
{
    const BaseState* state = FindState(squad->GetController(), id, SSID_Count);
    return state != nullptr ? state->GetName() : nullptr;
}

bool SquadStateEnabled(Squad* squad, unsigned long id)
{
    return FindState(squad->GetController(), id, SSID_Count) != nullptr;
}
}  // namespace

bool LuaModStates::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Entity_StateName", &EntityStateName));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Entity_StateEnabled", &EntityStateEnabled));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Entity_StateProcessingEnabled",
                                               &EntityStateProcessingEnabled));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Squad_StateName", &SquadStateName));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Squad_StateEnabled", &SquadStateEnabled));
    state.PushTableGlobals();
    state.SetNumber("ENTITY_MAXSTATES", ESID_Count);
    state.SetNumber("SQUAD_MAXSTATES", SSID_Count);
    state.PopTable();
    return true;
}

#include "game/gamemod/scripting/luasimsquad.h"

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/modworld.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
Math::Vector3f GetPosition(const Squad* squad)
{
    Target target;
    target.SetSquad(*squad);
    return target.GetPosition();
}
int Count(const Squad* squad)
{
    return static_cast<int>(squad->GetMemberCount());
}
Player* GetPlayerOwner(const Squad* squad)
{
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetPlayerFromID(squad->GetOwnerID()) : nullptr;
}
}  // namespace

bool LuaSimSquad::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Squad_GetPosition", &GetPosition));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Squad_Count", &Count));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Squad_GetPlayerOwner", &GetPlayerOwner));
    return true;
}

#pragma once

// The developer's order functions of the console and the exec scripts: each gives an order of
// the local player through the interface's command path, as the HUD's command card would, so
// that it is synchronised, recorded and run on every machine like any order. They let a script
// repeat what a player did through the card (the developer's trace of the card names the same
// values):
//
//   order_squad_ability(squad, ability, x, y, z)   a squad's targeted ability on a ground point
//                                                  (SCMD_Ability), the ability by its name
//   order_construct(squad, structure, x, y, z, fx, fy, fz)
//                                                  a structure laid out by a builder squad at a
//                                                  point, facing the second point
//                                                  (PCMD_ConstructStructure)
//
// Each answers true when the order left; false, with a trace line naming why, without a local
// player, for a player out of the game, for a squad that is not the local player's, or for a
// name that is no loaded blueprint of the right kind. Main thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "shared/velloc/binding/luabind.h"

class CommandIssueProxy;
class Player;
class PropertyBagGroup;
class Velloc;

class ScriptOrders
{
public:
    // The loaded blueprint of a name, or null: by default the blueprint database's.
    using BlueprintLookup = std::function<const PropertyBagGroup*(const char* name)>;

    // `proxy` is the interface's command path; both outlive the object. `player` may be null.
    ScriptOrders(const Player* player, CommandIssueProxy& proxy, BlueprintLookup lookup = {});
    ~ScriptOrders();
    ScriptOrders(const ScriptOrders&) = delete;
    ScriptOrders& operator=(const ScriptOrders&) = delete;

    // Binds the two functions in `lua`; Unregister releases them.
    static void Register(Velloc& lua, ScriptOrders& orders);
    static void Unregister(Velloc& lua, ScriptOrders& orders);

    bool OrderSquadAbility(int squad, const char* ability, float x, float y, float z);
    bool OrderConstruct(int squad, const char* structure, float x, float y, float z, float fx,
                        float fy, float fz);

private:
    const Player* m_player;
    CommandIssueProxy& m_proxy;
    BlueprintLookup m_lookup;
    std::vector<LuaBinding::Obj> m_bindings;  // alive while registered
};

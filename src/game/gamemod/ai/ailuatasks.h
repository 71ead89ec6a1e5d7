#pragma once

// The "AIUtil" functions over an AI player's task list: the requests that file tasks, and the
// counts, costs and removals (listed in ailuautil.h).

class LuaLibrary;
class PropertyBagGroup;
class Velloc;

// Upgrades are made from upgrade blueprints, spawns and reinforcements from squad blueprints;
// an item kind (PITEM_*) beyond those takes any (its task never finds a producer).
bool FitsItemKind(const PropertyBagGroup& blueprint, unsigned long kind);

namespace AILuaTasks
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaTasks

#pragma once

// The "AIUtil" functions over an AI player's task list: the requests that file tasks, and the
// counts, costs and removals (listed in ailuautil.h).

class LuaLibrary;
class Velloc;

namespace AILuaTasks
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaTasks

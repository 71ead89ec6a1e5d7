#include "game/gamemod/ai/ailuatasks.h"

#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"

namespace AILuaTasks
{
void Register(LuaLibrary& library, Velloc& state)
{
    (void)library;
    (void)state;
}
}  // namespace AILuaTasks

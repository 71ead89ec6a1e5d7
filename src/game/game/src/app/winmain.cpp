// The executable's entry: the global application object and the entry routine.
#include <cstdio>

#include "engine/memory/mmoverloads.h"
#include "engine/platform/options.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameapp.h"

// Static initialisation, in this order: the allocation hooks bound to this module, then the
// application object. Both are destroyed at exit in reverse order.
namespace
{
int s_moduleAnchor;
MMOverloads s_memoryOverloads(MMAPIHook::ModuleFromAddress(&s_moduleAnchor));
GameApp s_gameApp;
}  // namespace

MM_DEFINE_GLOBAL_OPERATORS();

int main(int argc, char** argv)
{
    Plat::Options::SetCommandLine(argc, argv);
    const int result = AppEntry(nullptr);
    if (!s_gameApp.GetLocale().empty())
    {
        std::printf("afl2: locale %s\n", s_gameApp.GetLocale().c_str());
    }
    std::printf("afl2: %d frames run, exit code %d\n", s_gameApp.GetFrameCount(), result);
    if (!s_gameApp.GetTracePath().empty())
    {
        std::printf("afl2: trace log %s\n", s_gameApp.GetTracePath().c_str());
    }
    return result;
}

/*
 * Binds the developer helpers and the rendered frame count as Lua functions on one shared library
 * object. Registration always binds the constants and the frame count, then stops unless the
 * developer flag is set. The bound methods keep almost no state of their own: they forward to the
 * running match's visual side or to the application object, and fall back to a neutral result when
 * there is none. The one value kept between calls is the large screenshot's size, which one
 * function stores and another reads.
 */
#include "game/game/src/app/lua/gamedevlib.h"

#include <string>

#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr LuaConstant kConstants[] = {
    {"DM_Display3D", 1}, {"DM_Display2D", 2}, {"DM_DisplayInvalid", 4}, {"DM_UseShortNames", 8},
    {"GD_EASY", 0},      {"GD_NORMAL", 1},    {"GD_HARD", 2},           {"GD_EXPERT", 3}};

}  // namespace

LuaGameDev::LuaGameDev()
{
    // The object enters the library manager under its name here and leaves it in the destructor,
    // so the first Instance() call must come before anything looks the library up by name.
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameDev::~LuaGameDev()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaGameDev& LuaGameDev::Instance()
{
    static LuaGameDev library;
    return library;
}

bool LuaGameDev::Register(Velloc& state)
{
    return RegisterWith(state, LuaGame::IsDeveloper());
}

bool LuaGameDev::RegisterWith(Velloc& state, bool developer)
{
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    SetLuaConstants(state, kConstants);
    // Bound ahead of the developer check so that ordinary sessions get it too.
    bind("Game_GetRenderFrameCount", &LuaGameDev::GetRenderFrameCount);
    if (!developer)
    {
        return true;
    }
    bind("Misc_ReloadUITextures", &LuaGameDev::ReloadUITextures);
    bind("Misc_GetCameraPos", &LuaGameDev::GetCameraPos);
    bind("Misc_DetectMouseInput", &LuaGameDev::DetectMouseInput);
    bind("Misc_DetectKeyboardInput", &LuaGameDev::DetectKeyboardInput);
    bind("Misc_Screenshot", &LuaGameDev::Screenshot);
    bind("Misc_SuperScreenshot", &LuaGameDev::SuperScreenshot);
    bind("Misc_SetSuperScreenshotSize", &LuaGameDev::SetSuperScreenshotSize);
    bind("Misc_SpawnEffect", &LuaGameDev::SpawnEffect);
    return true;
}

void LuaGameDev::ReloadUITextures()
{
    LuaGame::GetVisualSide().ReloadUITextures();
}

Math::Vector3f LuaGameDev::GetCameraPos()
{
    Math::Camera camera;
    // Without a game camera the script receives (0, 0, 0), which it cannot tell from a camera
    // standing at the origin.
    return LuaGame::GetVisualSide().GetGameCamera(camera) ? camera.GetPosition() : Math::Vector3f{};
}

bool LuaGameDev::DetectMouseInput()
{
    const GameApp* app = GameApp::Instance();
    // The limit is inclusive: input 1.0 seconds ago still counts, 1.1 seconds ago does not.
    // Without an application the answer is false.
    return app != nullptr && app->GetTimeSinceMouseInput() <= kInputSeconds;
}

bool LuaGameDev::DetectKeyboardInput()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr && app->GetTimeSinceKeyboardInput() <= kInputSeconds;
}

void LuaGameDev::Screenshot(const char* name)
{
    // The name is checked before the visual side sees it, so a script cannot steer the screenshot
    // into another folder.
    if (!fs::FilePath::IsPlainFileName(name))
    {
        ThrowLuaBindingException("Misc_Screenshot: '%s' is no screenshot name", name);
    }
    LuaGame::GetVisualSide().TakeScreenshot(name);
}

void LuaGameDev::SuperScreenshot()
{
    GameVisualSide& visuals = LuaGame::GetVisualSide();
    // Both a running match and a current world scene are needed; otherwise the request is dropped
    // without an error.
    if (LuaGame::GetSession() != nullptr && visuals.IsWorldSceneCurrent())
    {
        visuals.TakeSuperScreenshot(m_superScreenshotSize);
    }
}

void LuaGameDev::SetSuperScreenshotSize(unsigned size)
{
    // Kept for later large screenshots until set again; it is 0 until a script sets it.
    m_superScreenshotSize = size;
}

void LuaGameDev::SpawnEffect(const char* name, float x, float y, float z)
{
    const Math::Vector3f position{x, y, z};
    // Checked before the spawn so that a NaN or infinite coordinate does not reach the visual
    // side.
    ScriptArgs::RequireFinite("Misc_SpawnEffect", "the position", position);
    LuaGame::GetVisualSide().SpawnEffect(name, position);
}

unsigned LuaGameDev::GetRenderFrameCount()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? static_cast<unsigned>(app->GetRenderedFrameCount()) : 0;
}

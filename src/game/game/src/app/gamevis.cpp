#include "game/game/src/app/gamevis.h"

// Built with the game view (AFL2_GAME_VIEW, the application's CMake list); without it only the
// hooks' installation is here, and it installs nothing.
#if AFL2_GAME_VIEW
#include "engine/platform/options.h"
#include "game/simvis/simvis.h"
#include "game/viz/gameview.h"
#include "game/viz/shadowdebug.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/worldviscontext.h"

namespace
{
Dictionary::Key ShadowsKey()
{
    return Dictionary::Instance().GetKey("Shadows");
}

Dictionary::Key PostProcessingKey()
{
    return Dictionary::Instance().GetKey("PostProcessing");
}

Dictionary::Key ReflectionsKey()
{
    return Dictionary::Instance().GetKey("Reflections");
}
}  // namespace

GameVis::GameVis(WorldVisContext& context) : m_context(context)
{
    if (SystemConfig::IsInitialized())
    {
        m_callbackId = SystemConfig::Instance().RegisterCallback(
            &m_configCallback, {ShadowsKey(), PostProcessingKey(), ReflectionsKey()});
    }
}

GameVis::~GameVis()
{
    if (m_callbackId > 0 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_callbackId);
    }
    m_view.reset();
}

void GameVis::Start()
{
    // Post-processing with "PostProcessing" 1 or more unless the command line says
    // "nopostprocess". The old view goes first: its destruction empties the registry the new
    // one fills.
    const bool postProcess = SystemConfig::IsInitialized() &&
                             SystemConfig::Instance().GetSetting(PostProcessingKey()) >= 1 &&
                             !Plat::Options::Exist("nopostprocess");
    m_view.reset();
    m_view = std::make_unique<GameView>(&m_context);
    m_view->Setup(postProcess, m_water, m_context.GetAtmosphere());
    ++m_starts;
}

void GameVis::Frame(float dt, bool paused)
{
    m_context.GetGiantShadowMap().Update(m_context.GetAtmosphere(), paused ? 0.0f : dt);
    m_context.UpdateRain(paused ? 0.0f : dt);
}

void GameVis::GameVisConfigCB::OnSettingChanged(Dictionary::Key key, int32_t /*oldValue*/,
                                                int32_t newValue)
{
    // Callbacks run in the order registered: the reflection settings may not have heard yet.
    WaterReflectionSettings* reflection = WaterReflectionSettings::Instance();
    if (key == ReflectionsKey() && reflection != nullptr)
    {
        reflection->ApplyReflectionsSetting(newValue);
    }
    m_owner.Start();
}

void InstallGameVisHooks()
{
    SimVis::SetLuaBindingHooks(&BindShadowDebugCommands, &UnbindShadowDebugCommands);
}
#else
void InstallGameVisHooks() {}
#endif

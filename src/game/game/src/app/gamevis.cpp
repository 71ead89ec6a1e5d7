#include "game/game/src/app/gamevis.h"

// Built with the game view (AFL2_GAME_VIEW, the application's CMake list); without it only the
// hooks' installation is here, and it installs nothing.
#if AFL2_GAME_VIEW
#include "game/simvis/simvis.h"
#include "game/viz/gameview.h"
#include "game/viz/shadowdebug.h"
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
}  // namespace

GameVis::GameVis(WorldVisContext& context) : m_context(context)
{
    if (SystemConfig::IsInitialized())
    {
        m_callbackId = SystemConfig::Instance().RegisterCallback(
            &m_configCallback, {ShadowsKey(), PostProcessingKey()});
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
    // No post-process scene exists yet: the game view draws straight into the device's frame.
    // The setting still rebuilds the view when it changes.
    // The old view goes first: its destruction empties the registry the new one fills.
    m_view.reset();
    m_view = std::make_unique<GameView>(&m_context);
    m_view->Setup(false, false, m_context.GetAtmosphere());
    ++m_starts;
}

void GameVis::Frame(float dt, bool paused)
{
    m_context.GetGiantShadowMap().Update(m_context.GetAtmosphere(), paused ? 0.0f : dt);
    m_context.UpdateRain(paused ? 0.0f : dt);
}

void GameVis::GameVisConfigCB::OnSettingChanged(Dictionary::Key /*key*/, int32_t /*oldValue*/,
                                                int32_t /*newValue*/)
{
    m_owner.Start();
}

void InstallGameVisHooks()
{
    SimVis::SetLuaBindingHooks(&BindShadowDebugCommands, &UnbindShadowDebugCommands);
}
#else
void InstallGameVisHooks() {}
#endif

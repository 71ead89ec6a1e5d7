#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"

#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/playerprofileman.h"

ScriptedFrontEnd2::ScriptedFrontEnd2(std::string scriptPath) : m_scriptPath(std::move(scriptPath))
{
}

ScriptedFrontEnd2::~ScriptedFrontEnd2() = default;

bool ScriptedFrontEnd2::Start(int32_t reason, const ScenarioInfo*)
{
    if (m_phase == kPhaseNone && !Initialise())
    {
        return false;
    }
    if (reason == FESTART_AfterGameStop)
    {
        m_phase = kPhaseAfterGame;
    }
    return true;
}

bool ScriptedFrontEnd2::Initialise()
{
    auto state = std::make_unique<Velloc>("scripted front-end", true);
    state->SetOnAlert([](const char* text) { dbTracef("SFE -- (script error) %s", text); }, false);
    if (!state->RunFile(m_scriptPath.c_str(), true))
    {
        dbTracef("scripted front-end - unable to run the script '%s'", m_scriptPath.c_str());
        return false;
    }
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (profiles == nullptr)
    {
        dbTracef("scripted front-end - no player profiles");
        return false;
    }
    if (!profiles->HasCurrentProfile())
    {
        if (profiles->GetProfileCount() == 0 && !profiles->CreateProfile(kProfileName))
        {
            dbTracef("SFE -- failed to create 'UIFE' profile.");
            return false;
        }
        profiles->SetCurrentProfile(profiles->GetProfileName(0));
    }
    m_state = std::move(state);
    m_phase = kPhaseInitialised;
    return true;
}

void ScriptedFrontEnd2::Shutdown(int32_t reason)
{
    if (reason == FESHUTDOWN_Quit)
    {
        m_state.reset();
        m_phase = kPhaseNone;
    }
}

void ScriptedFrontEnd2::Update(bool, float) {}

void ScriptedFrontEnd2::UpdateSecond(float) {}

void ScriptedFrontEnd2::Render() {}

void ScriptedFrontEnd2::Quit()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->Quit(0);
    }
}

bool ScriptedFrontEnd2::CanQuit()
{
    return true;
}

std::unique_ptr<FrontEnd> ScriptedFrontEnd2Factory::Create()
{
    return std::make_unique<ScriptedFrontEnd2>(m_scriptPath);
}

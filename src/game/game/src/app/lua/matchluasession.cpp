/*
 * Carries the match libraries' requests to the running match behind m_session and m_info, two
 * borrowed references that must outlive this object. Pausing, stepping and player requests go
 * straight to the session, while the sim rate and frame cap pass through its simulation
 * controller, which may be absent. The performance test flag lives in the match description
 * instead. Presentation requests end in a trace, except that the fade overlay also drives a panel.
 */
#include "game/game/src/app/lua/matchluasession.h"

#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/localizer/locstring.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/gamesynctask.h"
#include "game/gamemodui/panels/uifaderpanel.h"

TaskInterface& MatchLuaSession::GetTaskQueue()
{
    return m_session.GetSyncTasks();
}

void MatchLuaSession::BlockInput(bool blocked)
{
    dbTracef("GAME -- Input %s", blocked ? "blocked" : "enabled");
}

void MatchLuaSession::ShowSystemMessage(int32_t kind, const LocString& text)
{
    // The trace takes narrow text, so the UTF-16 string is converted first; the temporary lives
    // until the call returns, which keeps the c_str pointer valid.
    dbTracef("GAME -- System message %d: %s", static_cast<int>(kind),
             base::Utf16ToUtf8(text.GetText()).c_str());
}

void MatchLuaSession::SetFadeOverlay(uint32_t colour, bool hidden)
{
    dbTracef("GAME -- Fade overlay %08X%s", colour, hidden ? " (hidden)" : "");
    // A fade to a clear colour brings the picture back; any other covers it with the card.
    if (UIFaderPanel* fader = UIFaderPanel::Find())
    {
        fader->Fade(hidden ? UIFaderPanel::kFadingIn : UIFaderPanel::kFadingOut, colour);
    }
}

void MatchLuaSession::FadeTo(uint32_t colour, float seconds)
{
    dbTracef("GAME -- Fade to %08X over %.2f s", colour, static_cast<double>(seconds));
}

void MatchLuaSession::SetTutorialMode()
{
    dbTracef("GAME -- Tutorial mode");
}

// Answers 0 without a controller, so a caller that divides by the rate has to test it first.
float MatchLuaSession::GetSimRate() const
{
    SimulationController* controller = m_session.GetController();
    return controller != nullptr ? controller->GetSimRate() : 0.0f;
}

// Without a controller the rate is dropped, not kept for a later one.
void MatchLuaSession::SetSimRate(float rate)
{
    if (SimulationController* controller = m_session.GetController())
    {
        controller->SetSimRate(rate);
    }
}

void MatchLuaSession::ClearPerformanceTest()
{
    m_info.SetPerfTestMode(false);
}

bool MatchLuaSession::IsPaused() const
{
    return m_session.IsPaused();
}

void MatchLuaSession::SetPaused(bool paused)
{
    m_session.SetPaused(paused);
}

void MatchLuaSession::SetSimFrameCap(int32_t cap)
{
    if (SimulationController* controller = m_session.GetController())
    {
        controller->SetFrameCap(cap);
    }
}

void MatchLuaSession::SetThreadingMode(int32_t mode)
{
    m_session.RequestStepMode(mode);
}

bool MatchLuaSession::SwitchLocalPlayer(int32_t playerId)
{
    return m_session.SwitchLocalPlayer(playerId);
}

uint32_t MatchLuaSession::GetSimTick() const
{
    return m_session.GetTick();
}

bool MatchLuaSession::SaveWorld(const std::string& path)
{
    GameApp* app = GameApp::Instance();
    // The null test must stay first, as the short circuit keeps a missing app from being used.
    // Either failure is traced and answered with false.
    if (app == nullptr || !app->WriteSavedGame(path, m_info.GetScenarioInfo().GetMissionIndex()))
    {
        dbTracef("GAME -- The world was not saved as '%s'", path.c_str());
        return false;
    }
    dbTracef("GAME -- Saved the world at frame %u as '%s'", m_session.GetTick(), path.c_str());
    return true;
}

GameNIS* MatchLuaSession::GetNISController()
{
    return m_session.GetNISController();
}

int32_t MatchLuaSession::GetLocalPlayerID() const
{
    const uint32_t id = m_session.GetLocalPlayerID();
    // The session's id 0 becomes -1 for the scripts; any id up to 2147483647 passes unchanged, so
    // 7 stays 7.
    return id != 0 ? static_cast<int32_t>(id) : -1;
}

bool MatchLuaSession::IsPerformanceTest() const
{
    return m_info.GetPerfTestMode();
}

bool MatchLuaSession::GiveLocalPlayerAI()
{
    return m_session.GiveLocalPlayerAI();
}

// Null when the session has no controller, so callers have to test it.
CommandInterface* MatchLuaSession::GetCommandInterface()
{
    return m_session.GetController();
}

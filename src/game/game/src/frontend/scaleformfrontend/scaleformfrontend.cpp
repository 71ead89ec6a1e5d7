#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"

#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"

ScaleformFrontEnd::ScaleformFrontEnd() = default;

ScaleformFrontEnd::~ScaleformFrontEnd()
{
    if (MessageBoxManager::GetFrontEnd() == &m_messageBoxes)
    {
        MessageBoxManager::SetFrontEnd(nullptr);
    }
}

bool ScaleformFrontEnd::Start(int32_t reason, const ScenarioInfo*)
{
    dbTracef("FE -- Starting the front end (reason %d)", reason);
    m_startReason = reason;
    m_loading = std::make_unique<FEHelpers::LoadingScreenHelper>([this] { Precache(); });
    m_state = kStateLoading;
    MessageBoxManager::SetFrontEnd(&m_messageBoxes);
    return true;
}

void ScaleformFrontEnd::Shutdown(int32_t reason)
{
    dbTracef("FE -- Shutting the front end down (%s)",
             reason == FESHUTDOWN_ToGame ? "to a game" : "quit");
    m_loading.reset();
    m_state = kStateShut;
    if (MessageBoxManager::GetFrontEnd() == &m_messageBoxes)
    {
        MessageBoxManager::SetFrontEnd(nullptr);
    }
}

void ScaleformFrontEnd::Update(bool, float)
{
    m_messageBoxes.Update();
    if (m_state != kStateLoading || m_loading == nullptr)
    {
        return;
    }
    switch (m_loading->Step())
    {
        case InitList::Done:
            m_state = kStateMainMenu;
            dbTracef("FE -- Front end loaded, main menu shown");
            break;
        case InitList::Failed:
            m_state = kStateFailed;
            break;
        case InitList::Pending:
        default:
            break;
    }
}

void ScaleformFrontEnd::UpdateSecond(float) {}

void ScaleformFrontEnd::Render() {}

void ScaleformFrontEnd::Quit()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->Quit(0);
    }
}

bool ScaleformFrontEnd::CanQuit()
{
    return true;
}

void ScaleformFrontEnd::Precache()
{
    ++m_precaches;
}

std::unique_ptr<FrontEnd> ScaleformFrontEndFactory::Create()
{
    return std::make_unique<ScaleformFrontEnd>();
}

#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"

#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/initlist/loadthread.h"
#include "game/gamemod/mod/modsetup.h"

// Runs the front end's start work on a loader thread and keeps whether it succeeded.
class ScaleformFrontEnd::ScaleformLoadThread : public LoadThread
{
public:
    ScaleformLoadThread(ScaleformFrontEnd& frontEnd, int32_t reason)
        : m_frontEnd(frontEnd), m_reason(reason)
    {
        Start();
    }
    ~ScaleformLoadThread() override { Join(); }

    // Read once IsFinished is true.
    bool Succeeded() const { return m_succeeded.load(); }

private:
    int32_t Run() override
    {
        m_succeeded = m_frontEnd.StartWork(m_reason);
        return m_succeeded ? 1 : 0;
    }

    ScaleformFrontEnd& m_frontEnd;
    int32_t m_reason;
    std::atomic<bool> m_succeeded{false};
};

ScaleformFrontEnd::ScaleformFrontEnd() = default;

ScaleformFrontEnd::~ScaleformFrontEnd()
{
    m_loadTask.reset();
    if (MessageBoxManager::GetFrontEnd() == &m_messageBoxes)
    {
        MessageBoxManager::SetFrontEnd(nullptr);
    }
}

bool ScaleformFrontEnd::Start(int32_t reason, const ScenarioInfo*)
{
    dbTracef("FE -- Starting the front end (reason %d)", reason);
    m_loadTask.reset();  // an earlier start's work ends first
    m_startReason = reason;
    m_startExitCode = 0;
    m_loading.reset();
    m_state = kStateStarting;
    MessageBoxManager::SetFrontEnd(&m_messageBoxes);
    m_loadTask = std::make_unique<ScaleformLoadThread>(*this, reason);
    return true;
}

bool ScaleformFrontEnd::StartWork(int32_t reason)
{
    dbTracef("starting fe");
    dbTracef("ScaleformFrontEnd - Loading Front End");
    switch (reason)
    {
        case FESTART_First:
        case FESTART_AppRestartSize:
        case FESTART_AppRestartDevice:
            break;
        case FESTART_AfterGameStop:
        case FESTART_AfterStopToHub:
            Precache();
            break;
        default:
        {
            ModSetup* setup = ModSetup::Instance();
            if (setup == nullptr || !setup->Reset())
            {
                dbTracef("FE -- failed MODSetupCreate");
                m_startExitCode = GameApp::kExitRestartSetupFailed;
                return false;
            }
            if (reason != FESTART_AppRestartDevice && reason != FESTART_AppRestartOther)
            {
                Precache();
            }
            break;
        }
    }
    dbTracef("starting fe done");
    return true;
}

void ScaleformFrontEnd::Shutdown(int32_t reason)
{
    dbTracef("FE -- Shutting the front end down (%s)",
             reason == FESHUTDOWN_ToGame ? "to a game" : "quit");
    m_loadTask.reset();
    m_loading.reset();
    m_state = kStateShut;
    if (MessageBoxManager::GetFrontEnd() == &m_messageBoxes)
    {
        MessageBoxManager::SetFrontEnd(nullptr);
    }
}

void ScaleformFrontEnd::Update(bool, float)
{
    m_messageBoxes.PollStateMonitors();
    if (m_loadTask != nullptr)
    {
        if (!m_loadTask->IsFinished())
        {
            return;
        }
        const bool started = m_loadTask->Succeeded();
        m_loadTask.reset();
        dbTracef("ScaleformFrontEnd::Process - threaded loading task complete");
        if (!started)
        {
            m_state = kStateFailed;
            if (GameApp* app = GameApp::Instance())
            {
                app->Quit(m_startExitCode.load());
            }
            return;
        }
        // The load list starts in this frame.
        m_loading = std::make_unique<FEHelpers::LoadingScreenHelper>([this] { Precache(); });
        m_state = kStateLoading;
    }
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

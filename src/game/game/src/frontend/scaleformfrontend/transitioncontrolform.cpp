#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"

#include <memory>

#include "engine/debug/trace.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
void SetMovieInput(bool enabled)
{
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        manager->SetInputEnabled(enabled);
    }
}

TransitionControlForm* FindTransitionForm()
{
    FormManager* manager = FormManager::GetFrontEndInstance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<TransitionControlForm*>(manager->FindForm(TransitionControlForm::kFormId));
}
}  // namespace

TransitionControlForm::TransitionControlForm(SFMovie* movie) : BaseForm(movie) {}

TransitionControlForm::~TransitionControlForm() = default;

void TransitionControlForm::SetBackdrop(std::unique_ptr<Backdrop> backdrop)
{
    m_backdrop = std::move(backdrop);
}

void TransitionControlForm::Initialize(const ChildRequest& /*request*/)
{
    RegisterHandler("OnTransitionComplete",
                    fastdelegate::MakeDelegate(this, &TransitionControlForm::OnTransitionComplete));
}

void TransitionControlForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    if (m_backdrop != nullptr)
    {
        m_backdrop->Advance(seconds);
    }
    if (m_firstScreenActivated)
    {
        return;
    }
    // Not from Initialize: the first screen's clip load must not run inside the load of this
    // form's own clip.
    const auto* manager = dynamic_cast<const FormManager*>(GetMovie());
    if (manager != nullptr && !manager->GetStartScreen().empty())
    {
        const std::string screen = manager->GetStartScreen();
        TransitionForward(screen.c_str(), nullptr);
    }
}

void TransitionControlForm::TransitionForward(const char* screen, InitInfoData* data)
{
    Transition(screen, data, true);
}

void TransitionControlForm::TransitionBackward(const char* screen, InitInfoData* data)
{
    Transition(screen, data, false);
}

void TransitionControlForm::Transition(const char* screen, InitInfoData* data, bool forward)
{
    // Ours from here on: deleted unless the request queue takes it over.
    std::unique_ptr<InitInfoData> owned(data);
    const std::string name = screen != nullptr ? screen : "";
    if (m_inTransition || name == m_currentScreen)
    {
        dbTracef("Already in a screen transition");
        return;
    }
    m_targetScreen = name;
    if (owned != nullptr)
    {
        const std::string panel = GetNextPanelName();
        QueueScreenRequest(name.c_str(), panel.c_str(), owned.release());
    }
    if (m_firstScreenActivated)
    {
        const std::string file = name + ".swf";
        dbTracef("FE -- screen transition %s -> %s", m_currentScreen.c_str(), name.c_str());
        m_inTransition = true;
        SetMovieInput(false);
        if (forward)
        {
            BaseForm::TransitionForward(file.c_str());
        }
        else
        {
            BaseForm::TransitionBackward(file.c_str());
        }
    }
    else
    {
        dbTracef("FE -- first screen %s", name.c_str());
        ActivateFirstScreen(name.c_str());
        return;
    }
    m_currentScreen = name;
}

void TransitionControlForm::QueueScreenRequest(const char* screen, const char* panelName,
                                               InitInfoData* data)
{
    std::unique_ptr<InitInfoData> owned(data);
    if (QueueChildRequestAt(screen != nullptr ? screen : "", panelName != nullptr ? panelName : "",
                            owned.get()))
    {
        owned.release();  // the queue owns it now
    }
}

void TransitionControlForm::ActivateFirstScreen(const char* screen)
{
    m_currentScreen = screen != nullptr ? screen : "";
    const std::string file = m_currentScreen + ".swf";
    BaseForm::ActivateFirstScreen(file.c_str());
    m_firstScreenActivated = true;
}

void TransitionControlForm::OnTransitionComplete(const char* /*args*/)
{
    m_inTransition = false;
    SetMovieInput(true);
}

void TransitionToScreenWithCallback(const char* screen, BaseForm::InitInfoData* data)
{
    if (TransitionControlForm* form = FindTransitionForm())
    {
        form->TransitionForward(screen, data);
        return;
    }
    dbTracef("No transition form for the screen %s", screen != nullptr ? screen : "");
    delete data;
}

void TransitionToScreen(const char* screen)
{
    TransitionToScreenWithCallback(screen, nullptr);
}

void TransitionBackToScreen(const char* screen, BaseForm::InitInfoData* data)
{
    if (TransitionControlForm* form = FindTransitionForm())
    {
        form->TransitionBackward(screen, data);
        return;
    }
    dbTracef("No transition form for the screen %s", screen != nullptr ? screen : "");
    delete data;
}

bool IsInScreenTransition()
{
    const TransitionControlForm* form = FindTransitionForm();
    return form != nullptr && form->IsInTransition();
}

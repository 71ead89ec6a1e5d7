#include "game/game/src/frontend/scaleformfrontend/forms/campaignselectionform.h"

#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"

CampaignSelectionForm::CampaignSelectionForm(SFMovie* movie) : BaseForm(movie) {}

CampaignSelectionForm::~CampaignSelectionForm()
{
    // The owner slot must not keep a delegate into a deleted form.
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
    m_scene.reset();
}

ScaleformFrontEnd* CampaignSelectionForm::FrontEnd() const
{
    if (m_frontEnd != nullptr)
    {
        return m_frontEnd;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

void CampaignSelectionForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Show();
    if (SFMovie* movie = m_screen.GetMovie())
    {
        m_sceneClip = static_cast<SFRenderTarget*>(
            movie->AddBoundWidget(new SFRenderTarget(movie, kSceneClip)));
    }
    OnVisibilityChanged(true);
}

void CampaignSelectionForm::OnUnload()
{
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);  // its delegate drops the stage
    }
    if (m_sceneClip != nullptr)
    {
        if (SFMovie* movie = m_sceneClip->GetMovie())
        {
            movie->RemoveWidget(m_sceneClip);
        }
    }
    m_sceneClip = nullptr;
    m_scene.reset();
    m_screen.Release();
    BaseForm::OnUnload();
}

void CampaignSelectionForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    if (m_scene != nullptr)
    {
        m_scene->Update(seconds);
    }
}

void CampaignSelectionForm::OnVisibilityChanged(bool visible)
{
    BaseForm::OnVisibilityChanged(visible);
    if (!visible)
    {
        ScaleformFrontEnd* frontEnd = FrontEnd();
        if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
        {
            frontEnd->ClearActiveOwner(kActiveOwner);  // calls OnRenderTargetReleased
        }
        return;
    }
    if (CampaignManager::Exists() && m_scene == nullptr)
    {
        CreateScene();
    }
}

void CampaignSelectionForm::CreateScene()
{
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr)
    {
        frontEnd->SetActiveOwner(
            kActiveOwner,
            fastdelegate::MakeDelegate(this, &CampaignSelectionForm::OnRenderTargetReleased));
    }
    m_scene = CreateCellScene(frontEnd, m_sceneClip, m_screen.GetMovie());
    if (!m_scene->Load(Dictionary::Instance().GetKey(kPaperdollKey), kSceneScript))
    {
        dbTracef("CampaignSelectionForm - no paperdoll page '%s'", kPaperdollKey);
    }
    if (!m_scene->LoadSceneScript(kSceneScript))
    {
        dbTracef("CampaignSelectionForm - the scene script '%s' did not load", kSceneScript);
    }
    if (m_sceneClip != nullptr)
    {
        m_sceneClip->SetVisible(true);
    }
    ShowDefaultSceneUnit(*m_scene);
}

void CampaignSelectionForm::OnRenderTargetReleased(int32_t /*ownerKind*/)
{
    ReleaseCellScene(m_sceneClip, m_scene);
}

bool CampaignSelectionForm::MapCursorToCell(float mouseX, float mouseY, float cellLeft,
                                            float cellTop, float cellWidth, float cellHeight,
                                            float& x, float& y)
{
    const float localX = mouseX - cellLeft;
    const float localY = mouseY - cellTop;
    if (!(localX > 0.0f && localY > 0.0f && localX < cellWidth && localY < cellHeight))
    {
        return false;
    }
    x = localX / cellWidth;
    y = localY / cellHeight;
    return true;
}

void CampaignSelectionForm::GetCursorInScene(float& x, float& y) const
{
    const SFMovie* movie = m_screen.GetMovie();
    if (movie == nullptr)
    {
        return;
    }
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    Plat::Input::GetCursorPos(cursorX, cursorY);
    const float mouseX = cursorX * static_cast<float>(Plat::Window::GetWidth());
    const float mouseY = cursorY * static_cast<float>(Plat::Window::GetHeight());
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    MovieCell(*movie, cellWidth, cellHeight);
    GFxViewport viewport;
    GFxPtr<GFxMovieView> view(movie->GetMovieView());
    if (view)
    {
        view->GetViewport(&viewport);
    }
    MapCursorToCell(mouseX, mouseY, static_cast<float>(viewport.left),
                    static_cast<float>(viewport.top), static_cast<float>(cellWidth),
                    static_cast<float>(cellHeight), x, y);
}

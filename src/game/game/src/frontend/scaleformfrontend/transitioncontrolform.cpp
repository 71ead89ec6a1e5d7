/*
 * Drives the change from one front-end screen to the next and owns the 3D background scene shown
 * behind some of them. The free functions at the end find the form through the FormManager and
 * forward to it; Transition then queues the new screen's data, switches movie input off and starts
 * the clip change, and OnTransitionComplete switches input back on. The background is built and
 * released through the cell scene helpers, as the form's visibility and each added child require.
 * While it exists the form holds the front end's active-owner slot, whose delegate releases it.
 */
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"

namespace
{
void SetMovieInput(bool enabled)
{
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        manager->SetInputEnabled(enabled);
    }
}

// Null when there is no form manager, or when the form under that id is missing or of another
// type, so callers must check the result.
TransitionControlForm* FindTransitionForm()
{
    FormManager* manager = FormManager::GetFrontEndInstance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<TransitionControlForm*>(manager->FindForm(TransitionControlForm::kFormId));
}

// A dotted clip path ("_root.transition") in the slash form the movie's clips go by
// ("/transition").
std::string SlashPath(const std::string& clipPath)
{
    constexpr std::string_view kRoot = "_root";
    std::string path = clipPath;
    if (std::string_view(path).starts_with(kRoot))
    {
        // Erasing the root leaves the leading dot, which the replacement turns into the leading
        // slash: "_root.a.b" becomes ".a.b" and then "/a/b".
        path.erase(0, kRoot.size());
    }
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

}  // namespace

// Size in pixels of one monitor's share of the movie's buffer. A 3840x1080 buffer with two columns
// and one row gives 1920x1080. Counts below 1 are raised to 1, so the divisions are never by zero.
void MovieCell(const SFMovie& movie, int32_t& width, int32_t& height)
{
    const int32_t columns = std::max(1, movie.GetHorizontalMonitorCount());
    const int32_t rows = std::max(1, movie.GetVerticalMonitorCount());
    GFxViewport viewport;
    GFxPtr<GFxMovieView> view(movie.GetMovieView());
    if (view)
    {
        view->GetViewport(&viewport);
    }
    width = viewport.bufferWidth / columns;
    height = viewport.bufferHeight / rows;
}

// Accepts null for any of its pointers and still returns a scene: without a movie the cell is 1x1,
// and without a front end or its vis the scene gets a null render view and the clip no texture.
std::unique_ptr<FrontEndModelScene> CreateCellScene(ScaleformFrontEnd* frontEnd,
                                                    SFRenderTarget* clip, const SFMovie* movie)
{
    if (clip != nullptr)
    {
        FitRenderTargetWidget(*clip);
    }
    int32_t width = 1;
    int32_t height = 1;
    if (movie != nullptr)
    {
        MovieCell(*movie, width, height);
    }
    FrontEndVis* vis = frontEnd != nullptr ? frontEnd->GetVis() : nullptr;
    if (vis != nullptr)
    {
        // The vis is sized to the cell before its render texture is asked for below.
        vis->Setup(width, height);
    }
    pm::Texture* texture = vis != nullptr ? vis->GetRenderTexture() : nullptr;
    if (clip != nullptr && texture != nullptr &&
        clip->SetRenderTexture(TransitionControlForm::kRenderTargetImage, texture,
                               !vis->IsFallbackShown()))
    {
        // Loads the image by name into the clip, once the clip has accepted the texture under that
        // same name.
        SFCallLoadMovie(TransitionControlForm::kRenderTargetImage, clip->GetClipPath(), clip);
    }
    auto stage = std::make_unique<FrontEndModelScene>(width, height);
    stage->SetRenderView(vis);
    if (vis != nullptr)
    {
        if (FrontEndScene* scene = vis->GetScene(FrontEndVis::kPIPSlot))
        {
            scene->active = true;
        }
    }
    return stage;
}

// Undoes CreateCellScene. It may be called again after a release: an empty stage is skipped. The
// caller's pointer is null afterwards, which OnVisibilityChanged and OnChildAdded read as "no
// background".
void ReleaseCellScene(SFRenderTarget* clip, std::unique_ptr<FrontEndModelScene>& stage)
{
    if (clip != nullptr && !clip->GetRenderTextureName().empty())
    {
        // The clip lets go of the texture before the scene that draws into it is destroyed.
        clip->SetRenderTexture(TransitionControlForm::kRenderTargetImage, nullptr);
        SFCallLoadMovie(nullptr, clip->GetClipPath(), clip);
    }
    if (stage != nullptr)
    {
        stage->SetVisible(false);
        stage->ClearModels();
        stage.reset();
    }
    if (clip != nullptr)
    {
        clip->SetVisible(false);
    }
}

// Sizes the widget so that it covers one monitor cell, whatever scale the movie is shown at, and
// centres it horizontally on the movie's stage. The vertical position is left as it is.
void FitRenderTargetWidget(SFWidget& widget)
{
    const SFMovie* movie = widget.GetMovie();
    if (movie == nullptr)
    {
        return;
    }
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    MovieCell(*movie, cellWidth, cellHeight);
    const float scale = movie->GetViewScale();
    // Written as a negated comparison so that NaN is refused along with zero and negative scales,
    // before the division below.
    if (!(scale > 0.0f))
    {
        return;  // no viewport yet: nothing to fit to
    }
    float stageWidth = 0.0f;
    GFxPtr<GFxMovieView> view(movie->GetMovieView());
    if (view)
    {
        if (const GFxMovieDef* definition = view->GetMovieDef())
        {
            stageWidth = definition->GetWidth();
        }
    }
    // Converts pixels to stage units. A 1920x1080 cell at scale 1.5 gives 1280x720; on a stage
    // 1024 wide, x becomes (1024 - 1280) / 2 = -128, so the widget overhangs both sides equally.
    const float inverse = 1.0f / scale;
    const float width = static_cast<float>(cellWidth) * inverse;
    const float height = static_cast<float>(cellHeight) * inverse;
    widget.SetWidth(width);
    widget.SetHeight(height);
    widget.SetX((stageWidth - width) * 0.5f);
}

TransitionControlForm::TransitionControlForm(SFMovie* movie) : BaseForm(movie) {}

TransitionControlForm::~TransitionControlForm()
{
    // The owner slot must not keep a delegate into a deleted form.
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
    ReleaseBackground();
    // A form deleted in the middle of a transition gets no completion call, so input is switched
    // back on here.
    SetMovieInput(true);
}

// A front end set on the form takes precedence over the application's. The result is null when
// there is no application or when its front end is of another kind.
ScaleformFrontEnd* TransitionControlForm::FrontEnd() const
{
    if (m_frontEnd != nullptr)
    {
        return m_frontEnd;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

void TransitionControlForm::SetBackdrop(std::unique_ptr<Backdrop> backdrop)
{
    m_backdrop = std::move(backdrop);
}

void TransitionControlForm::Initialize(const ChildRequest& /*request*/)
{
    // This handler ends a transition; without it m_inTransition would stay set, input would stay
    // off and later transitions would be refused.
    RegisterHandler("OnTransitionComplete",
                    fastdelegate::MakeDelegate(this, &TransitionControlForm::OnTransitionComplete));
    if (SFMovie* movie = GetMovie())
    {
        const std::string path = SlashPath(GetClipPath()) + kBackdropClip;
        m_backgroundClip = static_cast<SFRenderTarget*>(
            movie->AddBoundWidget(new SFRenderTarget(movie, path.c_str())));
    }
}

void TransitionControlForm::OnUnload()
{
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
    // The background goes first, because releasing it still uses the clip widget that is removed
    // next. Clearing the pointer afterwards lets the destructor's own release run without touching
    // the clip.
    ReleaseBackground();
    if (m_backgroundClip != nullptr && GetMovie() != nullptr)
    {
        GetMovie()->RemoveWidget(m_backgroundClip);
    }
    m_backgroundClip = nullptr;
    BaseForm::OnUnload();
}

void TransitionControlForm::OnVisibilityChanged(bool visible)
{
    BaseForm::OnVisibilityChanged(visible);
    if (!visible)
    {
        ScaleformFrontEnd* frontEnd = FrontEnd();
        if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
        {
            frontEnd->ClearActiveOwner(kActiveOwner);  // its delegate releases the background
        }
        // Also needed when the slot was not ours and no delegate ran; after a delegate's release
        // it finds no scene left.
        ReleaseBackground();
        return;
    }
    // A background built earlier, for instance by OnChildAdded, is kept rather than built a second
    // time.
    if (m_preview == nullptr)
    {
        CreateBackground();
    }
}

void TransitionControlForm::CreateBackground()
{
    ScaleformFrontEnd* frontEnd = FrontEnd();
    if (frontEnd != nullptr)
    {
        // The delegate holds a plain pointer to this form, which is why hiding, unloading and
        // destruction all give the slot up.
        frontEnd->SetActiveOwner(
            kActiveOwner,
            fastdelegate::MakeDelegate(this, &TransitionControlForm::OnBackgroundReleased));
    }
    m_preview = CreateCellScene(frontEnd, m_backgroundClip, GetMovie());
    m_preview->Load(Dictionary::Instance().GetKey(kPaperdollKey), kPreviewFile);
    const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
    // The chapter is set only when the tuning names one and the colour manager exists; otherwise
    // the scene keeps the one it has.
    const char* chapterName =
        tuning != nullptr ? tuning->paperdolls.GetMainMenuChapterName() : nullptr;
    const TeamColourManager* colours = TeamColourManager::Instance();
    if (chapterName != nullptr && colours != nullptr)
    {
        const Chapter chapter = colours->FindChapter(chapterName);
        m_preview->SetChapter(&chapter);
    }
    ShowDefaultSceneUnit(*m_preview);
    if (m_backgroundClip != nullptr)
    {
        m_backgroundClip->SetVisible(true);
    }
}

// Matches the background to the screen just added: built if missing, with or without the squad as
// the child asks, and released when the child shows no backdrop.
void TransitionControlForm::OnChildAdded(BaseForm* child)
{
    BaseForm::OnChildAdded(child);
    if (child != nullptr && child->ShowsBackdrop())
    {
        if (m_preview == nullptr)
        {
            CreateBackground();
            if (!child->ShowsBackdropSquad())
            {
                // CreateBackground puts the default unit in the scene, so a child that wants no
                // squad has it removed again.
                m_preview->ClearModels();
            }
        }
        else if (child->ShowsBackdropSquad())
        {
            ShowDefaultSceneUnit(*m_preview);
        }
        else
        {
            m_preview->ClearModels();
        }
    }
    else if (m_preview != nullptr)
    {
        // Taking the hiding path gives up the owner slot together with the scene.
        OnVisibilityChanged(false);
    }
    m_targetScreen.clear();
}

void TransitionControlForm::OnBackgroundReleased(int32_t /*ownerKind*/)
{
    ReleaseBackground();
}

void TransitionControlForm::ReleaseBackground()
{
    ReleaseCellScene(m_backgroundClip, m_preview);
}

void TransitionControlForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    if (m_backdrop != nullptr)
    {
        m_backdrop->Advance(seconds);
    }
    if (m_preview != nullptr)
    {
        m_preview->Update(seconds);
    }
    if (m_firstScreenActivated)
    {
        return;
    }
    // Not from Initialize: the first screen's clip load must not run inside the load of this
    // form's own clip.
    const auto* manager = dynamic_cast<const FormManager*>(GetMovie());
    // While no start screen is named this is tried again on each update. Once one is, Transition
    // takes its first-screen branch, which sets m_firstScreenActivated and ends the attempts.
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

// Takes ownership of data on every path. A request is dropped, and its data deleted, while another
// transition runs or when the screen is already current; an empty name before the first screen
// counts as current, since m_currentScreen is still empty.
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
    // The data is queued before the screen's clip is asked for, so the request is already waiting
    // when the child form arrives.
    if (owned != nullptr)
    {
        const std::string panel = GetNextPanelName();
        QueueScreenRequest(name.c_str(), panel.c_str(), owned.release());
    }
    if (m_firstScreenActivated)
    {
        const std::string file = name + ".swf";
        dbTracef("FE -- screen transition %s -> %s", m_currentScreen.c_str(), name.c_str());
        // Set before the base call, so a request made from within it is refused. The flag and the
        // input lock last until OnTransitionComplete.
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
        // The first screen is not animated: input stays on, no completion is awaited, and
        // ActivateFirstScreen records the current screen itself.
        ActivateFirstScreen(name.c_str());
        return;
    }
    // Recorded as soon as the change starts, so during the animation the current screen is already
    // the destination.
    m_currentScreen = name;
}

void TransitionControlForm::QueueScreenRequest(const char* screen, const char* panelName,
                                               InitInfoData* data)
{
    std::unique_ptr<InitInfoData> owned(data);
    // The queue is given the bare pointer and owns it only if it returns true; on a refusal the
    // unique_ptr deletes the data.
    if (QueueChildRequestAt(screen != nullptr ? screen : "", panelName != nullptr ? panelName : "",
                            owned.get()))
    {
        static_cast<void>(owned.release());  // the queue owns it now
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

// The caller gives data away in either case: the form takes it over, or it is deleted here when no
// form is found.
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

// False also when there is no transition form.
bool IsInScreenTransition()
{
    const TransitionControlForm* form = FindTransitionForm();
    return form != nullptr && form->IsInTransition();
}

// Leaves the output untouched when it returns false. True can come with an empty name, before the
// first screen is activated.
bool GetTransitionCurrentScreen(std::string& out)
{
    const TransitionControlForm* form = FindTransitionForm();
    if (form == nullptr)
    {
        return false;
    }
    out = form->GetCurrentScreen();
    return true;
}

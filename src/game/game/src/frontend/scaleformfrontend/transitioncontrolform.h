#pragma once

// The transition form ("transition_movie"): plays the animated move between front-end
// screens and loads the next screen's clip into itself, so the next screen's form becomes its
// child and receives its initialisation data through the child-request queue. Its first update
// shows the form manager's start screen when nothing has shown a screen yet.
//
// Behind the screens it keeps the 3D background: the front end's scene drawn into a texture
// that the clip "/bg3d" shows, with a model preview (a FrontEndModelScene on the "main_menu"
// paperdoll page) in it. Each screen says, once ready, whether it wants the background
// (BaseForm::ShowsBackdrop) and the unit in it (BaseForm::ShowsBackdropSquad); the form owns
// the front end's 3D view as active owner kind 1 while the background exists and releases it
// when hidden, closed, when a screen does not want it or when another owner takes the view.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"

class ScaleformFrontEnd;
class SFMovie;
class SFRenderTarget;
class SFWidget;

class TransitionControlForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "transition_movie";

    // The 3D scene shown behind the screens (the transition clip's "/bg3d"), when the front
    // end gives the form one.
    class Backdrop
    {
    public:
        virtual ~Backdrop() = default;
        virtual void Advance(float seconds) = 0;
    };
    static constexpr const char* kBackdropClip = "/bg3d";
    // The form's kind as owner of the front end's 3D view.
    static constexpr int32_t kActiveOwner = 1;
    static constexpr const char* kRenderTargetImage =
        "DATA:UI\\textures\\generic\\fe\\render_target";
    static constexpr const char* kPaperdollKey = "main_menu";
    static constexpr const char* kPreviewFile = "ui\\movies\\front_end\\mainmenuwindow";

    explicit TransitionControlForm(SFMovie* movie);
    // Deletes the backdrop scene.
    ~TransitionControlForm() override;

    // Binds "OnTransitionComplete" and takes the background clip.
    void Initialize(const ChildRequest& request) override;
    // Gives up the background and removes its clip.
    void OnUnload() override;
    // Advances the backdrop scene and the model preview by the elapsed time. Before any screen
    // was shown: shows the hosting form manager's start screen, if it has one.
    void OnUpdate(float seconds) override;
    // Hidden: gives up the 3D view (which releases the background). Shown without a
    // background: creates it with the default unit.
    void OnVisibilityChanged(bool visible) override;
    // The screen's answers decide the background and its unit; the pending screen is done.
    void OnChildAdded(BaseForm* child) override;
    // The owner-slot delegate: drops the render-texture replacement, deletes the preview and
    // hides "/bg3d".
    void OnBackgroundReleased(int32_t ownerKind);
    // The front end whose 3D view the background uses; null (the default) takes the
    // application's.
    void SetFrontEnd(ScaleformFrontEnd* frontEnd) { m_frontEnd = frontEnd; }
    FrontEndModelScene* GetModelPreview() const { return m_preview.get(); }
    SFRenderTarget* GetBackgroundClip() const { return m_backgroundClip; }

    // Refused (traced, data deleted) while a transition runs or for the current screen. The
    // first accepted request shows its screen without animation.
    void TransitionForward(const char* screen, InitInfoData* data);
    void TransitionBackward(const char* screen, InitInfoData* data);
    // Deletes the data when a request for the screen and panel is queued already.
    void QueueScreenRequest(const char* screen, const char* panelName, InitInfoData* data);
    // Makes the screen the current one and shows "<screen>.swf" without animation; from then
    // on transitions animate.
    void ActivateFirstScreen(const char* screen);
    // The form owns the scene; null removes it.
    void SetBackdrop(std::unique_ptr<Backdrop> backdrop);
    Backdrop* GetBackdrop() const { return m_backdrop.get(); }

    bool IsInTransition() const { return m_inTransition; }
    bool IsFirstScreenActivated() const { return m_firstScreenActivated; }
    const std::string& GetTargetScreen() const { return m_targetScreen; }
    const std::string& GetCurrentScreen() const { return m_currentScreen; }

private:
    void Transition(const char* screen, InitInfoData* data, bool forward);
    void OnTransitionComplete(const char* args);
    ScaleformFrontEnd* FrontEnd() const;
    void CreateBackground();
    void ReleaseBackground();

    bool m_inTransition = false;
    bool m_firstScreenActivated = false;
    std::string m_targetScreen;
    std::string m_currentScreen;
    std::unique_ptr<Backdrop> m_backdrop;
    SFRenderTarget* m_backgroundClip = nullptr;  // owned by the movie
    std::unique_ptr<FrontEndModelScene> m_preview;
    ScaleformFrontEnd* m_frontEnd = nullptr;  // not owned
};

// Sizes a render-target clip to one cell of its movie: the cell (window over the movie's
// columns and rows) in stage units, centred horizontally on the stage. Nothing while the movie
// has no viewport height (a display scale of 0).
void FitRenderTargetWidget(SFWidget& widget);
// One cell of the movie: its window over its columns and rows, in pixels.
void MovieCell(const SFMovie& movie, int32_t& width, int32_t& height);
// A stage drawn into the front end's 3D view at the size of one cell of `movie`: the clip (may
// be null) fitted to the cell and shown the view's render texture, the view set up at that size
// and its picture-in-picture scene switched on. The stage is empty; the caller loads its page.
std::unique_ptr<FrontEndModelScene> CreateCellScene(ScaleformFrontEnd* frontEnd,
                                                    SFRenderTarget* clip, const SFMovie* movie);
// The clip's render texture given back, the stage cleared and deleted, the clip hidden.
void ReleaseCellScene(SFRenderTarget* clip, std::unique_ptr<FrontEndModelScene>& stage);

// Entry points: they find the top-level "transition_movie" form through the front end each
// time. Ownership of `data` (may be null) passes to the call; without a transition form the
// data is deleted and nothing happens.
void TransitionToScreenWithCallback(const char* screen, BaseForm::InitInfoData* data);
void TransitionToScreen(const char* screen);
void TransitionBackToScreen(const char* screen, BaseForm::InitInfoData* data);
// Whether the transition form runs a transition; false without one.
bool IsInScreenTransition();
// The screen the transition form shows; false (`out` untouched) without the form.
bool GetTransitionCurrentScreen(std::string& out);

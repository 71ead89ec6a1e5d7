#pragma once

// The transition form ("transition_movie"): plays the animated move between front-end
// screens and loads the next screen's clip into itself, so the next screen's form becomes its
// child and receives its initialisation data through the child-request queue. Its first update
// shows the form manager's start screen when nothing has shown a screen yet. Main thread.

#include <memory>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"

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

    explicit TransitionControlForm(SFMovie* movie);
    // Deletes the backdrop scene.
    ~TransitionControlForm() override;

    void Initialize(const ChildRequest& request) override;
    // Advances the backdrop scene by the elapsed time. Before any screen was shown: shows the
    // hosting form manager's start screen, if it has one.
    void OnUpdate(float seconds) override;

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

    bool m_inTransition = false;
    bool m_firstScreenActivated = false;
    std::string m_targetScreen;
    std::string m_currentScreen;
    std::unique_ptr<Backdrop> m_backdrop;
};

// Entry points: they find the top-level "transition_movie" form through the front end each
// time. Ownership of `data` (may be null) passes to the call; without a transition form the
// data is deleted and nothing happens.
void TransitionToScreenWithCallback(const char* screen, BaseForm::InitInfoData* data);
void TransitionToScreen(const char* screen);
void TransitionBackToScreen(const char* screen, BaseForm::InitInfoData* data);
// Whether the transition form runs a transition; false without one.
bool IsInScreenTransition();

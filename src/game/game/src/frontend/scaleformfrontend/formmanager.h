#pragma once

// The form manager: the movie that hosts every front-end screen as a form (BaseForm). It keeps
// the live forms, creates one when the movie reports that a form clip finished loading
// ("OnLoadInit"; a clip loaded where another was replaces it and its form) and removes it when
// the clip unloads ("OnUnload"), forwards per-frame updates (none while a screen transition
// runs) and visibility to the forms, and fits the movie to the screen with the 4:3 rule.
// Panel slot 67. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"

#include "game/game/src/frontend/scaleformfrontend/formfactory.h"

class FormManager : public BaseSFEManager
{
public:
    static constexpr const char* kMovieName = "front_end_fullscreen_display";

    // Loads the manager's movie and registers its callbacks and the form factories.
    FormManager();
    // The same around a view made elsewhere (a test's recording view).
    explicit FormManager(GFxMovieView* view);
    // Unloads and deletes every form, then the movie.
    ~FormManager() override;

    // Factories (the first registration of a form id wins; the manager owns them all).
    bool RegisterFactory(std::unique_ptr<FormFactory> factory);
    // In place of the factory of its form id (a test's stand-in for a form of the program).
    void ReplaceFactory(std::unique_ptr<FormFactory> factory);
    // The form ids of the registered factories.
    std::vector<std::string> GetFormIds() const;
    // A new form of that type hosted by this movie, or null (traced when unregistered).
    BaseForm* CreateFormByType(const char* type);

    // Form lifetime.
    // Creates the form of the clip, wires it to its parent and appends it to the list.
    BaseForm* CreateClipForm(const char* clipPath, const char* url);
    // Removes the first form with both names, its children first; unknown names do nothing.
    void RemoveForm(const char* clipPath, const char* url);
    // The nearest form whose clip path, compared without case, is a dotted prefix of the
    // form's clip path; null when there is none.
    BaseForm* FindParentForm(const BaseForm* form) const;
    // The first form whose form id equals the name exactly, or null.
    BaseForm* FindForm(const char* formId) const;
    // In order of creation.
    const std::vector<std::unique_ptr<BaseForm>>& GetForms() const;

    // Stores the first screen and calls the movie's "Initialize" with 16:9 and the
    // viewport's aspect ratio.
    void SetStartScreen(const char* screen);
    const std::string& GetStartScreen() const { return m_startScreen; }

    // The 4:3 fit: W/H x 0.75 below 4:3, else 1.
    static float FitFactor(int32_t width, int32_t height);
    // The place of the form manager's movie, and of every screen movie shown in it, inside a
    // width x height area: scaled by the 4:3 fit and `scale`, centred.
    static void FitViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                            int32_t& movieWidth, int32_t& movieHeight);

    // Whether the manager is being destroyed (its forms then go without further work).
    bool IsDestroying() const { return m_destroying; }

    // The front end's form manager: the first one constructed that still lives, or null.
    static FormManager* GetFrontEndInstance();

    // SFMovie hooks.
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    void OnVisibilityChanged() override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

private:
    void Construct();
    // The factories of every form this program has, registered once at construction.
    void RegisterFactories();

    // Movie events.
    void OnLoadInit(const char* args);
    void OnUnload(const char* args);
    void OnLoadComplete(const char* args);
    void OnLoadError(const char* args);

    // The factories and the live forms (owned).
    std::unique_ptr<FormRegistry> m_registry;
    std::string m_startScreen;
    bool m_destroying = false;
};

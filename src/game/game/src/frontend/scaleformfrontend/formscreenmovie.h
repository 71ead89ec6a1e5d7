#pragma once

// The movie a screen form shows. The form manager's movie only marks where a screen's clip
// goes; what the player sees and clicks of a screen is its own movie
// "ui\movies\front_end\<form id>" (a title, buttons that raise their click events on
// release). A screen movie is made the first time a form of its id shows, lives in the form
// manager's layer of the movie manager until the manager clears it, and is shown and hidden
// as its forms come and go with the screen transitions.
//
// A form reaches its movie through a FormScreen: it shows the movie and binds the form's
// click events on it, and when the form goes it unbinds them and hides the movie. The movie
// is looked up by form id each time, so a form never calls a movie that is gone, and a movie
// never calls a form that is gone. Main thread.

#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class FormScreenMovie : public SFMovie
{
public:
    // The form manager's layer.
    static constexpr int32_t kLayer = 2;

    // Loads "ui\movies\front_end\<form id>", hidden.
    explicit FormScreenMovie(const std::string& formId);
    // Around a view made elsewhere (a test's view); a null view is no view.
    FormScreenMovie(GFxMovieView* view, const std::string& formId);
    ~FormScreenMovie() override;

    const std::string& GetFormId() const { return m_formId; }

    // A screen lies where the form manager's movie lies (FormManager::FitViewport), so its
    // buttons stay on the manager's backdrop on any window shape.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    // Escape pressed while the screen shows and a form holds its "OnPressEscape" event calls
    // the root function "Receive_PressEscape", which raises that event; consumed then.
    static constexpr const char* kEscapeEvent = "OnPressEscape";
    static constexpr const char* kEscapeFunction = "Receive_PressEscape";
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;
    void SetAnswersEscape(bool answers) { m_answersEscape = answers; }

    // The live screen movie of the form id (the one made first), or null.
    static FormScreenMovie* Find(const std::string& formId);
    // The live one, or a new one handed to the movie manager's layer; null without a movie
    // manager.
    static FormScreenMovie* Acquire(const std::string& formId);

private:
    std::string m_formId;
    bool m_answersEscape = false;
};

class FormScreen
{
public:
    explicit FormScreen(std::string formId);
    // Release.
    ~FormScreen();
    FormScreen(const FormScreen&) = delete;
    FormScreen& operator=(const FormScreen&) = delete;

    // Finds or makes the screen movie and shows it; false when there is none.
    bool Show();
    // Makes `handler` the movie's callback of the event while this screen is held. Nothing
    // without a movie.
    void Bind(const char* event, SFMovie::CommandDelegate handler);
    // Unbinds every bound event and hides the movie, when it still lives. Again: nothing.
    void Release();

    // The live movie, or null.
    FormScreenMovie* GetMovie() const { return FormScreenMovie::Find(m_formId); }
    const std::string& GetFormId() const { return m_formId; }

private:
    std::string m_formId;
    std::vector<Dictionary::Key> m_bound;
    bool m_shown = false;
};

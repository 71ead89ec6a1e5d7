#pragma once

// The lobby chat form ("chat_panel"): the lobby forms open it with a mode that says what it
// chats through. Mode 0 the party (type 0), 1 the match (type 3, created), 2 the match (type
// 0), 3 the match (type 1, created); modes 2 and 3 refresh the panel after set-up. Main thread.

#include <cstdint>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/basechatpanel.h"

class ChatPanel : public BaseForm, public BaseChatPanel
{
public:
    static constexpr const char* kFormId = "chat_panel";
    // The movie's functions and events the panel uses.
    static constexpr const char* kMovieCalls[] = {
        "Receive_CreatePanel", "Receive_SetSendToButtonsText", "Receive_SetSendToSelection",
        "Receive_AddMessage",  "Receive_GetInputText",         "Receive_SetInputText",
        "Receive_SetFocus"};
    static constexpr const char* kMovieEvents[] = {"OnClickSendText", "OnSelectSendTo"};

    // What the opening form hands over.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        explicit InitData(int32_t chatMode) : mode(chatMode) {}
        int32_t mode = 0;
    };

    explicit ChatPanel(SFMovie* movie);
    ~ChatPanel() override;

    // Takes the mode of the request's data (none: mode 0) and sets the panel up for it; with
    // the focus-on-show flag set and the panel active, the input line takes the focus.
    void Initialize(const ChildRequest& request) override;
    // Refreshes the panel while active when a refresh is wanted.
    void OnUpdate(float seconds) override;

    // Binds the events, creates the movie's panel, sends the target texts and empties it.
    void Setup(int32_t panelType, int32_t partyMode, bool create, bool observersRestricted);
    // Sends the current target and the target texts again.
    void Refresh();

    bool Invoke(const char* name, GFxValue* result, const GFxValue* args, uint32_t count) override;
    void BindEvent(const char* name, BaseForm::EventDelegate handler) override;
    bool IsActive() const override;
    // Shows or hides the form's clip.
    void Clear(bool flag) override;

    int32_t GetMode() const { return m_mode; }
    void SetRefreshWanted(bool wanted) { m_refreshWanted = wanted; }
    void SetFocusOnShow(bool focus) { m_focusOnShow = focus; }

private:
    // The events, refused while a front-end message box is open.
    void OnSendTextEvent(const char* args);
    void OnSendToEvent(const char* args);

    int32_t m_mode = 0;
    bool m_refreshWanted = false;
    bool m_focusOnShow = false;
};

#pragma once

// The leaderboard frame ("leaderboard_frame"): a screen whose only content is the leaderboard
// panel ("gamehistory_leaderboard"), opened on the first survival-mode board. The frame's
// screen movie holds the back button; the panel is its child form at "<clip path>.board".
// Main thread; presentation only.

#include <cstdint>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"

class LeaderboardForm : public BaseForm
{
public:
    static constexpr const char* kFormId = "leaderboard_frame";
    static constexpr const char* kBackScreen = "main_menu";
    static constexpr const char* kBoardClip = ".board";
    // The board the frame opens on: the first survival-mode board.
    static constexpr int32_t kOpeningMatchType = 3;

    explicit LeaderboardForm(SFMovie* movie);
    ~LeaderboardForm() override;

    // Shows the screen movie and binds "OnClickLeaderboardBack"; the panel, with match type
    // 3, is loaded at the first update, once the frame is in the form tree.
    void Initialize(const ChildRequest& request) override;
    void OnUpdate(float seconds) override;
    // "OnClickLeaderboardBack": front-end sound 1 and the main menu; refused while a message
    // box is open.
    void OnClickLeaderboardBack(const char* text);

private:
    FormScreen m_screen{kFormId};
    bool m_boardLoaded = false;
};

// Loads the form `formId` as the child of `parent` at "<parent's clip path><clipSuffix>"
// through the form manager hosting the parent, handing it `data` (ownership passes; deleted
// when nothing was made). A form already at that clip goes first. The new form, or null.
BaseForm* LoadChildForm(BaseForm& parent, const char* formId, const char* clipSuffix,
                        BaseForm::InitInfoData* data);

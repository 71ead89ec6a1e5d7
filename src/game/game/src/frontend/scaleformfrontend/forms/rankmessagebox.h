#pragma once

// The rank message box ("rank_message_box"): after a match it tells the player that his rank
// rose. It shows only when the local player's rank on the new thresholds differs before and
// after the match, never for a replay or a match without a local player; its "OK" button
// hides it. The message names the unlock the new rank brings for the player's race; without
// one the box stays hidden. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"

class RankMessageBox : public BaseForm
{
public:
    static constexpr const char* kFormId = "rank_message_box";
    static constexpr const char* kClickSound = "ui/fe/x_x_ui_button_click";
    static constexpr const char* kRollOverSound = "ui/fe/x_x_ui_mouse_rollover";
    static constexpr const char* kLevelUpSound = "ui/fe/x_x_ui_levelup_army";
    // The message's texts: two headings with the race's name, the rank line with the rank.
    static constexpr uint32_t kHeadingText = 9109689;
    static constexpr uint32_t kSubheadingText = 9109682;
    static constexpr uint32_t kRankText = 9155389;

    // What the box reads of the match that ended.
    struct MatchRecord
    {
        uint32_t gameType = 0;
        bool hasLocalPlayer = false;
        uint8_t raceId = 255;
        std::u16string raceName;
        uint32_t experienceBefore = 0;
        uint32_t experienceAfter = 0;
    };
    // Fills the record of the last match; false when there is none.
    using RecordSource = std::function<bool(MatchRecord& out)>;
    // Null restores the program's own: the application's match description, whose local
    // player carries no experience yet (so no rank changes).
    static void SetRecordSource(RecordSource source);
    // Front-end sounds by name (the front end's by default; tests listen).
    using SoundPlayer = std::function<void(const char* name)>;
    static void SetSoundPlayer(SoundPlayer player);

    // The form part only; the box reads its match when it initialises.
    explicit RankMessageBox(SFMovie* movie);
    ~RankMessageBox() override;

    void Initialize(const ChildRequest& request) override;

    void OnClickOk(const char* args);
    void OnRollOverOk(const char* args);
    // "Receive_Populate" for the new rank; hides the clip when the race has no unlock of that
    // rank.
    bool Populate(uint32_t rank, const MatchRecord& record);
};

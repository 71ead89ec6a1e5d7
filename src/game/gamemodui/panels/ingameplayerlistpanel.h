#pragma once

// The player list of a multiplayer match: eight player rows (name, ping, race icon, voice
// button over a row background), a minimise and a maximise button and the background. The
// panel holds no game state; the player-list binding fills the rows. It takes the mouse only
// over its background, so that clicks beside the list reach the world. It publishes its movie
// id in panel slot 32 while it lives. Main thread.

#include <cstdint>
#include <string>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class InGamePlayerListPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\hud\\player_list_panel";
    static constexpr int32_t kPanelSlot = 32;
    static constexpr int32_t kLayer = 2;
    static constexpr int32_t kRows = 8;
    // The game types that show the list from the start (multiplayer skirmish and the
    // multiplayer free-for-all games).
    static constexpr uint32_t kShownGameTypes = 0x510;

    static constexpr const char* kListPath = "/player_list_mc";
    static constexpr const char* kAllPlayersPath =
        "/player_list_mc/all_players_anim_mc/all_players_mc";
    static constexpr const char* kMinimisePath = "/player_list_mc/minimize_btn";
    static constexpr const char* kMaximisePath = "/player_list_mc/maximize_btn";
    static constexpr const char* kBackgroundPath = "/player_list_mc/background_mc";

    // The elements of a row below its clip.
    enum RowElement : int32_t
    {
        RowClip = 0,
        RowNameButton,
        RowLocalName,
        RowRemoteName,
        RowPingClip,
        RowSlowPing,
        RowMediumPing,
        RowFastPing,
        RowRaceIcon,
        RowVoiceButton,
        RowBackground,
        RowElementCount,
    };
    // The element's path in row `row` (1 to 8).
    static std::string RowPath(int32_t row, RowElement element);

    // Whether a match of this game type starts with the list shown: the multiplayer types
    // above, unless the match description's HUD-notice switch is set.
    static bool StartsVisible(uint32_t gameType, bool hudNoticeSwitch);

    InGamePlayerListPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit InGamePlayerListPanel(GFxMovieView* view);
    ~InGamePlayerListPanel() override;

    // SFMovie
    // The cursor (not the given point) against the background's bounds on the window, left
    // and top edges inside, right and bottom outside.
    bool HitTest(float x, float y) override;
    void OnUpdate(float dt) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

private:
    void CreateWidgets();

    SFWidget* m_background = nullptr;
};

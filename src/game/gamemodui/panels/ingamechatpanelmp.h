#pragma once

// The multiplayer chat of a running match: the message list and the three text inputs (to
// all, to the team, to the observers) of its movie. It stands at the bottom-left corner and
// moves its contents to one of two hidden layout markers, the co-op one in a networked co-op
// campaign and the multiplayer one otherwise. It never takes the mouse: clicks on it reach
// the world. The chat binding finds its widgets by path and drives it. It holds its movie id
// in panel slot 31 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class InGameChatPanelMP : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\hud\\chat_panel_mp";
    static constexpr int32_t kPanelSlot = 31;
    static constexpr int32_t kLayer = 1;

    static constexpr const char* kRootPath = "/root";
    static constexpr const char* kChatPath = "/root/chat_panel_mc";
    static constexpr const char* kToAllPath = "/root/chat_panel_mc/to_all_input";
    static constexpr const char* kToTeamPath = "/root/chat_panel_mc/to_team_input";
    static constexpr const char* kToObserversPath = "/root/chat_panel_mc/to_observers_input";
    static constexpr const char* kInputSuffix = "/text_input/input_txt";
    static constexpr const char* kMultiplayerMarkerPath = "/multiplayer_marker";
    static constexpr const char* kCoopMarkerPath = "/coop_marker";

    // Whether a match of the game type has the chat: skirmishes between machines, survival
    // and free-for-all games, and campaign games only as a networked co-op campaign.
    static bool IsChatGame(uint32_t gameType, bool networkCampaign);

    // `coop`: a networked co-op campaign, which lays the chat out at the co-op marker.
    explicit InGameChatPanelMP(bool coop);
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    InGameChatPanelMP(GFxMovieView* view, bool coop);
    ~InGameChatPanelMP() override;

    // SFMovie
    bool HitTest(float x, float y) override;
    void OnUpdate(float seconds) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    bool OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag) override;

    static InGameChatPanelMP* Find();

private:
    void CreateWidgets();

    bool m_coop;
};

#pragma once

// The three small boxes of a network match's lag kick vote. InitiateKickVoteBox asks the local
// player whether to start a vote against a station that lags for this machine;
// InitiateKickVoteConfirmBox is a yes/no confirmation of starting one; KickVoteBox lets every
// player choose which of two players (the accused and the one who started the vote) to kick.
// The boxes only hold widgets: the kick-vote bindings fill, show, hide and answer them. The
// in-game UI adds the initiate box to layer 1 and the other two to layer 6, all hidden. While
// it lives each box holds its movie id in its panel slot.
//
// A visible box takes every mouse event. Each is drawn for a screen 1600 pixels wide and
// scaled by the UI scale times the viewport's width over 1600, kept between a half and one;
// the confirmation sits centred, the other two at the viewport's origin. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

// The boxes' scale: `scale` × width / 1600, at least 0.5 and at most 1.0.
float GetKickVoteBoxScale(int32_t width, float scale);

class InitiateKickVoteBox : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\message_boxes\\initiate_kick_vote_box";
    static constexpr int32_t kPanelSlot = 56;
    static constexpr int32_t kLayer = 1;

    InitiateKickVoteBox();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit InitiateKickVoteBox(GFxMovieView* view);
    ~InitiateKickVoteBox() override;

    // SFMovie
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};

class InitiateKickVoteConfirmBox : public SFMovie
{
public:
    static constexpr const char* kMoviePath =
        "UI\\movies\\message_boxes\\initiate_kick_vote_confirm_box";
    static constexpr int32_t kPanelSlot = 57;
    static constexpr int32_t kLayer = 6;

    InitiateKickVoteConfirmBox();
    explicit InitiateKickVoteConfirmBox(GFxMovieView* view);
    ~InitiateKickVoteConfirmBox() override;

    // SFMovie
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};

class KickVoteBox : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\message_boxes\\kick_vote_box";
    static constexpr int32_t kPanelSlot = 58;
    static constexpr int32_t kLayer = 6;
    // Rows 1 (the initiator) and 2 (the accused).
    static constexpr int32_t kRows = 2;

    KickVoteBox();
    explicit KickVoteBox(GFxMovieView* view);
    ~KickVoteBox() override;

    // SFMovie
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};

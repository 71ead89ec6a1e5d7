/*
 * Tests the executors for camera cuts and for fades with title cards, first one at a time and then
 * together in a played cinematic. Most tests fetch an executor from the player and call it with a
 * chosen time or window, so the player's clock does not interfere. Results are read from the
 * camera's cut target and from the overlay, which keeps the cards on screen and a log of fades.
 * Tests on cuts first write a marker into the target, so that "no cut made" can be told from "cut
 * to the same camera".
 */
#include "game/nis/executors/cameraexecutors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../cameratestcinematic.h"

namespace
{
using NIS::StreamKind;
using NIS::UpdateInfo;

constexpr uint32_t kBlack = 0xFF000000u;
// 0.5 * 255 = 127.5, and the fraction is dropped, which gives 0x7F.
constexpr uint32_t kHalfBlack = 0x7F000000u;  // 0.5 packs to 127

struct FadeCase
{
    float time;
    uint32_t colour;
};

// Needs no player, as the colour is worked out from the channel and a time alone.
TEST(CameraFadeTest, FadesChainFromTheColourThePreviousOneReached)
{
    auto made = NIS::CameraFadeStreamInfo::CreateDefault();
    nistest::AddFade(*made, 1.0f, 1.0f, kBlack);
    nistest::AddFade(*made, 3.0f, 1.0f, 0x00000000u);
    nistest::AddFade(*made, 5.0f, 0.0f, 0x80FF4020u);  // at once
    const NIS::Channel& channel = *made->GetController(0)->GetChannel();
    // A fade starts from the colour reached so far, so at its own start time nothing has changed
    // yet. At 1.5 s the first is halfway from clear to black, and at 3.5 s the second is halfway
    // back. The third has no duration and jumps to its colour at 5 s.
    const FadeCase cases[] = {
        {0.0f, 0u},     {0.99f, 0u},         {1.0f, 0u},          {1.5f, kHalfBlack},
        {2.0f, kBlack}, {2.5f, kBlack},      {3.5f, kHalfBlack},  {4.0f, 0u},
        {4.99f, 0u},    {5.0f, 0x80FF4020u}, {9.0f, 0x80FF4020u},
    };
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(NIS::FadeColourAt(channel, c.time), c.colour);
    }
}

class CameraExecutorsTest : public testing::Test
{
protected:
    // Each test begins from a seek to 0, so the camera and overlay may already hold what applies
    // at that time.
    void SetUp() override { player_->SetTime(0.0f); }

    NIS::CameraFadeInstance& Fade()
    {
        return dynamic_cast<NIS::CameraFadeInstance&>(*player_->GetInstance(
            NIS::StreamKindKey(StreamKind::CameraFade), nistest::CameraTestCinematic::kFadeId));
    }
    NIS::StreamInstance& Cut()
    {
        return *player_->GetInstance(NIS::StreamKindKey(StreamKind::CameraCut),
                                     nistest::CameraTestCinematic::kCutId);
    }
    NIS::StreamExecutor& Executor(StreamKind kind)
    {
        return *player_->GetExecutor(NIS::StreamKindKey(kind));
    }
    NIS::CameraFadeExecutor& FadeExecutor()
    {
        return dynamic_cast<NIS::CameraFadeExecutor&>(Executor(StreamKind::CameraFade));
    }
    NIS::StreamInfo& CutInfo()
    {
        return *cinematic().FindStream(nistest::CameraTestCinematic::kCutId)->GetInfo();
    }
    NIS::StreamInfo& FadeInfo()
    {
        return *cinematic().FindStream(nistest::CameraTestCinematic::kFadeId)->GetInfo();
    }
    NIS::Cinematic& cinematic() { return *fixture_.cinematic; }
    const std::string& Target() { return player_->GetCamera().GetCutTarget(); }

    // player_ is made from fixture_ in its initialiser and must be destroyed before it, so the
    // order of these two declarations matters.
    nistest::CameraTestCinematic fixture_;
    std::unique_ptr<NIS::Player> player_ = fixture_.MakePlayer();
};

struct SeekCase
{
    float time;
    const char* target;
};

TEST_F(CameraExecutorsTest, ASeekCutsToTheLastCutAtOrBeforeIt)
{
    nistest::AddCut(CutInfo(), 1.0f, "one");
    nistest::AddCut(CutInfo(), 2.52f, "second of the frame");  // frame 20 with "b" at 2.5
    nistest::AddCut(CutInfo(), 3.0f, "three");
    // Cuts count from the frame they fall in: at 8 frames per second 2.52 s is frame 20, which
    // begins at 2.5 s, so a seek to 2.5 s already shows it. Of two cuts in one frame the later
    // wins. Before the first cut the target is left alone.
    const SeekCase cases[] = {
        {-0.5f, "unchanged"},
        {0.0f, "A"},
        {0.9f, "A"},
        {1.0f, "one"},
        {2.49f, "one"},
        {2.5f, "second of the frame"},
        {2.99f, "second of the frame"},
        {4.0f, "three"},
    };
    for (const SeekCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        player_->GetCamera().SetCutTarget("unchanged");
        Executor(StreamKind::CameraCut).SetTime(c.time, Cut());
        EXPECT_EQ(Target(), c.target);
        // Written again, so that the skip has to make the cut itself and cannot pass on the seek's
        // result.
        player_->GetCamera().SetCutTarget("unchanged");
        Executor(StreamKind::CameraCut).SkipToEnd(0.0f, c.time, Cut());
        EXPECT_EQ(Target(), c.target);
    }
}

struct WindowCase
{
    float previousFrameTime;
    float frameTime;
    bool newFrame;
    const char* target;
};

TEST_F(CameraExecutorsTest, StepsCutInTheWindowFromExclusiveToInclusive)
{
    nistest::AddCut(CutInfo(), 1.0f, "one");
    nistest::AddCut(CutInfo(), 1.03f, "snapped to 1.0");
    nistest::AddCut(CutInfo(), 2.52f, "second of the frame");
    // The cut to "A" at 0 s belongs to the window ending at 0, not to the one starting there. 1.03
    // s falls in frame 8, as 1.0 s does, and wins as the later of the two. A window that spans
    // several cuts ends on the last one.
    const WindowCase cases[] = {
        {-1.0f, 0.0f, true, "A"},
        {0.0f, 0.125f, true, "unchanged"},
        {0.875f, 1.0f, true, "snapped to 1.0"},
        {1.0f, 1.125f, true, "unchanged"},
        {0.875f, 1.0f, false, "unchanged"},  // not a new frame
        {2.375f, 2.5f, true, "second of the frame"},
        {0.0f, 4.0f, true, "second of the frame"},
    };
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.previousFrameTime << " to " << c.frameTime);
        player_->GetCamera().SetCutTarget("unchanged");
        UpdateInfo info;
        // The frame times equal the plain times, so the chosen window alone decides the result.
        info.previousTime = info.previousFrameTime = c.previousFrameTime;
        info.time = info.frameTime = c.frameTime;
        info.frameRate = 8.0f;
        info.newFrame = c.newFrame;
        Executor(StreamKind::CameraCut).Update(info, Cut());
        EXPECT_EQ(Target(), c.target);
    }
}

struct CardStep
{
    float time;
    size_t shown;  // cards on the overlay
    float value;   // of the one shown
};

TEST_F(CameraExecutorsTest, CardsRampOntoTheOverlayAndGoWhenFadedOut)
{
    // "LOGO" from 3 s replaces the earlier "Logo" (one card), ramping it out over 0.5 s.
    nistest::AddCards(FadeInfo(), 3.0f, {nistest::Card("LOGO", 1.0f, 0.0f, 0.5f)});
    // The first card ramps in from 1 s and is at 0.5 by 1.5 s. The second starts at 3 s from an
    // opacity of 1 and needs 0.5 s to reach 0, so 3.25 s gives 0.5. The names match although their
    // case differs.
    const CardStep steps[] = {
        {0.5f, 0, 0.0f},  {1.0f, 0, 0.0f},  // an event starting at t is not yet active
        {1.5f, 1, 0.5f},  {2.5f, 1, 1.0f}, {3.0f, 1, 1.0f},
        {3.25f, 1, 0.5f}, {3.5f, 0, 0.0f},  // reached 0: removed at once
        {4.0f, 0, 0.0f},                    // and not added again
    };
    // 0 stands for no card seen yet. Once set, the handle has to stay the same, even when the
    // second event takes over the card.
    uint32_t handle = 0;
    for (const CardStep& s : steps)
    {
        SCOPED_TRACE(s.time);
        FadeExecutor().ApplyFade(s.time, Fade());
        ASSERT_EQ(fixture_.overlay.cards.size(), s.shown);
        EXPECT_EQ(Fade().cardHandles.size(), s.shown);
        if (s.shown == 1)
        {
            const auto& [h, card] = *fixture_.overlay.cards.begin();
            // Start and end opacity are equal and the fade time is 0: the executor works out the
            // ramp step by step and leaves the overlay nothing to animate.
            EXPECT_EQ(card.startOpacity, s.value);
            EXPECT_EQ(card.endOpacity, s.value);
            EXPECT_EQ(card.fadeTime, 0.0f);
            EXPECT_TRUE(handle == 0 || h == handle) << "the card is updated, not added again";
            handle = h;
        }
    }
}

// The card starts at 1 s, so a seek to 0.5 s must remove it from the overlay and drop its handle
// from the instance as well.
TEST_F(CameraExecutorsTest, ASeekBackBeforeACardTakesItOffTheScreen)
{
    FadeExecutor().ApplyFade(2.0f, Fade());
    ASSERT_EQ(fixture_.overlay.cards.size(), 1u);
    Executor(StreamKind::CameraFade).SetTime(0.5f, Fade());
    EXPECT_TRUE(fixture_.overlay.cards.empty());
    EXPECT_TRUE(Fade().cardHandles.empty());
}

// The end clears the overlay completely, cards from elsewhere included, and then applies the fade
// stream at the end time, which puts the logo back.
TEST_F(CameraExecutorsTest, TheEndRemovesEveryCardThenAppliesTheEndTime)
{
    fixture_.overlay.AddCard(nistest::Card("someone else's", 1.0f, 1.0f, 0.0f));
    FadeExecutor().ApplyFade(2.0f, Fade());
    ASSERT_EQ(fixture_.overlay.cards.size(), 2u);
    Executor(StreamKind::CameraFade).DoAtEnd(4.0f, Fade());
    ASSERT_EQ(fixture_.overlay.cards.size(), 1u);  // the logo alone, shown once
    EXPECT_EQ(fixture_.overlay.cards.begin()->second.name, "Logo");
    EXPECT_EQ(Fade().cardHandles.size(), 1u);
    EXPECT_EQ(fixture_.overlay.LastFade(), 0u);
}

TEST_F(CameraExecutorsTest, ACardlessFadeStreamLeavesTheCardsAlone)
{
    auto bare = NIS::CameraFadeStreamInfo::CreateDefault();
    nistest::AddFade(*bare, 0.0f, 1.0f, kBlack);
    cinematic().AddStream(std::make_unique<NIS::CameraFadeStream>(9, std::move(bare)));
    // Set again so that the player also makes an instance for the stream just added.
    player_->SetCinematic(&cinematic());
    player_->SetTime(0.0f);
    fixture_.overlay.AddCard(nistest::Card("kept", 0.0f, 0.0f, 0.0f));
    auto& instance = dynamic_cast<NIS::CameraFadeInstance&>(
        *player_->GetInstance(NIS::StreamKindKey(StreamKind::CameraFade), 9));
    FadeExecutor().ApplyFade(0.5f, instance);
    // A stream without cards must not touch the overlay's cards, not even one at opacity 0.
    EXPECT_EQ(fixture_.overlay.cards.size(), 1u);
    EXPECT_EQ(fixture_.overlay.LastFade(), kHalfBlack);
}

TEST_F(CameraExecutorsTest, ExecutorsIgnoreInstancesOfAnotherKind)
{
    player_->GetCamera().SetCutTarget("kept");
    const size_t fades = fixture_.overlay.fades.size();
    // The window covers the whole cinematic and is marked as a new frame, so nothing but the
    // instance's kind can hold the executors back.
    UpdateInfo info{-1.0f, 4.0f, -1.0f, 4.0f, 8.0f, 0.0f, true};
    Executor(StreamKind::CameraCut).Update(info, Fade());
    Executor(StreamKind::CameraCut).SetTime(4.0f, Fade());
    Executor(StreamKind::CameraFade).Update(info, Cut());
    Executor(StreamKind::CameraFade).DoAtEnd(4.0f, Cut());
    EXPECT_EQ(Target(), "kept");
    EXPECT_EQ(fixture_.overlay.fades.size(), fades);
}

// The whole cinematic through the player: the first step clears the slot, the fade clears
// over the first second, the card ramps in from 1 s, the cut to "b" is live from 2.5 s, and
// the end leaves the last camera and no shadow override.
TEST_F(CameraExecutorsTest, ACinematicPlaysThroughThePlayer)
{
    // A fresh player, since the one from SetUp has already been moved by a seek; its fades are
    // cleared from the log as well.
    player_ = fixture_.MakePlayer();
    fixture_.overlay.fades.clear();
    player_->Play();
    player_->Update(0.0625f);
    ASSERT_GE(fixture_.overlay.fades.size(), 2u);
    EXPECT_EQ(fixture_.overlay.fades[0].colour, 0u);  // transparent black at once first
    EXPECT_EQ(fixture_.overlay.fades[0].seconds, 0.0f);
    EXPECT_EQ(fixture_.overlay.fades[1].colour, kBlack);  // the first step, at 0
    // 255 * 15 / 16 is about 239, which is 0xEF.
    EXPECT_EQ(fixture_.overlay.LastFade(), 0xEF000000u);  // 1/16 of the way to clear
    EXPECT_EQ(Target(), "A");

    struct Sample
    {
        float until;
        float x;
        size_t cards;
    };
    // A step's frame window ends at the next frame: the cut at 2.5 is live from 2.375 on.
    const Sample samples[] = {{0.5f, 0.0f, 0},  {1.0f, 0.0f, 0},    {1.5f, 0.0f, 1},
                              {2.25f, 0.0f, 1}, {2.375f, 10.0f, 1}, {3.5f, 10.0f, 1}};
    for (const Sample& s : samples)
    {
        SCOPED_TRACE(s.until);
        // Update takes a duration, so the time already reached is subtracted. The sample times are
        // multiples of 1/8 s, which floats hold exactly.
        player_->Update(s.until - player_->GetCurrentTime());
        EXPECT_FLOAT_EQ(player_->GetCurrentTime(), s.until);
        ASSERT_FALSE(fixture_.seen.empty());
        EXPECT_FLOAT_EQ(fixture_.seen.back().GetPosition().x, s.x);
        EXPECT_EQ(fixture_.overlay.cards.size(), s.cards);
    }
    EXPECT_EQ(fixture_.overlay.LastFade(), 0u);
    EXPECT_FALSE(fixture_.shadows.entries[0].on);  // "b" has no shadow distances

    // Skips from 3.5 s, after the last cut, so "b" must stay live and both shadow overrides must
    // be off.
    player_->SkipToEnd();
    EXPECT_EQ(player_->GetState(), NIS::PlaybackState::Ended);
    EXPECT_EQ(Target(), "b");
    EXPECT_FLOAT_EQ(fixture_.seen.back().GetPosition().x, 10.0f);
    EXPECT_FALSE(fixture_.shadows.entries[0].on);
    EXPECT_FALSE(fixture_.shadows.entries[1].on);
}
}  // namespace

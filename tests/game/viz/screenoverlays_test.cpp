// The screen overlays: fade slots (at once, linear over time, slots out of range), picture
// overlays (ids, fades, removal, a loaded texture kept across SetOverlay, the quads they draw)
// and the movie list, drawn over the null device.
#include "game/viz/screenoverlays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/movie.h"
#include "support/tempfolder.h"

namespace
{
// SetUp adds the DATA alias under this source name and TearDown removes it under the same one, so
// the two must not drift apart.
constexpr const char* kAliasSource = "screenoverlays-test";

using Colour = std::array<float, 4>;

// Compares within 1e-5 because the channels come from divisions by 255 and from summed time steps.
// EXPECT_NEAR does not stop the test, so one call reports each component that is off.
void ExpectColour(const Colour& actual, const Colour& expected, const char* what)
{
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
    }
}

TEST(ScreenOverlaysFadeTest, AZeroTimeFadeIsAtOnceAndIdle)
{
    ScreenOverlays overlays;
    overlays.SetFadeColourSlot(0xFF000000u, 0.0f, 2);
    ExpectColour(overlays.GetFadeSlot(2).current, {0.0f, 0.0f, 0.0f, 1.0f}, "black at once");
    EXPECT_TRUE(overlays.IsFadeSlotIdle(2));
    // The channels come from their bytes: red 16-23, green 8-15, blue 0-7, alpha 24-31.
    overlays.SetFadeColourSlot(0x80FF3300u, -1.0f, 1);
    // Traced by byte: alpha 0x80 is 128 / 255, red 0xFF is 1, green 0x33 is 51 / 255 = 0.2 and
    // blue 0x00 is 0. The time of -1 takes effect at once, just as 0 does.
    ExpectColour(overlays.GetFadeSlot(1).current, {1.0f, 0.2f, 0.0f, 128.0f / 255.0f}, "bytes");
    ExpectColour(overlays.GetFadeSlot(0).current, {0.0f, 0.0f, 0.0f, 0.0f}, "others untouched");
}

TEST(ScreenOverlaysFadeTest, ATimedFadeIsLinearAndEndsIdle)
{
    ScreenOverlays overlays;
    // A timed fade starts from the colour the slot holds, so the slot is first made white without
    // time to give the next call a known start.
    overlays.SetFadeColourSlot(0xFFFFFFFFu, 0.0f, 2);
    overlays.SetFadeColourSlot(0xFF000000u, 2.0f, 2);  // from white to black
    EXPECT_FALSE(overlays.IsFadeSlotIdle(2));
    // Each half second is a quarter of the 2 seconds, so red, green and blue lose 0.25 a step.
    // Alpha is 1 at both ends and must stay 1 on the way.
    const float expectedGrey[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float grey : expectedGrey)
    {
        overlays.Update(0.5f);
        const ScreenOverlays::FadeSlot slot = overlays.GetFadeSlot(2);
        ExpectColour(slot.current, {grey, grey, grey, 1.0f}, "after each half second");
    }
    EXPECT_TRUE(overlays.IsFadeSlotIdle(2));
    // A fade that ran on past its end would reach 1 - 3 / 2 = -0.5 here, so this step shows that
    // the colour is held at the target.
    overlays.Update(1.0f);  // an ended fade stays
    ExpectColour(overlays.GetFadeSlot(2).current, {0.0f, 0.0f, 0.0f, 1.0f}, "kept");
}

TEST(ScreenOverlaysFadeTest, SlotsOutOfRangeChangeNothingAndAreIdle)
{
    ScreenOverlays overlays;
    // 4 is the first index past the last slot and -1 the one before the first. A 2 second fade
    // would make a valid slot busy, so an idle answer shows that the call was refused.
    for (int32_t slot : {4, 17, -1})
    {
        overlays.SetFadeColourSlot(0xFF000000u, 2.0f, slot);
        EXPECT_TRUE(overlays.IsFadeSlotIdle(slot)) << slot;
    }
    // Looks for a stray write: an index that was clamped or wrapped would have started a fade in
    // one of the valid slots.
    for (int32_t slot = 0; slot < ScreenOverlays::kFadeSlots; ++slot)
    {
        EXPECT_TRUE(overlays.IsFadeSlotIdle(slot));
        ExpectColour(overlays.GetFadeSlot(slot).current, {0.0f, 0.0f, 0.0f, 0.0f}, "unchanged");
    }
}

TEST(ScreenOverlaysPictureTest, IdsCountFromOneAndUnknownIdsAreRefused)
{
    ScreenOverlays overlays;
    ScreenOverlays::OverlayParameters parameters;
    // This test sets up no device and writes no picture. The texture is only a name here, which is
    // enough to add, replace and look up overlays.
    parameters.texture = "ui/a";
    EXPECT_EQ(overlays.AddOverlay(parameters), 1);
    EXPECT_EQ(overlays.AddOverlay(parameters), 2);
    EXPECT_EQ(overlays.AddOverlay(parameters), 3);
    EXPECT_TRUE(overlays.RemoveOverlay(2));
    EXPECT_FALSE(overlays.RemoveOverlay(2));
    EXPECT_EQ(overlays.AddOverlay(parameters), 4);  // ids are not reused
    // Starts as the opposite of the expected answer, so the call has to write it. The lookup of id
    // 3 below relies on the same flip from false to true.
    bool found = true;
    EXPECT_EQ(overlays.GetOverlayTexture(2, found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(overlays.GetOverlayTexture(3, found), "ui/a");
    EXPECT_TRUE(found);
    EXPECT_FALSE(overlays.SetOverlay(2, parameters));
    // A removed id answers false, just like an overlay still fading, so this answer alone does not
    // tell that the overlay exists.
    EXPECT_FALSE(overlays.IsOverlayDone(2));
    overlays.RemoveAllOverlays();
    EXPECT_EQ(overlays.GetOverlayCount(), 0u);
}

TEST(ScreenOverlaysPictureTest, AFadeOutIsRemovedWhenItReachesZero)
{
    ScreenOverlays overlays;
    ScreenOverlays::OverlayParameters fading;
    fading.startAlpha = 1.0f;
    fading.targetAlpha = 0.0f;
    fading.duration = 1.0f;
    const int32_t id = overlays.AddOverlay(fading);
    overlays.Update(0.0f);  // no time: nothing, not even the removal pass
    overlays.Update(0.25f);
    // The alpha goes linearly from start to target: 1 + (0 - 1) x 0.25 / 1 = 0.75.
    EXPECT_FLOAT_EQ(overlays.GetOverlayAlpha(id), 0.75f);
    overlays.Update(0.5f);
    EXPECT_FLOAT_EQ(overlays.GetOverlayAlpha(id), 0.25f);
    EXPECT_FALSE(overlays.IsOverlayDone(id));
    // The steps 0.25, 0.5 and 0.25 are exact in binary and add up to exactly 1. The update that
    // completes the fade also removes the overlay, so its id cannot be asked afterwards.
    overlays.Update(0.25f);
    EXPECT_EQ(overlays.GetOverlayCount(), 0u);

    // SetOverlay starts the fade again from its start alpha.
    const int32_t again = overlays.AddOverlay(fading);
    // Stops half way, at alpha 0.5, so that a restart from 0.2 can be told from a fade that simply
    // carries on.
    overlays.Update(0.5f);
    ScreenOverlays::OverlayParameters fadeIn = fading;
    fadeIn.startAlpha = 0.2f;
    fadeIn.targetAlpha = 1.0f;
    fadeIn.duration = 2.0f;
    ASSERT_TRUE(overlays.SetOverlay(again, fadeIn));
    EXPECT_FLOAT_EQ(overlays.GetOverlayAlpha(again), 0.2f);
    overlays.Update(1.0f);
    // 0.2 + 0.8 x 1 / 2 = 0.6. Had the half second of the earlier fade been kept, it would be 0.2
    // + 0.8 x 1.5 / 2 = 0.8.
    EXPECT_FLOAT_EQ(overlays.GetOverlayAlpha(again), 0.6f);
}

TEST(ScreenOverlaysPictureTest, WithoutDurationAnOverlayKeepsItsStartAlpha)
{
    ScreenOverlays overlays;
    ScreenOverlays::OverlayParameters still;
    // The duration keeps its default, so the target alpha of 0 set below has no effect: the
    // overlay neither fades nor gets removed.
    still.startAlpha = 0.5f;
    still.targetAlpha = 0.0f;
    const int32_t id = overlays.AddOverlay(still);
    for (int i = 0; i < 10; ++i)
    {
        overlays.Update(1.0f);
    }
    EXPECT_FLOAT_EQ(overlays.GetOverlayAlpha(id), 0.5f);
    EXPECT_FALSE(overlays.IsOverlayDone(id));
    // Without duration only an alpha of 0 is done, and goes at the next update.
    still.startAlpha = 0.0f;
    const int32_t invisible = overlays.AddOverlay(still);
    EXPECT_TRUE(overlays.IsOverlayDone(invisible));
    overlays.Update(0.1f);
    // The one left is the first overlay, still at alpha 0.5.
    EXPECT_EQ(overlays.GetOverlayCount(), 1u);
}

TEST(ScreenOverlaysQuadTest, TheFadeCoversTheViewportAndAPixelMore)
{
    ScreenOverlays::Rect viewport;
    viewport.left = 0.25f;
    viewport.right = 0.75f;
    viewport.top = 0.1f;
    viewport.bottom = 0.9f;
    const ScreenOverlays::ClipRect quad = ScreenOverlays::GetFadeQuad(viewport, 720);
    // The viewport is in fractions of the screen and the quad in clip space, so x becomes 2 x 0.25
    // - 1 = -0.5. A pixel of 720 rows is 2 / 720 in clip space; it is added above and below, not
    // at the sides.
    EXPECT_FLOAT_EQ(quad.x0, -0.5f);
    EXPECT_FLOAT_EQ(quad.x1, 0.5f);
    EXPECT_FLOAT_EQ(quad.y0, -0.8f - 2.0f / 720.0f);
    EXPECT_FLOAT_EQ(quad.y1, 0.8f + 2.0f / 720.0f);
}

TEST(ScreenOverlaysQuadTest, PictureQuadsFollowScaleAndAspect)
{
    ScreenOverlays::OverlayParameters parameters;
    // The centre is already in clip space. Each case expects the quad around 0.1, -0.2, whatever
    // the viewport is.
    parameters.centre[0] = 0.1f;
    parameters.centre[1] = -0.2f;
    parameters.scale[0] = 0.5f;
    parameters.scale[1] = 0.25f;
    ScreenOverlays::Rect viewport;
    viewport.left = 0.0f;
    viewport.right = 0.5f;
    viewport.top = 0.0f;
    viewport.bottom = 0.8f;
    struct Case
    {
        const char* what;
        bool keepAspect;
        int32_t textureWidth;
        int32_t windowWidth;
        float halfWidth;
        float halfHeight;
    };
    // With the aspect kept, the half height comes from the x scale, about 0.444, and the y scale
    // of 0.25 is not used. A texture or window width of 0 would leave no ratio to work with, so
    // the plain scales serve. Only without the aspect does the viewport's size count: 0.5 x 0.5 =
    // 0.25 wide and 0.8 x 0.25 = 0.2 high.
    const Case cases[] = {
        // 0.5 x (64 / 128) x (1280 / 720)
        {"aspect kept", true, 128, 1280, 0.5f, 0.5f * 0.5f * 1280.0f / 720.0f},
        {"no texture width", true, 0, 1280, 0.5f, 0.25f},
        {"no window width", true, 128, 0, 0.5f, 0.25f},
        {"viewport scaled", false, 128, 1280, 0.5f * 0.5f, 0.8f * 0.25f},
    };
    for (const Case& c : cases)
    {
        parameters.keepAspect = c.keepAspect;
        const ScreenOverlays::ClipRect quad = ScreenOverlays::GetOverlayQuad(
            parameters, c.textureWidth, 64, viewport, c.windowWidth, 720);
        EXPECT_FLOAT_EQ(quad.x0, 0.1f - c.halfWidth) << c.what;
        EXPECT_FLOAT_EQ(quad.x1, 0.1f + c.halfWidth) << c.what;
        EXPECT_FLOAT_EQ(quad.y0, -0.2f - c.halfHeight) << c.what;
        EXPECT_FLOAT_EQ(quad.y1, -0.2f + c.halfHeight) << c.what;
    }
}

// A movie that logs its drawing.
class LoggingMovie final : public ra::Movie
{
public:
    // Keeps a reference to the log, so the log must outlive the movie.
    LoggingMovie(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log)
    {
    }
    bool Load() override { return true; }
    bool Play() override { return true; }
    bool Stop() override { return true; }
    bool Pause() override { return false; }
    bool Resume() override { return false; }
    bool Update(float) override { return true; }
    void Seek(float) override {}
    void SetDecodeOnRender(bool) override {}
    bool GetDecodeOnRender() const override { return false; }
    void SetScreenRect(float, float, float, float, float) override {}
    // The one call that leaves a trace; the log therefore gives the order in which the movies were
    // drawn.
    void Render() override { m_log.push_back(m_name); }
    const std::string& GetName() const override { return m_name; }
    float GetTime() const override { return 0.0f; }
    float GetProgress() const override { return 0.0f; }
    float GetDuration() const override { return 0.0f; }
    murmel::PooledHandle GetAudioContainer() const override { return {}; }
    const char* GetAudioName() const override { return nullptr; }
    const std::vector<Subtitle>& GetSubtitles() const override { return m_subtitles; }
    void SetAlpha(float) override {}
    float GetAlpha() const override { return 1.0f; }
    bool IsFinished() const override { return false; }
    pm::Texture* GetTexture() const override { return nullptr; }
    float GetAspectRatio() const override { return 1.0f; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    std::vector<Subtitle> m_subtitles;
};

// Drawing over the null device with a data folder holding a 128 x 64 picture.
class ScreenOverlaysDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_data.Path().empty());
        std::filesystem::create_directories(m_data.File("ui"));
        auto image = std::make_unique<Image_RGBA32>();
        image->Allocate(128, 64, true);
        ASSERT_TRUE(SaveTGAImage(*image, m_data.File("ui/card.tga").c_str()));
        // The alias comes before the device, because Device::Setup below is given a path under
        // DATA.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kAliasSource, m_data.Path(), 100));

        pm::DeviceOptionList options;
        ASSERT_TRUE(pm::Device::InspectDevices(options));
        ASSERT_TRUE(
            pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0));
        pm::ModeSettings mode;
        mode.width = 1280;
        mode.height = 720;
        mode.bitsPerPixel = 32;
        mode.surfaceFlags = pm::kSurfaceFlagsAll;
        ASSERT_TRUE(Device().SetMode(mode));
        // The scene stays open for the whole test body, so tests can draw without a frame of their
        // own. TearDown ends it.
        ASSERT_TRUE(Device().BeginScene());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, and that can happen
        // before there is a device.
        if (pm::Device::Instance() != nullptr)
        {
            Device().EndScene();
        }
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kAliasSource);
    }
    static pm::Device& Device() { return *pm::Device::Instance(); }
    // Immediate draws of one Draw of the whole screen.
    static int32_t DrawsOf(ScreenOverlays& overlays)
    {
        // The device's count keeps running over the test, so only the difference belongs to this
        // Draw.
        const int32_t before = Device().GetCallCounts().immediateDraws;
        overlays.Draw(ScreenOverlays::Rect{});
        return Device().GetCallCounts().immediateDraws - before;
    }

    testsupport::TempFolder m_data;
};

TEST_F(ScreenOverlaysDrawTest, FadesDrawOneQuadEachUnlessTransparentOrDisabled)
{
    ScreenOverlays overlays;
    EXPECT_EQ(DrawsOf(overlays), 0);  // four transparent slots
    overlays.SetFadeColourSlot(0xFF000000u, 0.0f, 2);
    // An alpha of 1 out of 255 still counts as visible; only a fully transparent slot is skipped.
    overlays.SetFadeColourSlot(0x01FFFFFFu, 0.0f, 0);
    EXPECT_EQ(DrawsOf(overlays), 2);
    overlays.SetEnabled(false);
    EXPECT_FALSE(overlays.IsEnabled());
    EXPECT_EQ(DrawsOf(overlays), 0);
    // The view of the frame is what it was before the quads.
    overlays.SetEnabled(true);
    pm::View view;
    // An identity matrix has 0 in this place, so a view left behind by the quads would show in the
    // check below. The two fades set earlier are still there to be drawn.
    view.view[12] = 5.0f;
    Device().SetView(view);
    DrawsOf(overlays);
    EXPECT_FLOAT_EQ(Device().GetViewMatrix()[12], 5.0f);
}

TEST_F(ScreenOverlaysDrawTest, SetOverlayKeepsALoadedTexture)
{
    ScreenOverlays overlays;
    ScreenOverlays::OverlayParameters card;
    card.texture = "ui/card.tga";
    const int32_t id = overlays.AddOverlay(card);
    // Shows that the picture is loaded before the name changes.
    EXPECT_EQ(DrawsOf(overlays), 1);

    ScreenOverlays::OverlayParameters other = card;
    other.texture = "ui/missing.tga";
    ASSERT_TRUE(overlays.SetOverlay(id, other));
    EXPECT_EQ(DrawsOf(overlays), 1);  // the loaded picture stays under the new name
    bool found = false;
    EXPECT_EQ(overlays.GetOverlayTexture(id, found), "ui/missing.tga");

    // A new overlay of a missing or unsafe picture draws nothing; one at alpha 0 neither.
    overlays.AddOverlay(other);
    ScreenOverlays::OverlayParameters outside = card;
    outside.texture = "../card.tga";
    overlays.AddOverlay(outside);
    ScreenOverlays::OverlayParameters clear = card;
    clear.startAlpha = 0.0f;
    overlays.AddOverlay(clear);
    // Four overlays are in the list now, and the one quad is that of the first.
    EXPECT_EQ(DrawsOf(overlays), 1);
}

TEST_F(ScreenOverlaysDrawTest, APrecachedPictureServesItsOverlays)
{
    ScreenOverlays overlays;
    overlays.PrecacheOverlayTexture("ui/card.tga");
    // With the file gone, the quad can only come from the texture loaded beforehand. The overlay
    // spells the name in other case, so the match must ignore case.
    std::filesystem::remove(m_data.File("ui/card.tga"));
    ScreenOverlays::OverlayParameters card;
    card.texture = "UI/Card.tga";
    overlays.AddOverlay(card);
    EXPECT_EQ(DrawsOf(overlays), 1);
}

TEST_F(ScreenOverlaysDrawTest, RemovingAMovieMovesTheLastIntoItsPlace)
{
    // The log is declared before the movies and the movies before the overlays. Destruction runs
    // in reverse, so neither the log reference nor the listed pointers outlive what they point to.
    std::vector<std::string> log;
    LoggingMovie a("A", log);
    LoggingMovie b("B", log);
    LoggingMovie c("C", log);
    ScreenOverlays overlays;
    overlays.AddMovie(&a);
    overlays.AddMovie(&b);
    overlays.AddMovie(&c);
    // The list goes from A, B, C to C, B. After a removal the drawing order is no longer the order
    // of adding.
    overlays.RemoveMovie(&a);
    EXPECT_TRUE(overlays.IsMovieMissing(&a));
    EXPECT_FALSE(overlays.IsMovieMissing(&b));
    overlays.RemoveMovie(&a);  // not in the list: nothing
    DrawsOf(overlays);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B"}));
}
}  // namespace

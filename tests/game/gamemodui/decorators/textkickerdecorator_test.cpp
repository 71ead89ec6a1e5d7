// The pooled floating text: what each style makes and sends, the colour sent once per change,
// the end of its timeline freeing it without finishing it, and clip paths cut at 255
// characters.
#include "game/gamemodui/decorators/textkickerdecorator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/uientity.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/renderanim/cameramanager.h"
#include "support/contentcapture.h"

namespace
{
constexpr uint32_t kNoText = TextKickerDecorator::kStyleNoText;
constexpr uint32_t kShadow = TextKickerDecorator::kStyleDropShadow;

Dictionary::Key Key(const std::string& text)
{
    return Dictionary::Instance().GetKey(text);
}

// A text kicker over a recording view, and what it sent to one clip.
class RecordedKicker
{
public:
    RecordedKicker()
    {
        // The definition is static, so one movie definition serves every RecordedKicker, while
        // CreateInstance gives each its own view. The counts in a test therefore start from a
        // fresh view.
        static GFxPtr<RecordingMovieDef> definition{
            GFxNew<RecordingMovieDef>("text_kicker.uid", 400.0f, 120.0f)};
        m_view = GFxPtr<GFxMovieView>(definition->CreateInstance(true));
        kicker = std::make_unique<TextKickerDecorator>(m_view.Get());
    }

    RecordingMovieView& Recording() const
    {
        // The cast holds because the view was created from a RecordingMovieDef.
        return *static_cast<RecordingMovieView*>(m_view.Get());
    }
    // The arguments after the clip path of every call of `method` on `path`.
    std::vector<std::vector<GFxStoredValue>> Calls(const char* method,
                                                   const std::string& path) const
    {
        std::vector<std::vector<GFxStoredValue>> calls;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The clip path travels as the first argument of a call, so a call without
                // arguments has to be ruled out before args[0] is read.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == method &&
                    !entry.args.empty() && entry.args[0].GetString() == path)
                {
                    // The path is dropped from the copy, so index 0 of a returned call is the
                    // first value after the path.
                    calls.emplace_back(entry.args.begin() + 1, entry.args.end());
                }
            });
        return calls;
    }
    // The newest visibility sent to the clip; false when none was sent.
    bool LastVisible(const std::string& path) const
    {
        // A false result has two causes, a last call that hid the clip or no call at all. A test
        // that must tell them apart has to check Calls as well.
        const auto calls = Calls("Receive_SetVisible", path);
        return !calls.empty() && calls.back()[0].GetBool();
    }
    // The texts sent to the clip that are not empty.
    std::vector<std::u16string> Texts(const std::string& path) const
    {
        std::vector<std::u16string> texts;
        for (const auto& args : Calls("Receive_SetText", path))
        {
            // Empty texts are skipped, so a clip that was merely cleared counts as having received
            // no text.
            if (!args[0].GetStringW().empty())
            {
                texts.push_back(args[0].GetStringW());
            }
        }
        return texts;
    }
    // This counts the calls of a method on all clips together, whereas Calls looks at a single
    // clip.
    size_t Count(const char* method) const { return Recording().InvokeCount(method); }

    std::unique_ptr<TextKickerDecorator> kicker;

private:
    GFxPtr<GFxMovieView> m_view;
};

TEST(TextKickerDecoratorTest, EachStyleMakesItsWidgetsAndSendsItsTexts)
{
    struct Case
    {
        const char* style;
        uint32_t flags;
        // Three widgets are the style clip, the text and the drop shadow; with kNoText the style
        // clip is the only one. The shadow widget is there without kShadow too, and the flag
        // decides whether it is shown and given the text.
        size_t widgets;
        bool shadowShown;
        size_t shadowTexts;
    };
    // The last row sets both flags to show that kNoText wins: one widget is made and kShadow has
    // no effect.
    const Case cases[] = {
        {"default_kicker", 0, 3, false, 0},
        {"grakka_kicker", kShadow, 3, true, 1},
        {"rear_hit_kicker", kNoText, 1, false, 0},
        {"default_kicker", kNoText | kShadow, 1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.flags));
        RecordedKicker recorded;
        TextKickerDecorator& kicker = *recorded.kicker;
        const std::string clip = std::string("/") + c.style;
        const std::string text = clip + "/kicker/kicker_text";
        const std::string shadow = clip + "/kicker/drop_shadow";
        // The flags go in before the style because SetStyle makes the widgets, and the flags
        // choose which ones.
        kicker.SetStyleFlags(c.flags);
        kicker.SetStyle(Key(c.style));
        kicker.SetText(u"+25");
        kicker.SetTextColour(0xFF40FF40u);

        EXPECT_EQ(kicker.GetWidgetCount(), c.widgets);
        ASSERT_NE(kicker.GetStyleClip(), nullptr);
        EXPECT_EQ(kicker.GetStyleClip()->GetClipPath(), clip);
        EXPECT_TRUE(recorded.LastVisible(clip));
        if ((c.flags & kNoText) != 0)
        {
            // Only the style clip: no text widget is made, so no text and no colour is sent.
            EXPECT_EQ(kicker.GetTextWidget(), nullptr);
            EXPECT_EQ(kicker.GetDropShadowWidget(), nullptr);
            EXPECT_EQ(recorded.Count("Receive_SetText"), 0u);
            EXPECT_EQ(recorded.Count("Receive_SetTextColor"), 0u);
            // The checks below read the text and shadow clips, which have no widgets in this
            // style.
            continue;
        }
        EXPECT_EQ(recorded.Texts(text), std::vector<std::u16string>{u"+25"});
        EXPECT_EQ(recorded.Texts(shadow).size(), c.shadowTexts);
        EXPECT_EQ(recorded.LastVisible(shadow), c.shadowShown);
        ASSERT_EQ(recorded.Calls("Receive_SetTextColor", text).size(), 1u);
        // The top byte of the colour is not sent: 0xFF40FF40 arrives as 0x40FF40.
        EXPECT_EQ(recorded.Calls("Receive_SetTextColor", text)[0][0].GetNumber(), 0x40FF40);
        // The drop shadow keeps the colour of its clip.
        EXPECT_EQ(recorded.Calls("Receive_SetTextColor", shadow).size(), 0u);
    }
}

TEST(TextKickerDecoratorTest, AColourIsSentOnlyWhenItChanges)
{
    RecordedKicker recorded;
    TextKickerDecorator& kicker = *recorded.kicker;
    const std::string text = "/default_kicker/kicker/kicker_text";
    kicker.SetStyle(Key("default_kicker"));
    struct Step
    {
        uint32_t colour;
        size_t sent;
    };
    // The counts are running totals. The last step goes back to the first colour and still raises
    // the count from 2 to 3, so a colour is compared with the one before it and not with all those
    // seen so far.
    for (const Step& step : {Step{0xFFFFFF00u, 1}, Step{0xFFFFFF00u, 1}, Step{0xFFFF0000u, 2},
                             Step{0xFFFF0000u, 2}, Step{0xFFFFFF00u, 3}})
    {
        kicker.SetTextColour(step.colour);
        EXPECT_EQ(recorded.Calls("Receive_SetTextColor", text).size(), step.sent) << step.colour;
    }
    // The next use makes its widgets anew: its first colour is sent whatever the last one was.
    kicker.OnTimelineComplete();
    kicker.SetStyle(Key("default_kicker"));
    // This is the same colour the last step sent. Had the remembered colour outlived the old
    // widgets, the count would stay at 3.
    kicker.SetTextColour(0xFFFFFF00u);
    EXPECT_EQ(recorded.Calls("Receive_SetTextColor", text).size(), 4u);
}

TEST(TextKickerDecoratorTest, TheTimelinesEndFreesTheKickerWithoutFinishingIt)
{
    RecordedKicker recorded;
    TextKickerDecorator& kicker = *recorded.kicker;
    const std::string clip = "/rear_hit_kicker";
    kicker.SetStyleFlags(kShadow);
    kicker.SetStyle(Key("rear_hit_kicker"));
    kicker.SetText(u"Rear hit!");
    kicker.SetDedupId(3);
    // The kicker is marked as in use, so that IsFree below can be true only through the end of the
    // timeline.
    kicker.SetFree(false);
    kicker.Start();
    ASSERT_EQ(recorded.Calls("Receive_SetFrame", clip).size(), 1u);
    EXPECT_EQ(
        recorded.Calls("Receive_SetFrame", clip)[0],
        (std::vector<GFxStoredValue>{GFxStoredValue::String("start"), GFxStoredValue::Bool(true)}));

    // The end arrives as a command raised by the movie, the route a playing timeline takes, and
    // not as a direct call of OnTimelineComplete as in the colour test.
    recorded.Recording().RaiseFSCommand("OnTimelineComplete", "");
    // Calls returns every call since the view was made, so index 0 is still the one from Start and
    // index 1 is the one sent at the end.
    const auto frames = recorded.Calls("Receive_SetFrame", clip);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], (std::vector<GFxStoredValue>{GFxStoredValue::String("start"),
                                                      GFxStoredValue::Bool(false)}));
    EXPECT_TRUE(kicker.IsFree());
    EXPECT_FALSE(kicker.IsFinished());
    EXPECT_FALSE(kicker.IsVisible());
    EXPECT_EQ(kicker.GetWidgetCount(), 0u);
    EXPECT_EQ(kicker.GetStyleClip(), nullptr);
    EXPECT_EQ(kicker.GetTextWidget(), nullptr);
    // The removed widgets hid their clips.
    EXPECT_FALSE(recorded.LastVisible(clip));
    EXPECT_FALSE(recorded.LastVisible(clip + "/kicker/kicker_text"));
    // Texts and a start after the end reach nothing.
    const size_t sent = recorded.Recording().Journal().Size();
    kicker.SetText(u"late");
    kicker.SetTextColour(0xFF000000u);
    kicker.Start();
    EXPECT_EQ(recorded.Recording().Journal().Size(), sent);

    // A kicker handed out again starts over: no id, free, no style flags.
    UIEntityState state;
    UIEntity entity(1, nullptr, false, state, nullptr, 0u, -1);
    UITarget target;
    target.SetEntity(&entity);
    // The flags and the in-use mark are set first so that SetTarget has something to reset. It
    // follows that a new use must call SetTarget before SetStyleFlags, or its flags are lost.
    kicker.SetStyleFlags(kNoText);
    kicker.SetFree(false);
    kicker.SetTarget(target);
    EXPECT_EQ(kicker.GetTarget().GetUIEntity(), &entity);
    EXPECT_EQ(kicker.GetDedupId(), -1);
    EXPECT_TRUE(kicker.IsFree());
    EXPECT_EQ(kicker.GetStyleFlags(), 0u);
}

TEST(TextKickerDecoratorTest, LongStyleNamesAreCutAt255CharactersAndANamelessKeyMakesNothing)
{
    struct Case
    {
        // The text path is 1 + name + 19 characters long. A name of 235 gives exactly 255 and
        // fits; 236 gives 256 and loses one character. At 254 the clip path alone fills the limit,
        // so the text path has no room for its suffix and equals the clip path. At 300 the name
        // itself is cut.
        size_t nameLength;
        size_t clipLength;
        size_t textLength;
    };
    // "/" + name; "/" + name + "/kicker/kicker_text" (19 characters).
    const Case cases[] = {
        {10, 11, 30}, {235, 236, 255}, {236, 237, 255}, {254, 255, 255}, {300, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nameLength);
        const std::string name(c.nameLength, 'k');
        RecordedKicker recorded;
        recorded.kicker->SetStyle(Key(name));
        ASSERT_NE(recorded.kicker->GetStyleClip(), nullptr);
        ASSERT_NE(recorded.kicker->GetTextWidget(), nullptr);
        // These references point into the widgets, so they hold only until the widgets are removed
        // by another SetStyle or by the end of the timeline.
        const std::string& clip = recorded.kicker->GetStyleClip()->GetClipPath();
        const std::string& text = recorded.kicker->GetTextWidget()->GetClipPath();
        EXPECT_EQ(clip.size(), c.clipLength);
        EXPECT_EQ(text.size(), c.textLength);
        const std::string full = "/" + name + "/kicker/kicker_text";
        // The cut is a plain prefix: characters are dropped from the end, with no mark and no
        // shortening of the name to save the suffix.
        EXPECT_EQ(text, full.substr(0, c.textLength));
        EXPECT_EQ(clip, ("/" + name).substr(0, c.clipLength));
    }
    // StylePath is static and can be checked without a movie. The name alone exceeds the limit
    // here, before the suffix is added.
    EXPECT_EQ(TextKickerDecorator::StylePath(std::string(400, 'x').c_str(), "/kicker").size(),
              TextKickerDecorator::kMaxClipPath);

    // No style: no widgets, and nothing is sent.
    RecordedKicker recorded;
    recorded.kicker->SetStyle(Dictionary::Key::INVALID);
    recorded.kicker->SetText(u"lost");
    recorded.kicker->Start();
    EXPECT_EQ(recorded.kicker->GetWidgetCount(), 0u);
    EXPECT_EQ(recorded.Count("Receive_SetText"), 0u);
    EXPECT_EQ(recorded.Count("Receive_SetFrame"), 0u);
}

TEST(TextKickerDecoratorTest, ASecondStyleReplacesTheFirstsWidgets)
{
    RecordedKicker recorded;
    recorded.kicker->SetStyle(Key("default_kicker"));
    recorded.kicker->SetStyle(Key("grakka_kicker"));
    // The count stays at 3 and does not grow to 6, because the widgets of the first style are
    // removed before the new ones count.
    EXPECT_EQ(recorded.kicker->GetWidgetCount(), 3u);
    EXPECT_EQ(recorded.kicker->FindWidget("/default_kicker"), nullptr);
    EXPECT_NE(recorded.kicker->FindWidget("/grakka_kicker/kicker/kicker_text"), nullptr);
    // Both styles are clips of the same movie, so the old one has to be hidden or it would stay on
    // screen beside the new one.
    EXPECT_FALSE(recorded.LastVisible("/default_kicker"));
}

// Exposes the projection of the decorator base.
class Projection : public Decorator
{
public:
    using Decorator::ProjectToScreen;
};

// The kicker offset is read from the UI tuning when the kicker is made.
TEST(TextKickerDecoratorTest, TheKickerOffsetComesFromTheUITuning)
{
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    folder.Write("Tuning/tuning.attr", "ui = { text_kicker_height_offset = 2.5 }\n");
    // The load must come before RecordedKicker, whose constructor makes the kicker.
    folder.Load();
    ASSERT_NE(GetUITuningBag(), nullptr);
    RecordedKicker recorded;
    const Math::Vector3f offset = recorded.kicker->GetKickerOffset();
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(offset.y, 2.5f);
    EXPECT_FLOAT_EQ(offset.z, 0.0f);

    // The movie is centred on the target raised by the offset.
    ra::CameraManager::Create();
    const Math::Vector3f at{1.0f, 0.5f, 20.0f};
    recorded.kicker->SetTargetPosition(at);
    // AdjustViewport writes left and top; the width and height of 200 by 60 are what it centres.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 200;
    int32_t height = 60;
    recorded.kicker->AdjustViewport(800, 600, 1.0f, left, top, width, height);
    float sx = 0.0f;
    float sy = 0.0f;
    ASSERT_TRUE(Projection::ProjectToScreen({at.x, at.y + 2.5f, at.z}, sx, sy));
    // Half the width is taken off the projected point, and half the height below. A point at 0.5,
    // 0.5 of the 800 by 600 screen would give left 400 - 100 = 300 and top 300 - 30 = 270.
    // Fractions are cut towards zero.
    EXPECT_EQ(left, static_cast<int32_t>(std::trunc(800.0f * sx - 100.0f)));
    EXPECT_EQ(top, static_cast<int32_t>(std::trunc(600.0f * sy - 30.0f)));
    float plainX = 0.0f;
    float plainY = 0.0f;
    ASSERT_TRUE(Projection::ProjectToScreen(at, plainX, plainY));
    // The target without the offset must land on another row. Otherwise the check of top above
    // would pass even if the offset were ignored.
    EXPECT_NE(top, static_cast<int32_t>(std::trunc(600.0f * plainY - 30.0f)));
    ra::CameraManager::Destroy();
}
}  // namespace

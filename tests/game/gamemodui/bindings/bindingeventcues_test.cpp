// The event cues on the HUD: the slide-in order and the five slots, fading, the hold after an
// important cue, the under-attack throttle, the observer's filter, the jump key, tutorial
// pop-ups and queuing from another thread.
#include "game/gamemodui/bindings/bindingeventcues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/input.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/eventcuepanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// The tests use these types for their different treatment: 4, 8 and 12 pass the observer's filter,
// 4 and 15 pass in game types 32 and 64, and 20 stands for the ordinary cue that both filters
// reject.
constexpr int32_t kPlayerDropped = 4;
constexpr int32_t kPlayerConceded = 8;
constexpr int32_t kAITakeover = 12;
constexpr int32_t kUnderAttack = 15;
constexpr int32_t kBuildingDone = 20;

// The clock, tick count and world of the tests; records the camera moves, sounds and speech.
class FakeEnvironment : public EventCuesEnvironment
{
public:
    // Moves when a test assigns it, so frames run back to back happen at the same millisecond and
    // the ages in the tests are exact.
    uint32_t now = 1000;
    bool hudNotice = false;
    uint32_t gameType = 4;
    // Atomic because the threading test adds cues from a second thread while frames run on the
    // first, and the binding may ask for the tick count on either.
    std::atomic<int32_t> tick{0};
    int32_t delay = 100;
    // Target ids that count as visible; empty by default, so a test has to name a squad here
    // before its cue can be dropped for being on screen.
    std::set<uint32_t> onScreen;
    std::vector<Math::Vector3f> cameraMoves;
    std::vector<std::string> sounds;
    std::vector<std::string> speeches;
    bool subtitleSpeaking = false;

    uint32_t GetTimeMilliseconds() const override { return now; }
    bool IsHUDNoticeSwitchSet() const override { return hudNotice; }
    uint32_t GetGameType() const override { return gameType; }
    int32_t GetTickCount() const override { return tick.load(); }
    int32_t GetUnderAttackDelayTicks() const override { return delay; }
    bool IsTargetOnScreen(uint32_t targetId) const override
    {
        return onScreen.count(targetId) != 0;
    }
    void MoveCamera(const Math::Vector3f& position) override { cameraMoves.push_back(position); }
    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    bool IsSubtitleSpeaking() const override { return subtitleSpeaking; }
    bool IsSubtitleOverride() const override { return false; }
    // The handle is left as it came in while the result is true, so the caller sees a speech that
    // was accepted but has nothing playing behind its handle.
    bool PlaySpeech(const char* name, murmel::PooledHandle& /*handle*/) override
    {
        // No audio library in the tests: the speech has ended at once.
        speeches.emplace_back(name);
        return true;
    }
};

// Builds the smallest usable cue. The icon name is derived from the type, so type 20 gives
// "icon_20"; position, target and tie are passed separately to AddPositionalCue.
EventCueRequest Request(int32_t type, const char16_t* text)
{
    EventCueRequest request;
    request.info.id = type;
    request.info.alertText = LocString(std::u16string_view(text));
    request.info.icon = "icon_" + std::to_string(type);
    return request;
}

// Extends Request with type 60 and the tutorial fields. Just the first picture can be set, so the
// right-hand image has nothing to show; leaving out left or speech gives a tutorial without
// pictures or without a voice.
EventCueRequest Tutorial(const char16_t* text, std::string left = "", std::string speech = "")
{
    EventCueRequest request = Request(60, text);
    request.tutorial = true;
    request.info.helpTextDescription = LocString(std::u16string_view(u"how to"));
    request.pictures[0] = std::move(left);
    request.speech = std::move(speech);
    return request;
}

class BindingEventCuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the manager must exist before the panel is added, and the request
        // queue is processed so that the panel is in place before the binding's first frame looks
        // for it.
        SFMovieManager::Create();
        m_panel = new EventCuePanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, EventCuePanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto environment = std::make_unique<FakeEnvironment>();
        // Taken before std::move hands the object to the binding. From then on the pointer is a
        // borrowed view, good for as long as the binding keeps its environment.
        m_env = environment.get();
        m_binding = new BindingEventCues(&m_host, std::move(environment));
        m_host.AddBinding(m_binding);
        // One full frame lets the host take up the new binding and bind it; the tests rely on that
        // having happened before they queue cues.
        Frame();
        ASSERT_TRUE(m_binding->IsBound());
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the manager goes while m_host still
        // exists. The panel slot's id is kept outside the fixture and has to be cleared, or the
        // next test would start with a stale one.
        SFMovieManager::Destroy();
        ClearPanelMovieID(EventCuePanel::kPanelSlot);
    }

    // The cast holds because m_view is created from a RecordingMovieDef.
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    // Pending host calls run before the update, so a call queued by a click is carried out at the
    // start of the next frame. The observer flag just selects the context that has no player.
    void Frame(bool observer = false)
    {
        m_host.ProcessPending(observer ? m_observer : m_context);
        m_host.Update(observer ? m_observer : m_context);
    }
    // Stands in for the movie, which reports the end of the slide-in by this command. Until it
    // arrives the binding takes no further cue from the queue.
    void SlideEnds() { Recording().RaiseFSCommand(EventCuePanel::kInsertNewEvent, ""); }
    // A frame that takes the next pending cue, then the end of its slide-in.
    void ShowNext(bool observer = false)
    {
        Frame(observer);
        SlideEnds();
    }
    // Keeps the binding's order, which is newest first: index 0 matches slot00 and the last entry
    // is the next to be pushed out.
    std::vector<std::u16string> ShownTexts() const
    {
        std::vector<std::u16string> texts;
        for (const CueEntry& entry : m_binding->GetShownCues())
        {
            texts.push_back(entry.text.GetText());
        }
        return texts;
    }
    SFWidget* Widget(const std::string& path) const { return m_panel->FindWidget(path.c_str()); }
    std::u16string SlotText(int slot) const
    {
        auto* text = dynamic_cast<SFText*>(
            Widget("/container_mc/newnew/slot0" + std::to_string(slot) + "/text_shell/text"));
        // A missing text widget yields "?", so a wrong path shows up as a failed comparison
        // instead of a null dereference.
        return text != nullptr ? text->GetText().GetText() : u"?";
    }
    bool SlotShown(int slot) const
    {
        SFWidget* clip = Widget("/container_mc/newnew/slot0" + std::to_string(slot));
        // A slot clip that cannot be found counts as hidden, so an expectation of "not shown" does
        // not prove that the clip exists.
        return clip != nullptr && clip->IsVisible();
    }
    // The labels played on a clip, oldest first.
    std::vector<std::string> Labels(const std::string& clip)
    {
        std::vector<std::string> labels;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The argument types are tested before GetString is called on them. Calls for
                // other clips, or with a second argument that is not a string label, are skipped.
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                    entry.args.size() >= 2 && entry.args[0].GetType() == GFxValue::String &&
                    entry.args[0].GetString() == clip &&
                    entry.args[1].GetType() == GFxValue::String)
                {
                    labels.push_back(entry.args[1].GetString());
                }
            });
        return labels;
    }
    // The "DarkenTutorialIcon" calls as (slot, darken).
    std::vector<std::pair<int, bool>> Darkens()
    {
        std::vector<std::pair<int, bool>> calls;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == EventCuePanel::kDarkenTutorialIcon && entry.args.size() == 2)
                {
                    // The slot travels as a GFx number, hence the cast back to an int for
                    // comparing with pairs such as (1, true).
                    calls.emplace_back(static_cast<int>(entry.args[0].GetNumber()),
                                       entry.args[1].GetBool());
                }
            });
        return calls;
    }
    void PressSlot(int slot)
    {
        SFButton* icon = m_panel->GetCueSlotIcon(slot);
        // A fatal assertion leaves just this helper, which must return void for it; the calling
        // test carries on after the failure.
        ASSERT_NE(icon, nullptr);
        icon->OnPress("");
    }
    // Calls the binding directly instead of going through the host, so the result tells whether
    // this binding consumed the event.
    bool PressKey(int32_t key, Plat::InputEventType type = Plat::InputEvent_KeyPress)
    {
        Plat::InputEvent event;
        event.type = type;
        event.device = Plat::InputDevice_Keyboard;
        event.key = static_cast<Plat::InputKey>(key);
        return m_binding->OnInput(&event);
    }

    // Declaration order is initialisation order: the definition must precede the view made from
    // it, and the player must precede the context that points at it.
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("intel_events_panel.uid", 400.0f, 600.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    EventCuePanel* m_panel = nullptr;
    BindingHost m_host{nullptr, nullptr};
    ModPlayer m_player{1};
    BindingUpdateContext m_context{nullptr, nullptr, &m_player, nullptr};
    // The missing player in the third place is what makes the binding treat this context as an
    // observer's.
    BindingUpdateContext m_observer{nullptr, nullptr, nullptr, nullptr};
    FakeEnvironment* m_env = nullptr;
    BindingEventCues* m_binding = nullptr;
};

TEST_F(BindingEventCuesTest, CuesSlideInOneAtATimeAndTheSixthPushesTheOldestOut)
{
    const char16_t* texts[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
    for (const char16_t* text : texts)
    {
        m_binding->AddCue(Request(kBuildingDone, text));
    }
    EXPECT_EQ(m_binding->GetPendingCount(), 6u);
    // Without the end of the slide-in the next cue waits.
    Frame();
    Frame();
    EXPECT_EQ(m_binding->GetPendingCount(), 5u);
    EXPECT_FALSE(m_binding->IsReady());
    EXPECT_EQ(Labels("/container_mc/newnew"), std::vector<std::string>{"slide_down"});
    SlideEnds();
    // "a" is already in, so four more rounds fill the five slots exactly, with "a" in the last
    // one, slot 4.
    for (int i = 0; i < 4; ++i)
    {
        ShowNext();
    }
    EXPECT_EQ(ShownTexts(), (std::vector<std::u16string>{u"e", u"d", u"c", u"b", u"a"}));
    EXPECT_EQ(SlotText(4), u"a");
    ShowNext();
    EXPECT_EQ(ShownTexts(), (std::vector<std::u16string>{u"f", u"e", u"d", u"c", u"b"}));
    const std::u16string expected[] = {u"f", u"e", u"d", u"c", u"b"};
    for (int slot = 0; slot < 5; ++slot)
    {
        EXPECT_TRUE(SlotShown(slot)) << slot;
        EXPECT_EQ(SlotText(slot), expected[slot]) << slot;
    }
    // One "slide_down" for each cue taken, the sixth included, even though that one also pushed a
    // cue out.
    EXPECT_EQ(Labels("/container_mc/newnew").size(), 6u);
    // The moving clip has its own text field, separate from the slots, and still holds the last
    // cue that slid in.
    auto* animText =
        dynamic_cast<SFText*>(Widget("/container_mc/newnew/slot_anim/text_shell/text"));
    ASSERT_NE(animText, nullptr);
    EXPECT_EQ(animText->GetText().GetText(), u"f");
}

TEST_F(BindingEventCuesTest, ACueFadesAtFifteenSecondsAndIsGoneAtSixteen)
{
    m_binding->AddCue(Request(kBuildingDone, u"built"));
    ShowNext();
    ASSERT_TRUE(SlotShown(0));
    struct Step
    {
        uint32_t after;
        size_t shown;
        int32_t state;
        size_t fades;
    };
    // Each row sits on a boundary: one millisecond before the fade, its start, the last
    // millisecond of it, and removal. The state in the last row is not compared, since no cue is
    // left.
    const Step steps[] = {
        {14999, 1, CueEntry::kShown, 0},
        {15000, 1, CueEntry::kFading, 1},
        {15999, 1, CueEntry::kFading, 1},
        {16000, 0, 0, 1},
    };
    const uint32_t shownAt = m_env->now;
    for (const Step& step : steps)
    {
        // Offsets count from the moment of showing, not from the previous row; the clock starts at
        // 1000, so the rows run at 15999, 16000, 16999 and 17000.
        m_env->now = shownAt + step.after;
        Frame();
        const auto shown = m_binding->GetShownCues();
        ASSERT_EQ(shown.size(), step.shown) << step.after;
        if (!shown.empty())
        {
            EXPECT_EQ(shown[0].ageState, step.state) << step.after;
        }
        // The journal accumulates, so the count staying at 1 shows that the fade label is played
        // once and not again on each frame.
        EXPECT_EQ(Labels("/container_mc/newnew/slot00").size(), step.fades) << step.after;
    }
    EXPECT_FALSE(SlotShown(0));
}

TEST_F(BindingEventCuesTest, APlayerDroppedCueClearsAndHoldsOffOrdinaryCuesForFifteenSeconds)
{
    m_binding->AddCue(Request(kBuildingDone, u"old"));
    ShowNext();
    m_binding->AddCue(Request(kPlayerDropped, u"dropped"));
    ShowNext();
    // Comparing the whole list also shows that the ordinary cue before it made no sound through
    // the environment.
    EXPECT_EQ(m_env->sounds, std::vector<std::string>{BindingEventCues::kImportantSound});
    EXPECT_TRUE(m_binding->IsHolding());
    Frame();  // the cleared cue leaves at the next ageing
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"dropped"});

    // During the hold an ordinary cue is dropped, not delayed; a second important one shows.
    m_env->now += 5000;
    // An ordinary cue can still be queued during the hold; it is thrown away when its turn comes,
    // which is why the pending count is back at 0 while the shown list is unchanged.
    m_binding->AddCue(Request(kBuildingDone, u"blocked"));
    ShowNext();
    EXPECT_EQ(m_binding->GetPendingCount(), 0u);
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"dropped"});
    m_binding->AddCue(Request(kAITakeover, u"ai"));
    ShowNext();
    EXPECT_EQ(ShownTexts(), (std::vector<std::u16string>{u"ai", u"dropped"}));

    // The hold restarted with the second important cue; 15 s after it ordinary cues show again.
    m_env->now += 14999;
    m_binding->AddCue(Request(kBuildingDone, u"still blocked"));
    ShowNext();
    m_env->now += 1;
    m_binding->AddCue(Request(kBuildingDone, u"free"));
    ShowNext();
    EXPECT_FALSE(m_binding->IsHolding());
    // Just the newest cue is compared, so the test says nothing about which older ones are still
    // on the HUD.
    EXPECT_EQ(ShownTexts().front(), u"free");
}

TEST_F(BindingEventCuesTest, UnderAttackCuesForOneSquadAreThrottledAndDroppedWhenOnScreen)
{
    const Math::Vector3f where(10.0f, 0.0f, 20.0f);
    struct Case
    {
        int32_t tickAdvance;
        bool accepted;
    };
    // The delay is 100 ticks: a pair older than that is forgotten at the next Update.
    const Case cases[] = {{0, true}, {50, false}, {50, false}, {1, true}};
    for (const Case& c : cases)
    {
        m_env->tick += c.tickAdvance;
        Frame();
        // Read after the frame, because the frame may itself take a cue from the queue and would
        // distort the difference.
        const size_t before = m_binding->GetPendingCount();
        m_binding->AddPositionalCue(Request(kUnderAttack, u"attacked"), where, 77, true);
        EXPECT_EQ(m_binding->GetPendingCount() - before, c.accepted ? 1u : 0u)
            << "after " << m_env->tick.load();
    }
    // The first accepted cue was shown off screen by the second frame; the second waits.
    SlideEnds();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"attacked"});
    EXPECT_EQ(m_binding->GetPendingCount(), 1u);
    // Without the tie (or for another squad) nothing is throttled.
    m_binding->AddPositionalCue(Request(kUnderAttack, u"other"), where, 78, true);
    m_binding->AddPositionalCue(Request(kUnderAttack, u"untied"), where, 77, false);
    EXPECT_EQ(m_binding->GetPendingCount(), 3u);

    // At the front of the queue, a cue whose squad is on screen is dropped.
    m_env->onScreen = {77};
    ShowNext();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"attacked"});
    // The dropped cue uses up its frame: the cue for squad 78 stays queued until the next one,
    // leaving 2 of the 3.
    EXPECT_EQ(m_binding->GetPendingCount(), 2u);
    ShowNext();  // squad 78
    ShowNext();  // not tied: shown though on screen
    EXPECT_EQ(ShownTexts(), (std::vector<std::u16string>{u"untied", u"other", u"attacked"}));
}

TEST_F(BindingEventCuesTest, TheSwitchAndTheGameKindFilterTheCues)
{
    struct Case
    {
        const char* name;
        bool observer;
        uint32_t gameType;
        bool hudNotice;
        std::vector<int32_t> kept;  // of the types 4, 8, 12, 20 and a positional 15
    };
    const Case cases[] = {
        {"player", false, 4, false, {4, 8, 12, 20, 15}},
        {"observer", true, 4, false, {4, 8, 12}},
        {"survival", false, 32, false, {4, 15}},
        {"survival 64", false, 64, false, {4, 15}},
        {"switch set", false, 4, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto environment = std::make_unique<FakeEnvironment>();
        environment->gameType = c.gameType;
        environment->hudNotice = c.hudNotice;
        // Each case gets its own binding, which is not added to the host, so neither throttle
        // entries nor queued cues carry over between cases.
        BindingEventCues binding(&m_host, std::move(environment));
        // The filter acts when a cue is added, and the binding learns from the update whether
        // there is a player, so this has to come before the first AddCue.
        binding.Update(c.observer ? m_observer : m_context);
        std::vector<int32_t> kept;
        for (int32_t type : {kPlayerDropped, kPlayerConceded, kAITakeover, kBuildingDone})
        {
            // Growth of the queue means the cue was accepted. No frame runs in between, so type 4
            // is queued but not shown and starts no hold that could affect type 20 after it.
            const size_t before = binding.GetPendingCount();
            binding.AddCue(Request(type, u"cue"));
            if (binding.GetPendingCount() > before)
            {
                kept.push_back(type);
            }
        }
        const size_t before = binding.GetPendingCount();
        binding.AddPositionalCue(Request(kUnderAttack, u"cue"), Math::Vector3f(), 5, true);
        if (binding.GetPendingCount() > before)
        {
            kept.push_back(kUnderAttack);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(BindingEventCuesTest, TheJumpKeyGoesToTheOnePositionalCueEveryTime)
{
    const Math::Vector3f where(5.0f, 1.0f, 7.0f);
    // Queued in reverse, since the newest cue ends up on top: the positional one lands at index 1
    // of three.
    m_binding->AddCue(Request(kBuildingDone, u"third"));
    m_binding->AddPositionalCue(Request(kBuildingDone, u"second"), where, 0, false);
    m_binding->AddCue(Request(kBuildingDone, u"first"));
    for (int i = 0; i < 3; ++i)
    {
        ShowNext();
    }
    ASSERT_EQ(ShownTexts(), (std::vector<std::u16string>{u"first", u"second", u"third"}));
    for (int press = 0; press < 4; ++press)
    {
        EXPECT_TRUE(PressKey(BindingEventCues::kJumpKey));
        ASSERT_EQ(m_env->cameraMoves.size(), static_cast<size_t>(press + 1));
        EXPECT_EQ(m_env->cameraMoves.back(), where);
        // With a single positional cue the search for the next one comes round to the same entry,
        // so the index stays at 1 on each press.
        EXPECT_EQ(m_binding->GetJumpIndex(), 1);
    }
    // Only a press of key 32 is handled; a release or another key passes on.
    EXPECT_FALSE(PressKey(BindingEventCues::kJumpKey, Plat::InputEvent_KeyRelease));
    EXPECT_FALSE(PressKey(33));
    EXPECT_EQ(m_env->cameraMoves.size(), 4u);
    // A click on the positional cue's slot moves the camera too; a cue with a target queues
    // the binding's Execute and remembers the target.
    PressSlot(1);
    EXPECT_EQ(m_env->cameraMoves.size(), 5u);
    // The non-zero target makes the difference: slot 1 above had target 0 and moved the camera
    // during the click, while this click leaves the work to the next frame.
    m_binding->AddPositionalCue(Request(kBuildingDone, u"squad"), where, 42, false);
    ShowNext();
    PressSlot(0);
    EXPECT_EQ(m_binding->GetRememberedTarget(), 42u);
    EXPECT_EQ(m_host.GetPendingCallCount(), 1u);
    // The queued Execute finds neither squad nor entity (no mirror here): nothing moves.
    Frame();
    EXPECT_EQ(m_host.GetPendingCallCount(), 0u);
    EXPECT_EQ(m_env->cameraMoves.size(), 5u);
}

TEST_F(BindingEventCuesTest, FindNextPositionalCueWrapsAndAnswersZeroWithoutOne)
{
    // The answer 0 is also a valid index, so the result alone does not tell "none found" from a
    // hit on the newest cue.
    EXPECT_EQ(m_binding->FindNextPositionalCue(3), 0);
    // A cue is positional by the way it was added; a zero position and target 0 do not change
    // that.
    m_binding->AddPositionalCue(Request(kBuildingDone, u"p"), Math::Vector3f(), 0, false);
    m_binding->AddCue(Request(kBuildingDone, u"x"));
    m_binding->AddCue(Request(kBuildingDone, u"y"));
    for (int i = 0; i < 3; ++i)
    {
        ShowNext();
    }
    // Shown: y, x, p (index 2).
    struct Case
    {
        int32_t from;
        int32_t found;
    };
    // From 0 the search passes y and x to reach 2; starting on 2 finds that same cue; 3 and 7 lie
    // beyond the list and still lead to 2 instead of failing.
    for (const Case& c : {Case{0, 2}, Case{2, 2}, Case{3, 2}, Case{7, 2}})
    {
        EXPECT_EQ(m_binding->FindNextPositionalCue(c.from), c.found) << c.from;
    }
}

TEST_F(BindingEventCuesTest, ATutorialCueOpensItsPopupAndIsDarkenedAfterwards)
{
    m_binding->AddCue(Tutorial(u"tip", "left.tga", "speech/tip01"));
    Frame();
    // Checked before the slide ends: the sound belongs to taking the cue from the queue, not to
    // its arrival in the slot.
    EXPECT_EQ(m_env->sounds, std::vector<std::string>{BindingEventCues::kTutorialSound});
    SlideEnds();
    ASSERT_EQ(m_binding->GetShownCues().size(), 1u);
    EXPECT_TRUE(m_binding->GetShownCues()[0].unread);
    EXPECT_EQ(m_binding->GetShownCues()[0].colour, 0xFFFFFFFFu);

    PressSlot(0);
    SFWidget* popup = Widget("/container_mc/tutorial_popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsVisible());
    // Opening the pop-up is what marks the cue as read, and the darkening further down depends on
    // this flag.
    EXPECT_FALSE(m_binding->GetShownCues()[0].unread);
    auto* left =
        dynamic_cast<SFImage*>(Widget("/container_mc/tutorial_popup/mid_low_mc/image_left"));
    auto* right =
        dynamic_cast<SFImage*>(Widget("/container_mc/tutorial_popup/mid_low_mc/image_right"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The bare file name from the request gets the texture folder put in front of it.
    EXPECT_EQ(left->GetImage(), "data:ui/textures/generic/left.tga");
    EXPECT_TRUE(left->IsVisible());
    EXPECT_FALSE(right->IsVisible());
    auto* tip =
        dynamic_cast<SFText*>(Widget("/container_mc/tutorial_popup/middle_mc/tip_text/text"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetText().GetText(), u"tip");
    EXPECT_EQ(m_env->speeches, std::vector<std::string>{"speech/tip01"});
    EXPECT_EQ(
        Recording().Journal().Count(GFxJournalKind::Invoke, EventCuePanel::kResizeTutorialPopup),
        1u);

    // Pushed down by a newer cue, the opened tutorial's icon is darkened at lay-out.
    m_binding->AddCue(Request(kBuildingDone, u"newer"));
    ShowNext();
    const auto darkens = Darkens();
    ASSERT_FALSE(darkens.empty());
    // The last call is the one that counts, since lay-out may have sent earlier ones for other
    // positions. The tutorial now sits in slot 1.
    EXPECT_EQ(darkens.back(), std::make_pair(1, true));

    // The speech has ended: the pop-up hides 3 s later.
    const uint32_t ended = m_env->now;
    Frame();
    m_env->now = ended + 2999;
    Frame();
    EXPECT_TRUE(popup->IsVisible());
    m_env->now = ended + 3000;
    Frame();
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_FALSE(m_binding->IsSpeechPending());
    // A tutorial cue does not fade with time.
    m_env->now = ended + 60000;
    Frame();
    EXPECT_EQ(ShownTexts(), std::vector<std::u16string>{u"tip"});
}

TEST_F(BindingEventCuesTest, AnUnreadTutorialPushedDownStaysLitAndTheCloseButtonHidesThePopup)
{
    m_binding->AddCue(Tutorial(u"tip"));
    ShowNext();
    m_binding->AddCue(Request(kBuildingDone, u"newer"));
    ShowNext();
    const auto darkens = Darkens();
    ASSERT_FALSE(darkens.empty());
    // Same push-down as in the previous test but without a click first, so the cue is still unread
    // and the icon is told not to darken.
    EXPECT_EQ(darkens.back(), std::make_pair(1, false));

    PressSlot(1);
    SFWidget* popup = Widget("/container_mc/tutorial_popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsVisible());
    SFWidget* midLow = Widget("/container_mc/tutorial_popup/mid_low_mc");
    ASSERT_NE(midLow, nullptr);
    EXPECT_FALSE(midLow->IsVisible());  // no pictures
    EXPECT_TRUE(m_env->speeches.empty());
    auto* close = dynamic_cast<SFButton*>(Widget("/container_mc/tutorial_popup/close_btn"));
    ASSERT_NE(close, nullptr);
    close->OnPress("");
    EXPECT_FALSE(popup->IsVisible());
}

TEST_F(BindingEventCuesTest, CuesQueuedFromAnotherThreadWhileUpdateRuns)
{
    constexpr int kCues = 400;
    std::atomic<bool> done{false};
    std::thread simulation(
        [&]
        {
            for (int i = 0; i < kCues; ++i)
            {
                if (i % 2 == 0)
                {
                    m_binding->AddCue(Request(kBuildingDone, u"cue"));
                }
                else
                {
                    // The loop index serves as the target, so each squad id occurs once and the
                    // throttle rejects none of these cues.
                    m_binding->AddPositionalCue(Request(kUnderAttack, u"hit"), Math::Vector3f(),
                                                static_cast<uint32_t>(i), true);
                }
            }
            // Set after the last cue is queued, so once the frame loop sees it the queue can no
            // longer grow.
            done = true;
        });
    // Frames run while the cues are still coming in; how many depends on the threads' pace.
    int frames = 0;
    while (!done)
    {
        ShowNext();
        ++frames;
        std::this_thread::yield();
    }
    simulation.join();
    // Then what is left is shown one cue a frame.
    int drain = 0;
    // The upper bound of 4000 rounds makes a queue that stops draining fail the test instead of
    // hanging it.
    while (m_binding->GetPendingCount() > 0 && drain < 10 * kCues)
    {
        ShowNext();
        ++drain;
    }
    EXPECT_EQ(m_binding->GetPendingCount(), 0u);
    // A frame takes at most one cue, so 400 cues need at least 400 frames; there may be more,
    // because some frames can find the queue empty.
    EXPECT_EQ(frames + drain >= kCues, true);
    // The clock stands still throughout, so no cue ages out and the slots end up full.
    EXPECT_EQ(m_binding->GetShownCues().size(), 5u);
}

TEST(BindingEventCuesNoPanelTest, WithoutThePanelTheBindingKeepsWorking)
{
    // The id outlives single tests, so it is cleared here to make the result independent of what
    // ran before.
    ClearPanelMovieID(EventCuePanel::kPanelSlot);
    ModPlayer player{1};
    BindingUpdateContext context{nullptr, nullptr, &player, nullptr};
    BindingHost host{nullptr, nullptr};
    auto environment = std::make_unique<FakeEnvironment>();
    FakeEnvironment* env = environment.get();
    auto* binding = new BindingEventCues(&host, std::move(environment));
    host.AddBinding(binding);
    host.Update(context);
    ASSERT_TRUE(binding->IsBound());
    binding->AddPositionalCue(Request(kBuildingDone, u"here"), Math::Vector3f(1, 2, 3), 0, false);
    host.Update(context);
    // There is no movie to raise the command, so the end of the slide-in is reported by calling
    // the handler directly; without it the cue would not count as shown.
    binding->OnInsertNewEvent("");
    ASSERT_EQ(binding->GetShownCues().size(), 1u);
    Plat::InputEvent event;
    event.type = Plat::InputEvent_KeyPress;
    event.key = static_cast<Plat::InputKey>(BindingEventCues::kJumpKey);
    // The jump needs the cue's stored position and the environment, not the panel, so it works
    // here as well.
    EXPECT_TRUE(binding->OnInput(&event));
    EXPECT_EQ(env->cameraMoves.size(), 1u);
}
}  // namespace

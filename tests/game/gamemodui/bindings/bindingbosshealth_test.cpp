// The boss-health bar: a target that is gone hides the panel (and "build" does not bring it
// back), a group's bar keeps the largest maximum seen, the custom value's clamp, the cover clip's
// labels, the armour segments, the pop-up sound once per showing and the bar's own colour.
#include "game/gamemodui/bindings/bindingbosshealth.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/bosshealthpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/queuedtasks.h"

namespace
{
// Drives a BindingBossHealth against a scripted world and checks what it shows. A test writes
// readings into the fake's maps, calls ShowTarget or ShowCustom, then runs Frame so that the
// binding reads the world again. Results are read from the binding's getters, the panel's
// visibility, the fake's counters and the journal of calls made on the recording movie view. The
// journal and the counters run on through a whole test, so expected labels and counts are totals,
// not per-frame values. The last test works without the fixture and the fake, using the game
// interface and a task queue run by hand.
class FakeWorld : public BossHealthWorld
{
public:
    std::map<uint32_t, BossHealthReading> squads;
    std::map<uint32_t, BossHealthReading> entities;
    std::map<uint32_t, BossHealthReading> groups;
    int sounds = 0;
    int shownEvents = 0;

    BossHealthReading ReadSquad(uint32_t id) override { return Find(squads, id); }
    BossHealthReading ReadEntity(uint32_t id) override { return Find(entities, id); }
    BossHealthReading ReadEntityGroup(uint32_t id) override { return Find(groups, id); }
    void SendShownEvent() override { ++shownEvents; }
    void PlayPopupSound() override { ++sounds; }
    LocString GetString(uint32_t id) override { return LocString(id, u"Name " + Number(id)); }

    // Sets both found and hasData because they fail differently: an entry that is not found hides
    // the whole panel, while one without data hides just the bar.
    static BossHealthReading Alive(float current, float maximum, int32_t cover = 0)
    {
        BossHealthReading reading;
        reading.found = true;
        reading.hasData = true;
        reading.current = current;
        reading.maximum = maximum;
        reading.name = LocString(std::u16string_view(u"Warboss"));
        reading.cover = cover;
        return reading;
    }

private:
    // A missing id gives a default reading and leaves the map unchanged, so erasing an entry is
    // how a test makes its target disappear.
    static BossHealthReading Find(const std::map<uint32_t, BossHealthReading>& map, uint32_t id)
    {
        auto found = map.find(id);
        return found != map.end() ? found->second : BossHealthReading();
    }
    static std::u16string Number(uint32_t id)
    {
        // Decimal digits are ASCII, so widening char by char gives correct UTF-16.
        const std::string text = std::to_string(id);
        return std::u16string(text.begin(), text.end());
    }
};

class BindingBossHealthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SFMovieManager::Create();
        // Set before the panel and the binding exist, so a width query made during their setup
        // already gets 200.
        Recording().SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::Number(200));
        m_panel = new BossHealthPanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, BossHealthPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto world = std::make_unique<FakeWorld>();
        // The raw pointer has to be taken before the move, which empties the unique_ptr. The
        // binding then holds the world, and m_world is just the test's way to edit it.
        m_world = world.get();
        m_binding = new BindingBossHealth(&m_host, std::move(world));
        m_host.AddBinding(m_binding);
        // Start hidden, so that a visible panel in a test comes from the call under test.
        m_panel->SetVisible(false);
        Frame();  // bound
    }
    // Runs before the fixture's members are destroyed, so the manager goes while the view and the
    // host still exist. The panel's slot id lives outside the fixture and is cleared so that it
    // does not carry over into the next test.
    void TearDown() override
    {
        SFMovieManager::Destroy();
        ClearPanelMovieID(BossHealthPanel::kPanelSlot);
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    void Frame() { m_host.Update(m_context); }
    // The calls made on a clip.
    size_t CallsOn(const std::string& clip)
    {
        size_t calls = 0;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The order of the checks matters: the argument list must not be empty before its
                // first element is read, and that element must be a string before GetString is
                // called.
                calls += entry.kind == GFxJournalKind::Invoke && !entry.args.empty() &&
                                 entry.args[0].GetType() == GFxValue::String &&
                                 entry.args[0].GetString() == clip
                             ? 1
                             : 0;
            });
        return calls;
    }
    // The labels sent to a clip, oldest first.
    std::vector<std::string> Labels(const std::string& clip)
    {
        std::vector<std::string> labels;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // Frame changes given as a number are skipped, so the lists hold label changes
                // alone.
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

    // Must stay declared before m_view, whose initialiser calls CreateInstance on it; members are
    // initialised in declaration order.
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("boss_health_panel.uid", 800.0f, 120.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    BossHealthPanel* m_panel = nullptr;
    BindingHost m_host{nullptr, nullptr};
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FakeWorld* m_world = nullptr;
    BindingBossHealth* m_binding = nullptr;
};

TEST_F(BindingBossHealthTest, ADeadBossHidesTheBarAndBuildDoesNotReopenIt)
{
    // 30 of 120 gives the 0.25 progress expected below.
    m_world->squads[7] = FakeWorld::Alive(30.0f, 120.0f);
    m_binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
    EXPECT_TRUE(m_panel->IsVisible());
    EXPECT_EQ(m_world->shownEvents, 1);
    Frame();
    ASSERT_NE(m_binding->GetBossBar(), nullptr);
    EXPECT_FLOAT_EQ(m_binding->GetBossBar()->GetProgress(), 0.25f);
    EXPECT_TRUE(m_binding->GetBossBar()->IsVisible());
    EXPECT_FALSE(m_binding->GetHeroBar()->IsVisible());

    // The next read finds nothing. The binding then drops the id but keeps the mode, which leaves
    // the key press below no target to reopen.
    m_world->squads.erase(7);
    Frame();
    EXPECT_FALSE(m_panel->IsVisible());
    EXPECT_EQ(m_binding->GetTargetId(), BindingBossHealth::kInvalidId);
    EXPECT_EQ(m_binding->GetMode(), BossHealthMode::Squad);
    EXPECT_FALSE(m_binding->IsPopupPlayed());
    m_binding->Execute(m_context);  // the "build" key
    EXPECT_FALSE(m_panel->IsVisible());

    // A living target comes back with the key.
    m_world->entities[9] = FakeWorld::Alive(5.0f, 10.0f);
    m_binding->ShowTarget(true, 9, BossHealthMode::Entity, true);
    // Hidden by hand while target 9 stays set, so it must be Execute that opens the panel again.
    // The last ShowTarget argument was true this time, hence the hero bar, at 5 / 10 = 0.5.
    m_panel->SetVisible(false);
    m_binding->Execute(m_context);
    EXPECT_TRUE(m_panel->IsVisible());
    Frame();
    EXPECT_FLOAT_EQ(m_binding->GetHeroBar()->GetProgress(), 0.5f);
    EXPECT_FALSE(m_binding->GetBossBar()->IsVisible());
}

TEST_F(BindingBossHealthTest, AGroupLosingAMemberShowsTwoThirds)
{
    m_world->groups[3] = FakeWorld::Alive(300.0f, 300.0f);
    m_binding->ShowTarget(true, 3, BossHealthMode::EntityGroup, true);
    Frame();
    EXPECT_FLOAT_EQ(m_binding->GetHeroBar()->GetProgress(), 1.0f);
    // One of three equal members is gone: its maximum goes with it, the largest seen stays.
    m_world->groups[3] = FakeWorld::Alive(200.0f, 200.0f);
    Frame();
    EXPECT_FLOAT_EQ(m_binding->GetMaxHealth(), 300.0f);
    EXPECT_FLOAT_EQ(m_binding->GetHeroBar()->GetProgress(), 2.0f / 3.0f);
    // An empty group hides the panel.
    m_world->groups.erase(3);
    Frame();
    EXPECT_FALSE(m_panel->IsVisible());
}

TEST_F(BindingBossHealthTest, TheCustomValueIsClampedAndOnlyInCustomMode)
{
    // The 50 is both the starting value and the upper limit for later values.
    m_binding->ShowCustom(true, 77, 50.0f);
    EXPECT_EQ(m_binding->GetMode(), BossHealthMode::Custom);
    EXPECT_EQ(m_binding->GetCustomName().GetText(), u"Name 77");
    EXPECT_FLOAT_EQ(m_binding->GetCustomHealth(), 50.0f);
    EXPECT_EQ(m_world->shownEvents, 0);  // the custom bar posts no event
    // Row order matters: the last row leaves 20 stored, and the frame after the loop shows 20 / 50
    // = 0.4.
    const struct
    {
        float value;
        float stored;
    } cases[] = {{-5.0f, 0.0f}, {80.0f, 50.0f}, {20.0f, 20.0f}};
    for (const auto& c : cases)
    {
        m_binding->SetCustomHealth(c.value);
        EXPECT_FLOAT_EQ(m_binding->GetCustomHealth(), c.stored) << c.value;
    }
    Frame();
    EXPECT_FLOAT_EQ(m_binding->GetBossBar()->GetProgress(), 0.4f);

    m_world->squads[4] = FakeWorld::Alive(1.0f, 2.0f);
    m_binding->ShowTarget(true, 4, BossHealthMode::Squad, false);
    EXPECT_FLOAT_EQ(m_binding->GetCustomHealth(), 0.0f);  // a target resets the custom value
    m_binding->SetCustomHealth(5.0f);
    EXPECT_FLOAT_EQ(m_binding->GetCustomHealth(), 0.0f);
}

TEST_F(BindingBossHealthTest, CoverLightInAfterHeavyThenLightOut)
{
    m_world->squads[7] = FakeWorld::Alive(1.0f, 1.0f, BindingBossHealth::kCoverHeavy);
    m_binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
    Frame();
    Frame();  // no change: nothing sent again
    // Going from heavy to light sends the new cover's "in" label with no "out" label for the heavy
    // one.
    m_world->squads[7].cover = BindingBossHealth::kCoverLight;
    Frame();
    // kCoverNone is a reading of its own, distinct from 0: it plays the "out" label of the cover
    // last shown, while 0 sends nothing.
    m_world->squads[7].cover = BindingBossHealth::kCoverNone;
    Frame();
    Frame();
    m_world->squads[7].cover = 0;  // no cover extension: nothing
    Frame();
    EXPECT_EQ(Labels("/cover"), (std::vector<std::string>{"heavy_in", "light_in", "light_out"}));
    EXPECT_TRUE(m_binding->GetCoverClip()->IsVisible());
}

TEST_F(BindingBossHealthTest, SuppressionStartsOnceAndHidesWhenItEnds)
{
    BossHealthReading reading = FakeWorld::Alive(1.0f, 1.0f);
    reading.hasSuppression = true;
    reading.suppressed = true;
    m_world->squads[7] = reading;
    m_binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
    Frame();
    // The same reading again must not restart the clip, so the label list at the end holds a
    // single start.
    Frame();
    EXPECT_TRUE(m_binding->GetSuppressionClip()->IsVisible());
    // The end of suppression sends no label; the clip is simply hidden.
    m_world->squads[7].suppressed = false;
    Frame();
    EXPECT_FALSE(m_binding->GetSuppressionClip()->IsVisible());
    EXPECT_EQ(Labels("/suppression"), (std::vector<std::string>{"suppression_start"}));
}

TEST_F(BindingBossHealthTest, ArmourSegmentsOutsideZeroToTwoDoNothing)
{
    m_binding->ShowArmour(true, true);
    // The nearest values on either side of the valid range 0 to 2.
    for (const int segment : {3, -1})
    {
        m_binding->ShowArmourSegment(segment, true, false);
    }
    // The two flags choose the label: the first alone gives "default", the second alone
    // "fade_out_begin", and neither gives nothing. No Frame is needed, as the labels go out during
    // the call.
    m_binding->ShowArmourSegment(1, true, false);
    m_binding->ShowArmourSegment(2, false, true);
    m_binding->ShowArmourSegment(0, false, false);
    EXPECT_EQ(Labels("/morcant_health_armour"), (std::vector<std::string>{"intro_begin"}));
    EXPECT_EQ(Labels("/morcant_health_armour/segment_01"), (std::vector<std::string>{"default"}));
    EXPECT_EQ(Labels("/morcant_health_armour/segment_02"),
              (std::vector<std::string>{"fade_out_begin"}));
    EXPECT_TRUE(Labels("/morcant_health_armour/segment_00").empty());
}

TEST_F(BindingBossHealthTest, ThePopupSoundPlaysOncePerShowingAndTheColourIsNotResent)
{
    m_world->squads[7] = FakeWorld::Alive(10.0f, 20.0f);
    // A baseline rather than zero, since the setup's frame may already have coloured the bar.
    const size_t tints = CallsOn("/health/image");
    m_binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
    Frame();
    // Showing a target that is already shown is not a new showing, so the sound count stays at 1.
    m_binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
    Frame();
    m_world->squads[7].current = 5.0f;
    Frame();
    EXPECT_EQ(m_world->sounds, 1);
    EXPECT_EQ(CallsOn("/health/image"), tints);
    // Hiding ends the showing, which lets the next ShowTarget play the sound a second time.
    m_binding->ShowTarget(false, 7, BossHealthMode::Squad, false);
    EXPECT_FALSE(m_panel->IsVisible());
    m_binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
    Frame();
    EXPECT_EQ(m_world->sounds, 2);
    // Totals without data hide the bar and leave the panel.
    m_world->squads[7].hasData = false;
    Frame();
    EXPECT_FALSE(m_binding->GetBossBar()->IsVisible());
    EXPECT_TRUE(m_panel->IsVisible());
}

// The match's world: the bar shows on the main thread, where no game event may be sent; the
// shown event goes out before the next step, inside the simulation, once per showing.
TEST(BindingBossHealthMatchTest, TheShownEventWaitsForTheNextStep)
{
    struct Counter : GameEventSys::Listener
    {
        void OnGameEvent(const GameEventSys::Event& event) override
        {
            shown += event.code == BindingBossHealth::kShownEvent ? 1 : 0;
        }
        int shown = 0;
    };
    // Declared first so that it outlives the game interface, which is given its address.
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    ASSERT_NE(GameEventSys::Instance(), nullptr);
    Counter counter;
    // The listener is a local object registered by address, so it has to be removed before it goes
    // out of scope and while the event system still exists.
    GameEventSys::Instance()->AddListener(&counter);
    {
        SFMovieManager::Create();
        BindingHost host{nullptr, nullptr};
        // Made without a FakeWorld, so the event takes the binding's default route through the
        // task queue.
        auto* binding = new BindingBossHealth(&host);
        host.AddBinding(binding);
        binding->ShowTarget(true, 7, BossHealthMode::Squad, false);
        // A different target counts as another showing, so two tasks are queued and two events
        // follow.
        binding->ShowTarget(true, 8, BossHealthMode::Squad, false);
        EXPECT_EQ(counter.shown, 0);
        EXPECT_EQ(tasks.channels, (std::vector<int>{TaskInterface::TC_SimulationFrame,
                                                    TaskInterface::TC_SimulationFrame}));
        // Stands in for the next simulation step; until here the counter must still read 0.
        tasks.RunAll();
        EXPECT_EQ(counter.shown, 2);
        SFMovieManager::Destroy();
    }
    GameEventSys::Instance()->RemoveListener(&counter);
    DestroyModGameInterface();
}
}  // namespace

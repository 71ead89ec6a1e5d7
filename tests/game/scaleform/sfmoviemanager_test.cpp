/*
 * Drives SFMovieManager through movies that write what happens to them into a shared log, so a
 * test can check order and counts as plain strings. A movie sits on a recording view whose answers
 * the test sets and whose journal keeps the kit events it received. The manager owns the movies
 * handed to it and mostly queues requests, which take effect at the next Update; that is why the
 * tests call Update(0.0f) between a request and its check. Input is fed in by hand as fractions of
 * a 1000 x 1000 window, so 0.1 arrives as pixel 100. The manager is a singleton, created before a
 * test and destroyed after it while the log is still alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// What the movies of one test did, in order: "<name> <what>".
using Log = std::vector<std::string>;

// A movie on a recording view of a 400 x 300 stage that logs its hooks and input. `hit`
// answers "Receive_HitTest"; `consume` is what OnInputEvent returns.
class LoggingMovie : public SFMovie
{
public:
    // Delegates because the view has to exist before the SFMovie base is constructed and is needed
    // again for m_view; a constructor parameter is the one place that can serve both.
    LoggingMovie(std::string name, Log* log, bool hit = false, bool consume = false)
        : LoggingMovie(MakeView(hit), std::move(name), log, consume)
    {
    }

    // Tests count the "deleted" lines to prove that a movie died, and died once. The log has to
    // outlive the movie, and the release gives back the reference that MakeView passed on.
    ~LoggingMovie() override
    {
        m_log->push_back(m_name + " deleted");
        m_view->Release();
    }

    void OnAdded() override
    {
        m_log->push_back(m_name + " added");
        SFMovie::OnAdded();
    }
    // Logs before running the callback, so the line is there even when the callback clears the
    // manager. The base version is not called.
    void OnUpdate(float) override
    {
        m_log->push_back(m_name + " update");
        if (onUpdate)
        {
            onUpdate();
        }
    }
    void PreRender() override { m_log->push_back(m_name + " render"); }
    // The line carries the number of the event type, which the expected strings repeat: 0 for a
    // mouse move, 3 for a key press. Reordering the enum would break those strings.
    bool OnInputEvent(const Plat::InputEvent& event, bool hit, bool flag) override
    {
        m_log->push_back(m_name + " input " + std::to_string(event.type) + (hit ? " hit" : "") +
                         (flag ? " flag" : ""));
        return consume;
    }

    RecordingMovieView& View() const { return *m_view; }
    // The kit events the view received: type, x, y, key code, code point.
    std::vector<std::vector<double>> KitEvents() const
    {
        std::vector<std::vector<double>> events;
        m_view->Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The journal records more than events, such as the calls that InvokeCount counts,
                // so other kinds are passed over.
                if (entry.kind == GFxJournalKind::Event)
                {
                    // args[1] is left out, which shifts the rest: x is args[2] in the journal but
                    // index 1 here, y is index 2, the key code 3 and the code point 4. The tests
                    // use these indices.
                    events.push_back({entry.args[0].GetNumber(), entry.args[2].GetNumber(),
                                      entry.args[3].GetNumber(), entry.args[4].GetNumber(),
                                      entry.args[5].GetNumber()});
                }
            });
        return events;
    }

    bool consume;
    // Empty unless a test sets it; lets a test act on the manager from inside its own update walk.
    std::function<void()> onUpdate;

private:
    // The base is initialised before the members, so name.c_str() is read before the move into
    // m_name empties the string.
    LoggingMovie(RecordingMovieView* view, std::string name, Log* log, bool consume)
        : SFMovie(view, name.c_str()),
          consume(consume),
          m_view(view),
          m_name(std::move(name)),
          m_log(log)
    {
    }

    // The definition is only held for the length of this function, while the reference that comes
    // with the new view goes to the caller. The cast relies on a RecordingMovieDef creating a
    // RecordingMovieView.
    static RecordingMovieView* MakeView(bool hit)
    {
        GFxPtr<RecordingMovieDef> definition(
            GFxNew<RecordingMovieDef>("movie.uid", 400.0f, 300.0f));
        auto* view = static_cast<RecordingMovieView*>(definition->CreateInstance(true));
        // The answer is the same for any point asked about. Whether a movie counts as hit also
        // depends on the manager, which does not accept a pointer outside the 400 x 300 area.
        view->SetAnswer("Receive_HitTest", GFxStoredValue::Bool(hit));
        return view;
    }

    RecordingMovieView* m_view;  // one reference held
    std::string m_name;
    Log* m_log;
};

// x and y are fractions of the window, not pixels. A mouse button is sent as a key press with a
// mouse key, so `key` stays Key_None for moves.
Plat::InputEvent MouseEvent(Plat::InputEventType type, float x, float y,
                            Plat::InputKey key = Plat::Key_None)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Mouse;
    event.key = key;
    event.x = x;
    event.y = y;
    return event;
}

// `character` matters for InputEvent_Character; presses and releases leave it at 0.
Plat::InputEvent KeyboardEvent(Plat::InputEventType type, Plat::InputKey key,
                               char16_t character = 0)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    event.character = character;
    return event;
}

// Compares whole lines, so "m deleted" does not count a line such as "m1 deleted".
size_t CountOf(const Log& log, const std::string& line)
{
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

class SFMovieManagerTest : public ::testing::Test
{
protected:
    // The round client size keeps the expected pixels easy to read: 0.125 becomes 125 and 0.75
    // becomes 750.
    void SetUp() override
    {
        ASSERT_TRUE(Plat::Window::SetClientSize(1000, 1000));
        SFMovieManager::Create();
        manager = SFMovieManager::Instance();
    }
    // Destroying the manager deletes its movies, which still write to `log`; as a member of the
    // fixture it is valid until after this call. A test that destroys the manager itself creates a
    // new one before it ends.
    void TearDown() override
    {
        SFMovieManager::Destroy();
        Plat::Input::Shutdown();
    }

    // A movie handed to the manager in `layer`, applied at once.
    LoggingMovie* Add(const char* name, int32_t layer, bool hit = false, bool consume = false)
    {
        auto* movie = new LoggingMovie(name, &log, hit, consume);
        manager->AddMovie(movie, layer);
        // This is a full update, so movies added earlier log an "update" line as well. Tests that
        // compare the whole log therefore clear it after their last Add.
        manager->Update(0.0f);
        return movie;
    }

    // Must be fetched again whenever a test destroys and recreates the singleton.
    SFMovieManager* manager = nullptr;
    Log log;
};

TEST_F(SFMovieManagerTest, RemoveMovieReachesLayerZeroOnly)
{
    struct Case
    {
        int32_t layer;
        bool deleted;
    };
    for (const Case c : {Case{5, false}, Case{0, true}})
    {
        log.clear();
        LoggingMovie* movie = Add("m", c.layer);
        // Read now because the pointer is dangling once the update has deleted the movie; the
        // lookup below goes by id alone.
        const int32_t id = movie->GetMovieId();
        manager->RemoveMovie(movie);
        EXPECT_EQ(CountOf(log, "m deleted"), 0u) << "before the update, layer " << c.layer;
        manager->Update(0.0f);
        EXPECT_EQ(CountOf(log, "m deleted"), c.deleted ? 1u : 0u) << c.layer;
        EXPECT_EQ(manager->FindMovie(id) != nullptr, !c.deleted) << c.layer;
    }
}

TEST_F(SFMovieManagerTest, AFlagSetBeforeALayerExistsHoldsForItsMovies)
{
    manager->SetLayerVisible(7, false);
    manager->SetLayerInputEnabled(8, false);
    manager->Update(0.0f);
    EXPECT_FALSE(manager->IsLayerInputEnabled(8));
    EXPECT_FALSE(manager->IsLayerInputEnabled(99));  // no such layer

    // This movie would be hit and would consume the event, so a false result below can only come
    // from the hidden layer.
    Add("hidden", 7, true, true);
    log.clear();
    manager->Update(0.1f);
    manager->RenderLayers();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false));
    EXPECT_FALSE(manager->IsPointerOverUI());

    manager->SetLayerVisible(7, true);
    // The queued flag is applied before the movies are walked, so the same update already reaches
    // the movie and logs exactly one line.
    manager->Update(0.1f);
    EXPECT_EQ(CountOf(log, "hidden update"), 1u);
}

// Mouse events go from the top layer down; a layer with a hit stops the layers below, but
// every visible movie of it gets the kit event and only the first hit is under the pointer.
TEST_F(SFMovieManagerTest, MouseStopsBelowTheLayerThatWasHit)
{
    struct Case
    {
        const char* what;
        bool topHitA, topHitB, lowHit;
        bool lowerGetsEvent;
        const char* underPointer;  // "a", "b", "low" or "" for none
    };
    const Case cases[] = {
        {"nothing hit", false, false, false, true, ""},
        {"low hit", false, false, true, true, "low"},
        {"top b hit", false, true, true, false, "b"},
        {"both top hit: the last added first", true, true, true, false, "b"},
        {"top a hit", true, false, false, false, "a"},
    };
    for (const Case& c : cases)
    {
        // Deletes the movies of the previous case. The log is cleared afterwards because those
        // deletions write to it.
        manager->Clear();
        log.clear();
        LoggingMovie* low = Add("low", 1, c.lowHit);
        LoggingMovie* a = Add("a", 4, c.topHitA);
        LoggingMovie* b = Add("b", 4, c.topHitB);
        // This movie and "off" in layer 9 would both answer a hit, and layer 9 lies above the
        // others. If either took part, the movie under the pointer would be wrong in every case.
        Add("invisible", 4, true)->SetVisibleQuiet(false);
        Add("off", 9, true);
        manager->SetLayerInputEnabled(9, false);
        manager->Update(0.0f);

        manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.2f), false);

        EXPECT_EQ(a->KitEvents().size(), 1u) << c.what;
        EXPECT_EQ(b->KitEvents().size(), 1u) << c.what;
        EXPECT_EQ(low->KitEvents().size(), c.lowerGetsEvent ? 1u : 0u) << c.what;
        const std::string expect = c.underPointer;
        // -1 is what the manager reports when no movie is under the pointer.
        const int32_t id = expect == "a"     ? a->GetMovieId()
                           : expect == "b"   ? b->GetMovieId()
                           : expect == "low" ? low->GetMovieId()
                                             : -1;
        EXPECT_EQ(manager->GetMovieUnderPointer(), id) << c.what;
        EXPECT_EQ(manager->IsPointerOverUI(), id != -1) << c.what;
        // The event arrives in movie pixels relative to the viewport (at 0, 0 here).
        EXPECT_DOUBLE_EQ(a->KitEvents()[0][1], 100.0) << c.what;
        EXPECT_DOUBLE_EQ(a->KitEvents()[0][2], 200.0) << c.what;
    }
}

// The movie would answer true to any hit test, so the result depends on the manager rejecting NaN
// and infinity before it asks.
TEST_F(SFMovieManagerTest, APointerPositionThatIsNoNumberHitsNothing)
{
    LoggingMovie* movie = Add("m", 0, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& [x, y] : {std::pair{nan, 0.1f}, std::pair{0.1f, inf}})
    {
        manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, x, y), false);
        EXPECT_FALSE(manager->IsPointerOverUI());
        EXPECT_EQ(manager->GetMovieUnderPointer(), -1);
    }
    for (const auto& event : movie->KitEvents())
    {
        // The events are still delivered, but far off the stage. For the pair (0.1, infinity) x is
        // checked too: one bad coordinate moves both away.
        EXPECT_LT(event[1], -1.0e6);
    }
    EXPECT_EQ(movie->View().InvokeCount("Receive_HitTest"), 0u);
}

// Mouse input asks the higher layer first. Both movies would consume it, so the single line from
// "top" shows that "low" was not asked.
TEST_F(SFMovieManagerTest, OnInputEventStopsAtTheFirstConsumer)
{
    Add("low", 1, false, true);
    Add("top", 2, false, true);
    log.clear();
    EXPECT_TRUE(manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.9f, 0.9f), false));
    EXPECT_EQ(log, (Log{"top input 0"}));
}

// The reverse of the mouse order: layer 1 comes before layer 3, and within a layer the movie added
// first is asked first. "low" passes the key on, "low2" consumes it, and layers 3 and 5 hear
// nothing. The second argument of HandleInput shows up as " flag".
TEST_F(SFMovieManagerTest, KeyboardGoesFromTheLowestLayerUp)
{
    Add("top", 3);
    Add("low", 1);
    Add("low2", 1, false, true);
    Add("never", 5);
    log.clear();
    EXPECT_TRUE(
        manager->HandleInput(KeyboardEvent(Plat::InputEvent_KeyPress, Plat::Key_Enter), true));
    EXPECT_EQ(log, (Log{"low input 3 flag", "low2 input 3 flag"}));
}

// Key events reach the views only for editing, navigation, modifier and function keys; what
// is typed arrives as characters, and a character never makes a key event.
TEST_F(SFMovieManagerTest, KeysAndCharactersReachEveryView)
{
    struct Case
    {
        const char* what;
        Plat::InputEvent event;
        double kitType;  // -1: no kit event
        double keyCode;
        double codePoint;
    };
    // The character case carries Key_A on purpose, yet its kit event is expected with key code 0
    // and code point 'a'. Letter and digit presses make no kit event, or typing would arrive
    // twice.
    const Case cases[] = {
        {"enter down", KeyboardEvent(Plat::InputEvent_KeyPress, Plat::Key_Enter), GFxEvent::KeyDown,
         Plat::Key_Enter, 0},
        {"F5 up", KeyboardEvent(Plat::InputEvent_KeyRelease, Plat::Key_F5), GFxEvent::KeyUp,
         Plat::Key_F5, 0},
        {"a letter key", KeyboardEvent(Plat::InputEvent_KeyPress, Plat::Key_A), -1, 0, 0},
        {"a digit key", KeyboardEvent(Plat::InputEvent_KeyPress, Plat::Key_7), -1, 0, 0},
        {"the character a", KeyboardEvent(Plat::InputEvent_Character, Plat::Key_A, u'a'),
         GFxEvent::Char, 0, 'a'},
        {"a control character", KeyboardEvent(Plat::InputEvent_Character, Plat::Key_None, u'\t'),
         -1, 0, 0},
        {"a C1 control", KeyboardEvent(Plat::InputEvent_Character, Plat::Key_None, u'\u0085'), -1,
         0, 0},
        {"a lone low surrogate",
         KeyboardEvent(Plat::InputEvent_Character, Plat::Key_None, u'\xDC00'), -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        manager->Clear();
        LoggingMovie* low = Add("low", 0);
        LoggingMovie* top = new LoggingMovie("top", &log);
        top->SetVisibleQuiet(false);  // the top movie hears keys even when hidden
        // Only queued here; the update inside the next Add puts it in place.
        manager->SetTopMovie(top);
        Add("hidden", 2)->SetVisibleQuiet(false);
        LoggingMovie* off = Add("off", 3);
        manager->SetLayerInputEnabled(3, false);
        manager->Update(0.0f);
        // Switching a layer's input off sends its movies a mouse move, so the count is taken after
        // that update and compared, not expected to be zero.
        const size_t offBefore = off->KitEvents().size();

        manager->HandleInput(c.event, false);
        for (LoggingMovie* movie : {low, top})
        {
            const auto events = movie->KitEvents();
            if (c.kitType < 0)
            {
                EXPECT_TRUE(events.empty()) << c.what;
                continue;
            }
            ASSERT_EQ(events.size(), 1u) << c.what;
            EXPECT_EQ(events[0][0], c.kitType) << c.what;
            EXPECT_EQ(events[0][3], c.keyCode) << c.what;
            EXPECT_EQ(events[0][4], c.codePoint) << c.what;
        }
        EXPECT_EQ(off->KitEvents().size(), offBefore) << c.what;
    }
}

TEST_F(SFMovieManagerTest, ASurrogatePairTypesOneCharacter)
{
    LoggingMovie* movie = Add("m", 0);
    manager->HandleInput(KeyboardEvent(Plat::InputEvent_Character, Plat::Key_None, u'\xD83D'),
                         false);
    // The first half alone sends nothing and is kept until this one arrives. 0xD83D gives 0x3D
    // shifted left by ten, 0xF400; 0xDE00 adds 0x200; with 0x10000 on top that makes 0x1F600.
    manager->HandleInput(KeyboardEvent(Plat::InputEvent_Character, Plat::Key_None, u'\xDE00'),
                         false);
    const auto events = movie->KitEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][4], 0x1F600);
}

// Once its input is off, a movie no longer hears where the pointer goes. The one move to (-1, -1)
// takes the pointer off the stage, so nothing in it stays hovered.
TEST_F(SFMovieManagerTest, SwitchingLayerInputOffMovesItsMoviesAway)
{
    LoggingMovie* movie = Add("m", 2);
    manager->SetLayerInputEnabled(2, false);
    manager->Update(0.0f);
    const auto events = movie->KitEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][0], GFxEvent::MouseMove);
    EXPECT_EQ(events[0][1], -1.0);
    EXPECT_EQ(events[0][2], -1.0);
}

TEST_F(SFMovieManagerTest, TheTopMovieStaysOutsideTheLayers)
{
    auto* top = new LoggingMovie("top", &log, true, true);
    manager->SetTopMovie(top);
    manager->Update(0.0f);
    EXPECT_EQ(manager->GetTopMovie(), top);
    // An id lookup searches the layers only, so even the valid id of the top movie finds nothing.
    EXPECT_EQ(manager->FindMovie(top->GetMovieId()), nullptr);
    EXPECT_EQ(manager->FindMovie(-1), nullptr);

    // Pointer over a UI movie: only moves reach the top movie.
    Add("ui", 1, true);
    manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false);
    ASSERT_TRUE(manager->IsPointerOverUI());
    log.clear();
    // A button press while the pointer is over a UI movie is held back: the call returns false
    // although the top movie would consume it, and the log below has no line for it.
    EXPECT_FALSE(manager->HandleTopMovieInput(
        MouseEvent(Plat::InputEvent_KeyPress, 0.1f, 0.1f, Plat::Key_MouseLeft), false));
    EXPECT_TRUE(
        manager->HandleTopMovieInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false));
    EXPECT_EQ(log, (Log{"top input 0 hit"}));

    manager->DeleteTopMovie();
    manager->Update(0.0f);
    EXPECT_EQ(CountOf(log, "top deleted"), 1u);
    EXPECT_EQ(manager->GetTopMovie(), nullptr);
}

TEST_F(SFMovieManagerTest, RequestsFromAnotherThreadApplyInPushOrder)
{
    constexpr int kMovies = 200;
    std::vector<int32_t> ids(kMovies);
    // The thread only constructs movies and pushes requests; neither writes to the log. The
    // "added" lines come from the Update on the test's own thread.
    std::thread poster(
        [&]
        {
            for (int i = 0; i < kMovies; ++i)
            {
                auto* movie = new LoggingMovie("m" + std::to_string(i), &log);
                ids[static_cast<size_t>(i)] = movie->GetMovieId();
                manager->AddMovie(movie, i % 3);
            }
            // Two opposite requests for one layer: with push order kept the later one wins, so the
            // layer ends up enabled.
            manager->SetLayerInputEnabled(1, false);
            manager->SetLayerInputEnabled(1, true);
        });
    // Joining before the update means `ids` and the log are never used by two threads at once.
    poster.join();
    manager->Update(0.0f);

    Log added;
    for (const std::string& line : log)
    {
        // The same update also logs "update" lines, which are left out here. The remaining lines
        // must follow push order across all three layers, not layer by layer.
        if (line.ends_with(" added"))
        {
            added.push_back(line);
        }
    }
    ASSERT_EQ(added.size(), static_cast<size_t>(kMovies));
    for (int i = 0; i < kMovies; ++i)
    {
        EXPECT_EQ(added[static_cast<size_t>(i)], "m" + std::to_string(i) + " added");
        EXPECT_NE(manager->FindMovieInLayer(ids[static_cast<size_t>(i)], i % 3), nullptr);
    }
    EXPECT_TRUE(manager->IsLayerInputEnabled(1));
}

TEST_F(SFMovieManagerTest, EqualDepthsKeepTheirOrder)
{
    manager->SetLayerSorted(1, true);
    // Larger depths render first, and equal ones keep the order they were added in: d3 with 2,
    // then d0, d2, d5 with 1, then d1, d4 with 0.
    const float depths[] = {1.0f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < std::size(depths); ++i)
    {
        auto* movie = new LoggingMovie("d" + std::to_string(i), &log);
        movie->SetDepth(depths[i]);
        manager->AddMovie(movie, 1);
    }
    manager->Update(0.0f);
    // Rendering repeatedly shows that the order stays put; a sort that swapped equal depths would
    // make movies flicker over each other.
    for (int frame = 0; frame < 3; ++frame)
    {
        log.clear();
        manager->RenderLayers();
        EXPECT_EQ(log, (Log{"d3 render", "d0 render", "d2 render", "d5 render", "d1 render",
                            "d4 render"}))
            << frame;
    }
}

TEST_F(SFMovieManagerTest, SuspendingReleasesAHeldButtonFarAway)
{
    LoggingMovie* movie = Add("m", 0, true);
    manager->HandleInput(MouseEvent(Plat::InputEvent_KeyPress, 0.1f, 0.1f, Plat::Key_MouseLeft),
                         false);
    // Moved away from the press so that the checks can tell the two positions apart: the release
    // must go far off the stage, and only the move sent on resuming uses this cursor position.
    Plat::Input::SetCursorPos(0.25f, 0.5f);
    manager->SuspendMouse(true);
    EXPECT_TRUE(manager->IsMouseSuspended());
    EXPECT_FALSE(manager->IsPointerOverUI());
    auto events = movie->KitEvents();
    ASSERT_EQ(events.size(), 2u);
    // Event 0 is the press. Releasing over the stage could count as a click, so the button goes up
    // at a point far outside it.
    EXPECT_EQ(events[1][0], GFxEvent::MouseUp);
    EXPECT_LT(events[1][1], -1.0e6);

    // Nothing passes while suspended.
    EXPECT_FALSE(manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false));
    EXPECT_EQ(movie->KitEvents().size(), 2u);

    manager->SuspendMouse(true);  // no button held any more: nothing sent
    EXPECT_EQ(movie->KitEvents().size(), 2u);

    manager->SuspendMouse(false);
    events = movie->KitEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2][0], GFxEvent::MouseMove);
    EXPECT_DOUBLE_EQ(events[2][1], 250.0);
    EXPECT_DOUBLE_EQ(events[2][2], 500.0);
}

// A drag in the world: the HUD button held at its start is released without a click, hover
// does nothing until the drag ends, and the manager still tells whether the pointer is over a
// movie.
TEST_F(SFMovieManagerTest, SuspendedInputReleasesTheButtonAndIgnoresEverything)
{
    LoggingMovie* movie = Add("m", 0, true);
    EXPECT_FALSE(manager->IsMouseButtonDown());
    manager->HandleInput(MouseEvent(Plat::InputEvent_KeyPress, 0.1f, 0.1f, Plat::Key_MouseLeft),
                         false);
    EXPECT_TRUE(manager->IsMouseButtonDown());
    EXPECT_TRUE(manager->DidLastInputHitMovie());
    // Where the pointer is expected after resuming: 0.75 and 0.5 become 750 and 500.
    Plat::Input::SetCursorPos(0.75f, 0.5f);
    manager->SuspendInput(true);
    EXPECT_TRUE(manager->IsInputSuspended());
    EXPECT_FALSE(manager->IsMouseButtonDown());
    auto events = movie->KitEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1][0], GFxEvent::MouseUp);
    EXPECT_LT(events[1][1], -1.0e6);
    EXPECT_LT(events[1][2], -1.0e6);

    struct Case
    {
        Plat::InputEvent event;
        bool movieHit;  // what the movie's hit test answers
        bool overMovie;
    };
    // While input is suspended the hit state is still tracked. The key press changes nothing even
    // though the hit test would now answer false, and (0.9, 0.9) is pixel (900, 900), outside the
    // 400 x 300 movie, so an answer of true does not help there.
    const Case cases[] = {
        {MouseEvent(Plat::InputEvent_MouseMove, 0.2f, 0.1f), false, false},
        {MouseEvent(Plat::InputEvent_MouseMove, 0.25f, 0.1f), true, true},
        {KeyboardEvent(Plat::InputEvent_KeyPress, Plat::Key_A), false, true},  // keeps the last
        {MouseEvent(Plat::InputEvent_KeyPress, 0.25f, 0.1f, Plat::Key_MouseLeft), true, true},
        {MouseEvent(Plat::InputEvent_MouseMove, 0.9f, 0.9f), true, false},  // off the movie
    };
    log.clear();
    for (const Case& c : cases)
    {
        movie->View().SetAnswer("Receive_HitTest", GFxStoredValue::Bool(c.movieHit));
        EXPECT_FALSE(manager->HandleInput(c.event, false));
        EXPECT_EQ(manager->DidLastInputHitMovie(), c.overMovie) << c.event.x;
    }
    EXPECT_TRUE(log.empty());
    // Still the press and the release from before: the hit tests made in the loop are calls on the
    // view, not kit events.
    EXPECT_EQ(movie->KitEvents().size(), 2u);
    EXPECT_FALSE(manager->IsMouseButtonDown());  // the press did not reach the movies

    manager->SuspendInput(false);
    EXPECT_FALSE(manager->IsInputSuspended());
    events = movie->KitEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2][0], GFxEvent::MouseMove);
    EXPECT_DOUBLE_EQ(events[2][1], 750.0);
    EXPECT_DOUBLE_EQ(events[2][2], 500.0);

    // Without a held button suspending sends nothing.
    manager->SuspendInput(true);
    EXPECT_EQ(movie->KitEvents().size(), 3u);
    manager->SuspendInput(false);
}

TEST_F(SFMovieManagerTest, ShowingAMovieRelaysOutAtTheCursor)
{
    LoggingMovie* movie = Add("m", 0);
    movie->SetVisible(false);
    movie->SetVisible(true);
    EXPECT_TRUE(manager->IsRelayoutPending());
    // Set after the relayout was requested but before the update, which shows that the cursor is
    // read when the relayout runs.
    Plat::Input::SetCursorPos(0.125f, 0.25f);
    manager->Update(0.0f);
    EXPECT_FALSE(manager->IsRelayoutPending());
    const auto events = movie->KitEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][0], GFxEvent::MouseMove);
    EXPECT_DOUBLE_EQ(events[0][1], 125.0);
    EXPECT_DOUBLE_EQ(events[0][2], 250.0);
}

TEST_F(SFMovieManagerTest, TheFirstMovieWithATooltipKeepsIt)
{
    LoggingMovie* low = Add("low", 0);
    LoggingMovie* top = Add("top", 2);
    for (LoggingMovie* movie : {low, top})
    {
        // The bool says that there is a tooltip, and the array carries its data. The second
        // element becomes the kind, 1 for "low" and 2 for "top", which tells the two apart.
        movie->View().SetAnswer("Receive_GetTooltipInfo", GFxStoredValue::Bool(true));
        movie->View().SetVariableArray(
            kGFxReturnValueArray,
            {GFxStoredValue::String("/tip"), GFxStoredValue::Number(movie == low ? 1.0 : 2.0),
             GFxStoredValue(), GFxStoredValue(), GFxStoredValue(), GFxStoredValue()});
    }
    // The updates inside Add may already have asked, so the count is compared with this value, not
    // with zero. It must not rise, because "low" in layer 0 is asked first and answers.
    const size_t topAsked = top->View().InvokeCount("Receive_GetTooltipInfo");
    manager->Update(0.0f);
    EXPECT_EQ(manager->GetTooltipRequest().movie, low);
    EXPECT_EQ(manager->GetTooltipRequest().kind, 1);
    EXPECT_EQ(top->View().InvokeCount("Receive_GetTooltipInfo"), topAsked);

    // A removed movie takes its tooltip with it.
    manager->RemoveMovie(low);
    // An active manager would go on to ask "top", whose tooltip would then fill the request and
    // hide whether the one from "low" was dropped.
    manager->SetActive(false);
    manager->Update(0.0f);
    EXPECT_EQ(manager->GetTooltipRequest().movie, nullptr);
}

// A screen callback that clears the manager from inside an update: the movie running it
// dies only after the walk.
TEST_F(SFMovieManagerTest, ClearFromInsideAnUpdateIsSafe)
{
    LoggingMovie* first = Add("first", 0);
    Add("second", 0);
    Add("third", 1);
    // Runs in the middle of the walk. "second" must not be updated any more, and "first" has to
    // stay alive until its own OnUpdate has returned; the deletions are still done by the end of
    // the same Update.
    first->onUpdate = [this] { manager->Clear(); };
    log.clear();
    manager->Update(0.0f);
    EXPECT_EQ(CountOf(log, "first update"), 1u);
    EXPECT_EQ(CountOf(log, "second update"), 0u);
    EXPECT_EQ(CountOf(log, "first deleted"), 1u);
    EXPECT_EQ(CountOf(log, "third deleted"), 1u);
}

TEST_F(SFMovieManagerTest, InactiveOrInputOffTakesNoInput)
{
    Add("m", 0, true, true);
    // This switch and SetActive take effect at once, without the update that layer flags wait for.
    // The movie would be hit and would consume the event, so the final true shows that only the
    // switches held it back.
    manager->SetInputEnabled(false);
    EXPECT_FALSE(manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false));
    manager->SetInputEnabled(true);
    manager->SetActive(false);
    EXPECT_FALSE(manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false));
    manager->SetActive(true);
    EXPECT_TRUE(manager->HandleInput(MouseEvent(Plat::InputEvent_MouseMove, 0.1f, 0.1f), false));
}

// The movie already belongs to layer 0, so both later requests are ignored. Keeping it in a second
// place would mean deleting it twice.
TEST_F(SFMovieManagerTest, AMovieHandedOverTwiceIsKeptOnce)
{
    LoggingMovie* movie = Add("m", 0);
    manager->AddMovie(movie, 3);
    manager->SetTopMovie(movie);
    manager->Update(0.0f);
    EXPECT_EQ(manager->FindMovieInLayer(movie->GetMovieId(), 3), nullptr);
    EXPECT_EQ(manager->GetTopMovie(), nullptr);
    manager->Clear();
    EXPECT_EQ(CountOf(log, "m deleted"), 1u);
}

// Clear drops the pending requests, but a movie handed over by one is the manager's: it is
// deleted, once, instead of leaking.
TEST_F(SFMovieManagerTest, ClearDeletesTheMoviesOfDroppedRequests)
{
    auto* twice = new LoggingMovie("twice", &log);
    manager->AddMovie(twice, 0);
    // Two pending requests name the same movie, so clearing has to delete by movie and not by
    // request.
    manager->AddMovie(twice, 1);
    manager->SetTopMovie(new LoggingMovie("top", &log));
    manager->SetLayerVisible(3, false);
    manager->Clear();
    EXPECT_EQ(CountOf(log, "twice deleted"), 1u);
    EXPECT_EQ(CountOf(log, "top deleted"), 1u);
    // Shows that the queue is empty after Clear: a request left behind would reach a deleted
    // movie.
    manager->Update(0.0f);
    EXPECT_EQ(CountOf(log, "twice added"), 0u);

    // Destroying the manager takes over pending movies in the same way as Clear.
    manager->AddMovie(new LoggingMovie("pending", &log), 0);
    SFMovieManager::Destroy();
    EXPECT_EQ(CountOf(log, "pending deleted"), 1u);
    SFMovieManager::Create();
    manager = SFMovieManager::Instance();
}

TEST_F(SFMovieManagerTest, MonitorCountsComeFromTheSettings)
{
    // The counts are read when a manager is created, so the one from SetUp has to go before the
    // settings change.
    SFMovieManager::Destroy();
    SystemConfig::Initialize();
    struct Case
    {
        int32_t horizontal, vertical;
        int32_t expectHorizontal, expectVertical;
    };
    // Counts below 1 are raised to 1: -1 and 0 both come out as 1, while 3 x 1 and 2 x 2 pass
    // unchanged.
    for (const Case c : {Case{3, 1, 3, 1}, Case{-1, 0, 1, 1}, Case{2, 2, 2, 2}})
    {
        SystemConfig& settings = SystemConfig::Instance();
        settings.SetSetting(Dictionary::Instance().GetKey("HorizontalMonitorCount"), c.horizontal);
        settings.SetSetting(Dictionary::Instance().GetKey("VerticalMonitorCount"), c.vertical);
        SFMovieManager::Create();
        manager = SFMovieManager::Instance();
        EXPECT_EQ(manager->GetHorizontalMonitorCount(), c.expectHorizontal);
        // A movie takes its counts from the manager, so both must agree.
        LoggingMovie* movie = Add("m", 0);
        EXPECT_EQ(movie->GetHorizontalMonitorCount(), c.expectHorizontal);
        EXPECT_EQ(movie->GetVerticalMonitorCount(), c.expectVertical);
        SFMovieManager::Destroy();
    }
    SystemConfig::Shutdown();
    // Leaves a manager in place for TearDown, created without a SystemConfig just as in SetUp.
    SFMovieManager::Create();
    manager = SFMovieManager::Instance();
}
}  // namespace

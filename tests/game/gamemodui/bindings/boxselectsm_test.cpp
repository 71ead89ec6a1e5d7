// Clicks, toggles, double-clicks and drag boxes of the select action.
#include "game/gamemodui/bindings/boxselectsm.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/scaleform/sfmoviemanager.h"
#include "support/tracecapture.h"
#include "worldviewfixture.h"

namespace
{
using worldviewtest::Fixture;
using Ids = std::vector<uint32_t>;

// Feeds input events straight to a BoxSelectSM and checks which squads end up selected. Squad a
// starts selected and squad b does not, so keeping, replacing, adding and emptying each leave a
// different result. A test sets what the pointer or the box hits through pointed and boxed on the
// selection, then sends press, move and release with an Update between them, as a frame would.
// Send returns whether the event was consumed, and a finished click, drag or cancel leaves the
// machine idle.
struct BoxFixture : Fixture
{
    BoxFixture()
    {
        a = Squad(kOwn, 2, 10.0f);
        b = Squad(kOwn, 2, 20.0f);
        selection.Select(VisualsOf(a));
    }
    // Calls without a position all land on the same spot, so a press and release there make a
    // click and not a drag.
    bool Send(Plat::InputEventType type, Plat::InputKey key, float x = 0.5f, float y = 0.5f)
    {
        return Deliver(Event(type, key, x, y),
                       [this](const Plat::InputEvent& e) { return box.OnInput(e); });
    }
    // `away`: the pointer leaves the unit before the release.
    void Click(Visual* under, bool away = true)
    {
        selection.pointed = under;
        box.Update();  // idle: the pre-selection follows the pointer
        ASSERT_TRUE(Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
        // Emptying the spot after the press shows that the release does not look under the pointer
        // again.
        if (away)
        {
            selection.pointed = nullptr;
        }
        box.Update();
        ASSERT_TRUE(Send(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft));
        EXPECT_EQ(box.GetState(), BoxSelectSM::kIdle);
    }
    void HoldShift(bool held)
    {
        // The result is dropped, as only the effect on later clicks and drags matters.
        Send(held ? Plat::InputEvent_KeyPress : Plat::InputEvent_KeyRelease, Plat::Key_Shift);
    }

    BoxSelectSM box{context};
    UISquad* a = nullptr;
    UISquad* b = nullptr;
};

// The sticky setting decides only what a click on empty ground does. A click on one unit of b
// replaces a with the whole of b under either setting.
TEST(BoxSelectSM, AClickSelectsWhatWasUnderThePointerAtThePress)
{
    struct Case
    {
        const char* what;
        bool sticky;
        bool onUnit;
        bool keepsA;
    };
    const Case cases[] = {
        {"empty ground, sticky", true, false, true},
        {"empty ground, not sticky", false, false, false},
        {"a unit, sticky", true, true, false},
        {"a unit, not sticky", false, true, false},
    };
    for (const Case& c : cases)
    {
        BoxFixture f;
        f.box.SetStickySelection(c.sticky);
        f.Click(c.onUnit ? f.VisualOf(f.b, 1) : nullptr);
        const Ids expected = c.keepsA   ? Fixture::IdsOf(f.a)
                             : c.onUnit ? Fixture::IdsOf(f.b)
                                        : Ids{};
        EXPECT_EQ(f.Selected(), expected) << c.what;
    }
}

// Shift stays down over all three clicks, so each starts from what the last one left: a, then
// nothing, then b.
TEST(BoxSelectSM, TheModifierTogglesTheClickedSquad)
{
    BoxFixture f;
    f.HoldShift(true);
    f.Click(f.VisualOf(f.a, 1), false);  // selected: its squad leaves
    EXPECT_EQ(f.Selected(), Ids{});
    f.Click(f.VisualOf(f.b, 0), false);  // not selected: it joins
    EXPECT_EQ(f.Selected(), Fixture::IdsOf(f.b));
    f.Click(nullptr);  // nothing under the pointer: no change
    EXPECT_EQ(f.Selected(), Fixture::IdsOf(f.b));
}

// The first double-click comes while the button is down from a press, the second in the idle state
// with nothing under the pointer. Both are consumed, and the second leaves the selection alone.
TEST(BoxSelectSM, ADoubleClickSelectsAllLikeTheUnitInAnyState)
{
    BoxFixture f;
    f.selection.pointed = f.VisualOf(f.b);
    ASSERT_TRUE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
    ASSERT_TRUE(f.Send(Plat::InputEvent_DoubleClick, Plat::Key_MouseLeft));
    EXPECT_EQ(f.box.GetState(), BoxSelectSM::kIdle);
    EXPECT_EQ(f.Selected(), Fixture::IdsOf(f.b));  // without a camera only the unit's kind
    f.selection.pointed = nullptr;
    EXPECT_TRUE(f.Send(Plat::InputEvent_DoubleClick, Plat::Key_MouseLeft));
    EXPECT_EQ(f.Selected(), Fixture::IdsOf(f.b));
}

// Press, move (the platform begins the drag), release: the box's catch replaces the selection,
// joins it with the modifier, or (caught nothing) keeps or empties it by the sticky setting.
TEST(BoxSelectSM, ADragBoxReplacesAddsOrEmpties)
{
    struct Case
    {
        const char* what;
        bool modifier;
        bool sticky;
        bool catches;
        bool keepsA;
        bool hasB;
        const char* trace;  // the commit's trace, or null for none
    };
    const Case cases[] = {
        {"replace", false, true, true, false, true, "box selected 1 squads of player 1000"},
        {"add", true, true, true, true, true, "box selected 2 squads of player 1000"},
        {"nothing, sticky", false, true, false, true, false, nullptr},
        {"nothing, not sticky", false, false, false, false, false,
         "box selected 0 squads of player 1000"},
    };
    for (const Case& c : cases)
    {
        BoxFixture f;
        // Made anew for each case and before the release, so it catches the line of this commit
        // and no other.
        const testsupport::TraceCapture trace("UI -- box selected");
        f.box.SetStickySelection(c.sticky);
        if (c.catches)
        {
            f.selection.boxed = f.VisualsOf(f.b);
        }
        // Without the modifier this sends the release of a key that was never pressed, which must
        // not affect the drag.
        f.HoldShift(c.modifier);
        ASSERT_TRUE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.2f, 0.2f));
        // The move begins the drag, yet the drag's start remains the point of the press, 0.2, and
        // not the 0.6 reached here.
        ASSERT_TRUE(f.Send(Plat::InputEvent_MouseMove, Plat::Key_None, 0.6f, 0.4f)) << c.what;
        ASSERT_EQ(f.box.GetState(), BoxSelectSM::kDragging) << c.what;
        EXPECT_EQ(f.box.GetDragStart().x, 0.2f);
        f.box.Update();
        // The rectangle lists its x range first and then its y range: 0.2 to 0.6 and 0.2 to 0.4.
        EXPECT_EQ(f.box.GetBox(), (Math::Rect2f{0.2f, 0.6f, 0.2f, 0.4f})) << c.what;
        // The preview counts units while the trace counts squads, so squad b is 2 here and 1
        // there.
        EXPECT_EQ(f.selection.GetPreview().size(), c.catches ? 2u : 0u) << c.what;
        ASSERT_TRUE(f.Send(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, 0.6f, 0.4f));
        EXPECT_EQ(f.box.GetState(), BoxSelectSM::kIdle);
        // The largest float as the left edge marks a box that has been reset, so no old corner is
        // left behind.
        EXPECT_EQ(f.box.GetBox().x0, 3.4028235e38f);
        // The comparison depends on order: the ids of a come first and those of b are appended.
        Ids expected = c.keepsA ? Fixture::IdsOf(f.a) : Ids{};
        if (c.hasB)
        {
            const Ids more = Fixture::IdsOf(f.b);
            expected.insert(expected.end(), more.begin(), more.end());
        }
        EXPECT_EQ(f.Selected(), expected) << c.what;
        const auto lines = trace.Lines();
        // An empty catch with the sticky setting commits nothing and so writes no line, while
        // emptying the selection is a commit of 0 squads.
        EXPECT_EQ(lines, c.trace != nullptr
                             ? std::vector<std::string>{std::string("UI -- ") + c.trace}
                             : std::vector<std::string>{})
            << c.what;
    }
}

// Cancelling clears the preview but never touches the selection made before the drag, so a is
// still selected at the end.
TEST(BoxSelectSM, TheCancelActionDropsTheBox)
{
    BoxFixture f;
    f.selection.boxed = f.VisualsOf(f.b);
    ASSERT_TRUE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, 0.2f, 0.2f));
    ASSERT_TRUE(f.Send(Plat::InputEvent_MouseMove, Plat::Key_None, 0.6f, 0.6f));
    f.box.Update();
    ASSERT_FALSE(f.selection.GetPreview().empty());
    // The cancel comes on the release of Escape, while the left button is still down.
    EXPECT_TRUE(f.Send(Plat::InputEvent_KeyRelease, Plat::Key_Escape));
    EXPECT_EQ(f.box.GetState(), BoxSelectSM::kIdle);
    EXPECT_TRUE(f.selection.GetPreview().empty());
    EXPECT_EQ(f.Selected(), Fixture::IdsOf(f.a));
    // The button's release afterwards belongs to nothing.
    EXPECT_FALSE(f.Send(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, 0.6f, 0.6f));
    EXPECT_EQ(f.Selected(), Fixture::IdsOf(f.a));
}

// A HUD button held when the drag begins is let go without a click, and the movies see
// nothing until the drag ends.
TEST(BoxSelectSM, ADragSuspendsTheMoviesInput)
{
    // Created before the fixture and destroyed after its scope, so the box never outlives the
    // manager it suspends.
    SFMovieManager::Create();
    SFMovieManager* movies = SFMovieManager::Instance();
    {
        BoxFixture f;
        // This press goes to the movies alone; the box has not seen it, so the drag is started by
        // hand with BeginDrag.
        movies->HandleInput(Fixture::Event(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft), false);
        ASSERT_TRUE(movies->IsMouseButtonDown());
        f.box.BeginDrag({0.1f, 0.1f});
        EXPECT_EQ(f.box.GetState(), BoxSelectSM::kDragging);
        EXPECT_TRUE(movies->IsInputSuspended());
        EXPECT_FALSE(movies->IsMouseButtonDown());
        // Ending the drag has to resume the movies' input, or the HUD would stay deaf after it.
        f.box.EndDrag();
        EXPECT_FALSE(movies->IsInputSuspended());
        EXPECT_FALSE(f.box.IsActive());
    }
    SFMovieManager::Destroy();
}
}  // namespace

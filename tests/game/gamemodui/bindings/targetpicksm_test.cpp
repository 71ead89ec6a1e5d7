// Confirming and cancelling a HUD binding's target pick, and the world view's key actions.
#include "game/gamemodui/bindings/targetpicksm.h"

#include <gtest/gtest.h>

#include <vector>

#include "worldviewfixture.h"

namespace
{
using worldviewtest::Fixture;

// One machine goes through its whole life here: ignored while inactive, two picks, unrelated
// input, a cancel, then input with the callbacks gone. Each step relies on the state left by the
// one before.
TEST(TargetPickSM, TheSelectActionPicksTheOrderActionCancels)
{
    Fixture f;
    UISquad* enemy = f.Squad(Fixture::kEnemy, 1, 30.0f);
    TargetingCallbacks callbacks;
    callbacks.selection = &f.selection;
    int cancelled = 0;
    std::vector<bool> hits;
    UIEntity* picked = nullptr;
    Math::Vector3f where;
    callbacks.cancel = [&cancelled] { ++cancelled; };
    // Returning false does not end the pick: the double click further down still reaches this
    // callback.
    callbacks.pick = [&](const Math::Vector3f& position, UIEntity* hit, bool hitFlag)
    {
        where = position;
        picked = hit;
        hits.push_back(hitFlag);
        return false;
    };
    TargetPickSM pick(f.context, callbacks);
    const auto press = [&](Plat::InputEventType type, Plat::InputKey key)
    {
        // Delivery goes through the platform so that the cursor moves to 0.6, 0.5 before the
        // machine asks for the ground point.
        return f.Deliver(Fixture::Event(type, key, 0.6f, 0.5f),
                         [&](const auto& e) { return pick.OnInput(e); });
    };

    EXPECT_FALSE(press(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft)) << "inactive";
    pick.SetActive(true);
    f.selection.pointed = f.VisualOf(enemy);
    EXPECT_TRUE(press(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
    EXPECT_EQ(picked, enemy->GetMembers()[0]);
    // The position is the ground under the cursor, (0.6 - 0.5) * 100 = 10, not the squad's own x
    // of 30.
    EXPECT_FLOAT_EQ(where.x, 10.0f);
    // With neither a unit nor ground under the cursor, the click is still consumed and the
    // callback runs with a null entity and a false flag.
    f.selection.pointed = nullptr;
    f.selection.groundHit = false;
    EXPECT_TRUE(press(Plat::InputEvent_DoubleClick, Plat::Key_MouseLeft));
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(hits, (std::vector<bool>{true, false}));
    EXPECT_FALSE(press(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft));
    EXPECT_FALSE(press(Plat::InputEvent_KeyPress, Plat::Key_Escape));

    EXPECT_TRUE(press(Plat::InputEvent_KeyPress, Plat::Key_MouseRight));
    EXPECT_EQ(cancelled, 1);
    // The cancel empties the caller's own struct, so the machine works on that object and not on a
    // copy.
    EXPECT_FALSE(callbacks.cancel);
    EXPECT_FALSE(callbacks.pick);
    // Without callbacks: a pick is consumed and does nothing, a cancel does nothing.
    EXPECT_TRUE(press(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
    EXPECT_TRUE(pick.Pick());
    EXPECT_TRUE(press(Plat::InputEvent_KeyPress, Plat::Key_MouseRight));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(hits.size(), 2u);
}

TEST(WorldViewActionMap, TheFixedBindingsWithoutAGameUI)
{
    Plat::Input::Shutdown();
    const WorldViewActionMap actions;
    struct Case
    {
        int32_t action;
        Plat::InputKey key;
    };
    const Case cases[] = {{WorldViewActionMap::kCancelDrag, Plat::Key_Escape},
                          {WorldViewActionMap::kSelectModifier, Plat::Key_Shift},
                          {WorldViewActionMap::kSelect, Plat::Key_MouseLeft},
                          {WorldViewActionMap::kOrder, Plat::Key_MouseRight}};
    for (const Case& c : cases)
    {
        const Plat::InputEvent press = Fixture::Event(Plat::InputEvent_KeyPress, c.key);
        EXPECT_TRUE(actions.IsActionEvent(c.action, press)) << c.action;
        EXPECT_FALSE(actions.IsActionEvent(c.action,
                                           Fixture::Event(Plat::InputEvent_KeyPress, Plat::Key_A)));
        // No key is released between cases, so earlier ones are still held here; each action must
        // answer to its own key alone.
        EXPECT_FALSE(actions.IsActionHeld(c.action));
        Plat::Input::PushEvent(press);
        Plat::Input::Poll();
        EXPECT_TRUE(actions.IsActionHeld(c.action)) << c.action;
    }
    // Drops the four keys still held, so they don't leak into later tests.
    Plat::Input::Shutdown();
}
}  // namespace

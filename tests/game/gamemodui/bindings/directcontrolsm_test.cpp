// Direct control: aims follow the pointer, the first mouse button fires and stops.
#include "game/gamemodui/bindings/directcontrolsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "worldviewfixture.h"

namespace
{
using worldviewtest::Fixture;
using Log = std::vector<std::string>;

// Sets up one own squad of three, selected, and one enemy squad of one. Send passes an event
// through Deliver to control.OnInput and returns whether it was consumed; the tests then compare
// the commands that Flush hands back as text.
struct DirectFixture : Fixture
{
    DirectFixture()
    {
        ours = Squad(kOwn, 3, 10.0f);
        enemy = Squad(kEnemy, 1, 40.0f);
        selection.Select(VisualsOf(ours));
        // Two of the three members may be steered; the third is not direct-control capable.
        for (size_t i = 0; i < 2; ++i)
        {
            auto* member = const_cast<UIEntity*>(ours->GetMembers()[i]);
            // The flag goes into every snapshot slot, so the result does not depend on which slot
            // is read.
            for (uint32_t slot = 0; slot < UISnapshotSlots::kSlotCount; ++slot)
            {
                // Starts from the slot's present state so that only directFireReady changes.
                UIEntityState state = member->GetStateAt(slot);
                state.directFireReady = 1;
                member->SetStateAt(slot, state);
            }
        }
    }
    bool Send(Plat::InputEventType type, Plat::InputKey key)
    {
        // The pointer position is the same for every event, which is why the aim test can expect
        // the fixed point 10,0.
        return Deliver(Event(type, key, 0.6f, 0.5f),
                       [this](const Plat::InputEvent& e) { return control.OnInput(e); });
    }
    std::string Id(size_t member) const
    {
        return std::to_string(ours->GetMembers()[member]->GetID());
    }

    // Built from the base's context before the constructor body runs, so the squads and the
    // selection come into being after it.
    DirectControlSM control{context};
    UISquad* ours = nullptr;
    UISquad* enemy = nullptr;
};

TEST(DirectControlSM, EachCapableMemberAimsButNeverAtOurOwnUnits)
{
    struct Case
    {
        const char* what;
        bool overEnemy;
        bool overOwn;
        bool consumed;
        // Null means no aim at all is expected; " e" is completed with the enemy member's ID.
        const char* second;  // the aim's second target
    };
    const Case cases[] = {
        {"ground", false, false, true, " -"},
        {"an enemy", true, false, true, " e"},
        {"one of ours", false, true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each case keeps one case's log and pointed visual out of the next.
        DirectFixture f;
        f.selection.pointed = c.overEnemy ? f.VisualOf(f.enemy)
                              : c.overOwn ? f.VisualOf(f.ours, 2)
                                          : nullptr;
        EXPECT_EQ(f.Send(Plat::InputEvent_MouseMove, Plat::Key_None), c.consumed) << c.what;
        Log expected;
        if (c.second != nullptr)
        {
            std::string second = c.second;
            if (c.overEnemy)
            {
                second += std::to_string(f.enemy->GetMembers()[0]->GetID());
            }
            // Stops at 2 because member 2 lacks the flag and must produce no aim line.
            for (size_t i = 0; i < 2; ++i)
            {
                expected.push_back("aim " + f.Id(i) + " @10,0" + second);
            }
        }
        EXPECT_EQ(f.Flush(), expected) << c.what;
    }
}

TEST(DirectControlSM, TheFirstButtonFiresAndStops)
{
    DirectFixture f;
    EXPECT_TRUE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
    EXPECT_TRUE(f.Send(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft));
    EXPECT_FALSE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseRight));
    // The last number is 0 for the press and 1 for the release. Exactly four entries also shows
    // that the right button issued nothing.
    EXPECT_EQ(f.Flush(), (Log{"shoot " + f.Id(0) + " 0", "shoot " + f.Id(1) + " 0",
                              "shoot " + f.Id(0) + " 1", "shoot " + f.Id(1) + " 1"}));
    // Over one of our own units a press fires nothing; its release still stops.
    f.selection.pointed = f.VisualOf(f.ours, 2);
    EXPECT_FALSE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
    EXPECT_TRUE(f.Send(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft));
    // Two stops, one per capable member; a shot from the refused press would have raised the
    // count.
    EXPECT_EQ(f.Flush().size(), 2u);
    // A selection that is not wholly ours steers nothing.
    f.selection.Select(
        std::vector<Visual*>{f.VisualOf(f.ours, 0), f.VisualOf(f.ours, 1), f.VisualOf(f.enemy)});
    // With nothing pointed at, the refusal below can only come from the mixed selection, not from
    // an own unit under the pointer.
    f.selection.pointed = nullptr;
    EXPECT_FALSE(f.Send(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft));
    EXPECT_FALSE(f.control.IsActive());
}
}  // namespace

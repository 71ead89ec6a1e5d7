/*
 * Checks the radio button group, the state tooltip, the info point registry and the interned
 * interface keys. The group and the tooltip work on a recorded movie: their calls end up in its
 * journal, from which the tests read them back, and clicks are fed in as FSCommands. Clearing the
 * journal before a step limits what is read to that step. The registry and the keys need no movie
 * and are checked directly.
 */
#include "game/gamemodui/radiobuttongroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/infopointregistry.h"
#include "game/gamemodui/uikeys.h"
#include "game/scaleform/sfwidget.h"
#include "recordedmovie.h"

namespace
{
using sftest::B;
using sftest::RecordedMovie;
using sftest::S;

// Receives the group's change delegate, which keeps a plain pointer to it. The log must therefore
// outlive the group, and the test declares it first.
struct ChangeLog
{
    void Changed(RadioButtonGroup*, int32_t index) { indices.push_back(index); }
    std::vector<int32_t> indices;
};

// The buttons' checked states as last sent, "path=0/1" in sending order since the journal was
// cleared.
std::vector<std::string> Toggles(const RecordedMovie& recorded)
{
    std::vector<std::string> calls;
    recorded.Recording().GetJournal().ForEach(
        [&calls](const GFxJournalEntry& entry)
        {
            // The argument count is checked before args[0] and args[1] are read; they hold the
            // button's path and its new state.
            if (entry.kind == GFxJournalKind::Invoke &&
                entry.name == "Receive_CustomButtonSetToggledOn" && entry.args.size() == 2)
            {
                calls.push_back(entry.args[0].GetString() + "=" +
                                (entry.args[1].GetBool() ? "1" : "0"));
            }
        });
    return calls;
}

TEST(RadioButtonGroup, SelectChecksOneAndTellsOnlyOfChanges)
{
    RecordedMovie recorded;
    ChangeLog log;
    std::unique_ptr<RadioButtonGroup> group =
        RadioButtonGroup::Create({"/a", "/b", "/c"}, &recorded.movie);
    // Set after Create, so the log holds only the changes made from here on.
    group->SetChangeDelegate({&log, &ChangeLog::Changed});
    EXPECT_EQ(group->GetSelected(), -1);
    EXPECT_EQ(recorded.Invokes("Receive_CreateCustomButton"), 3u);

    recorded.ClearJournal();
    group->Select(1);
    // One change sends the state of all three buttons, not just of the one that was switched on.
    EXPECT_EQ(Toggles(recorded), (std::vector<std::string>{"/a=0", "/b=1", "/c=0"}));
    // The current index again: nothing sent, nobody told.
    recorded.ClearJournal();
    group->Select(1);
    EXPECT_TRUE(Toggles(recorded).empty());
    EXPECT_EQ(log.indices, (std::vector<int32_t>{1}));

    // A click selects the button's position.
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/c", "");
    // The second click finds index 2 already selected, so the log gains a single 2.
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/c", "");
    EXPECT_EQ(group->GetSelected(), 2);
    EXPECT_EQ(log.indices, (std::vector<int32_t>{1, 2}));
    // An index outside the group unchecks them all.
    recorded.ClearJournal();
    // The last valid index is 2. Selecting 7 is accepted and clears every button, and GetButton
    // beyond the end gives null.
    group->Select(7);
    EXPECT_EQ(Toggles(recorded), (std::vector<std::string>{"/a=0", "/b=0", "/c=0"}));
    EXPECT_EQ(group->GetButton(3), nullptr);
}

TEST(RadioButtonGroup, TwoOptionGroupStartsOnTheFirst)
{
    RecordedMovie recorded;
    std::unique_ptr<RadioButtonGroup> group =
        MakeTwoOptionRadioGroup(&recorded.movie, "/on", "/off");
    EXPECT_EQ(group->GetButtonCount(), 2u);
    EXPECT_EQ(group->GetSelected(), 0);
    // The journal was not cleared after construction, so these are all the toggles sent so far:
    // one round, with the first option already on.
    EXPECT_EQ(Toggles(recorded), (std::vector<std::string>{"/on=1", "/off=0"}));
}

TEST(StateTooltip, TextByStateAndFlag)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/w");
    struct Case
    {
        int32_t state;
        bool flag;
        bool clear;
        // Two of the values are markers in effect: -2 belongs to this table and means no call is
        // expected, while -1 is really sent, for state 0 with `clear` set.
        double number;  // -2: nothing sent
    } cases[] = {{0, false, false, 0}, {0, false, true, -1}, {1, true, false, 0},
                 {2, true, false, 0},  {3, false, false, 0}, {4, true, false, -2},
                 {-1, true, true, -2}};
    for (const Case& c : cases)
    {
        recorded.ClearJournal();
        SetStateTooltip(widget, c.state, c.flag, c.clear);
        const std::vector<GFxStoredValue> args = recorded.Args("Receive_SetTooltipInfo");
        // States 4 and -1 must send nothing, whatever the two flags are.
        if (c.number == -2)
        {
            EXPECT_TRUE(args.empty()) << c.state;
            continue;
        }
        // Fatal on failure, because arguments 1 and 3 are read next.
        ASSERT_EQ(args.size(), 6u) << c.state;
        EXPECT_EQ(args[1].GetNumber(), c.number) << c.state;
        // The body is the second text; without a loaded table it is the id's "no key" text.
        EXPECT_EQ(args[3].GetType() == GFxValue::Undefined, c.number == -1) << c.state;
    }
}

TEST(InfoPointRegistry, IdsCountOnAndRemovalClosesTheGap)
{
    InfoPointRegistry registry;
    // Ids are given out as 0, 1, 2 and are not positions: with 1 removed, 2 still finds target 13.
    // Clear does not restart them, so the next one is 3.
    EXPECT_EQ(registry.Add(nullptr, 11, InfoPointRecord::Kind_SquadGroup, 5.0f, {}, true), 0);
    EXPECT_EQ(registry.Add(nullptr, 12, InfoPointRecord::Kind_Marker, 0.0f, {}, false), 1);
    EXPECT_EQ(registry.Add(nullptr, 13, InfoPointRecord::Kind_EntityGroup, 1.0f, {}, true), 2);
    EXPECT_TRUE(registry.Remove(1));
    // A second removal of the same id reports false and leaves the other two records alone.
    EXPECT_FALSE(registry.Remove(1));
    EXPECT_EQ(registry.GetCount(), 2u);
    ASSERT_NE(registry.Find(2), nullptr);
    EXPECT_EQ(registry.Find(2)->targetId, 13u);
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_EQ(registry.Add(nullptr, 14, InfoPointRecord::Kind_Marker, 0.0f, {}, true), 3);
    // The process-wide one is one object.
    EXPECT_EQ(&InfoPointRegistry::Instance(), &InfoPointRegistry::Instance());
}
}  // namespace

namespace
{
// Interned once: the same key as interning the name anew, stable across calls.
TEST(UIKeysInterned, GroupsHoldTheKeysOfTheirNames)
{
    EXPECT_EQ(GetUIKeys().gridKeys, Dictionary::Instance().GetKey("GridKeys"));
    // The key is that of "jumbo", so the text behind a key cannot be told from the field's name.
    EXPECT_EQ(GetUIKeys().cursorJump, Dictionary::Instance().GetKey("jumbo"));
    EXPECT_EQ(GetUIKeys().rearHitKicker, Dictionary::Instance().GetKey("rear_hit_kicker"));
    EXPECT_EQ(GetUIKeys().removeUnitOcclusion, dca::GetKey("system/remove_unit_occlusion"));
    EXPECT_EQ(GetUIKeys().commandUnload, dca::GetKey("UI/Command/Unload"));
    // Two different names must give different keys; the comparisons above would not notice if all
    // keys were equal.
    EXPECT_NE(GetUIKeys().cursorDefault, GetUIKeys().cursorAttack);
    EXPECT_EQ(&GetUIKeys(), &GetUIKeys());
}
}  // namespace

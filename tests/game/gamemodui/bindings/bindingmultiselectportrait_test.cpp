// The mini portraits of a multiple selection: which apply, how clicks narrow and trim the
// selection, and the unload cursor and order of a garrisoned squad.
#include "game/gamemodui/bindings/bindingmultiselectportrait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "commandcardfixture.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/bastiontuning.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uisquad.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"

namespace
{
using commandcardtest::CommandCardFixture;

// A hold that holds the squads the test names.
class HoldingSquads : public HoldExt
{
public:
    explicit HoldingSquads(EntityController& controller) : HoldExt(controller) {}
    std::vector<uint32_t> GetHeldSquadIDs() const override { return held; }
    bool HasHeldSquad() const override { return !held.empty(); }
    // Squads are matched by ID, so this agrees with the list GetHeldSquadIDs returns.
    bool IsSquadHeld(const Squad& squad) const override
    {
        return std::find(held.begin(), held.end(), squad.GetID()) != held.end();
    }
    // The one list behind all three overrides. Tests assign it directly.
    std::vector<uint32_t> held;
};

// The portrait with the test's selection.
class TestPortrait : public BindingMultiSelectPortrait
{
public:
    TestPortrait(BindingHost* host, int32_t index, NewSelectionCL* selection)
        : BindingMultiSelectPortrait(host, index), m_selection(selection)
    {
    }

protected:
    // Makes the portrait's clicks act on the fixture's selection, where the tests can read the
    // result.
    NewSelectionCL* GetSelection() const override { return m_selection; }

private:
    NewSelectionCL* m_selection;
};

// Holds or frees a key as the input layer sees it after a poll.
void Hold(Plat::InputKey key, bool down)
{
    Plat::InputEvent event;
    event.type = down ? Plat::InputEvent_KeyPress : Plat::InputEvent_KeyRelease;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    Plat::Input::PushEvent(event);
    Plat::Input::Poll();
    Plat::InputEvent polled;
    // Empties the event queue so the key event is not left for a later reader. The key still
    // counts as held afterwards, which is what Press relies on.
    while (Plat::Input::PopEvent(polled))
    {
    }
}

// Two selections are kept apart here. The frame's context decides which portraits are active and
// which squad each stands for; the in-game selection is what clicks change. Neither follows the
// other by itself, so a test fills both with SelectInGame and SelectSquads when it needs both.
class MultiSelectPortraitTest : public CommandCardFixture
{
protected:
    // The host takes the portrait; the pointer returned is for the test's use only.
    TestPortrait* Portrait(int32_t index)
    {
        auto* portrait = new TestPortrait(&host, index, &selection);
        host.AddBinding(portrait);
        return portrait;
    }
    void Frame()
    {
        // Pending work is run before the update, so the bindings are updated with its results in
        // the same frame.
        host.ProcessPending(*context);
        host.Update(*context);
    }
    // The in-game selection holds the squads' members.
    void SelectInGame(std::initializer_list<const Squad*> squads)
    {
        // The selection is made of entities, so each squad is selected through its members. Each
        // squad must be in the mirror world already, as the lookup's result is used unchecked.
        ConstUIEntityGroupTemp members;
        for (const Squad* squad : squads)
        {
            for (const UIEntity* member : mirror.world.FindUISquad(squad->GetID())->GetMembers())
            {
                members.Add(member);
            }
        }
        selection.SelectEntities(members);
        selection.Update();
    }
    // The frame's context: the squads selected, `sub` (by their first members) the
    // sub-selection (none: all of them).
    void SelectSquads(std::initializer_list<const Squad*> squads,
                      std::initializer_list<const Squad*> sub = {})
    {
        UISquadGroupTemp uiSquads;
        for (const Squad* squad : squads)
        {
            uiSquads.Add(mirror.world.FindUISquad(squad->GetID()));
        }
        UIEntityGroupTemp subSelected;
        for (const Squad* squad : sub)
        {
            // One member is enough to mark a squad as sub-selected.
            subSelected.Add(mirror.world.GetLookup().FindUIEntity(First(squad)));
        }
        // The first group stays empty: these tests select no entities outside squads.
        context->Update(UIEntityGroupTemp(), uiSquads, subSelected);
    }
    std::vector<uint32_t> SelectedSquads()
    {
        // The selection is updated before it is read, and the IDs are sorted so that comparisons
        // do not depend on the order of selection.
        selection.Update();
        std::vector<uint32_t> ids = selection.GetSelectedSquadIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool SubSelected(const Squad* squad) const
    {
        return selection.IsSquadSubSelected(mirror.world.FindUISquad(squad->GetID()));
    }
    // A press of the portrait's button with a modifier held (Key_None: none).
    void Press(TestPortrait& portrait, Plat::InputKey modifier)
    {
        // The modifier is let go again before Frame runs, so the portrait has to take note of it
        // during OnPress itself.
        if (modifier != Plat::Key_None)
        {
            Hold(modifier, true);
        }
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(portrait.GetButton(), nullptr);
        portrait.GetButton()->OnPress("");
        if (modifier != Plat::Key_None)
        {
            Hold(modifier, false);
        }
        Frame();
    }

    // Declared before selection, whose initialiser takes it. Members are initialised in order of
    // declaration and destroyed in reverse, so the groups outlive the selection.
    ControlGroups groups;
    NewSelectionCL selection{nullptr, nullptr, nullptr, &mirror.world, groups};
};

TEST_F(MultiSelectPortraitTest, FiveSquadsLeavePortraitsFiveAndUpUnapplied)
{
    std::vector<TestPortrait*> portraits;
    // Runs from -1 to kPortraitCount inclusive, so one index below the range and one above it are
    // tried as well.
    for (int32_t index = -1; index <= BindingMultiSelectPortrait::kPortraitCount; ++index)
    {
        portraits.push_back(Portrait(index));
    }
    SelectSquads(
        {MakeSquad(0.0f), MakeSquad(10.0f), MakeSquad(20.0f), MakeSquad(30.0f), MakeSquad(40.0f)});
    ASSERT_EQ(context->GetSelectedSquads().size(), 5u);
    for (TestPortrait* portrait : portraits)
    {
        SCOPED_TRACE(portrait->GetIndex());
        const int32_t index = portrait->GetIndex();
        // Five squads fill the indices 0 to 4. IsActive is asked directly, so no frame is needed.
        EXPECT_EQ(portrait->IsActive(*context), index >= 0 && index < 5);
    }
}

TEST_F(MultiSelectPortraitTest, AClickNarrowsTheSubSelectionAndAReClickSelectsTheSquadAlone)
{
    Squad* a = MakeSquad(0.0f);
    Squad* b = MakeSquad(10.0f);
    Squad* c = MakeSquad(20.0f);
    TestPortrait* second = Portrait(1);
    SelectInGame({a, b, c});
    SelectSquads({a, b, c});
    Frame();
    ASSERT_TRUE(second->IsBound());
    EXPECT_EQ(second->GetSquadID(), b->GetID());

    // The first sub-selected squad is another: the click only changes the sub-selection.
    Press(*second, Plat::Key_None);
    // All three squads stay selected; only b remains in the sub-selection.
    EXPECT_EQ(SelectedSquads().size(), 3u);
    EXPECT_TRUE(SubSelected(b));
    EXPECT_FALSE(SubSelected(a));

    // Clicked again while it leads the sub-selection: the squad alone is selected.
    SelectSquads({a, b, c}, {b});
    Frame();
    Press(*second, Plat::Key_None);
    EXPECT_EQ(SelectedSquads(), (std::vector<uint32_t>{b->GetID()}));
    // Neither click sends a command: both are matters of selection only.
    EXPECT_TRUE(recorded.Codes().empty());
}

TEST_F(MultiSelectPortraitTest, AModifiedClickRemovesTheSquadAndARemovalOfNothingChangesNothing)
{
    Squad* a = MakeSquad(0.0f);
    Squad* b = MakeSquad(10.0f);
    Squad* c = MakeSquad(20.0f);
    struct Case
    {
        const char* what;
        Plat::InputKey modifier;
        int32_t index;  // the portrait of a, b or c
        bool inGame;    // the in-game selection holds the squad
    };
    // With a and b selected in game, shift on portrait 1 leaves {a} and control on portrait 0
    // leaves {b}. Shift on portrait 2 aims at c, which is not in that selection, so {a, b} stays.
    const Case cases[] = {
        {"shift", Plat::Key_Shift, 1, true},
        {"control", Plat::Key_Control, 0, true},
        {"a squad the selection no longer has", Plat::Key_Shift, 2, false},
    };
    const Squad* squads[] = {a, b, c};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        TestPortrait* portrait = Portrait(test.index);
        // Set afresh for each case, as the case before may have removed a squad.
        SelectInGame({a, b});
        if (test.inGame)
        {
            // Guards the table: only a and b are selected in game, so a case that claims the squad
            // is selected must not use c's portrait.
            ASSERT_NE(test.index, 2);
        }
        // The context holds all three squads, so portrait 2 is bound and can be pressed although
        // the in-game selection lacks c.
        SelectSquads({a, b, c});
        Frame();
        ASSERT_TRUE(portrait->IsBound());
        Press(*portrait, test.modifier);
        std::vector<uint32_t> expected;
        for (const Squad* squad : {a, b})
        {
            if (!(test.inGame && squad == squads[test.index]))
            {
                expected.push_back(squad->GetID());
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SelectedSquads(), expected);
        BindingHost::ForceUnbind(*portrait);
    }
}

TEST_F(MultiSelectPortraitTest, AGarrisonedSquadShowsTheUnloadCursorAndAClickUnloadsIt)
{
    Squad* outside = MakeSquad(0.0f);
    Squad* inside = MakeSquad(10.0f);
    Entity* house = MakeEntity(sim.blueprints.Make("bunker", {}), 20.0f);
    // Garrisoning has two sides that must agree: the house's hold lists the squad's ID here, and
    // the squad's own extension names the house further down.
    simtest::Install<HoldingSquads>(*house->GetController()).held = {inside->GetID()};
    SquadController& controller = *inside->GetController();
    auto holdable = std::make_unique<SquadHoldableExt>(controller);
    // Kept before the move into the controller, which owns the extension from then on.
    SquadHoldableExt* held = holdable.get();
    // Removes an extension with the same ID first, so that the new one takes its place.
    controller.RemoveExtension(held->GetExtensionID());
    controller.AddExtension(std::move(holdable));
    held->SetHold(house, SquadHoldableExt::HS_Held);

    // The selection order puts the squad outside on portrait 0 and the garrisoned one on portrait
    // 1.
    TestPortrait* free = Portrait(0);
    TestPortrait* garrisoned = Portrait(1);
    SelectSquads({outside, inside});
    Frame();
    ASSERT_TRUE(garrisoned->IsBound());
    EXPECT_FALSE(free->CanUnload());
    EXPECT_TRUE(garrisoned->CanUnload());

    const Dictionary::Key unload =
        Dictionary::Instance().GetKey(BindingMultiSelectPortrait::kUnloadCursor);
    free->GetButton()->OnRollOver();
    // Hovering a squad that cannot unload sets no cursor, so the key stays INVALID.
    EXPECT_EQ(host.GetHoverCursorKey(), Dictionary::Key::INVALID);
    free->GetButton()->OnRollOut();
    garrisoned->GetButton()->OnRollOver();
    EXPECT_EQ(host.GetHoverCursorKey(), unload);
    EXPECT_TRUE(garrisoned->IsCursorOverrideSet());
    garrisoned->GetButton()->OnRollOut();
    EXPECT_EQ(host.GetHoverCursorKey(), Dictionary::Key::INVALID);
    EXPECT_FALSE(garrisoned->IsCursorOverrideSet());

    // Leaving the card while hovered gives the cursor back too.
    garrisoned->GetButton()->OnRollOver();
    // Here no roll-out arrives, so the unbinding itself has to take the cursor back; otherwise the
    // host would keep the unload cursor.
    BindingHost::ForceUnbind(*garrisoned);
    EXPECT_EQ(host.GetHoverCursorKey(), Dictionary::Key::INVALID);
    // Binds the portrait again, since Press needs its button.
    Frame();

    // The click unloads the squad from its hold, which has no squad: the hold's order.
    Press(*garrisoned, Plat::Key_None);
    EXPECT_EQ(recorded.Codes(), (std::vector<uint32_t>{23}));

    // A right-button press counts only over the portrait; it unloads and then selects the
    // squad alone.
    SelectInGame({outside, inside});
    Plat::InputEvent press;
    press.type = Plat::InputEvent_KeyPress;
    press.device = Plat::InputDevice_Mouse;
    press.key = Plat::Key_MouseRight;
    auto& recording = static_cast<RecordingMovieView&>(*view);
    // The movie is asked whether the pointer is over the portrait. With the answer false, even a
    // right-button press is left for others.
    recording.SetAnswer("Receive_GetMouseOver", GFxStoredValue::Bool(false));
    EXPECT_FALSE(garrisoned->HandleInput(&press));
    recording.SetAnswer("Receive_GetMouseOver", GFxStoredValue::Bool(true));
    Plat::InputEvent left = press;
    left.key = Plat::Key_MouseLeft;
    // Over the portrait, a left-button press is still not taken here; left clicks arrive through
    // the button's OnPress.
    EXPECT_FALSE(garrisoned->HandleInput(&left));
    EXPECT_TRUE(garrisoned->HandleInput(&press));
    Frame();
    // The first 23 comes from the click above, the second from the right-button press.
    EXPECT_EQ(recorded.Codes(), (std::vector<uint32_t>{23, 23}));
    EXPECT_EQ(SelectedSquads(), (std::vector<uint32_t>{inside->GetID()}));

    // A squad gone between the frame and the click is skipped.
    garrisoned->SetSquadID(987654);
    // Both handlers are called directly with an ID no squad here has. No Frame comes between,
    // which could give the portrait its real squad back. The count of commands stays at two.
    garrisoned->Execute(*context);
    garrisoned->OnWidgetPressed(*context, 0);
    EXPECT_EQ(recorded.Codes().size(), 2u);
}

TEST_F(MultiSelectPortraitTest, AClickDuringTargetingPicksTheSquadAndKeepsTheTargeting)
{
    Squad* a = MakeSquad(0.0f);
    Squad* b = MakeSquad(10.0f);
    TestPortrait* second = Portrait(1);
    // A plain binding is enough to stand for the one that is choosing a target.
    auto* targeting = new Binding(&host);
    host.AddBinding(targeting);
    SelectInGame({a, b});
    SelectSquads({a, b});
    Frame();
    // Set after the frame has bound the portrait, so that the press happens while targeting is
    // under way.
    host.SetTargetingBinding(targeting);
    Press(*second, Plat::Key_None);
    EXPECT_EQ(host.GetTargetingBinding(), targeting) << "the portrait keeps the targeting";
    // The click is turned into a pick of the squad's first member, left unconsumed for the
    // targeting to use.
    EXPECT_EQ(host.GetPick().entityId, First(b));
    EXPECT_EQ(host.GetPick().consumed, 0);
    EXPECT_EQ(SelectedSquads().size(), 2u) << "the selection stays";
    // Cleared so that no targeting is in progress when the fixture is torn down.
    host.SetTargetingBinding(nullptr);
}

TEST_F(MultiSelectPortraitTest, TheHighlightMarksTheSubSelectedSquadsAndTheBarTheirHealth)
{
    Squad* a = MakeSquad(0.0f);
    Squad* b = MakeSquad(10.0f);
    TestPortrait* first = Portrait(0);
    TestPortrait* second = Portrait(1);
    // Both squads are selected but only b is sub-selected, so only the second highlight may show.
    SelectSquads({a, b}, {b});
    Frame();
    ASSERT_NE(first->GetHighlight(), nullptr);
    ASSERT_NE(second->GetHighlight(), nullptr);
    EXPECT_FALSE(first->GetHighlight()->IsVisible());
    EXPECT_TRUE(second->GetHighlight()->IsVisible());
    ASSERT_NE(first->GetHealthBar(), nullptr);
    float current = 0.0f;
    float maximum = 0.0f;
    // The bar shows exactly when GetSquadHealthTotals succeeds for the squad, so the test holds
    // whether or not the fixture's squads have health.
    EXPECT_EQ(first->GetHealthBar()->IsVisible(), GetSquadHealthTotals(a, current, maximum));
}

TEST_F(MultiSelectPortraitTest, ThePortraitShowsTheSquadsIconNameAndLevel)
{
    // Supplies the text for the tooltip's second line; %1% is replaced by the level.
    ASSERT_TRUE(hudbindingtest::LoadStringTable("9086247\tLevel %1%\n", "miniportraits"));
    const PropertyBagGroup* blueprint = sim.blueprints.Make(
        "sbps\\vanguard", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, BGT_Squad);
    auto ui = std::make_unique<SquadUIExtInfo>();
    ui->iconName = "vanguard";
    ui->textureFolder = "ui/icons/";
    ui->squadName = LocString(u"Vanguard");
    // Make returns a const blueprint, so the cast is needed to add the bag. It is added before the
    // squad is spawned from the blueprint.
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(SquadUIExtInfo::kKey, std::move(ui));
    Squad* plain = MakeSquad(0.0f);
    Squad* vanguard = hudbindingtest::SpawnMirroredSquad(sim, mirror, blueprint, trooper,
                                                         commandcardtest::kLocal, 1, 10.0f);
    auto& leveling = simtest::Install<SquadLevelingExt>(*vanguard->GetController());
    SetLevelingLevel(3, leveling);  // capped by the level table, a single digit

    TestPortrait* first = Portrait(0);
    TestPortrait* second = Portrait(1);
    // The plain squad comes first, so the vanguard gets index 1, which the movie path below names
    // mini_portrait01.
    SelectSquads({plain, vanguard});
    Frame();
    ASSERT_NE(second->GetButton(), nullptr);
    const std::vector<std::vector<GFxStoredValue>> loads = hudbindingtest::RecordedCalls(
        *view, "Receive_LoadMovie", "/main_panel/multi_select/mini_portrait01/up/image");
    ASSERT_FALSE(loads.empty());
    ASSERT_FALSE(loads.back().empty());
    // The last load counts. Its path joins the texture folder "ui/icons/", the part "icon_squads/"
    // and the icon name "vanguard".
    EXPECT_EQ(loads.back()[0].GetString(), "img://ui/icons/icon_squads/vanguard");
    EXPECT_EQ(second->GetButton()->GetTooltip().GetText1(), LocString(u"Vanguard"));
    // The expected digit is u'0' plus the level, which works only for 0 to 9. The level is read
    // back from the extension because SetLevelingLevel may have capped the 3 that was asked for.
    const std::u16string level =
        u"Level " + std::u16string(1, static_cast<char16_t>(u'0' + leveling.GetLevel()));
    EXPECT_EQ(second->GetButton()->GetTooltip().GetText2(), LocString(level.c_str()));
    ASSERT_NE(first->GetButton(), nullptr);
    EXPECT_FALSE(first->GetButton()->GetTooltip().HasContent()) << "no squad data, no tooltip";
    // Unloaded by name, as the next test loads a table under the same name.
    Localizer::ResUnload("miniportraits");
}

// In the survival mode a hero squad's level comes from the running match's hero record of its
// squad blueprint; a squad no record names shows no level then, its own levelling
// notwithstanding; outside the survival mode the levelling counts again.
TEST_F(MultiSelectPortraitTest, ASurvivalHeroShowsTheLevelOfItsHeroRecord)
{
    ASSERT_TRUE(hudbindingtest::LoadStringTable("9086247\tLevel %1%\n", "miniportraits"));
    const PropertyBagGroup* blueprint = sim.blueprints.Make(
        "sbps\\hero", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, BGT_Squad);
    auto ui = std::make_unique<SquadUIExtInfo>();
    ui->iconName = "hero";
    ui->squadName = LocString(u"Hero");
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(SquadUIExtInfo::kKey, std::move(ui));
    Squad* hero = hudbindingtest::SpawnMirroredSquad(sim, mirror, blueprint, trooper,
                                                     commandcardtest::kLocal, 1, 10.0f);
    auto& leveling = simtest::Install<SquadLevelingExt>(*hero->GetController());
    SetLevelingLevel(1, leveling);

    BastionState state{BastionTuning()};
    // Experience is given to the record, and the level expected is read back from it, so the test
    // does not depend on the numbers in the levelling table.
    state.GetPlayerHeroRecord(2)->SetExperience(650.0f);
    const auto text = [](int32_t level)
    { return u"Level " + std::u16string(1, static_cast<char16_t>(u'0' + level)); };
    // The record's level by the loaded levelling table; while the survival mode is on, only a
    // record of the squad's blueprint gives a level at all.
    const int32_t recordLevel = state.GetPlayerHeroRecord(2)->GetLevel();
    BastionManager::Create();
    TestPortrait* portrait = Portrait(0);
    SelectSquads({hero});
    // Runs a frame and reads the level text. Without a button it returns "?", which matches no
    // expected text, so a portrait that is not bound fails the case.
    const auto shown = [&]
    {
        Frame();
        return portrait->GetButton() != nullptr ? portrait->GetButton()->GetTooltip().GetText2()
                                                : LocString(u"?");
    };
    struct Case
    {
        const char* name;
        bool survival;
        const PropertyBagGroup* recordBlueprint;
        std::u16string level;
    };
    // The second case points the record at the trooper blueprint, so the hero has no record and
    // the text is empty. The third names the hero's blueprint again but turns the mode off, so the
    // squad's own level is expected.
    const Case cases[] = {
        {"the hero's record", true, blueprint, text(recordLevel)},
        {"no record of the squad", true, trooper, u""},
        {"outside the survival mode", false, blueprint,
         text(static_cast<int32_t>(leveling.GetLevel()))},
    };
    // The same portrait serves all cases, so its tooltip has to follow the change of mode and
    // record from frame to frame, back to an empty text included.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.GetPlayerHeroRecord(2)->SetBlueprint(c.recordBlueprint);
        // The mode has two parts that are switched together: the manager's flag and the active
        // state, which is null outside the mode.
        BastionManager::Instance()->SetActive(c.survival);
        BastionState::SetActive(c.survival ? &state : nullptr);
        EXPECT_EQ(shown(), LocString(c.level.c_str()));
    }
    // The active state points at a local object, so it is cleared before that object goes out of
    // scope.
    BastionState::SetActive(nullptr);
    BastionManager::Destroy();
    Localizer::ResUnload("miniportraits");
}

TEST(MovieIndexTest, IndicesFromMovieEventsAreWholeNumbersInRange)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int32_t value;
    };
    // The limit 8 is exclusive: "7" is the last index accepted. Signs, leading spaces and trailing
    // letters are refused, and so is 99999999999, which does not fit in an int32_t.
    const Case cases[] = {
        {"0", true, 0},       {"7", true, 7},    {"8", false, -1},  {"-1", false, -1},
        {"", false, -1},      {"3x", false, -1}, {" 3", false, -1}, {"99999999999", false, -1},
        {"/main", false, -1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        // Starts at -1, the value expected after each refusal, so a refused text must not leave a
        // partly read number such as the 3 of "3x".
        int32_t value = -1;
        EXPECT_EQ(ParseMovieIndex(test.text, 8, value), test.parsed);
        EXPECT_EQ(value, test.value);
    }
    int32_t untouched = -1;
    // Null text is refused like any other text that is no index.
    EXPECT_FALSE(ParseMovieIndex(nullptr, 8, untouched));
}
}  // namespace

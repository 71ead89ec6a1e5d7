// The order action: plain orders, drags to face, the facing arrow and who may face.
#include "game/gamemodui/bindings/orderdragsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/platform/window.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "worldviewfixture.h"

namespace
{
using worldviewtest::Fixture;
using Log = std::vector<std::string>;

// The world view fixture with one squad of two already selected and the order action under test. A
// test sets what the cursor meets through the selection, feeds events in with Send and compares
// the text from Flush with the orders it expects.
struct OrderFixture : Fixture
{
    OrderFixture()
    {
        ours = Squad(kOwn, 2, 10.0f);
        selection.Select(VisualsOf(ours));
        // Each ID brings its own leading space, so the text follows the verb directly: members 7
        // and 8 give " 7 8", and an order on them reads "target 7 8".
        who = " " + std::to_string(ours->GetMembers()[0]->GetID()) + " " +
              std::to_string(ours->GetMembers()[1]->GetID());
    }
    // Tells whether the order action consumed the event. Only a press or release carries the right
    // button; a move carries no key.
    bool Send(Plat::InputEventType type, float x, float y)
    {
        const Plat::InputKey key =
            type == Plat::InputEvent_MouseMove ? Plat::Key_None : Plat::Key_MouseRight;
        return Deliver(Event(type, key, x, y),
                       [this](const Plat::InputEvent& e) { return order.OnInput(e); });
    }

    // Built from the base fixture's context, which exists before this member does. Changes a test
    // makes to that context later still reach the action, as with leaveModes in the HUD test.
    OrderDragSM order{context};
    UISquad* ours = nullptr;
    std::string who;
};

// The ground under the cursor lies 100 units per screen width from the world's centre.
TEST(OrderDragSM, AShortDragOrdersAtThePressALongOneFacesTheDrag)
{
    struct Case
    {
        const char* what;
        float toX, toY;
        bool groundAtRelease;
        // Read after the move and before the release: 2 while the drag is still short, 3 once it
        // has passed the threshold.
        int32_t stateBeforeRelease;
        // The first @ stands for the selected members and is filled in by the loop; the second
        // belongs to the ground position and stays.
        const char* order;
    };
    // The rows close in on the threshold from both sides: 0.04 of the screen still counts as a
    // click, 0.06 is a drag on either axis. Both drags cover 6 ground units but are expected as
    // 10,0 and 0,-10, so the facing in the text is not the raw distance. In each row the order's
    // position is the press at 0,0, not the release.
    const Case cases[] = {
        {"a click", 0.5f, 0.5f, true, 2, "target@ @0,0"},
        {"0.04 of the screen", 0.54f, 0.5f, true, 2, "target@ @0,0"},
        {"0.06 along x", 0.56f, 0.5f, true, 3, "move@ @0,0 facing 10,0"},
        {"0.06 along y", 0.5f, 0.44f, true, 3, "move@ @0,0 facing 0,-10"},
        {"released off the world", 0.56f, 0.5f, false, 3, "target@ @0,0"},
    };
    for (const Case& c : cases)
    {
        OrderFixture f;
        ASSERT_TRUE(f.Send(Plat::InputEvent_KeyPress, 0.5f, 0.5f)) << c.what;
        EXPECT_EQ(f.order.GetState(), OrderDragSM::kPressedWithFacing) << c.what;
        f.Send(Plat::InputEvent_MouseMove, c.toX, c.toY);
        EXPECT_EQ(f.order.GetState(), c.stateBeforeRelease) << c.what;
        // Changed only after the drag has begun, so the last row reaches state 3 and then finds no
        // ground to face at the release. It falls back to the plain order at the press point.
        f.selection.groundHit = c.groundAtRelease;
        EXPECT_TRUE(f.Send(Plat::InputEvent_KeyRelease, c.toX, c.toY)) << c.what;
        EXPECT_FALSE(f.order.IsActive()) << c.what;
        std::string expected = c.order;
        // Replaces one character only, so "target@ @0,0" keeps the @ of its position.
        expected.replace(expected.find('@'), 1, f.who);
        EXPECT_EQ(f.Flush(), Log{expected}) << c.what;
    }
}

TEST(OrderDragSM, APressOnAUnitTargetsItsSquad)
{
    OrderFixture f;
    UISquad* enemy = f.Squad(Fixture::kEnemy, 1, 30.0f);
    f.selection.pointed = f.VisualOf(enemy);
    ASSERT_TRUE(f.Send(Plat::InputEvent_KeyPress, 0.5f, 0.5f));
    EXPECT_FALSE(f.order.IsTargetInSelection());
    // With nothing under the cursor at the release, the order can name the enemy squad only if the
    // action kept the target from the press.
    f.selection.pointed = nullptr;
    ASSERT_TRUE(f.Send(Plat::InputEvent_KeyRelease, 0.5f, 0.5f));
    EXPECT_EQ(f.Flush(), Log{"target" + f.who + " s" + std::to_string(enemy->GetID())});
}

TEST(OrderDragSM, APressOnNothingTargetableIsNotConsumed)
{
    OrderFixture f;
    f.selection.groundHit = false;
    EXPECT_FALSE(f.Send(Plat::InputEvent_KeyPress, 0.5f, 0.5f));
    EXPECT_FALSE(f.order.IsActive());
    // The refused press left the action idle, so the matching release is not consumed either and
    // stays free for other handlers.
    EXPECT_FALSE(f.Send(Plat::InputEvent_KeyRelease, 0.5f, 0.5f));
    EXPECT_EQ(f.requests.GetQueue().GetCount(), 0u);
}

TEST(OrderDragSM, WhoMayBeGivenAFacing)
{
    struct Case
    {
        const char* what;
        int32_t gameType;
        uint32_t owner;
        bool local;
        uint8_t mobile;
        uint8_t capabilityOne;
        // Handed straight to CanOrderWithFacing, since this test sends no press that could set a
        // target.
        bool targetInSelection;
        bool expected;
    };
    // With game type 0 the squad must be mobile and belong to the local player, and capability 1
    // rules a facing out unless the target is in the selection itself. Game types 0x20 and 0x40
    // lift these conditions: the 0x20 row passes with an immobile enemy squad of capability 1.
    const Case cases[] = {
        {"mobile", 0, Fixture::kOwn, true, 1, 0, false, true},
        {"not mobile", 0, Fixture::kOwn, true, 0, 0, false, false},
        {"capability one", 0, Fixture::kOwn, true, 1, 1, false, false},
        {"capability one onto itself", 0, Fixture::kOwn, true, 1, 1, true, true},
        {"another player's", 0, Fixture::kEnemy, true, 1, 0, false, false},
        {"no local player", 0, Fixture::kOwn, false, 1, 0, false, false},
        {"survival: anything", 0x20, Fixture::kEnemy, true, 0, 1, false, true},
        {"survival, other bit", 0x40, Fixture::kOwn, true, 0, 0, false, true},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        f.context.gameType = c.gameType;
        if (!c.local)
        {
            f.context.localPlayer = nullptr;
        }
        UISquad* squad = f.Squad(c.owner, 1, 0.0f);
        // Every snapshot slot gets the same values, so the answer does not depend on which slot
        // the query reads.
        for (uint32_t slot = 0; slot < UISnapshotSlots::kSlotCount; ++slot)
        {
            squad->GetWriteStateAt(slot).mobile = c.mobile;
            squad->GetWriteStateAt(slot).capability = c.capabilityOne;
        }
        UISquadGroupTemp group;
        group.Add(squad);
        const OrderDragSM order(f.context);
        EXPECT_EQ(order.CanOrderWithFacing(group, c.targetInSelection), c.expected) << c.what;
    }
}

// A pointer that reaches a HUD movie before the drag threshold ends every mode of the world
// view and gives the plain order at once.
TEST(OrderDragSM, ThePointerOnTheHUDTurnsThePressIntoAPlainOrder)
{
    // A client area of 1000 x 1000 turns screen fractions into pixels simply: the 400 x 300 stage
    // ends at 0.4 across and 0.3 down.
    ASSERT_TRUE(Plat::Window::SetClientSize(1000, 1000));
    SFMovieManager::Create();
    SFMovieManager* movies = SFMovieManager::Instance();
    {
        // A HUD movie over the top left corner (its 400 x 300 stage).
        GFxPtr<RecordingMovieDef> definition(
            GFxNew<RecordingMovieDef>("movie.uid", 400.0f, 300.0f));
        auto* view = static_cast<RecordingMovieView*>(definition->CreateInstance(true));
        // The movie says yes to every hit test, so the press and the move differ only in where the
        // cursor lies.
        view->SetAnswer("Receive_HitTest", GFxStoredValue::Bool(true));
        movies->AddMovie(new SFMovie(view, "hud"), 1);
        // Gives up the reference that came with CreateInstance; the movie keeps the view alive
        // from here on.
        view->Release();
        movies->Update(0.0f);

        OrderFixture f;
        std::vector<int32_t> left;
        f.context.leaveModes = [&left](int32_t modes) { left.push_back(modes); };
        // The movies see each event first, and one they consume never reaches the order action.
        // The action then learns of the HUD in Update, not from the event.
        const auto send = [&f, movies](Plat::InputEventType type, float x, float y)
        {
            const Plat::InputKey key =
                type == Plat::InputEvent_MouseMove ? Plat::Key_None : Plat::Key_MouseRight;
            return f.Deliver(Fixture::Event(type, key, x, y),
                             [&f, movies](const Plat::InputEvent& e)
                             { return movies->HandleInput(e, false) || f.order.OnInput(e); });
        };
        // Pixel 437.5 across is just right of the stage, so the press goes to the world.
        ASSERT_TRUE(send(Plat::InputEvent_KeyPress, 0.4375f, 0.25f));
        ASSERT_FALSE(movies->DidLastInputHitMovie());
        f.order.Update();
        EXPECT_EQ(f.order.GetState(), OrderDragSM::kPressedWithFacing);
        EXPECT_TRUE(movies->IsInputSuspended());
        send(Plat::InputEvent_MouseMove, 0.3984375f, 0.25f);  // 0.04 of the screen, onto the HUD
        EXPECT_TRUE(movies->DidLastInputHitMovie());
        // The move to pixel 398.4 lies on the stage but is still below the drag threshold, so this
        // update gives the order without waiting for a release and lets the movies have input
        // again.
        f.order.Update();
        EXPECT_EQ(left, std::vector<int32_t>{31});
        EXPECT_FALSE(f.order.IsActive());
        EXPECT_FALSE(movies->IsInputSuspended());
        // The position is that of the press: (0.4375 - 0.5) * 100 = -6.25 and (0.25 - 0.5) * 100 =
        // -25. The place of the move would have given about -10 across.
        EXPECT_EQ(f.Flush(), Log{"target" + f.who + " @-6,-25"});
    }
    // The block above has closed, so the fixture and its order action are gone before the manager
    // they used.
    SFMovieManager::Destroy();
}

// The arrow exists while a facing is dragged: the tuning's move arrow without an arc for a
// selection of several objects, the squad's own arrow with its weapon's arc for one.
TEST(OrderDragSM, TheFacingArrowFollowsTheDrag)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "squad_type = { \"line\" }\n");
    folder.Write("Tuning/tuning.attr",
                 "ui = { move_facing_arrow = \"ui\\area_outlines\\shapes\\arrow\\move\" }\n");
    folder.Write("ui/area_outlines/shapes/arrow/move.attr", "area_outline_arrow_bag = {}\n");
    folder.Write("ui/area_outlines/shapes/arrow/heavy.attr", "area_outline_arrow_bag = {}\n");
    // Written with slashes and capitals but looked up below as sbps\heavy, in lower case with a
    // backslash.
    folder.Write("SBPs/heavy.attr",
                 "squad_loadout_ext = {}\nsquad_formation_ext = {}\n"
                 "squad_ui_ext = { facing_arrow = \"ui\\area_outlines\\shapes\\arrow\\heavy\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* moveArrow =
        database->GetGroup("ui\\area_outlines\\shapes\\arrow\\move");
    const PropertyBagGroup* heavyArrow =
        database->GetGroup("ui\\area_outlines\\shapes\\arrow\\heavy");
    ASSERT_NE(moveArrow, nullptr);
    ASSERT_NE(heavyArrow, nullptr);

    struct Case
    {
        const char* what;
        bool several;
        const PropertyBagGroup* arrow;
        int32_t arcFlag;
        float range;
    };
    const Case cases[] = {
        {"several objects", true, moveArrow, 0, 0.0f},
        {"one squad with a weapon arc", false, heavyArrow, 1, 35.0f},
    };
    for (const Case& c : cases)
    {
        OrderFixture f;
        // The squad of one object, made with the heavy blueprint and an armed first member.
        UIEntity* gunner =
            f.mirror.Entity(f.ours->GetMembers()[0]->GetID() + 100, f.selectable, f.mirror.own);
        UISquadState state;
        state.mobile = 1;
        // This squad belongs to the test and not to the fixture's mirror, so the test must also
        // free it in the right order at the end of the loop.
        auto heavy =
            std::make_unique<UISquad>(900, database->GetGroup("sbps\\heavy"), state, f.mirror.own);
        heavy->AddMember(gunner, true);
        // The gunner's weapon and the squad's mobility go into every slot, whichever one the
        // action reads. The 35 is the range the arrow must report for the single squad.
        for (uint32_t slot = 0; slot < UISnapshotSlots::kSlotCount; ++slot)
        {
            UIEntityState armed = gunner->GetStateAt(slot);
            armed.weapon = {nullptr, 35.0f, 45.0f, 30.0f};
            gunner->SetStateAt(slot, armed);
            heavy->GetWriteStateAt(slot).mobile = 1;
        }
        std::vector<Visual*> chosen{f.mirror.VisualOf(gunner)};
        if (c.several)
        {
            // The two members of the first squad and the gunner make three objects from two
            // squads, so no single squad's arrow applies.
            chosen = f.VisualsOf(f.ours);
            chosen.push_back(f.mirror.VisualOf(gunner));
        }
        f.selection.Select(chosen);

        ASSERT_TRUE(f.Send(Plat::InputEvent_KeyPress, 0.5f, 0.5f)) << c.what;
        // A press alone, even after an update, must not show an arrow; it appears with the first
        // update after the drag has passed the threshold.
        f.order.Update();
        EXPECT_EQ(f.order.GetFacingArrow(), nullptr) << c.what;
        f.Send(Plat::InputEvent_MouseMove, 0.6f, 0.5f);
        EXPECT_EQ(f.order.GetState(), OrderDragSM::kDraggingFacing) << c.what;
        f.order.Update();
        const auto* arrow = dynamic_cast<const AreaOutlineArrow*>(f.order.GetFacingArrow());
        ASSERT_NE(arrow, nullptr) << c.what;
        ASSERT_EQ(f.outlines.size(), 1u);
        EXPECT_EQ(arrow->GetGroup(), c.arrow) << c.what;
        EXPECT_EQ(arrow->GetArcFlag(), c.arcFlag) << c.what;
        EXPECT_EQ(arrow->GetRange(), c.range) << c.what;
        // The direction keeps the drag's length in ground units: (0.6 - 0.5) * 100 = 10, and 20
        // after the move to 0.7.
        EXPECT_FLOAT_EQ(arrow->GetDirection().x, 10.0f) << c.what;
        f.Send(Plat::InputEvent_MouseMove, 0.7f, 0.5f);
        f.order.Update();
        // Further dragging turns the same arrow object instead of making a new one, so the pointer
        // taken earlier stays good until the release.
        EXPECT_EQ(f.order.GetFacingArrow(), arrow) << c.what;
        EXPECT_FLOAT_EQ(arrow->GetDirection().x, 20.0f) << "not normalised";
        ASSERT_TRUE(f.Send(Plat::InputEvent_KeyRelease, 0.7f, 0.5f));
        EXPECT_EQ(f.order.GetFacingArrow(), nullptr);
        EXPECT_TRUE(f.outlines.empty()) << c.what;
        // The selected gunner is a member of the heavy squad, so the selection is emptied before
        // that squad is freed.
        f.selection.ClearSelection();
        heavy.reset();
    }
    FamilyManager::Destroy();
}
}  // namespace

// The click bindings of the world: picking up a wargear drop under the pointer and detonating
// one's own remotely detonated entity; each orders at the next frame and only while the pointer
// is still over the entity it was pressed on.
#include "game/gamemodui/bindings/bindingwargeardrop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemodui/bindings/bindingremotedetonate.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gamemodui/worldviewsm.h"
#include "selectionpanelbindingfixture.h"

namespace
{
using panelbindingtest::kLocal;
using panelbindingtest::kOther;

// Checks that a click becomes a single command on the following frame, for two bindings that share
// one host and one pointer. The fixture's hovered field says which entity lies under the pointer,
// Frame lets a binding attach to it or send what was clicked, and OnInput takes the events built
// by Click and tells whether they were consumed. The tests then read the sent commands from
// submitted. The order is hover, frame, input, frame: without the first frame nothing is bound to
// take the click.
Plat::InputEvent Click(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.key = key;
    return event;
}

// Both bindings are on the host in each test, so the blueprints have to keep them apart. The crate
// is not remotely detonated, so a press on a drop goes unconsumed, and the mine gets no drop
// extension, so a release on it does too. Members are initialised in the order they are declared,
// which sets hovered before the bindings whose callbacks read it.
class ClickBindingsTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    // An entity blueprint whose health data detonates it remotely or not.
    const PropertyBagGroup* Unit(const std::string& name, bool remotelyDetonated)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"health_ext"});
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        health->remotelyDetonated = remotelyDetonated;
        // The blueprint is handed back as const, so the cast is needed to add the health data once
        // it has been made.
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        return blueprint;
    }
    // A spawned wargear drop of nobody.
    Entity* Drop(float x)
    {
        // The owner is kOther, which shows that the local player can pick up a drop it does not
        // own.
        Entity* entity = hudbindingtest::SpawnMirroredEntity(sim, mirror, crate, kOther, x);
        // This extension is what makes the entity a drop; the rifle unit, spawned the same way
        // without it, binds nothing.
        simtest::Install<WargearDropExt>(*entity->GetController());
        return entity;
    }
    // The entity ids each sent command names.
    std::vector<uint32_t> Receivers() const
    {
        // Ids stay in sending order and are not merged, so an order sent twice shows up twice.
        std::vector<uint32_t> ids;
        for (const auto& command : submitted.commands)
        {
            for (const auto& receiver : command->GetReceivers())
            {
                ids.push_back(receiver.id);
            }
        }
        return ids;
    }

    uint32_t hovered = Entity::InvalidID;
    const PropertyBagGroup* crate = Unit("crate", false);
    const PropertyBagGroup* mine = Unit("mine", true);
    const PropertyBagGroup* rifle = Unit("rifle", false);
    // The callback reads hovered anew at each call, so a test moves the pointer by assigning the
    // field.
    BindingWargearDrop* drop = Add(new BindingWargearDrop(&host, [this] { return hovered; }));
    BindingRemoteDetonate* detonate =
        Add(new BindingRemoteDetonate(&host, [this] { return hovered; }));
};

TEST_F(ClickBindingsTest, AClickOnADropPicksItUpAtTheNextFrame)
{
    const Entity* item = Drop(10.0f);
    const Entity* plain = hudbindingtest::SpawnMirroredEntity(sim, mirror, rifle, kOther, 20.0f);
    hovered = plain->GetID();
    Frame();
    EXPECT_FALSE(drop->IsBound()) << "nothing to pick up";

    hovered = item->GetID();
    Frame();
    ASSERT_TRUE(drop->IsBound());
    EXPECT_EQ(drop->GetEntityId(), item->GetID());
    const Plat::InputEvent press = Click(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft);
    EXPECT_FALSE(host.OnInput(&press)) << "only the release picks up";
    // The right button is used here and the left one in the later tests; the release of either
    // counts as a click on a drop.
    const Plat::InputEvent release = Click(Plat::InputEvent_KeyRelease, Plat::Key_MouseRight);
    EXPECT_TRUE(host.OnInput(&release));
    EXPECT_TRUE(submitted.commands.empty()) << "ordered at the next frame";
    Frame();
    EXPECT_EQ(submitted.Codes(), (std::vector<uint32_t>{CMD_GrantWargear}));
    ASSERT_EQ(submitted.commands.size(), 1u);
    EXPECT_EQ(submitted.commands[0]->GetPlayerID(), kLocal);
    EXPECT_EQ(submitted.commands[0]->GetProcessType(), WorldCommand::PT_Immediate);
    EXPECT_EQ(Receivers(), (std::vector<uint32_t>{item->GetID()}));
    EXPECT_FALSE(drop->IsClicked());
    // The pointer still rests on the drop, so a click that outlived its order would send a second
    // command here.
    Frame();
    EXPECT_EQ(submitted.commands.size(), 1u) << "one click, one order";
}

// In the first half the binding never binds, so the release has nothing to act on. In the second
// it is bound and has taken the click, but the entity is no longer under the pointer when the
// order is due.
TEST_F(ClickBindingsTest, NoPickUpWhileTargetingOrAfterThePointerLeft)
{
    const Entity* item = Drop(10.0f);
    const Plat::InputEvent release = Click(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft);

    // Another binding targets: the drop binding is not even active.
    Binding targeting(&host);
    host.SetTargetingBinding(&targeting);
    hovered = item->GetID();
    Frame();
    EXPECT_FALSE(drop->IsBound());
    host.OnInput(&release);
    Frame();
    EXPECT_TRUE(submitted.commands.empty());
    // Lets the drop binding bind again, and takes the local binding off the host before it goes
    // out of scope.
    host.SetTargetingBinding(nullptr);

    // Clicked, then the pointer moves off before the next frame.
    Frame();
    ASSERT_TRUE(drop->IsBound());
    EXPECT_TRUE(host.OnInput(&release));
    hovered = Entity::InvalidID;
    Frame();
    EXPECT_TRUE(submitted.commands.empty());
    hovered = item->GetID();
    // Two frames are needed: the first can bind to the drop again, and the second would send the
    // order if the old click had survived.
    Frame();
    Frame();
    EXPECT_TRUE(submitted.commands.empty()) << "the click is dropped, not kept";
}

// The release ends the world view's drag and its order mode; it reaches the world view only
// while a drag selection runs.
TEST_F(ClickBindingsTest, TheClickOnADropLeavesTheWorldViewsModes)
{
    WorldViewContext services;
    UICreationContext creation;
    WorldViewSM view{services, creation};
    host.SetWorldView(&view);
    const Entity* item = Drop(10.0f);
    hovered = item->GetID();
    Frame();
    ASSERT_TRUE(drop->IsBound());
    const struct
    {
        int32_t mode;
        bool consumed;
        int32_t after;
    } cases[] = {
        {WorldViewSM::kModeOrder, true, WorldViewSM::kModeIdle},
        {WorldViewSM::kModeIdle, true, WorldViewSM::kModeIdle},
        {WorldViewSM::kModeDragSelect, false, WorldViewSM::kModeDragSelect},
    };
    // In order mode the release is consumed and the view falls back to idle; during a drag
    // selection the event is passed on and the mode stays. The click is noted either way, so the
    // three cases add up to three orders.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.mode);
        view.SetMode(test.mode);
        const Plat::InputEvent release = Click(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft);
        EXPECT_EQ(host.OnInput(&release), test.consumed);
        EXPECT_EQ(view.GetMode(), test.after);
        EXPECT_TRUE(drop->IsClicked());
        // Sends the order and clears the click, so the next case starts unclicked.
        Frame();
    }
    EXPECT_EQ(submitted.Codes(), (std::vector<uint32_t>(3, CMD_GrantWargear)));
    // The view is a local object and the fixture's host outlives it.
    host.SetWorldView(nullptr);
}

// Ownership and the blueprint's remote flag are both required, so the two failing cases each lack
// just one of them.
TEST_F(ClickBindingsTest, ALeftPressDetonatesOnlyOnesOwnRemoteEntities)
{
    struct Case
    {
        const char* what;
        const PropertyBagGroup* blueprint;
        uint32_t owner;
        // Expected in three places: whether the binding binds, whether it consumes the press and
        // whether the order is sent.
        bool destroyed;
    };
    const Case cases[] = {
        {"own remote mine", mine, kLocal, true},
        {"an enemy's mine", mine, kOther, false},
        {"own plain unit", rifle, kLocal, false},
    };
    float x = 0.0f;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The checks below compare the whole list, so the commands of the case before must go.
        submitted.commands.clear();
        // x grows before it is passed on, so the units stand at 10, 20 and 30, and earlier ones
        // stay in the world.
        const Entity* entity =
            hudbindingtest::SpawnMirroredEntity(sim, mirror, test.blueprint, test.owner, x += 10);
        hovered = entity->GetID();
        Frame();
        EXPECT_EQ(detonate->IsBound(), test.destroyed);
        const Plat::InputEvent release = Click(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft);
        EXPECT_FALSE(host.OnInput(&release)) << "a release detonates nothing";
        const Plat::InputEvent press = Click(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft);
        EXPECT_EQ(host.OnInput(&press), test.destroyed);
        Frame();
        EXPECT_EQ(submitted.Codes(),
                  test.destroyed ? std::vector<uint32_t>{CMD_Destroy} : std::vector<uint32_t>{});
        if (test.destroyed)
        {
            EXPECT_EQ(Receivers(), (std::vector<uint32_t>{entity->GetID()}));
            EXPECT_EQ(submitted.commands[0]->GetPlayerID(), kLocal);
        }
    }

    // Pressed on the mine, then off it before the next frame: nothing.
    submitted.commands.clear();
    const Entity* other = hudbindingtest::SpawnMirroredEntity(sim, mirror, mine, kLocal, 90.0f);
    hovered = other->GetID();
    Frame();
    const Plat::InputEvent press = Click(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft);
    EXPECT_TRUE(host.OnInput(&press));
    // The press has already been consumed, so it is the check at the frame that has to stop the
    // order.
    hovered = Entity::InvalidID;
    Frame();
    EXPECT_TRUE(submitted.commands.empty());
}
}  // namespace

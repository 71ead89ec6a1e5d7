// The unload button: when it shows (bunkers, transports, the survival hero in a hold) and the
// orders its press gives.
#include "game/gamemodui/bindings/bindingunloadbutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "commandcardfixture.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using commandcardtest::CommandCardFixture;
using commandcardtest::kLocal;

// A hold that holds the squads the test names.
class HoldingSquads : public HoldExt
{
public:
    explicit HoldingSquads(EntityController& controller) : HoldExt(controller) {}
    std::vector<uint32_t> GetHeldSquadIDs() const override { return held; }
    bool HasHeldSquad() const override { return !held.empty(); }
    bool IsSquadHeld(const Squad& squad) const override
    {
        return std::find(held.begin(), held.end(), squad.GetID()) != held.end();
    }
    std::vector<uint32_t> held;
};

// The button with the test's selection.
class TestUnload : public BindingUnloadButton
{
public:
    TestUnload(BindingHost* host, NewSelectionCL* selection)
        : BindingUnloadButton(0, host, kAbilityRowFormat), m_selection(selection)
    {
        SetPanelSlot(SelectionPanel::kPanelSlot);
    }

protected:
    NewSelectionCL* GetSelection() const override { return m_selection; }

private:
    NewSelectionCL* m_selection;
};

class UnloadButtonTest : public CommandCardFixture
{
protected:
    HoldingSquads& MakeHold(Entity& entity, std::vector<uint32_t> held)
    {
        HoldingSquads& hold = simtest::Install<HoldingSquads>(*entity.GetController());
        hold.held = std::move(held);
        return hold;
    }
    std::vector<uint32_t> SelectedSquads()
    {
        selection.Update();
        return selection.GetSelectedSquadIDs();
    }

    ControlGroups groups;
    NewSelectionCL selection{nullptr, nullptr, nullptr, &mirror.world, groups};
    TestUnload button{&host, &selection};
    const PropertyBagGroup* bunkerBlueprint = sim.blueprints.Make("bunker", {});
};

// A bunker shows the button while a squad it can see is inside and it is not hostile.
TEST_F(UnloadButtonTest, BunkersShowItWhileTheirVisibleOccupantsCanLeave)
{
    Squad* ours = MakeSquad(0.0f);
    Squad* theirs = MakeSquad(5.0f, 1, simtest::kEnemy);
    Entity* own = MakeEntity(bunkerBlueprint, 10.0f);
    Entity* empty = MakeEntity(bunkerBlueprint, 20.0f);
    Entity* hostile = MakeEntity(bunkerBlueprint, 30.0f, simtest::kEnemy);
    MakeHold(*own, {ours->GetID()});
    MakeHold(*empty, {});
    MakeHold(*hostile, {theirs->GetID()});
    struct Case
    {
        const char* what;
        const Entity* selected;
        bool active;
    };
    const Case cases[] = {
        {"our bunker with a squad inside", own, true},
        {"an empty bunker", empty, false},
        {"an enemy bunker whose occupants we cannot see", hostile, false},
        {"a unit without a hold", sim.world.GetEntityFromID(First(ours)), false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Select({test.selected->GetID()});
        EXPECT_EQ(button.IsActive(*context), test.active);
    }

    // The press unloads the hold (command 23) and keeps the unloaded squad selected.
    Select({own->GetID()}, {First(ours)});
    button.Execute(*context);
    EXPECT_EQ(recorded.Codes(), (std::vector<uint32_t>{23}));
    EXPECT_EQ(SelectedSquads(), (std::vector<uint32_t>{ours->GetID()}));
}

// A transport squad carrying units shows the button; the press sends command 58 to the
// selected squads and keeps a single one selected.
TEST_F(UnloadButtonTest, TransportsUnloadTheirPassengers)
{
    Squad* passengers = MakeSquad(0.0f);
    Squad* transport = MakeSquad(10.0f);
    MakeHold(*sim.world.GetEntityFromID(First(transport)), {passengers->GetID()});
    Squad* walkers = MakeSquad(20.0f);
    Select({First(walkers)});
    EXPECT_FALSE(button.IsActive(*context));
    Select({First(transport)});
    EXPECT_TRUE(button.IsActive(*context));

    button.Execute(*context);
    ASSERT_EQ(recorded.Codes(), (std::vector<uint32_t>{58}));
    ASSERT_EQ(recorded.commands[0]->GetReceiverCount(), 1u);
    EXPECT_EQ(SelectedSquads(), (std::vector<uint32_t>{transport->GetID()}));
}

// The button finds its clip with the unload icon and tooltip, and hides the casting clip.
TEST_F(UnloadButtonTest, BindsTheUnloadIcon)
{
    ASSERT_TRUE(button.Bind());
    ASSERT_NE(button.GetButton(), nullptr);
    EXPECT_EQ(button.GetButton()->GetClipPath(), "/ability_btn00");
    EXPECT_EQ(button.GetButton()->GetStatePath(SFButton::State_Up).empty(), false);
    ASSERT_NE(button.GetCastingClip(), nullptr);
    EXPECT_FALSE(button.GetCastingClip()->IsVisible());
    EXPECT_STREQ(button.GetHotkeyName(), "unload");
    button.Unbind();
    EXPECT_EQ(button.GetButton(), nullptr);
}

// In a survival game the button follows the local hero alone: shown while the hero sits in a
// hold, whatever is selected; the press unloads the hero's hold and selects the hero.
TEST_F(UnloadButtonTest, TheSurvivalHeroLeavesItsHold)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hero\" }\n");
    folder.Write("EBPs/hero.attr", "type_ext = { unit_type_list = { \"hero\" } }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    const PropertyBagGroup* heroBlueprint =
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\hero");
    ASSERT_NE(heroBlueprint, nullptr);
    sim.rules.gameType = 32;

    Squad* hero = MakeSquad(0.0f, 1, kLocal, heroBlueprint);
    Entity* house = MakeEntity(bunkerBlueprint, 10.0f);
    MakeHold(*house, {hero->GetID()});
    SquadController& controller = *hero->GetController();
    auto holdable = std::make_unique<SquadHoldableExt>(controller);
    SquadHoldableExt* held = holdable.get();
    controller.RemoveExtension(held->GetExtensionID());
    controller.AddExtension(std::move(holdable));
    Squad* other = MakeSquad(20.0f);

    Select({First(other)});
    EXPECT_FALSE(button.IsActive(*context));
    held->SetHold(house, SquadHoldableExt::HS_Held);
    // Inside the hold the hero is despawned; it is still the local hero.
    ASSERT_TRUE(sim.world.DespawnEntity(*sim.world.GetEntityFromID(First(hero))));
    ASSERT_EQ(FindLocalBastionHeroSquad(*context), hero);
    EXPECT_TRUE(button.IsActive(*context));

    button.Execute(*context);
    EXPECT_EQ(recorded.Codes(), (std::vector<uint32_t>{23}));
    EXPECT_EQ(SelectedSquads(), (std::vector<uint32_t>{hero->GetID()}));
    sim.rules.gameType = 0;
    FamilyManager::Destroy();
}
}  // namespace

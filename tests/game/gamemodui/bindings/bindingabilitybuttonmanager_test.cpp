// The command card's ability rows: which abilities get buttons, where each button lands, the
// extra buttons beside the abilities, and the global row.
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "commandcardfixture.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modblueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemodui/bindings/bindingabilitybutton.h"
#include "game/gamemodui/bindings/bindingbuildbutton.h"
#include "game/gamemodui/bindings/bindingcommandbutton.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using commandcardtest::CommandCardFixture;

// An extra button that is shown while the test says so.
class ShownButton : public BindingCommandButton
{
public:
    explicit ShownButton(BindingHost* host)
        : BindingCommandButton(0, host, BindingCommandButton::kAbilityRowFormat)
    {
        SetPanelSlot(SelectionPanel::kPanelSlot);
    }
    bool IsActive(const BindingUpdateContext&) override { return shown; }
    bool Bind() override
    {
        ++binds;
        return SetupButton("icon_abilities/misc/extra");
    }
    bool shown = true;
    int binds = 0;
};

class AbilityButtonManagerTest : public CommandCardFixture
{
protected:
    // One frame of the manager as the host runs it.
    void Frame() { BindingHost::UpdateActivity(manager, *context); }
    ShownButton* AddExtra()
    {
        auto button = std::make_unique<ShownButton>(&host);
        ShownButton* kept = button.get();
        manager.AddExtraButton(std::move(button));
        return kept;
    }
    // The slot of each ability button by ability name, in the order of `names`.
    std::vector<int32_t> SlotsOf(const std::vector<const PropertyBagGroup*>& list) const
    {
        std::vector<int32_t> slots;
        for (const PropertyBagGroup* ability : list)
        {
            int32_t slot = -1;
            for (const BindingAbilityButton* button : manager.GetAbilityButtons())
            {
                if (button->GetAbility() == ability)
                {
                    slot = button->GetSlot();
                }
            }
            slots.push_back(slot);
        }
        return slots;
    }

    BindingAbilityButtonManager manager{&host};
};

// Buttons sort by preferred slot (ties by ability group), move right to their preferred slot
// as far as the buttons after them leave room, and never left of the next free slot. Extra
// buttons (preferred slot 0) sort before the abilities.
TEST_F(AbilityButtonManagerTest, ButtonsLandAtTheirPreferredSlotsAsRoomAllows)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> iconIndices;
        int extras;
        std::vector<int32_t> abilitySlots;
        std::vector<int32_t> extraSlots;
    };
    const Case cases[] = {
        {"seven at icon index 0 fill the row", {0, 0, 0, 0, 0, 0, 0}, 0, {0, 1, 2, 3, 4, 5, 6}, {}},
        {"an eighth runs past the last clip",
         {0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {0, 1, 2, 3, 4, 5, 6, 7},
         {}},
        {"two at index 6: the first is pulled back", {6, 6}, 0, {5, 6}, {}},
        {"two extra buttons before an ability at index 5", {5}, 2, {5}, {0, 1}},
        {"extra buttons and abilities share the row", {0, 3}, 1, {1, 3}, {0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        BindingAbilityButtonManager fresh(&host);
        std::vector<ShownButton*> extras;
        for (int i = 0; i < test.extras; ++i)
        {
            auto button = std::make_unique<ShownButton>(&host);
            extras.push_back(button.get());
            fresh.AddExtraButton(std::move(button));
        }
        std::vector<const PropertyBagGroup*> list;
        for (const int32_t index : test.iconIndices)
        {
            list.push_back(Ability("a" + std::to_string(abilities.size()), index));
        }
        Squad* squad = MakeSquad(static_cast<float>(abilities.size()) * 10.0f);
        GiveSquadAbilities(*squad, {});
        for (const PropertyBagGroup* ability : list)
        {
            dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability))
                ->GrantAbility(ability);
        }
        Select({First(squad)});
        BindingHost::UpdateActivity(fresh, *context);

        std::vector<int32_t> slots;
        for (const PropertyBagGroup* ability : list)
        {
            for (const BindingAbilityButton* button : fresh.GetAbilityButtons())
            {
                if (button->GetAbility() == ability)
                {
                    slots.push_back(button->GetSlot());
                    EXPECT_TRUE(button->IsBound());
                    // A button inside the row has found its clip.
                    EXPECT_EQ(button->GetButton() != nullptr, button->GetSlot() <= 6);
                }
            }
        }
        EXPECT_EQ(slots, test.abilitySlots);
        std::vector<int32_t> extraSlots;
        for (const ShownButton* extra : extras)
        {
            extraSlots.push_back(extra->GetSlot());
            ASSERT_NE(extra->GetButton(), nullptr);
            EXPECT_EQ(extra->GetButton()->GetClipPath(), extra->GetClipPath());
        }
        EXPECT_EQ(extraSlots, test.extraSlots);
        BindingHost::ForceUnbind(fresh);
    }
}

// An unchanged selection keeps its buttons bound in place frame after frame; the extra
// buttons join the shown abilities in one layout, so they never trade clips between frames.
TEST_F(AbilityButtonManagerTest, AStableSelectionKeepsEveryButtonInPlace)
{
    ShownButton* extra = AddExtra();
    const PropertyBagGroup* smoke = Ability("smoke", 0);
    const PropertyBagGroup* charge = Ability("charge", 4);
    Squad* squad = MakeSquad(0.0f);
    GiveSquadAbilities(*squad, {smoke, charge});
    Select({First(squad)});
    Frame();
    ASSERT_EQ(manager.GetAbilityButtons().size(), 2u);
    const BindingAbilityButton* first = manager.GetAbilityButtons()[0];
    EXPECT_EQ(SlotsOf({smoke, charge}), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(extra->GetSlot(), 0);
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
    }
    EXPECT_EQ(extra->binds, 1);
    EXPECT_EQ(manager.GetAbilityButtons()[0], first);
    EXPECT_EQ(SlotsOf({smoke, charge}), (std::vector<int32_t>{1, 4}));

    // Hidden, the extra button gives its slot up and the abilities move left.
    extra->shown = false;
    Frame();
    EXPECT_FALSE(extra->IsBound());
    EXPECT_TRUE(manager.GetActiveExtraButtons().empty());
    EXPECT_EQ(SlotsOf({smoke, charge}), (std::vector<int32_t>{0, 4}));

    // A selection without abilities moves the buttons to the spares, unbound.
    Squad* bare = MakeSquad(20.0f);
    Select({First(bare)});
    Frame();
    EXPECT_TRUE(manager.GetAbilityButtons().empty());
    EXPECT_FALSE(first->IsBound());
}

// With several squads sub-selected only the abilities they all have get buttons, each with
// every squad as owner.
TEST_F(AbilityButtonManagerTest, SeveralSquadsShowTheirCommonAbilities)
{
    const PropertyBagGroup* common = Ability("common", 0);
    const PropertyBagGroup* own = Ability("own", 1);
    Squad* a = MakeSquad(0.0f);
    Squad* b = MakeSquad(10.0f);
    GiveSquadAbilities(*a, {common, own});
    GiveSquadAbilities(*b, {common});
    // The context's selection is built from the first unit's squad, or from the squads.
    UIEntityGroupTemp none;
    UISquadGroupTemp squads;
    squads.Add(mirror.world.GetLookup().FindUISquad(a->GetID()));
    squads.Add(mirror.world.GetLookup().FindUISquad(b->GetID()));
    context->Update(none, squads, none);
    ASSERT_EQ(context->GetActiveSquads().size(), 2u);
    Frame();
    ASSERT_EQ(manager.GetAbilityButtons().size(), 1u);
    const BindingAbilityButton* button = manager.GetAbilityButtons()[0];
    EXPECT_EQ(button->GetAbility(), common);
    EXPECT_EQ(button->GetOwners(),
              (std::vector<ConstOwnerPointer>{ConstOwnerPointer(a), ConstOwnerPointer(b)}));

    // One squad alone shows all of its own.
    Select({First(a)});
    Frame();
    EXPECT_EQ(manager.GetAbilityButtons().size(), 2u);
}

// The player's abilities go to the global row: those marked "is_global_mp", and in a campaign
// game every one; the row's anchor shows while it holds a button, also while a script hides
// the row.
TEST_F(AbilityButtonManagerTest, ThePlayersAbilitiesFillTheGlobalRow)
{
    testsupport::BlueprintFolder folder;
    folder.Write("Ability/barrage.attr",
                 "ability_bag = { user_interface = { icon_index = 1, is_global_mp = true } }\n");
    folder.Write("Ability/rally.attr", "ability_bag = { user_interface = { icon_index = 0 } }\n");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* barrage = database.GetGroup("ability\\barrage");
    const PropertyBagGroup* rally = database.GetGroup("ability\\rally");
    ASSERT_NE(barrage, nullptr);
    ASSERT_NE(rally, nullptr);
    ModBlueprintCostModifiers modifiers;
    BlueprintCostModifiers::Install(&modifiers);
    me->SetAbilityState(barrage, 1);
    me->SetAbilityState(rally, 1);
    SFWidget* anchor = panel->FindWidget("/global_abilities/anchor");
    ASSERT_NE(anchor, nullptr);

    struct Case
    {
        const char* what;
        uint32_t gameType;
        bool rowVisible;
        std::vector<const PropertyBagGroup*> shown;
        bool bound;
    };
    const Case cases[] = {
        {"a skirmish: only the global one", 4, true, {barrage}, true},
        {"a campaign: both", 2, true, {rally, barrage}, true},
        {"hidden by script: listed, not placed", 4, false, {barrage}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        BindingAbilityButtonManager fresh(&host);
        fresh.SetGlobalAbilitiesVisible(test.rowVisible);
        sim.rules.gameType = test.gameType;
        Select({});
        BindingHost::UpdateActivity(fresh, *context);
        std::vector<const PropertyBagGroup*> shown;
        for (const BindingAbilityButton* button : fresh.GetGlobalAbilityButtons())
        {
            shown.push_back(button->GetAbility());
            EXPECT_EQ(button->IsBound(), test.bound);
            EXPECT_EQ(button->GetFormat(), BindingCommandButton::kGlobalRowFormat);
            EXPECT_EQ(button->GetOwners(), (std::vector<ConstOwnerPointer>{ConstOwnerPointer(me)}));
        }
        auto byGroup = [](const PropertyBagGroup* a, const PropertyBagGroup* b)
        { return a->GetID() < b->GetID(); };
        std::vector<const PropertyBagGroup*> expected = test.shown;
        std::sort(expected.begin(), expected.end(), byGroup);
        EXPECT_EQ(shown, expected);  // in ability-group order
        EXPECT_TRUE(fresh.GetAbilityButtons().empty());
        EXPECT_TRUE(anchor->IsVisible());
        BindingHost::ForceUnbind(fresh);
    }
    // Without abilities the anchor hides.
    me->SetAbilityState(barrage, -1);
    me->SetAbilityState(rally, -1);
    BindingAbilityButtonManager empty(&host);
    BindingHost::UpdateActivity(empty, *context);
    EXPECT_FALSE(anchor->IsVisible());
    BindingHost::ForceUnbind(empty);
    BlueprintCostModifiers::Install(nullptr);
    sim.rules.gameType = 0;
}

// A selected engineer offers its structures: numbered from its build-menu start index unless a
// structure names its own icon index; self-constructing ones go to the global row. An
// unchanged selection keeps the buttons; another selection drops them.
TEST_F(AbilityButtonManagerTest, AnEngineerOffersItsStructures)
{
    auto structure = [&](const char* name, int32_t iconIndex, bool self)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}));
        auto construction = std::make_unique<ConstructionExtInfo>();
        construction->iconIndex = iconIndex;
        construction->canSelfConstruct = self;
        blueprint->AddBag(ConstructionExtInfo::kKey, std::move(construction));
        return blueprint;
    };
    const PropertyBagGroup* barracks = structure("barracks", -1, false);
    const PropertyBagGroup* tower = structure("tower", 5, false);
    const PropertyBagGroup* generator = structure("generator", -1, true);
    const PropertyBagGroup* rock = sim.blueprints.Make("rock", {});  // no construction data
    auto* engineerBlueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make("sapper", {}));
    auto engineer = std::make_unique<EngineerExtInfo>();
    engineer->structures = {barracks, tower, generator, rock, barracks};
    engineer->buildMenuStartIndex = 2;
    engineerBlueprint->AddBag(EngineerExtInfo::kKey, std::move(engineer));
    Entity* sapper = MakeEntity(engineerBlueprint, 0.0f);

    Select({sapper->GetID()});
    Frame();
    auto slots = [](const auto& list)
    {
        std::vector<std::pair<const PropertyBagGroup*, int32_t>> out;
        for (const BindingBuildButton* button : list)
        {
            out.emplace_back(button->GetStructure(), button->GetSlot());
        }
        return out;
    };
    using Placed = std::vector<std::pair<const PropertyBagGroup*, int32_t>>;
    EXPECT_EQ(slots(manager.GetBuildButtons()), (Placed{{barracks, 2}, {tower, 5}}));
    EXPECT_EQ(slots(manager.GetGlobalBuildButtons()), (Placed{{generator, 3}}));
    const BindingBuildButton* kept = manager.GetBuildButtons()[0];
    EXPECT_TRUE(kept->IsBound());
    Frame();
    EXPECT_EQ(manager.GetBuildButtons()[0], kept);

    Select({});
    Frame();
    EXPECT_TRUE(manager.GetBuildButtons().empty());
    EXPECT_TRUE(manager.GetGlobalBuildButtons().empty());
}

// Without a local player the manager is inactive; unbinding keeps the ability buttons as
// spares and hot keys of the row reach the child buttons.
TEST_F(AbilityButtonManagerTest, HotKeysReachTheChildren)
{
    ASSERT_TRUE(binder.LoadKeyText(R"(bindings = { unload = "U" })", "keys"));
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, proxy.get());
    EXPECT_FALSE(manager.IsActive(observer));
    EXPECT_TRUE(manager.IsActive(*context));

    class Named : public ShownButton
    {
    public:
        using ShownButton::ShownButton;
        const char* GetHotkeyName() const override { return "unload"; }
        void Execute(const BindingUpdateContext&) override { ++executed; }
        int executed = 0;
    };
    auto made = std::make_unique<Named>(&host);
    Named* named = made.get();
    manager.AddExtraButton(std::move(made));
    Select({});
    Frame();
    ASSERT_TRUE(named->IsBound());
    ASSERT_FALSE(named->GetHotkeys().empty());
    ASSERT_TRUE(named->GetHotkeys().front().IsSet());
    Plat::InputEvent press;
    press.type = Plat::InputEvent_KeyPress;
    press.device = Plat::InputDevice_Keyboard;
    press.key = named->GetHotkeys().front().combo.key;
    manager.HandleInput(&press);
    host.RunPendingCalls(*context);
    EXPECT_EQ(named->executed, 1);
}
}  // namespace

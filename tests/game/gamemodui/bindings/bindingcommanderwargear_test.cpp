// The wargear panel: a hero's equipped items in the own or the enemy slots with its frame, the
// wargear it may still buy by button index, the upgrades of other owners, the orders of the
// buttons, and the headquarters' researched tier.
#include "game/gamemodui/bindings/bindingcommanderwargear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/simulation/fakerecords.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/bindings/bindingupgradebutton.h"
#include "selectionpanelbindingfixture.h"

namespace
{
using panelbindingtest::kLocal;
using panelbindingtest::kOther;

// Checks which equipped items, buy buttons, frames and orders the wargear panel shows for a
// selection. A test makes upgrade blueprints and hands them to the shop as an owner's offers; the
// shop, registered as both the global list builder and the global queue lookup, turns them into
// items in that owner's production queue. Selecting the owner and running a frame lets the panel
// bind and create its buttons, so offers must be made before that frame. Queued button presses run
// in a following frame and end up in the list of submitted commands.
struct GearOffer
{
    ProductionItem::Kind kind;
    const PropertyBagGroup* blueprint;
    // An offer that names just a kind and a blueprint can be bought. The tests give another result
    // to make an item locked or already researched.
    int32_t result = PR_Allowed;
};

// An item whose answers do not depend on the owner asking: kind, blueprint and verdict come from
// the offer, the rest is constant.
class GearItem final : public ProductionItem
{
public:
    explicit GearItem(const GearOffer& offer) : m_offer(offer)
    {
        m_ui.screenName = LocString(u"Gear");
        m_ui.helpText = LocString(u"Worn well");
    }
    Kind GetKind() const override { return m_offer.kind; }
    const PropertyBagGroup* GetBlueprint() const override { return m_offer.blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    // Free for every owner, as are the energy and population costs, so two items differ only in
    // kind, blueprint and result.
    ResourceAmount GetCost(const ProductionOwner&) const override { return {}; }
    float GetEnergyCost(const ProductionOwner&) const override { return 0.0f; }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {0, 0}; }
    // Points into the item itself, so the pointer is good only as long as the item lives.
    const UIInfoData* GetUIInfo() const override { return &m_ui; }
    // Ignores the flag as well as the owner. The offer's result is returned as it stands, which
    // lets a test choose the verdict without setting up the requirements behind it.
    int32_t CanProduce(const ProductionOwner&, bool) const override { return m_offer.result; }

private:
    // A copy, because the shop overwrites the list it came from at the next Offer while this item
    // may still be held.
    GearOffer m_offer;
    UIInfoData m_ui;
};

// The producible lists of each owner, made from the offers the test gives it.
class GearShop final : public ProducibleListBuilder, public ProductionQueueLookup
{
public:
    GearShop()
    {
        // The panel is given no shop by the tests, so these two registrations are how its queries
        // get here.
        ProducibleListBuilder::SetInstance(this);
        ProductionQueueLookup::SetInstance(this);
    }
    ~GearShop() override
    {
        // The test class's members are destroyed before its base fixture, so the fixture is torn
        // down with no instance set instead of a dangling one.
        ProducibleListBuilder::SetInstance(nullptr);
        ProductionQueueLookup::SetInstance(nullptr);
    }
    // The owner is not looked at: whoever asks gets items from the offers stored last. Items are
    // appended in the order of the offers, and those of another kind are left out.
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        for (const GearOffer& offer : m_building)
        {
            if (offer.kind == kind)
            {
                out.push_back(std::make_unique<GearItem>(offer));
            }
        }
    }
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        // The first queue with an equal owner wins, so a second Offer to the same owner would add
        // a queue that is not found. An owner without offers gets null, the "no queue" case of the
        // tier test.
        for (const auto& queue : m_queues)
        {
            if (queue->GetOwner() == owner)
            {
                return queue.get();
            }
        }
        return nullptr;
    }
    void Offer(const ConstOwnerPointer& owner, std::vector<GearOffer> offers)
    {
        // The order matters: the offers must be in place when the queue is made, as a later Offer
        // for another owner replaces them. The tier test relies on this, offering to two buildings
        // in turn and still expecting each to answer with its own items.
        m_building = std::move(offers);
        m_queues.push_back(std::make_unique<ProductionQueue>(owner));
    }

private:
    std::vector<GearOffer> m_building;
    std::vector<std::unique_ptr<ProductionQueue>> m_queues;
};

class CommanderWargearTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    CommanderWargearTest()
    {
        // The type name sets the hero's member apart from the trooper, which gets no type bag.
        // Members are initialised before this body runs, so heroMember already points to its
        // blueprint.
        auto type = std::make_unique<TypeExtInfo>();
        // Zero-filled by the braces, so only the four letters have to be copied and whatever
        // follows them stays zero.
        TypeExtInfo::UnitTypeName name{};
        const char* text = "hero";
        std::copy(text, text + 4, name.begin());
        type->unitTypeNames.push_back(name);
        const_cast<PropertyBagGroup*>(heroMember)->AddBag(TypeExtInfo::kKey, std::move(type));
    }

    // An upgrade with its button index, usage, slot type, hero and 0-based tier.
    const PropertyBagGroup* Upgrade(const char* name, int32_t buttonIndex,
                                    int32_t usage = UpgradeBag::MU_Tech, int32_t slotType = 6,
                                    const PropertyBagGroup* hero = nullptr, int32_t tier = 0)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}, BGT_Upgrade));
        auto bag = std::make_unique<UpgradeBag>();
        bag->multiplayerUsage = usage;
        bag->buttonIndex = buttonIndex;
        // Chooses the equipped slot for wargear: the sword is made with 0 and appears in
        // equipped_weapon.
        bag->wargearKind = slotType;
        bag->heroBlueprint = hero;
        bag->techTier = tier;
        bag->iconFilePath = std::string("data:ui/textures/") + name;
        blueprint->AddBag(UpgradeBag::kKey, std::move(bag));
        return blueprint;
    }
    const PropertyBagGroup* Wargear(const char* name, int32_t buttonIndex, int32_t slotType,
                                    const PropertyBagGroup* hero = nullptr)
    {
        // The hero is named by its squad blueprint, not its member's. Left out, it is the
        // captain's squad; only the "theirs" item passes another.
        return Upgrade(name, buttonIndex, UpgradeBag::MU_Wargear, slotType,
                       hero != nullptr ? hero : heroSquad);
    }
    // The slots of the children of a list.
    static std::vector<int32_t> Slots(const std::vector<BindingUpgradeButton*>& buttons)
    {
        std::vector<int32_t> slots;
        for (const BindingUpgradeButton* button : buttons)
        {
            slots.push_back(button->GetSlot());
        }
        // Sorted so that the tests do not depend on the order in which buttons are created.
        // Duplicates stay, so two buttons on slot 0 would give {0, 0, ...} and fail the
        // comparison.
        std::sort(slots.begin(), slots.end());
        return slots;
    }
    static std::string ButtonPath(int32_t index)
    {
        char path[64];
        std::snprintf(path, sizeof(path), BindingCommanderWargear::kButtonFormat, index);
        return path;
    }
    // The frames shown, by name.
    std::vector<std::string> FramesShown() const
    {
        std::vector<std::string> shown;
        // All four frames are asked, so comparing the result with a single name also proves that
        // the other three are hidden.
        for (const char* frame : {"frame", "frame2", "enemy_frame", "enemy_frame2"})
        {
            if (Visible((std::string("/wargear/") + frame).c_str()))
            {
                shown.push_back(frame);
            }
        }
        return shown;
    }

    // Declared before the panel below, so both instances are registered by the time the panel is
    // constructed.
    GearShop shop;
    const PropertyBagGroup* heroMember = sim.blueprints.Make("ebps\\captain", {"type_ext"});
    const PropertyBagGroup* trooper = sim.blueprints.Make("ebps\\trooper", {});
    const PropertyBagGroup* heroSquad = sim.SquadBlueprint("sbps\\captain");
    const PropertyBagGroup* otherHero = sim.SquadBlueprint("sbps\\warden");
    const PropertyBagGroup* troopers = sim.SquadBlueprint("sbps\\troopers");
    const PropertyBagGroup* keep = sim.blueprints.Make("ebps\\keep", {});
    BindingCommanderWargear* wargear = Add(new BindingCommanderWargear(&host));
};

TEST_F(CommanderWargearTest, AHerosEquippedItemsShowOnItsSideAndItsBuyableWargearBySlot)
{
    struct Case
    {
        const char* what;
        uint32_t owner;
        const char* weaponSlot;
        const char* frame;
    };
    // Only the side differs between the cases. The wargear for sale is expected to be the same for
    // an enemy hero as for our own.
    const Case cases[] = {
        {"own hero", kLocal, "/wargear/panel/equipped_weapon", "frame"},
        {"enemy hero", kOther, "/wargear/enemy_panel/equipped_weapon", "enemy_frame"},
    };
    const PropertyBagGroup* sword = Wargear("sword", 3, 0);
    const PropertyBagGroup* mail = Wargear("mail", 1, 1);
    const PropertyBagGroup* charm = Wargear("charm", 12, 2);
    const PropertyBagGroup* locked = Wargear("locked", 2, 2);
    const PropertyBagGroup* theirs = Wargear("theirs", 4, 1, otherHero);
    float x = 0.0f;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Squad* hero = MakeSquad(heroSquad, heroMember, test.owner, 1, x += 20.0f);
        auto& upgrades = simtest::Install<SquadUpgradeExt>(*hero->GetController());
        // What the hero wears is read from its applied upgrades. The sword is offered below as
        // well, allowed and with index 3 within the panel, yet it must get no buy button.
        upgrades.GetUpgrades().ApplyUpgrade(sword);
        shop.Offer(ConstOwnerPointer(hero),
                   {{ProductionItem::PITEM_SquadUpgrade, sword},
                    {ProductionItem::PITEM_SquadUpgrade, mail},
                    {ProductionItem::PITEM_SquadUpgrade, charm},
                    {ProductionItem::PITEM_SquadUpgrade, locked, PR_DisplayRequirements},
                    {ProductionItem::PITEM_SquadUpgrade, theirs}});
        Select({hero});
        Frame();
        ASSERT_TRUE(wargear->IsBound());
        EXPECT_EQ(wargear->GetShownHero(), hero->GetID());
        EXPECT_EQ(FramesShown(), std::vector<std::string>{test.frame});
        // Six slots are checked and one may show: a weapon is the only item applied, so armor and
        // accessory stay hidden even on the hero's own side.
        for (const char* side : {"panel", "enemy_panel"})
        {
            for (const char* slot : {"equipped_weapon", "equipped_armor", "equipped_accessory"})
            {
                const std::string path = std::string("/wargear/") + side + "/" + slot;
                EXPECT_EQ(Visible(path.c_str()), path == test.weaponSlot) << path;
            }
        }
        const SFWidget* weapon = Widget(test.weaponSlot);
        ASSERT_NE(weapon, nullptr);
        // The slot carries the blueprint of the item it shows as its user pointer.
        EXPECT_EQ(weapon->GetUserPointer(), sword);

        // Only the mail is for sale: the charm's index is beyond the panel, the locked one
        // fails its display requirements and the last is another hero's.
        EXPECT_TRUE(wargear->GetUpgradeButtons().empty());
        // Stops the test on a wrong list, since the next line takes element 0.
        ASSERT_EQ(Slots(wargear->GetWargearButtons()), (std::vector<int32_t>{1}));
        const BindingUpgradeButton* buy = wargear->GetWargearButtons()[0];
        EXPECT_EQ(buy->GetMode(), BindingUpgradeButton::kHeroWargearMode);
        EXPECT_EQ(buy->GetBlueprint(), mail);
        EXPECT_TRUE(buy->IsBound());
        for (int32_t index = 0; index < BindingCommanderWargear::kButtons; ++index)
        {
            EXPECT_EQ(Visible(ButtonPath(index).c_str()), index == 1) << index;
        }
    }

    // The own hero's mail, bought: the squad order.
    Squad* hero = MakeSquad(heroSquad, heroMember, kLocal, 1, 100.0f);
    // This hero has the extension but nothing applied, and the mail is its only offer, so the list
    // holds exactly one button to press.
    simtest::Install<SquadUpgradeExt>(*hero->GetController());
    shop.Offer(ConstOwnerPointer(hero), {{ProductionItem::PITEM_SquadUpgrade, mail}});
    Select({hero});
    Frame();
    ASSERT_EQ(wargear->GetWargearButtons().size(), 1u);
    // Queueing does not run the press; the next frame does, and only then is the order in the
    // submitted list.
    host.QueueExecute(wargear->GetWargearButtons()[0]);
    Frame();
    EXPECT_EQ(submitted.Codes(), (std::vector<uint32_t>{SCMD_Upgrade}));

    // Deselected, the panel lets its children go; selected again, it makes them anew.
    Select({});
    Frame();
    EXPECT_FALSE(wargear->IsBound());
    EXPECT_TRUE(wargear->GetWargearButtons().empty());
    EXPECT_FALSE(Visible(ButtonPath(1).c_str()));
    Select({hero});
    Frame();
    // No new offer was made: the queue from before is looked up again by its owner, and slot 1
    // comes back.
    ASSERT_EQ(Slots(wargear->GetWargearButtons()), (std::vector<int32_t>{1}));
    EXPECT_TRUE(Visible(ButtonPath(1).c_str()));
}

TEST_F(CommanderWargearTest, OtherOwnersOfferTheirUpgradesByButtonIndex)
{
    // The building and the squad both use indices 0 and 5, so their slots look alike and only the
    // blueprint at 0 tells whose list was read. Index 12 lies beyond the panel.
    const PropertyBagGroup* walls = Upgrade("walls", 0);
    const PropertyBagGroup* forge = Upgrade("forge", 5);
    const PropertyBagGroup* beyond = Upgrade("beyond", 12);
    const PropertyBagGroup* drill = Upgrade("drill", 0);
    const PropertyBagGroup* flags = Upgrade("flags", 5);
    Entity* building = hudbindingtest::SpawnMirroredEntity(sim, mirror, keep, kLocal, 10.0f);
    shop.Offer(ConstOwnerPointer(building), {{ProductionItem::PITEM_Upgrade, walls},
                                             {ProductionItem::PITEM_Upgrade, forge},
                                             {ProductionItem::PITEM_Upgrade, beyond}});
    Squad* squad = MakeSquad(troopers, trooper, kLocal, 2, 30.0f);
    // The walls also have index 0 but are of the entity kind. If a squad took that kind too, its
    // slots would be {0, 0, 5} instead of {0, 5}.
    shop.Offer(ConstOwnerPointer(squad), {{ProductionItem::PITEM_SquadUpgrade, drill},
                                          {ProductionItem::PITEM_SquadUpgrade, flags},
                                          {ProductionItem::PITEM_Upgrade, walls}});
    struct Case
    {
        const char* what;
        const Squad* squad;
        const Entity* entity;
        const PropertyBagGroup* atZero;
        uint32_t order;
    };
    const Case cases[] = {
        {"a building", nullptr, building, walls, CMD_Upgrade},
        {"a squad without a hero", squad, nullptr, drill, SCMD_Upgrade},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Without this the second case would find the building's order in front of its own.
        submitted.commands.clear();
        if (test.squad != nullptr)
        {
            Select({test.squad});
        }
        else
        {
            Select({}, test.entity);
        }
        Frame();
        ASSERT_TRUE(wargear->IsBound());
        EXPECT_EQ(FramesShown(), std::vector<std::string>{"frame2"});
        EXPECT_TRUE(wargear->GetWargearButtons().empty());
        ASSERT_EQ(Slots(wargear->GetUpgradeButtons()), (std::vector<int32_t>{0, 5}));
        EXPECT_TRUE(Visible(ButtonPath(0).c_str()));
        EXPECT_TRUE(Visible(ButtonPath(5).c_str()));
        EXPECT_FALSE(Visible(ButtonPath(1).c_str()));
        // The slot is looked for in the list because its order is not part of what is tested.
        for (const BindingUpgradeButton* button : wargear->GetUpgradeButtons())
        {
            EXPECT_EQ(button->GetMode(), BindingUpgradeButton::kUpgradeMode);
            if (button->GetSlot() == 0)
            {
                EXPECT_EQ(button->GetBlueprint(), test.atZero);
            }
        }
        // Either button will do: both come from offers of one kind and so give the same order.
        host.QueueExecute(wargear->GetUpgradeButtons()[0]);
        Frame();
        EXPECT_EQ(submitted.Codes(), (std::vector<uint32_t>{test.order}));
    }

    // The same selection refreshed again keeps its children; in a campaign whose data offers
    // no upgrades the panel has none.
    const std::vector<BindingUpgradeButton*> before = wargear->GetUpgradeButtons();
    wargear->SetNeedsRefresh();
    Frame();
    EXPECT_EQ(wargear->GetUpgradeButtons(), before);
    // Selection and offers stay as they were, so the list can become empty only because of the
    // game type.
    SetGameType(2);
    wargear->SetNeedsRefresh();
    Frame();
    EXPECT_TRUE(wargear->GetUpgradeButtons().empty());
}

TEST_F(CommanderWargearTest, TheHeadquartersTierIsTheHighestResearchedOne)
{
    const PropertyBagGroup* second = Upgrade("second", 0, UpgradeBag::MU_Tech, 6, nullptr, 1);
    const PropertyBagGroup* third = Upgrade("third", 1, UpgradeBag::MU_Tech, 6, nullptr, 2);
    const PropertyBagGroup* fourth = Upgrade("fourth", 2, UpgradeBag::MU_Tech, 6, nullptr, 3);
    Entity* researched = hudbindingtest::SpawnMirroredEntity(sim, mirror, keep, kLocal, 10.0f);
    // A reached limit is how a researched tier shows in the queue. Tiers 1 and 2 have it and tier
    // 3 fails for another reason, so the highest researched is 2.
    shop.Offer(ConstOwnerPointer(researched),
               {{ProductionItem::PITEM_Upgrade, second, PR_LimitReached},
                {ProductionItem::PITEM_Upgrade, third, PR_LimitReached},
                {ProductionItem::PITEM_Upgrade, fourth, PR_UsageRequirements}});
    Entity* fresh = hudbindingtest::SpawnMirroredEntity(sim, mirror, keep, kLocal, 20.0f);
    // The same upgrades, still allowed and therefore not researched: the tier stays 0 although
    // both are on offer.
    shop.Offer(ConstOwnerPointer(fresh),
               {{ProductionItem::PITEM_Upgrade, second}, {ProductionItem::PITEM_Upgrade, third}});
    Entity* bare = hudbindingtest::SpawnMirroredEntity(sim, mirror, keep, kLocal, 30.0f);
    EXPECT_EQ(BindingCommanderWargear::GetHQTier(researched, context), 2u);
    EXPECT_EQ(BindingCommanderWargear::GetHQTier(fresh, context), 0u);
    EXPECT_EQ(BindingCommanderWargear::GetHQTier(bare, context), 0u) << "no queue";
    EXPECT_EQ(BindingCommanderWargear::GetHQTier(nullptr, context), 0u);
}
}  // namespace

namespace
{
TEST_F(CommanderWargearTest, ThePanelNeedsOneSelectedOwnerOutsideBastionGames)
{
    Squad* first = MakeSquad(troopers, trooper, kLocal, 1, 10.0f);
    Squad* second = MakeSquad(troopers, trooper, kLocal, 1, 20.0f);
    Entity* building = hudbindingtest::SpawnMirroredEntity(sim, mirror, keep, kLocal, 30.0f);
    // Uses the same worlds and proxy but has null as its third argument, which is enough to keep
    // the panel inactive for a selection that otherwise shows it.
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, &proxy);
    struct Case
    {
        const char* what;
        std::vector<const Squad*> squads;
        const Entity* entity;
        int32_t gameType;
        bool observer;
        bool active;
    };
    // Every inactive case departs from "one squad" in a single respect, be it the selection, the
    // game type or the context, so a failure points at the condition that broke.
    const Case cases[] = {
        {"one squad", {first}, nullptr, 4, false, true},
        {"a building", {}, building, 4, false, true},
        {"two squads", {first, second}, nullptr, 4, false, false},
        {"nothing", {}, nullptr, 4, false, false},
        {"a Bastion game", {first}, nullptr, 32, false, false},
        {"an observer", {first}, nullptr, 4, true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        SetGameType(test.gameType);
        SelectList(test.squads, test.entity);
        // A new panel for each case, asked directly and without a frame, so nothing bound in one
        // case carries over to the next.
        BindingCommanderWargear panel(&host);
        EXPECT_EQ(panel.IsActive(test.observer ? observer : context), test.active);
    }
}
}  // namespace

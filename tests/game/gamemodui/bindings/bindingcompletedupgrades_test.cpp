// The completed wargear upgrade of a selected owner in the wargear panel: when the binding
// applies, which side's button shows it, and which of the owner's upgrades it picks.
#include "game/gamemodui/bindings/bindingcompletedupgrades.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/simulation/fakerecords.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "selectionpanelbindingfixture.h"

namespace
{
using panelbindingtest::kLocal;
using panelbindingtest::kOther;

// A production item with the same fixed answers for each upgrade: no cost, ten for the build time,
// nothing produced before, always allowed. Two items therefore differ only in kind and blueprint,
// and the expected button can depend on nothing else.
class UpgradeItem final : public ProductionItem
{
public:
    // The two texts are the ones the tooltip checks look for: screenName comes back as the
    // tooltip's first text and helpText as its third. They are the same for each upgrade, so only
    // the icon path tells upgrades apart.
    UpgradeItem(Kind kind, const PropertyBagGroup* blueprint) : m_kind(kind), m_blueprint(blueprint)
    {
        m_ui.screenName = LocString(u"Plates");
        m_ui.helpText = LocString(u"Heavy plates");
    }
    Kind GetKind() const override { return m_kind; }
    const PropertyBagGroup* GetBlueprint() const override { return m_blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override { return {}; }
    float GetEnergyCost(const ProductionOwner&) const override { return 0.0f; }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {0, 0}; }
    const UIInfoData* GetUIInfo() const override { return &m_ui; }
    int32_t CanProduce(const ProductionOwner&, bool) const override { return PR_Allowed; }

private:
    Kind m_kind;
    // Not owned. Build makes a fresh item for each request, while the blueprint belongs to the
    // test's simulation and is shared by all of them.
    const PropertyBagGroup* m_blueprint;
    UIInfoData m_ui;
};

// The upgrade lists of each owner, in the order a test gives them.
class UpgradeShop final : public ProducibleListBuilder, public ProductionQueueLookup
{
public:
    // Puts this object in place as both global lookups. The calls are qualified because both bases
    // have a SetInstance, and the bare name would be ambiguous.
    UpgradeShop()
    {
        ProducibleListBuilder::SetInstance(this);
        ProductionQueueLookup::SetInstance(this);
    }
    // Takes both registrations back, or the globals would keep pointing at a shop that died with
    // its test.
    ~UpgradeShop() override
    {
        ProducibleListBuilder::SetInstance(nullptr);
        ProductionQueueLookup::SetInstance(nullptr);
    }
    // The owner is ignored: whoever asks gets the list of the latest Offer, whatever the kind.
    // Items come out in the order of that list, which is what the "later one wins" case rests on.
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        for (const PropertyBagGroup* upgrade : m_building)
        {
            out.push_back(std::make_unique<UpgradeItem>(kind, upgrade));
        }
    }
    // Finds the queue by comparing owners. An owner that no test has offered anything to gets
    // null, as if it had no production at all.
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        for (const auto& queue : m_queues)
        {
            if (queue->GetOwner() == owner)
            {
                return queue.get();
            }
        }
        return nullptr;
    }
    // Every kind of the owner's queue offers the upgrades.
    void Offer(const ConstOwnerPointer& owner, std::vector<const PropertyBagGroup*> upgrades)
    {
        // The list is replaced while the queues below pile up. After a second Offer the first
        // owner still has its queue, but Build answers with the second owner's upgrades, so offer
        // for the owner that is about to be selected.
        m_building = std::move(upgrades);
        m_queues.push_back(std::make_unique<ProductionQueue>(owner));
    }

private:
    std::vector<const PropertyBagGroup*> m_building;
    std::vector<std::unique_ptr<ProductionQueue>> m_queues;
};

// Gives the panel fixture a completed-upgrades binding, a shop of upgrades, and four kinds of
// owner: an ordinary squad, a hero squad, an ordinary building and a headquarters.
class CompletedUpgradesTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    void SetUp() override
    {
        SelectionPanelBindingTest::SetUp();
        // The class names have to be on disk before the FamilyManager is created, because the "hq"
        // lookup that follows needs them. The assertion on the index stops the test here if the
        // name was not found.
        folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hq\", \"hero\" }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        const int32_t hq = FindFamilyTypeIndex(FamilyManager::kTypeUnitClass, "hq");
        ASSERT_GE(hq, 0);
        // The two special owners carry their class in different ways: the keep by its index in
        // unitTypes, the captain by its name in unitTypeNames. Together they cover both forms.
        auto keepType = std::make_unique<TypeExtInfo>();
        keepType->unitTypes.push_back(hq);
        Mutable(keep)->AddBag(TypeExtInfo::kKey, std::move(keepType));
        auto heroType = std::make_unique<TypeExtInfo>();
        // The empty braces fill the name with zeros. The copy below brings over only the four
        // letters of "hero" without a terminator, so the zeros behind them end the text.
        TypeExtInfo::UnitTypeName name{};
        const std::string text = "hero";
        std::copy(text.begin(), text.end(), name.begin());
        heroType->unitTypeNames.push_back(name);
        Mutable(heroMember)->AddBag(TypeExtInfo::kKey, std::move(heroType));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the families go first, then what the base fixture
        // built.
        FamilyManager::Destroy();
        SelectionPanelBindingTest::TearDown();
    }
    // The members hold blueprints as const pointers, but adding a bag changes the group. The cast
    // is kept in this one place.
    static PropertyBagGroup* Mutable(const PropertyBagGroup* group)
    {
        return const_cast<PropertyBagGroup*>(group);
    }
    const PropertyBagGroup* Upgrade(const char* name, int32_t usage = UpgradeBag::MU_Wargear)
    {
        PropertyBagGroup* blueprint = Mutable(sim.blueprints.Make(name, {}, BGT_Upgrade));
        auto bag = std::make_unique<UpgradeBag>();
        bag->multiplayerUsage = usage;
        bag->iconFilePath = std::string("data:ui/textures/") + name;
        blueprint->AddBag(UpgradeBag::kKey, std::move(bag));
        return blueprint;
    }
    // A squad of one with its squad upgrades, the completed ones applied.
    Squad* SquadWith(uint32_t owner, const std::vector<const PropertyBagGroup*>& offered,
                     const std::vector<const PropertyBagGroup*>& completed)
    {
        // Stepping x gives each squad a position of its own, the first at 10 and the next at 20.
        Squad* squad = MakeSquad(troopers, trooper, owner, 1, x += 10.0f);
        auto& upgrades = simtest::Install<SquadUpgradeExt>(*squad->GetController());
        // Completed upgrades go straight into the squad's extension, while the offered ones go to
        // the shop. Keeping the lists apart lets a case offer an upgrade that was never completed.
        for (const PropertyBagGroup* upgrade : completed)
        {
            upgrades.GetUpgrades().ApplyUpgrade(upgrade);
        }
        shop.Offer(ConstOwnerPointer(squad), offered);
        return squad;
    }
    // Null when the widget is missing or is no button, so callers can test for both at once.
    SFButton* Button(const char* path) const { return dynamic_cast<SFButton*>(Widget(path)); }
    // The icon each side's button last loaded, whether it shows and the tooltip kind it last
    // sent; empty while it carries no upgrade.
    std::string Shown(const char* path) const
    {
        const SFButton* button = Button(path);
        // This check has to come before the recorded calls are read. They may still hold icons
        // loaded for earlier cases, and only the user pointer says whether the button carries an
        // upgrade now.
        if (button == nullptr || button->GetUserPointer() == nullptr)
        {
            return "";
        }
        const auto images = Calls("Receive_LoadMovie",
                                  (button->GetStatePath(SFButton::State_Up) + "/image").c_str());
        const auto kinds = Calls("Receive_SetTooltipInfo", path);
        std::string shown = images.empty() ? "no icon" : images.back()[0].GetString();
        shown += button->IsVisible() ? " shown" : " hidden";
        shown +=
            !kinds.empty() && kinds.back()[0].GetNumber() == BindingCompletedUpgrades::kTooltipKind
                ? " kind 2"
                : " no kind 2";
        return shown;
    }

    testsupport::BlueprintFolder folder;
    UpgradeShop shop;
    float x = 0.0f;
    const PropertyBagGroup* heroMember = sim.blueprints.Make("ebps\\captain", {"type_ext"});
    const PropertyBagGroup* trooper = sim.blueprints.Make("ebps\\trooper", {});
    const PropertyBagGroup* heroes = sim.SquadBlueprint("sbps\\captain");
    const PropertyBagGroup* troopers = sim.SquadBlueprint("sbps\\troopers");
    const PropertyBagGroup* keep = sim.blueprints.Make("ebps\\keep", {"type_ext"});
    const PropertyBagGroup* forge = sim.blueprints.Make("ebps\\forge", {});
    // Member initialisers run before SetUp, so the binding is built while the FamilyManager does
    // not exist yet. The families are there by the time a test asks it anything.
    BindingCompletedUpgrades* completed = Add(new BindingCompletedUpgrades(&host));
};

// Asks IsActive directly and runs no frame, so this covers only the decision to apply and nothing
// that the buttons show.
TEST_F(CompletedUpgradesTest, AppliesToOneOrdinarySelectionOfAPlayingPlayer)
{
    Squad* first = MakeSquad(troopers, trooper, kLocal, 1, 10.0f);
    Squad* second = MakeSquad(troopers, trooper, kLocal, 1, 20.0f);
    Squad* hero = MakeSquad(heroes, heroMember, kLocal, 1, 30.0f);
    Entity* headquarters = hudbindingtest::SpawnMirroredEntity(sim, mirror, keep, kLocal, 40.0f);
    Entity* workshop = hudbindingtest::SpawnMirroredEntity(sim, mirror, forge, kLocal, 50.0f);
    // The null third argument makes this the context of an observer. Its case uses the same squad
    // and game type as the first one, so the context alone turns the answer round.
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
    // The first two rows are the accepted selections, and each later row departs from them in one
    // respect. The workshop and the headquarters, for example, differ only in the class bag that
    // SetUp put on the keep.
    const Case cases[] = {
        {"one squad", {first}, nullptr, 4, false, true},
        {"a building", {}, workshop, 4, false, true},
        {"two squads", {first, second}, nullptr, 4, false, false},
        {"nothing", {}, nullptr, 4, false, false},
        {"a survival game", {first}, nullptr, 32, false, false},
        {"a replay", {first}, nullptr, 2048, false, false},
        {"an observer", {first}, nullptr, 4, true, false},
        {"a hero squad", {hero}, nullptr, 4, false, false},
        {"a headquarters", {}, headquarters, 4, false, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Each row sets game type and selection anew, so none depends on what the row before it
        // left behind.
        SetGameType(test.gameType);
        SelectList(test.squads, test.entity);
        EXPECT_EQ(completed->IsActive(test.observer ? observer : context), test.active);
    }
}

TEST_F(CompletedUpgradesTest, ACompletedWargearUpgradeShowsOnTheSideThatMayCommandIt)
{
    const char* const own = BindingCompletedUpgrades::kOwnButtonPath;
    const char* const enemy = BindingCompletedUpgrades::kEnemyButtonPath;
    const PropertyBagGroup* plates = Upgrade("plates");
    const PropertyBagGroup* drill = Upgrade("drill", UpgradeBag::MU_Tech);
    const PropertyBagGroup* banner = Upgrade("banner");
    const PropertyBagGroup* spare = Upgrade("spare");
    struct Case
    {
        const char* what;
        uint32_t owner;
        std::vector<const PropertyBagGroup*> offered;
        std::vector<const PropertyBagGroup*> completed;
        std::string own;
        std::string enemy;
    };
    // In the last row drill drops out by its usage and spare because it was not completed. That
    // leaves plates and banner, and banner stands later in the offered list, so its icon is
    // expected.
    const Case cases[] = {
        {"own squad", kLocal, {plates}, {plates}, "img://data:ui/textures/plates shown kind 2", ""},
        {"enemy squad",
         kOther,
         {plates},
         {plates},
         "",
         "img://data:ui/textures/plates shown kind 2"},
        {"another usage is skipped", kLocal, {drill}, {drill}, "", ""},
        {"an upgrade not completed is skipped", kLocal, {spare}, {}, "", ""},
        {"the later one wins",
         kLocal,
         {plates, drill, banner, spare},
         {plates, drill, banner},
         "img://data:ui/textures/banner shown kind 2",
         ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The buttons live through the whole loop. A pointer left from the row before would make
        // Shown report an old upgrade where this row expects an empty text.
        for (const char* path : {own, enemy})
        {
            if (SFButton* button = Button(path))
            {
                button->SetUserPointer(nullptr);
            }
        }
        // Each row makes a new squad with a queue of its own. The squads of earlier rows stay in
        // the world, but they are no longer selected.
        Squad* squad = SquadWith(test.owner, test.offered, test.completed);
        Select({squad});
        Frame();
        ASSERT_TRUE(completed->IsBound());
        EXPECT_EQ(Shown(own), test.own);
        EXPECT_EQ(Shown(enemy), test.enemy);
        // Only rows that show something on the own side have a tooltip to compare.
        if (!test.own.empty())
        {
            const SFButton* button = Button(own);
            EXPECT_EQ(button->GetTooltip().GetText1().GetText(), u"Plates");
            EXPECT_EQ(button->GetTooltip().GetText3().GetText(), u"Heavy plates");
        }
    }
}

// For a building the completed upgrades come from the UpgradeExt on the entity's controller, not
// from a squad's extension. The gate is offered after the walls but not applied, so being later in
// the list does not help it.
TEST_F(CompletedUpgradesTest, ABuildingShowsWhatItsUpgradeExtensionCounts)
{
    const PropertyBagGroup* walls = Upgrade("walls");
    const PropertyBagGroup* gate = Upgrade("gate");
    Entity* workshop = hudbindingtest::SpawnMirroredEntity(sim, mirror, forge, kLocal, 10.0f);
    auto& upgrades = simtest::Install<UpgradeExt>(*workshop->GetController());
    upgrades.GetUpgrades().ApplyUpgrade(walls);
    shop.Offer(ConstOwnerPointer(workshop), {walls, gate});
    Select({}, workshop);
    Frame();
    ASSERT_TRUE(completed->IsBound());
    EXPECT_EQ(Shown(BindingCompletedUpgrades::kOwnButtonPath),
              "img://data:ui/textures/walls shown kind 2");
    // The button keeps the blueprint itself as its user pointer, which identifies the upgrade
    // beyond its icon path.
    EXPECT_EQ(Button(BindingCompletedUpgrades::kOwnButtonPath)->GetUserPointer(), walls);
}

// Both buttons are in the selection panel's description.
TEST(CompletedUpgradesMovieTest, TheSelectionPanelHasBothButtons)
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    // Ends the test before a std::string is built from a null pointer, so the variable has to be
    // set for this test to run.
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/selection_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    contract.widgetPaths = {BindingCompletedUpgrades::kOwnButtonPath,
                            BindingCompletedUpgrades::kEnemyButtonPath};
    // The check returns a list of problems. Comparing it with an empty list makes a failure print
    // what is wrong instead of a bare false.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace

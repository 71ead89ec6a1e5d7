// The headquarters' tech tree: when it shows, where squads and tech upgrades land, what a
// press orders, the automatic production switched by the secondary button, the grid keys,
// "select_hq" with the camera, the campaign's headquarters list and the slot icon path.

#include "game/gamemodui/bindings/bindingbuildtech.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../uitargetfixture.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/worldcommand.h"
#include "engine/platform/input.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/automaticorders.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// The first two ids are put on team 1 and the third on team 2 by the fixture, so kMate is an ally
// that the local player does not control.
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kMate = 1004;
constexpr uint32_t kStranger = 1005;

using Submitted = hudbindingtest::RecordedCommands;

// One item of the building: its blueprint, the production result its own check gives and
// its interface texts.
struct ItemSpec
{
    // The defaults let a test write only what it cares about: a kind and a blueprint alone make an
    // allowed item with no key and no energy cost.
    ItemSpec(ProductionItem::Kind itemKind, const PropertyBagGroup* itemBlueprint,
             int32_t itemResult = PR_Allowed, std::string itemHotkey = {}, float itemEnergy = 0.0f)
        : kind(itemKind),
          blueprint(itemBlueprint),
          result(itemResult),
          hotkeyName(std::move(itemHotkey)),
          energy(itemEnergy)
    {
    }
    ProductionItem::Kind kind = ProductionItem::PITEM_Spawn;
    const PropertyBagGroup* blueprint = nullptr;
    int32_t result = PR_Allowed;
    std::string hotkeyName;
    float energy = 0.0f;  // the owner has none: an item that costs energy cannot be ordered
};

// A production item whose answers come from its ItemSpec or are fixed, whoever the owner is. The
// tooltip checks count on the fixed numbers: cost 100, population 3 and build time 250.
class TreeItem final : public ProductionItem
{
public:
    // The hot key name is copied into the interface info because the binding reads it through
    // GetUIInfo, which hands out a pointer into this item.
    explicit TreeItem(const ItemSpec& spec) : m_spec(spec) { m_ui.hotkeyName = spec.hotkeyName; }
    Kind GetKind() const override { return m_spec.kind; }
    const PropertyBagGroup* GetBlueprint() const override { return m_spec.blueprint; }
    // The tooltip test expects this as 25 seconds, so ten units make a second.
    int32_t GetBuildTime(const ProductionOwner&) const override { return 250; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override
    {
        // The third cost is zero here, so the 3 that the tooltip test reads in that place can only
        // come from the population cost.
        return {100.0f, 20.0f, 0.0f, 0.0f};
    }
    float GetEnergyCost(const ProductionOwner&) const override { return m_spec.energy; }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {3, 0}; }
    const UIInfoData* GetUIInfo() const override { return &m_ui; }
    int32_t CanProduce(const ProductionOwner&, bool) const override { return m_spec.result; }

private:
    ItemSpec m_spec;
    UIInfoData m_ui;
};

// Stands in for the list builder that production queues ask for their items. It installs itself on
// construction and takes itself out on destruction, so no other builder may be installed while a
// fixture lives.
class TreeBuilder final : public ProducibleListBuilder
{
public:
    TreeBuilder() { ProducibleListBuilder::SetInstance(this); }
    ~TreeBuilder() override { ProducibleListBuilder::SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        // The order of `items` is kept within a kind, and every call makes new TreeItem objects
        // that the output list owns. Changing `items` therefore does not touch lists built
        // earlier.
        for (const ItemSpec& spec : items)
        {
            if (spec.kind == kind)
            {
                out.push_back(std::make_unique<TreeItem>(spec));
            }
        }
    }
    std::vector<ItemSpec> items;
};

// Knows a single queue and installs itself as the lookup in the same way as TreeBuilder does.
class OneQueueLookup final : public ProductionQueueLookup
{
public:
    OneQueueLookup() { ProductionQueueLookup::SetInstance(this); }
    ~OneQueueLookup() override { ProductionQueueLookup::SetInstance(nullptr); }
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        // Any owner other than the queue's gets null, as does everyone before the first Offer has
        // made a queue.
        return queue != nullptr && owner == queue->GetOwner() ? queue.get() : nullptr;
    }
    std::unique_ptr<ProductionQueue> queue;
};

// The interface around the tree: who plays, the headquarters blueprints, the selection and
// the camera it was asked to change, and the automatic production marks.
class FakeEnvironment final : public BuildTechEnvironment
{
public:
    const Player* GetLocalPlayer() const override { return localPlayer; }
    const World* GetWorld() const override { return world; }
    bool IsPlayingReplay() const override { return replay; }
    // A blueprint in the set is not enough: the entity must also be alive. Tests remove a
    // headquarters by clearing its EF_Alive flag.
    bool IsHQ(const Entity& entity) const override
    {
        return entity.IsAliveAndSpawned() && hqBlueprints.count(entity.GetBlueprint()) != 0;
    }
    bool IsSelected(const UIEntity& entity) const override
    {
        return selected.count(entity.GetID()) != 0;
    }
    // Replaces the selected set and logs the call. As IsSelected reads the same set, the next
    // "select_hq" finds the headquarters already selected and goes on to the camera.
    void SelectOnly(UIEntity& entity) override
    {
        selected = {entity.GetID()};
        selections.push_back(entity.GetID());
    }
    void MoveCameraTo(const Math::Vector3f& position) override { cameraMoves.push_back(position); }
    AutomaticOrders* GetAutomaticOrders() override { return &automatic; }

    const Player* localPlayer = nullptr;
    const World* world = nullptr;
    bool replay = false;
    std::set<const PropertyBagGroup*> hqBlueprints;
    std::set<uint32_t> selected;
    std::vector<uint32_t> selections;
    std::vector<Math::Vector3f> cameraMoves;
    // A real AutomaticOrders object, so marks set through the binding last from frame to frame and
    // can be run by the test afterwards.
    AutomaticOrders automatic;
};

// The movie manager lives around everything that holds widgets.
struct MovieManagerScope
{
    MovieManagerScope() { SFMovieManager::Create(); }
    ~MovieManagerScope() { hudbindingtest::CloseSelectionPanel(); }
};

// Holds a small simulation, its interface mirror, a recording movie and the binding under test. A
// test usually makes blueprints, calls Offer and Select in either order, then Frame, and reads the
// widgets or Sent. Nothing passed to Offer or Select reaches the tree before the next Frame.
class BindingBuildTechTest : public ::testing::Test
{
protected:
    // The order of the steps matters: the proxy and the context need the local player, the
    // environment must be filled before it is moved into the binding, and the panel is added
    // before the binding is made.
    BindingBuildTechTest()
    {
        for (const uint32_t id : {kLocal, kMate, kStranger})
        {
            auto player = std::make_unique<ModPlayer>(id);
            // Far more than the 100 and 20 an item costs, while the last two resources stay at
            // zero. An order is thus refused for its item's result or energy cost, not for want of
            // the first two.
            player->SetResources({10000.0f, 10000.0f, 0.0f, 0.0f});
            player->SetBasePopulationCap({100, 100});
            // The plain pointer is taken before the world gets ownership of the player two lines
            // below.
            players[id] = player.get();
            sim.world.AddPlayer(std::move(player));
        }
        sim.rules.teams[kLocal] = 1;
        sim.rules.teams[kMate] = 1;
        sim.rules.teams[kStranger] = 2;
        me = players[kLocal];
        ordering = std::make_unique<CommandProxy>(me, submitted);
        contextHolder =
            std::make_unique<BindingUpdateContext>(&sim.world, &mirror.world, me, ordering.get());
        barracksBlueprint = Building("barracks", true);
        hqBlueprint = Building("hq", true);
        shedBlueprint = Building("shed", false);
        environment->localPlayer = me;
        environment->world = &sim.world;
        environment->hqBlueprints = {hqBlueprint};
        // Kept because `environment` is empty once it has been moved into the binding. Tests reach
        // the fake only through this pointer.
        env = environment.get();
        // The names on the left are the ones tests pass as an ItemSpec's hot key, for example
        // "rifles" for R. The grid keys are named by row and column, both counted from 1.
        EXPECT_TRUE(binder.LoadKeyText(R"(bindings = {
            select_hq = "H", rifles = "R", heavy = "V", grenades = "G",
            grid_keys = { UC_Row1_Col1 = "Q", UC_Row1_Col2 = "W", UC_Row2_Col5 = "K" },
        })",
                                       "keys"));
        panel = hudbindingtest::AddSelectionPanel(view.Get());
        binding = new BindingBuildTech(&host, std::move(environment));
        host.AddBinding(binding);
        // Both buildings exist before the first frame. Their x values differ so that a test can
        // tell from a position which building it belongs to: 40 is the headquarters.
        hq = Place(hqBlueprint, kLocal, 40.0f);
        barracks = Place(barracksBlueprint, kLocal, 10.0f);
    }
    // The hint manager is a single instance that outlives the fixture, so a hint left in list 2
    // would still be there for a later test. A test that sets one must add its blueprint to
    // `hinted`.
    ~BindingBuildTechTest() override
    {
        for (const PropertyBagGroup* blueprint : hinted)
        {
            HintPointManager::Instance().RemoveBlueprintHint(2, blueprint);
        }
    }

    // An entity blueprint with a spawner whose squad table is filled or not.
    const PropertyBagGroup* Building(const char* name, bool squadTable)
    {
        // The blueprint set hands out const pointers, but bags can only be added through a mutable
        // one. The same cast is used for squads and upgrades below.
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}));
        auto spawner = std::make_unique<SpawnerExtInfo>();
        if (squadTable)
        {
            // The blueprint itself serves as the entry, since the tests vary only whether the
            // table is empty.
            spawner->squadTable.push_back(blueprint);
        }
        blueprint->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        return blueprint;
    }
    // A spawned entity with its mirror.
    Entity* Place(const PropertyBagGroup* blueprint, uint32_t owner, float x)
    {
        Entity* entity = sim.Spawn(blueprint, owner, x, 0.0f);
        // The mirror entity takes the same id, which is how Select finds it. Its z of 5 is given
        // only here, and the camera test expects that 5 back.
        mirror.AddEntity(entity->GetID(), {x, 0.0f, 5.0f});
        return entity;
    }
    // A squad blueprint at a slot (0-based) that requires the upgrades, in order.
    const PropertyBagGroup* SquadAt(const char* name, int32_t slot,
                                    std::vector<const PropertyBagGroup*> requirements = {},
                                    const std::string& iconName = "ico",
                                    const std::string& folder = "DATA:UI/textures/ven/")
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}, BGT_Squad));
        auto ui = std::make_unique<SquadUIExtInfo>();
        // Goes to the slot of the same number: 3 here shows in slot 3 of whichever tier the
        // requirements give.
        ui->buildButtonIndex = slot;
        ui->iconName = iconName;
        ui->textureFolder = folder;
        ui->squadName = LocString(7, u"Squad");
        blueprint->AddBag(SquadUIExtInfo::kKey, std::move(ui));
        // A squad without requirements gets no prerequisite bag at all, which is the case that
        // must land in tier 0.
        if (!requirements.empty())
        {
            auto ext = std::make_unique<SquadPrerequisiteExtInfo>();
            // The order is kept because it decides the tier: {tier 2, tier 0} lands in tier 0 and
            // the reverse in tier 2.
            for (const PropertyBagGroup* upgrade : requirements)
            {
                auto prerequisite = std::make_shared<UpgradePrerequisite>();
                prerequisite->upgrade = upgrade;
                ext->requirements.push_back(prerequisite);
            }
            blueprint->AddBag(SquadPrerequisiteExtInfo::kKey, std::move(ext));
        }
        return blueprint;
    }
    // A tech upgrade with 0-based place and tier.
    const PropertyBagGroup* Upgrade(const char* name, int32_t place, int32_t tier,
                                    int32_t usage = UpgradeBag::MU_Tech)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}, BGT_Upgrade));
        auto bag = std::make_unique<UpgradeBag>();
        bag->multiplayerUsage = usage;
        // Places 0 to 5 are the six slots of the tier, shared with squads. From 6 on they are the
        // separate upgrade buttons, so 6 is button 0, 7 is button 1 and 8 is button 2.
        bag->buttonIndex = place;
        bag->techTier = tier;
        bag->iconFilePath = std::string("data:ui/textures/") + name;
        blueprint->AddBag(UpgradeBag::kKey, std::move(bag));
        return blueprint;
    }
    // The building's lists are made again from `builder.items`.
    void Offer(std::vector<ItemSpec> items, const Entity* owner = nullptr)
    {
        // The items are set before the new queue is made, so a queue can never be built from the
        // previous test step's list.
        builder.items = std::move(items);
        // The queue belongs to one building only, the barracks by default. A test that selects
        // another building must pass it here, or the lookup finds no queue for it.
        lookup.queue =
            std::make_unique<ProductionQueue>(ConstOwnerPointer(owner ? owner : barracks));
        // A bound tree keeps its last fill until it is told to refresh; the next Frame then does
        // the work.
        binding->SetNeedsRefresh();
    }
    void Select(const Entity* entity)
    {
        // Clearing first makes each call replace the selection, and a null entity leaves it empty.
        selected.Clear();
        if (entity != nullptr)
        {
            // The group holds mirror entities, so the entity must have come from Place to be found
            // by its id.
            selected.Add(mirror.world.GetLookup().FindUIEntity(entity->GetID()));
        }
    }
    // One UI frame of the host.
    void Frame()
    {
        // Queued presses run first, while the context still holds the selection of the frame
        // before. A press raised after one Frame is therefore carried out against what was
        // selected then, even if Select has been called in between. Only afterwards are the
        // context and the widgets brought up to date.
        host.ProcessPending(Ctx());
        Ctx().Update(selected, squads, subSelected);
        host.Update(Ctx());
    }
    BindingUpdateContext& Ctx() const { return *contextHolder; }
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // Tiers are counted from 1 in the movie's paths but slots from 0: Slot(0, 1) looks for
    // "/tech_tree/tier1_slot01".
    SFButton* Slot(int32_t tier, int32_t slot) const
    {
        return dynamic_cast<SFButton*>(panel->FindWidget(
            ("/tech_tree/tier" + std::to_string(tier + 1) + "_slot0" + std::to_string(slot))
                .c_str()));
    }
    // The part carries its own leading slash, as in "/hint_mc", and is looked up below the slot's
    // clip.
    SFWidget* SlotPart(int32_t tier, int32_t slot, const char* part) const
    {
        return panel->FindWidget(
            ("/tech_tree/tier" + std::to_string(tier + 1) + "_slot0" + std::to_string(slot) + part)
                .c_str());
    }
    // The same numbering with one more level: UpgradeButton(1, 1) is
    // "/tech_tree/tier2_upgrade01/button".
    SFButton* UpgradeButton(int32_t tier, int32_t index) const
    {
        return dynamic_cast<SFButton*>(
            panel->FindWidget(("/tech_tree/tier" + std::to_string(tier + 1) + "_upgrade0" +
                               std::to_string(index) + "/button")
                                  .c_str()));
    }
    // Where the blueprint shows: (tier, slot) of the visible slot holding it, else (-1, -1).
    std::pair<int32_t, int32_t> PlaceOf(const PropertyBagGroup* blueprint) const
    {
        for (int32_t t = 0; t < 3; ++t)
        {
            for (int32_t s = 0; s < 6; ++s)
            {
                // A hidden slot is passed over even if it still holds the pointer, so an item
                // counts as placed only when the player could see it.
                if (Slot(t, s)->IsVisible() && Slot(t, s)->GetUserPointer() == blueprint)
                {
                    return {t, s};
                }
            }
        }
        return {-1, -1};
    }
    bool TreeVisible() const { return panel->FindWidget("/tech_tree")->IsVisible(); }
    static Plat::InputEvent Key(Plat::InputKey key, Plat::InputEventType type)
    {
        Plat::InputEvent event;
        event.type = type;
        // Mouse buttons and keys share one enumeration, and codes from Key_MouseLeft up are sent
        // as mouse events. Key_MouseRight thus gets the mouse device and Key_R the keyboard.
        event.device =
            key >= Plat::Key_MouseLeft ? Plat::InputDevice_Mouse : Plat::InputDevice_Keyboard;
        event.key = key;
        return event;
    }
    // The codes and flag values (blueprint ids) of the commands sent so far.
    std::vector<std::pair<uint32_t, uint32_t>> Sent() const
    {
        // Rebuilt from the whole recording on each call. Tests compare against everything sent
        // since the fixture began, so an unexpected earlier command fails them too.
        std::vector<std::pair<uint32_t, uint32_t>> sent;
        for (const auto& command : submitted.commands)
        {
            uint32_t flags = 0;
            GetCommandFlagData(*command, flags);
            sent.emplace_back(command->GetCommandID(), flags);
        }
        return sent;
    }

    // Members are destroyed in reverse order, so standing first makes this the last to go, after
    // the view, the host and the context that use widgets.
    MovieManagerScope movies;
    simtest::SimWorld sim;
    // The builder and the lookup come before the host, so they remain installed while the host is
    // being destroyed.
    TreeBuilder builder;
    OneQueueLookup lookup;
    std::map<uint32_t, ModPlayer*> players;
    ModPlayer* me = nullptr;
    Submitted submitted;
    std::unique_ptr<CommandProxy> ordering;
    ModInputBinder binder;
    BindingHost host{&binder, nullptr};
    uitargettest::Mirror mirror;
    std::unique_ptr<FakeEnvironment> environment = std::make_unique<FakeEnvironment>();
    FakeEnvironment* env = nullptr;
    // The view is created from this definition and must be declared after it.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("hud.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    SelectionPanel* panel = nullptr;  // the movie manager's
    BindingBuildTech* binding = nullptr;
    const PropertyBagGroup* barracksBlueprint = nullptr;
    const PropertyBagGroup* hqBlueprint = nullptr;
    const PropertyBagGroup* shedBlueprint = nullptr;
    Entity* hq = nullptr;
    Entity* barracks = nullptr;
    UIEntityGroupTemp selected;
    // Stays empty in all tests, as does `squads`; the context's update takes the three groups
    // together.
    UIEntityGroupTemp subSelected;
    UISquadGroupTemp squads;
    std::unique_ptr<BindingUpdateContext> contextHolder;
    std::vector<const PropertyBagGroup*> hinted;
};

TEST_F(BindingBuildTechTest, TheTreeShowsOnlyForAControlledBuildingWithASquadTable)
{
    const PropertyBagGroup* rifles = SquadAt("rifles", 0);
    Entity* shed = Place(shedBlueprint, kLocal, 20.0f);
    Entity* theirs = Place(barracksBlueprint, kStranger, 30.0f);
    struct Case
    {
        const char* name;
        const Entity* selection;
        bool shown;
        // False only for the shed. That building is ours, so its press would not test what happens
        // without control.
        bool queuePress;  // a press queued as if a release had come from the movie
    };
    const Case cases[] = {
        {"our barracks", barracks, true, true},
        {"a building without squad table", shed, false, false},
        {"another player's barracks", theirs, false, true},
        {"nothing selected", nullptr, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The selected building owns the queue, so a hidden tree cannot be explained by the lookup
        // finding nothing. With no selection the barracks' queue stands in.
        Offer({{ProductionItem::PITEM_Spawn, rifles, PR_Allowed, "rifles"}},
              c.selection != nullptr ? c.selection : barracks);
        Select(c.selection);
        Frame();
        ASSERT_TRUE(binding->IsBound());
        EXPECT_EQ(binding->IsTechTreeShown(), c.shown);
        EXPECT_EQ(TreeVisible(), c.shown);
        // The slot's key (R once the tree was filled) is consumed only while the tree shows.
        const Plat::InputEvent press = Key(Plat::Key_R, Plat::InputEvent_KeyPress);
        EXPECT_EQ(host.OnInput(&press), c.shown);
        // Carries out the press that the key has just queued. In the first case this is the first
        // of the two expected squad orders.
        Frame();
        // A press queued for the slot orders nothing without control.
        if (c.queuePress)
        {
            host.QueueWidgetPress(binding, BindingBuildTech::kSlotPress);
            Frame();
        }
    }
    EXPECT_EQ(Sent(), (std::vector<std::pair<uint32_t, uint32_t>>{
                          {CMD_BuildSquad, rifles->GetID()}, {CMD_BuildSquad, rifles->GetID()}}))
        << "the key and the press while our barracks was selected, nothing after";
}

TEST_F(BindingBuildTechTest, ASquadTakesTheTierOfItsLastTechPrerequisite)
{
    const PropertyBagGroup* tier0 = Upgrade("t0", 0, 0);
    const PropertyBagGroup* tier1 = Upgrade("t1", 0, 1);   // data value 2
    const PropertyBagGroup* tier2 = Upgrade("t2", 0, 2);   // data value 3
    const PropertyBagGroup* beyond = Upgrade("t3", 0, 3);  // data value 4: not a tier
    struct Case
    {
        const char* name;
        std::vector<const PropertyBagGroup*> requirements;
        int32_t tier;
    };
    // The last valid tier wins, not the highest. In the last row the value 4 is ignored and the
    // tier 1 found before it stays.
    const Case cases[] = {
        {"no requirement", {}, 0},
        {"tiers 1 then 3 in the data", {tier0, tier2}, 2},
        {"tiers 3 then 1 in the data", {tier2, tier0}, 0},
        {"a tier beyond the tree is passed over", {tier1, beyond}, 1},
    };
    Select(barracks);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case needs a blueprint of its own, since the requirements are attached when it is
        // made. Slot 3 is kept throughout so that only the tier varies.
        const std::string name = "squad" + std::to_string(index++);
        const PropertyBagGroup* squad = SquadAt(name.c_str(), 3, c.requirements);
        Offer({{ProductionItem::PITEM_Spawn, squad}});
        Frame();
        EXPECT_EQ(PlaceOf(squad), std::make_pair(c.tier, 3));
        // Nothing else of the tree shows.
        int visible = 0;
        for (int32_t t = 0; t < 3; ++t)
        {
            for (int32_t s = 0; s < 6; ++s)
            {
                visible += Slot(t, s)->IsVisible() ? 1 : 0;
            }
        }
        // The cases share one binding, so this also shows that the slot filled by the case before
        // was hidden again.
        EXPECT_EQ(visible, 1);
    }
}

TEST_F(BindingBuildTechTest, AResearchedSlotUpgradeGivesTheSlotBackWithoutItsKey)
{
    // "button_index" 2 and "tech_tier" 1 in the data: slot 1 of tier 0.
    const PropertyBagGroup* grenades = Upgrade("grenades", 1, 0);
    const PropertyBagGroup* armour = Upgrade("armour", 7, 1);  // upgrade button 1 of tier 1
    // Wants the same slot as the grenades, tier 0 slot 1. While the upgrade can still be
    // researched it takes the slot, although the squad is offered at the same time.
    const PropertyBagGroup* heavy = SquadAt("heavy", 1);
    struct Case
    {
        const char* name;
        bool squadThere;
    };
    for (const Case& c : {Case{"a squad sits below", true}, Case{"no squad there", false}})
    {
        SCOPED_TRACE(c.name);
        // The armour has no hot key; it goes to an upgrade button and not to a slot, so it does
        // not compete with the other two.
        std::vector<ItemSpec> open = {
            {ProductionItem::PITEM_Upgrade, grenades, PR_Allowed, "grenades"},
            {ProductionItem::PITEM_Upgrade, armour}};
        if (c.squadThere)
        {
            open.push_back({ProductionItem::PITEM_Spawn, heavy, PR_Allowed, "heavy"});
        }
        Offer(open);
        Select(barracks);
        Frame();
        ASSERT_EQ(PlaceOf(grenades), std::make_pair(0, 1));
        EXPECT_FALSE(binding->SlotHoldsSquad(0, 1));
        EXPECT_EQ(binding->GetSlotHotkey(0, 1).displayText, u"G");
        EXPECT_EQ(static_cast<SFText*>(SlotPart(0, 1, "/hotkey/hotkey_text"))->GetText().GetText(),
                  u"G");
        EXPECT_TRUE(UpgradeButton(1, 1)->IsVisible());
        EXPECT_EQ(UpgradeButton(1, 1)->GetUserPointer(), armour);

        // Both researched (reason 11).
        std::vector<ItemSpec> done = {{ProductionItem::PITEM_Upgrade, grenades, PR_LimitReached},
                                      {ProductionItem::PITEM_Upgrade, armour, PR_LimitReached}};
        if (c.squadThere)
        {
            done.push_back({ProductionItem::PITEM_Spawn, heavy, PR_Allowed, "heavy"});
        }
        Offer(done);
        Frame();
        // True in both cases: the slot is given back to squads even when no squad fills it and it
        // stays hidden.
        EXPECT_TRUE(binding->SlotHoldsSquad(0, 1));
        EXPECT_FALSE(binding->GetSlotHotkey(0, 1).IsSet()) << "the upgrade's key is cleared";
        // The squad appears in the same fill that removes the upgrade, but its own key V does not.
        // That is why the hot key is expected to be unset just above.
        EXPECT_EQ(PlaceOf(heavy), c.squadThere ? std::make_pair(0, 1) : std::make_pair(-1, -1));
        EXPECT_EQ(Slot(0, 1)->IsVisible(), c.squadThere);
        EXPECT_FALSE(UpgradeButton(1, 1)->IsVisible()) << "a researched upgrade button hides";
        if (c.squadThere)
        {
            // The next fill gives the squad its own key back.
            binding->SetNeedsRefresh();
            Frame();
            EXPECT_EQ(binding->GetSlotHotkey(0, 1).displayText, u"V");
        }
        // Leave the slot as it began for the next case.
        Offer({});
        Frame();
    }
}

TEST_F(BindingBuildTechTest, PressesOrderTheSquadOrBuyTheUpgradeThroughTheProxy)
{
    const PropertyBagGroup* grenades = Upgrade("grenades", 1, 0);
    const PropertyBagGroup* armour = Upgrade("armour", 6, 0);
    const PropertyBagGroup* rifles = SquadAt("rifles", 0);
    // Its result is the population cap and its energy cost is 12.7, so it is shown but can be
    // neither enabled nor ordered.
    const PropertyBagGroup* capped = SquadAt("capped", 2);
    const PropertyBagGroup* wargear = Upgrade("wargear", 3, 0, UpgradeBag::MU_Wargear);
    Offer({{ProductionItem::PITEM_Spawn, rifles},
           {ProductionItem::PITEM_Spawn, capped, PR_PopulationCap, "", 12.7f},
           {ProductionItem::PITEM_Upgrade, grenades},
           {ProductionItem::PITEM_Upgrade, armour},
           {ProductionItem::PITEM_Upgrade, wargear}});
    HintPointManager::Instance().SetBlueprintHint(2, rifles, 0.0f);
    // Listed for the destructor, which removes the hint even if the test stops before the squad is
    // ordered.
    hinted.push_back(rifles);
    Select(barracks);
    Frame();
    EXPECT_TRUE(SlotPart(0, 0, "/hint_mc")->IsVisible()) << "a blueprint hint of list 2";
    EXPECT_FALSE(SlotPart(0, 2, "/hint_mc")->IsVisible());
    EXPECT_FALSE(Slot(0, 2)->IsEnabled()) << "population cap: offered disabled";
    EXPECT_EQ(PlaceOf(wargear), std::make_pair(-1, -1)) << "not a tech upgrade";
    EXPECT_EQ(PlaceOf(capped), std::make_pair(0, 2));
    // What the slot's tooltip says: population in the third cost, energy cut, seconds.
    const SFTooltipInfo& tooltip = Slot(0, 2)->GetTooltip();
    EXPECT_EQ(tooltip.GetText1().GetText(), u"Squad");
    EXPECT_FLOAT_EQ(tooltip.GetCost(0), 100.0f);
    // The item's own third cost is 0; the 3 is its population.
    EXPECT_FLOAT_EQ(tooltip.GetCost(2), 3.0f);
    // The fraction is dropped, not rounded: 12.7 would otherwise give 13.
    EXPECT_EQ(tooltip.GetNumber(), 12);
    EXPECT_FLOAT_EQ(tooltip.GetTime(), 25.0f);
    // The upgrade slot's icon went to its up state.
    const std::vector<GFxStoredValue>* loaded = Recording().LastInvokeArgs("Receive_LoadMovie");
    ASSERT_NE(loaded, nullptr);

    // Releases from the movie: the squad slot, the upgrade slot, the upgrade button.
    for (const char* path : {"/tech_tree/tier1_slot00", "/tech_tree/tier1_slot01",
                             "/tech_tree/tier1_upgrade00/button", "/tech_tree/tier1_slot02"})
    {
        Recording().RaiseFSCommand("OnRelease", path);
    }
    EXPECT_TRUE(submitted.commands.empty()) << "releases only queue";
    Frame();
    EXPECT_EQ(Sent(), (std::vector<std::pair<uint32_t, uint32_t>>{{CMD_BuildSquad, rifles->GetID()},
                                                                  {CMD_Upgrade, grenades->GetID()},
                                                                  {CMD_Upgrade, armour->GetID()}}))
        << "the disabled squad is refused by the proxy's check";
    EXPECT_FALSE(HintPointManager::Instance().HasBlueprintHint(2, rifles))
        << "ordering the squad ends its hint";
}

TEST_F(BindingBuildTechTest, AKeyAndAnUpgradeButtonKeepWhatAnEarlierFillGaveThem)
{
    const PropertyBagGroup* rifles = SquadAt("rifles", 0);
    // Place 8 is upgrade button 2, here in the third tier.
    const PropertyBagGroup* armour = Upgrade("armour", 8, 2);
    Offer({{ProductionItem::PITEM_Spawn, rifles, PR_Allowed, "rifles"},
           {ProductionItem::PITEM_Upgrade, armour}});
    Select(barracks);
    Frame();
    ASSERT_EQ(binding->GetSlotHotkey(0, 0).displayText, u"R");
    // Neither item is offered any more.
    Offer({});
    Frame();
    // An emptied slot is hidden by the next fill, while an upgrade button that is no longer
    // offered stays as it was.
    EXPECT_FALSE(Slot(0, 0)->IsVisible());
    EXPECT_TRUE(UpgradeButton(2, 2)->IsVisible()) << "shown until it is filled again";
    EXPECT_EQ(UpgradeButton(2, 2)->GetUserPointer(), armour);
    // The slot's key still queues a press; the proxy's check of no blueprint refuses it.
    const Plat::InputEvent press = Key(Plat::Key_R, Plat::InputEvent_KeyPress);
    // The key is still bound and the press is taken, because losing the item does not clear the
    // slot's key; only the order fails.
    EXPECT_TRUE(host.OnInput(&press));
    Frame();
    EXPECT_TRUE(submitted.commands.empty());
}

TEST_F(BindingBuildTechTest, SelectHQSelectsItFirstThenMovesTheCamera)
{
    // Nothing is selected and no items are offered: the headquarters is found by the update alone.
    Frame();
    ASSERT_TRUE(binding->IsBound());
    EXPECT_EQ(binding->GetHQEntity(), hq->GetID());
    // The button's release and the key both queue Execute.
    Recording().RaiseFSCommand("OnRelease", "/tech_tree_btn");
    Frame();
    // The headquarters was not selected yet, so the first press only selects it and leaves the
    // camera where it is.
    EXPECT_EQ(env->selections, std::vector<uint32_t>{hq->GetID()});
    EXPECT_TRUE(env->cameraMoves.empty());
    const Plat::InputEvent press = Key(Plat::Key_H, Plat::InputEvent_KeyPress);
    // The key is not consumed, yet its action is queued: the camera move after the next Frame
    // comes from this press.
    EXPECT_FALSE(host.OnInput(&press)) << "a hot key alone consumes nothing";
    Frame();
    EXPECT_EQ(env->selections.size(), 1u) << "the selection is left as it is";
    ASSERT_EQ(env->cameraMoves.size(), 1u);
    EXPECT_FLOAT_EQ(env->cameraMoves[0].x, 40.0f);
    EXPECT_FLOAT_EQ(env->cameraMoves[0].z, 5.0f);
    // Nothing while a replay plays.
    env->replay = true;
    // Called directly and not through a queued press, so that the replay check inside Execute
    // itself is tested.
    binding->Execute(Ctx());
    EXPECT_EQ(env->cameraMoves.size(), 1u);
}

TEST_F(BindingBuildTechTest, TheSecondaryReleaseOverASquadSlotSwitchesAutomaticProduction)
{
    const PropertyBagGroup* rifles = SquadAt("rifles", 0);
    const PropertyBagGroup* heavy = SquadAt("heavy", 1);
    const PropertyBagGroup* grenades = Upgrade("grenades", 2, 0);
    Offer({{ProductionItem::PITEM_Spawn, rifles},
           {ProductionItem::PITEM_Spawn, heavy},
           {ProductionItem::PITEM_Upgrade, grenades}});
    Select(barracks);
    Frame();
    ASSERT_FALSE(binding->SlotHoldsSquad(0, 2));
    const Plat::InputEvent release = Key(Plat::Key_MouseRight, Plat::InputEvent_KeyRelease);
    struct Step
    {
        const char* name;
        const char* over;
        bool consumed;
        const PropertyBagGroup* repeats;
        int32_t marker;  // the slot whose marker shows, -1 none
    };
    // Each step builds on the mark left by the one before. A building has one mark, so choosing
    // the heavy squad replaces the rifles, and the upgrade slot neither consumes the release nor
    // changes it.
    const Step steps[] = {
        {"on for the rifles", "/tech_tree/tier1_slot00", true, rifles, 0},
        {"off again", "/tech_tree/tier1_slot00", true, nullptr, -1},
        {"on again", "/tech_tree/tier1_slot00", true, rifles, 0},
        {"moved to the heavy squad", "/tech_tree/tier1_slot01", true, heavy, 1},
        {"over the upgrade slot: nothing", "/tech_tree/tier1_slot02", false, heavy, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The previous step's answer is dropped, so the mouse is over just the clip set on the
        // next line.
        Recording().ClearAnswers();
        Recording().SetAnswer("Receive_GetMouseOver", GFxStoredValue::String(step.over),
                              GFxStoredValue::Bool(true));
        EXPECT_EQ(host.OnInput(&release), step.consumed);
        // The mark is changed by the input itself, but the markers on the slots need a frame to
        // follow.
        Frame();
        EXPECT_EQ(env->automatic.GetRepeatProduction(barracks->GetID()), step.repeats);
        // Slot 2 holds the upgrade and is left out. A marker of -1 matches neither slot, so both
        // must be hidden.
        for (int32_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ(SlotPart(0, s, "/overwatch")->IsVisible(), s == step.marker) << s;
        }
    }
    // Switching the mark orders nothing by itself; the squad is ordered when the marks are updated
    // below.
    EXPECT_TRUE(submitted.commands.empty());
    // The in-game interface produces from the mark.
    env->automatic.UpdateRepeatProduction(&sim.world, *ordering);
    EXPECT_EQ(Sent(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{CMD_BuildSquad, heavy->GetID()}}));
}

TEST_F(BindingBuildTechTest, GridKeysNameTheSlotByRowAndColumn)
{
    // Set before the items are offered, because a slot gets its key when it is filled.
    binder.SetGridKeys(true);
    const PropertyBagGroup* tier1 = Upgrade("t1", 0, 1);
    // Tier 1 and slot 4 are counted from 0, the grid names from 1, which gives row 2 and column 5.
    const PropertyBagGroup* scouts = SquadAt("scouts", 4, {tier1});
    // The item names the R key on purpose, to show that the grid key K replaces it and is not
    // added to it.
    Offer({{ProductionItem::PITEM_Spawn, scouts, PR_Allowed, "rifles"}});
    Select(barracks);
    Frame();
    ASSERT_EQ(PlaceOf(scouts), std::make_pair(1, 4));
    EXPECT_EQ(binding->GetSlotHotkey(1, 4).displayText, u"K") << "UC_Row2_Col5";
    EXPECT_EQ(static_cast<SFText*>(SlotPart(1, 4, "/hotkey/hotkey_text"))->GetText().GetText(),
              u"K");
    const Plat::InputEvent rifleKey = Key(Plat::Key_R, Plat::InputEvent_KeyPress);
    EXPECT_FALSE(host.OnInput(&rifleKey)) << "the item's own key gives way to the grid";
    const Plat::InputEvent press = Key(Plat::Key_K, Plat::InputEvent_KeyPress);
    EXPECT_TRUE(host.OnInput(&press));
    Frame();
    EXPECT_EQ(Sent(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{CMD_BuildSquad, scouts->GetID()}}));
}

TEST_F(BindingBuildTechTest, ACampaignKeepsEveryHQOfTheTeamAndTracksTheLastFound)
{
    sim.rules.gameType = 2;
    // An ally's building is kept in the list although the local player does not own it; the
    // stranger's on the next line must be left out.
    Entity* mates = Place(hqBlueprint, kMate, 60.0f);
    Place(hqBlueprint, kStranger, 80.0f);
    Frame();
    ASSERT_TRUE(binding->IsBound());
    EXPECT_EQ(std::vector<uint32_t>(binding->GetHQIds().begin(), binding->GetHQIds().end()),
              (std::vector<uint32_t>{hq->GetID(), mates->GetID()}));
    // The list is in the order found, and the last entry is the tracked one. Here that is the
    // ally's at x 60, although we have one of our own.
    EXPECT_EQ(binding->GetHQEntity(), mates->GetID());
    EXPECT_FLOAT_EQ(binding->GetHQPosition().x, 60.0f);

    // Ours is destroyed and another built before the next refresh.
    hq->ClearEntityFlag(Entity::EF_Alive);
    Entity* rebuilt = Place(hqBlueprint, kLocal, 20.0f);
    // The list is not searched again without this call, so the dead entry would stay and the
    // rebuilt one be missed.
    binding->SetRefreshHQList();
    Frame();
    EXPECT_EQ(std::vector<uint32_t>(binding->GetHQIds().begin(), binding->GetHQIds().end()),
              (std::vector<uint32_t>{mates->GetID(), rebuilt->GetID()}));
    EXPECT_EQ(binding->GetHQEntity(), rebuilt->GetID());
    EXPECT_FLOAT_EQ(binding->GetHQPosition().x, 20.0f);

    // The interface's start hands one in; an invalid id does nothing.
    binding->SetHQ(Entity::InvalidID);
    binding->SetHQ(mates->GetID());
    EXPECT_EQ(binding->GetHQEntity(), mates->GetID());
    // Handing in an id that is already listed makes it the tracked one without adding it twice.
    EXPECT_EQ(binding->GetHQIds().size(), 2u);
}

TEST_F(BindingBuildTechTest, WithoutALocalPlayerOrHQOrInSurvivalTheBindingIsInactive)
{
    struct Case
    {
        const char* name;
        bool player;
        bool replay;
        uint32_t gameType;
        bool hqAlive;
        bool active;
    };
    // Each row changes a single field of the "playing" row, so a failure points at one condition.
    const Case cases[] = {
        {"playing", true, false, 4, true, true},
        {"an observer", false, false, 4, true, false},
        {"a replay", true, true, 4, true, false},
        {"survival", true, false, 32, true, false},
        {"no headquarters", true, false, 4, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        env->localPlayer = c.player ? me : nullptr;
        env->replay = c.replay;
        sim.rules.gameType = c.gameType;
        if (c.hqAlive)
        {
            // Set again on every pass, because the simulation is shared and a row must not depend
            // on the one before.
            hq->SetEntityFlag(Entity::EF_Alive);
        }
        else
        {
            hq->ClearEntityFlag(Entity::EF_Alive);
        }
        // Asked directly, without a frame, so the answer comes from the current state and not from
        // an earlier binding.
        EXPECT_EQ(binding->IsActive(Ctx()), c.active);
    }
}

// Needs no fixture, because the path is put together by a static function from its pieces alone.
TEST(BindingBuildTechIconPath, APieceThatWouldOverflowIsCut)
{
    // With 250 characters, only 5 of the 255 are left. The 12 of "icon_squads/" are cut to
    // "icon_", and nothing remains for "rifles".
    const std::string folder(250, 'f');
    struct Case
    {
        const char* name;
        std::string folder;
        std::string expected;
    };
    const Case cases[] = {
        {"fits", "DATA:UI/textures/ven/", "DATA:UI/textures/ven/icon_squads/rifles"},
        {"the middle piece crosses the limit", folder, folder + "icon_"},
        {"the first piece alone is too long", std::string(300, 'x'), std::string(255, 'x')},
        {"exactly full", std::string(255 - 12 - 6, 'e'),
         std::string(255 - 12 - 6, 'e') + "icon_squads/rifles"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path =
            BindingBuildTech::BuildIconPath({c.folder, "icon_squads/", "rifles"});
        EXPECT_EQ(path, c.expected);
        // The limit of 255 characters is one less than the buffer size.
        EXPECT_LE(path.size(), BindingBuildTech::kIconPathBuffer - 1);
    }
}

TEST_F(BindingBuildTechTest, AFilledSlotShowsTheCutIconPath)
{
    const std::string folder(250, 'f');
    // The same 250-character folder as in the path test, now carried by a squad's interface data
    // through the whole fill of a slot.
    const PropertyBagGroup* rifles = SquadAt("rifles", 0, {}, "rifles", folder);
    Offer({{ProductionItem::PITEM_Spawn, rifles}});
    Select(barracks);
    Frame();
    const std::vector<GFxStoredValue>* loaded = Recording().LastInvokeArgs("Receive_LoadMovie");
    ASSERT_NE(loaded, nullptr);
    bool found = false;
    // The arguments are searched instead of read at a fixed place, so the test does not depend on
    // their order.
    for (const GFxStoredValue& value : *loaded)
    {
        // Either form is accepted. The prefix is not part of the cut: with it the string is 261
        // characters long, while the path after it still ends at 255.
        found = found || value.GetString() == "img://" + folder + "icon_" ||
                value.GetString() == folder + "icon_";
    }
    EXPECT_TRUE(found);
}
}  // namespace

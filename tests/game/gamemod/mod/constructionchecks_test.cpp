// The construction checks over a small world of both races: the reason codes of the common
// check (availability, cost, population, the spawned squad's limit), of a builder squad, a
// single entity, the player itself and a builder blueprint, and the builder tests.
#include "game/gamemod/mod/constructionchecks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/constructionrechargetimers.h"
#include "game/gamemod/mod/slotitemholders.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;
using Reasons = std::vector<int32_t>;

// Builds the cost table of a blueprint as text. The popcap entry stays 0, since the population a
// structure needs is written separately in its population_ext.
std::string Cost(int requisition, int power, float energy = 0.0f)
{
    return "cost_ext = { time_cost = { cost = { requisition = " + std::to_string(requisition) +
           ", power = " + std::to_string(power) +
           ", popcap = 0, grakka = 0 }, time_seconds = 10, " +
           "energy = " + std::to_string(energy) + " } }\n";
}

// Copies the codes into a plain vector, so that a test can compare them in order with a braced
// list and print both on failure.
Reasons Of(const ConstructionReasons& reasons)
{
    return Reasons(reasons.begin(), reasons.end());
}

// Gives the entity or squad an extension of its kind, as its creator would.
template <class Ext, class Object>
Ext& Attach(Object* object)
{
    // The controller takes ownership, so the reference is taken before the move. Moving the
    // unique_ptr leaves the extension at its address, and the reference stays good for as long as
    // the controller keeps it.
    auto made = std::make_unique<Ext>(*object->GetController());
    Ext& held = *made;
    EXPECT_TRUE(object->GetController()->AddExtension(std::move(made)));
    return held;
}

// Writes the blueprints that the checks are asked about and starts the world over them. They
// differ in one property at a time where possible, so that a reason code points to a single cause:
// a menu, a permitted structure, energy, a slot item or a missing extension.
class ConstructionChecksTest : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        // Every file must be written before Start at the end, which loads the folder once; a
        // blueprint written later would not be in the database.
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\", \"defence\" }\n");
        const std::string entity = "entity_blueprint_ext = { art_name = \"x\" }\n";
        // The same menu entry goes into builders and structures alike. A builder can build a
        // structure when the two share a menu, and its structures list is a further permission.
        const std::string core = "construction_menus = { { construction_type = \"core\" } }";
        m_folder.Write("EBPs/engineer.attr", entity + "engineer_ext = { " + core +
                                                 ", structures = { \"ebps\\barracks\" } }\n");
        m_folder.Write("EBPs/sapper.attr",  // builds the menu, but is not permitted the barracks
                       entity + "engineer_ext = { " + core + " }\n");
        m_folder.Write("EBPs/rifleman.attr", entity);
        // Has a cost but no construction_ext, so it stands for something that cannot be
        // constructed at all.
        m_folder.Write("EBPs/rock.attr", entity + Cost(10, 0));
        // The costs of 100 requisition, 50 power and 2 personnel are the numbers behind the limits
        // tried in the common check.
        m_folder.Write("EBPs/barracks.attr",
                       entity + "construction_ext = { " + core + " }\n" + Cost(100, 50) +
                           "population_ext = { personnel_pop = 2, vehicle_pop = 0 }\n");
        // Names no menu, so an engineer cannot build it, but it can construct itself. It costs
        // nothing but 20 energy, so a cost failure of a builder comes from energy.
        m_folder.Write("EBPs/generator.attr", entity +
                                                  "construction_ext = { can_self_construct = true, "
                                                  "recharge_time = 3 }\n" +
                                                  Cost(0, 0, 20.0f));
        // Sits in the "defence" menu, which none of the builders here has.
        m_folder.Write("EBPs/tower.attr",
                       entity +
                           "construction_ext = { construction_menus = { { construction_type "
                           "= \"defence\" } } }\n");
        // A point whose engineers (or whose add-ons) build its listening post, once held; it
        // takes one add-on.
        m_folder.Write("EBPs/point.attr",
                       entity + "engineer_ext = { " + core +
                           " }\nstrategic_point_ext = { maximum_addon_structures = 1, "
                           "listening_points = { { race = \"racebps\\ordovar\", "
                           "listening_point = \"ebps\\post\" } } }\n");
        // Both a builder and a structure of the core menu, so a finished post can be asked to
        // build another post.
        m_folder.Write("EBPs/post.attr", entity + "engineer_ext = { " + core +
                                             " }\nconstruction_ext = { " + core + " }\n");
        m_folder.Write("EBPs/minefield.attr", entity + "construction_ext = { " + core +
                                                  ", use_slot_item = \"slot_item\\mines\" }\n");
        m_folder.Write("EBPs/beacon.attr", entity + "construction_ext = { " + core +
                                               ", use_slot_item = \"slot_item\\flare\" }\n");
        // Without an owner_type the item is looked for on the squad; the flare below names the
        // player instead.
        m_folder.Write("Slot_Item/mines.attr", "slot_item_bag = { item_uses = 2 }\n");
        m_folder.Write("Slot_Item/flare.attr",
                       "slot_item_bag = { item_uses = 1, owner_type = \"player\" }\n");
        // A squad blueprint has no engineer_ext of its own; what it can build follows from the
        // sapper in its unit list.
        m_folder.Write("SBPs/sappers.attr",
                       "squad_loadout_ext = { unit_list = { { type = "
                       "\"ebps\\sapper\", num = 2, max = 2 } } }\n"
                       "squad_ui_ext = {}\nsquad_formation_ext = {}");
        Start();
    }
};

// Covers the check shared by all builders. A resource shortage gives 2 followed by the resource, 8
// for requisition or 9 for power. The population cap gives 3, a locked blueprint 5 and an
// unavailable one 6.
TEST_F(ConstructionChecksTest, TheCommonCheck)
{
    const PropertyBagGroup* barracks = Group("ebps\\barracks");
    ConstructionReasons reasons;
    reasons.push_back(99);  // the list is cleared first
    EXPECT_TRUE(ValidateStructureConstruction(&Player(kVendrake), barracks, 1, nullptr, reasons));
    EXPECT_TRUE(reasons.empty());

    struct Case
    {
        const char* name;
        ResourceAmount resources;
        PopulationPair used;
        uint32_t count;
        // Values 1 and 3 let the check go on, while 0 and 2 end it with 5 and 6.
        int32_t availability;
        Reasons expected;
    };
    const ResourceAmount plenty{500.0f, 500.0f, 0.0f, 0.0f};
    // The player's cap is 20 and a barracks takes 2. With 18 used one more fits exactly (20), with
    // 19 it does not (21). Three need 300 requisition and 6 population: 299 is short, 15 used
    // gives 21 and fails, 14 used gives 20 and passes. With 99 requisition and no power, the first
    // shortage alone is reported. The two stopping cases have neither resources nor room, so codes
    // after 5 or 6 would show that the check ran on.
    const Case cases[] = {
        {"power short", {100.0f, 40.0f, 0.0f, 0.0f}, {}, 1, 3, {2, 9}},
        {"requisition short first", {99.0f, 0.0f, 0.0f, 0.0f}, {}, 1, 3, {2, 8}},
        {"exactly enough", {100.0f, 50.0f, 0.0f, 0.0f}, {18, 0}, 1, 3, {}},
        {"the cap", plenty, {19, 0}, 1, 3, {3}},
        {"three cost thrice", {299.0f, 150.0f, 0.0f, 0.0f}, {}, 3, 3, {2, 8}},
        {"three need thrice", plenty, {15, 0}, 3, 3, {3}},
        {"three fit", {300.0f, 150.0f, 0.0f, 0.0f}, {14, 0}, 3, 3, {}},
        {"locked stops", {0.0f, 0.0f, 0.0f, 0.0f}, {19, 0}, 1, 0, {5}},
        {"unavailable stops", {0.0f, 0.0f, 0.0f, 0.0f}, {19, 0}, 1, 2, {6}},
        {"granted checks on", {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1, 1, {2, 8}},
    };
    // Each round sets resources, population and availability anew, so no case depends on the one
    // before. The result must be true exactly when the list is empty.
    for (const Case& c : cases)
    {
        ModPlayer& player = Player(kVendrake);
        player.SetResources(c.resources);
        player.SetUsedPopulation(c.used);
        player.SetBlueprintAvailability(barracks, c.availability);
        const bool ok = ValidateStructureConstruction(&player, barracks, c.count, nullptr, reasons);
        EXPECT_EQ(Of(reasons), c.expected) << c.name;
        EXPECT_EQ(ok, c.expected.empty()) << c.name;
    }

    // A snapshot stands in for the player's resources and population.
    Player(kVendrake).SetResources({0.0f, 0.0f, 0.0f, 0.0f});
    // The player has no resources and no population in use, which alone would give 2 and 8. The
    // expected 2, 9 and 3 can come only from the snapshot: 100 requisition suffices, 40 power is
    // below 50, and 19 used plus 2 passes the cap of 20.
    const ConstructionSnapshot snapshot{{100.0f, 40.0f, 0.0f, 0.0f}, {19, 0}};
    ValidateStructureConstruction(&Player(kVendrake), barracks, 1, &snapshot, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{2, 9, 3}));
}

// The common check stops at 0; the builders' own steps run on after it: a builder cannot
// build what has no construction data.
TEST_F(ConstructionChecksTest, NoStructureOrNoConstructionStopsTheCommonCheckAtZero)
{
    Squad* sappers = SquadOf({"ebps\\sapper"}, kVendrake);
    Entity* engineer = Spawn("ebps\\engineer", kVendrake, 20.0f);
    ModPlayer* player = &Player(kVendrake);
    player->SetResources({});  // would fail the cost of the rock
    // A braced list needs one element type, so the null pointer is cast to match the group.
    for (const PropertyBagGroup* structure :
         {Group("ebps\\rock"), static_cast<const PropertyBagGroup*>(nullptr)})
    {
        ConstructionReasons reasons;
        EXPECT_FALSE(ValidateStructureConstruction(player, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), Reasons{0});
        EXPECT_FALSE(ValidateSquadConstruction(player, sappers, structure, 1, nullptr, reasons));
        // No 2 follows the 0, although the player has nothing to pay with. The squad check then
        // adds 13 from each of two builder steps, where the other checks add it once.
        EXPECT_EQ(Of(reasons), (Reasons{0, 13, 13}));
        EXPECT_FALSE(ValidateEntityConstruction(player, engineer, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), (Reasons{0, 13}));
        EXPECT_FALSE(ValidateSelfConstruction(player, structure, 1, nullptr, reasons));
        EXPECT_EQ(Of(reasons), (Reasons{0, 13}));
        // This check takes the builder second and the structure last, unlike the ones above.
        EXPECT_FALSE(ValidateBlueprintConstruction(player, Group("ebps\\engineer"), nullptr,
                                                   reasons, structure));
        EXPECT_EQ(Of(reasons), (Reasons{0, 13}));
    }
}

TEST_F(ConstructionChecksTest, WithoutAPlayerNothingThatNeedsOneFails)
{
    ConstructionReasons reasons;
    // A hundred barracks would cost 10000 requisition, but without a player or a snapshot there is
    // nothing to compare the cost with.
    EXPECT_TRUE(
        ValidateStructureConstruction(nullptr, Group("ebps\\barracks"), 100, nullptr, reasons));
    EXPECT_TRUE(ValidateSelfConstruction(nullptr, Group("ebps\\generator"), 1, nullptr, reasons));
    // Despite its name this squad holds an engineer, who is permitted the barracks.
    Squad* sappers = SquadOf({"ebps\\engineer"}, kVendrake);
    EXPECT_TRUE(
        ValidateSquadConstruction(nullptr, sappers, Group("ebps\\barracks"), 1, nullptr, reasons));
    // A snapshot is still compared.
    const ConstructionSnapshot poor{};
    // The empty snapshot fails at requisition, 0 against 100. No 3 is added, because the cap would
    // come from the player.
    EXPECT_FALSE(
        ValidateStructureConstruction(nullptr, Group("ebps\\barracks"), 1, &poor, reasons));
    EXPECT_EQ(Of(reasons), (Reasons{2, 8}));
    // The answer for no shortfall is -1, given here even for a thousand of each kind, since no
    // player means no cap.
    EXPECT_EQ(FindPopulationShortfall(nullptr, {1000, 1000}, {1, 1}), -1);
}

// Walks through the builder kinds with resources that cover every requisition and power cost, so
// the codes come from the builder, its energy or a recharge.
TEST_F(ConstructionChecksTest, Builders)
{
    const PropertyBagGroup* barracks = Group("ebps\\barracks");
    ModPlayer* player = &Player(kOrdovar);
    ConstructionReasons reasons;

    // One member able to build is enough, and it need not be the first.
    Squad* engineers = SquadOf({"ebps\\rifleman", "ebps\\engineer"}, kOrdovar);
    EXPECT_TRUE(ValidateSquadConstruction(player, engineers, barracks, 1, nullptr, reasons));
    // The sappers build the menu but are not permitted the barracks: 13 once; riflemen build
    // nothing: 13 twice.
    Squad* sappers = SquadOf({"ebps\\sapper"}, kOrdovar);
    ValidateSquadConstruction(player, sappers, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
    Squad* riflemen = SquadOf({"ebps\\rifleman"}, kOrdovar);
    ValidateSquadConstruction(player, riflemen, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{13, 13}));
    // Locked: the builder steps still run after 5.
    player->SetBlueprintAvailability(barracks, 0);
    ValidateSquadConstruction(player, riflemen, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{5, 13, 13}));
    player->SetBlueprintAvailability(barracks, 3);

    // Energy: no energy extension gives 2 and 12.
    const PropertyBagGroup* generator = Group("ebps\\generator");
    // The generator is in no menu, which accounts for 13 twice. Its 20 energy then gives 2 with 12
    // for energy, because a squad without the extension counts as having none.
    ValidateSquadConstruction(player, engineers, generator, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{13, 13, 2, 12}));
    SquadController* controller = engineers->GetController();
    ASSERT_NE(controller, nullptr);
    {
        auto energy = std::make_unique<SquadEnergyExt>(*controller);
        // One below the cost of 20 fails just as having no extension does; exactly 20 passes, and
        // the two menu codes remain.
        energy->SetEnergy(19.0f);
        // The raw pointer is taken before the controller receives the extension, so that the
        // energy can still be raised afterwards.
        SquadEnergyExt* held = energy.get();
        controller->AddExtension(std::move(energy));
        ValidateSquadConstruction(player, engineers, generator, 1, nullptr, reasons);
        EXPECT_EQ(Of(reasons), (Reasons{13, 13, 2, 12}));
        held->SetEnergy(20.0f);
        ValidateSquadConstruction(player, engineers, generator, 1, nullptr, reasons);
        EXPECT_EQ(Of(reasons), (Reasons{13, 13}));
    }

    // A single entity.
    Entity* engineer = Spawn("ebps\\engineer", kOrdovar, 30.0f);
    EXPECT_TRUE(ValidateEntityConstruction(player, engineer, barracks, 1, nullptr, reasons));
    // The entity check adds 13 once for a structure outside its menus, where the squad check adds
    // it twice.
    ValidateEntityConstruction(player, engineer, Group("ebps\\tower"), 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
    ValidateEntityConstruction(player, engineer, generator, 1, nullptr, reasons);
    // For a single entity the cost comes before the builder step, so the order is the reverse of
    // the squad's 13, 13, 2, 12.
    EXPECT_EQ(Of(reasons), (Reasons{2, 12, 13}));
    // The timer belongs to the player and one blueprint. Started at 2 it blocks with 7, and two
    // updates bring it to 0, which no longer counts as recharging.
    player->GetConstructionRechargeTimers().Start(barracks, 2);
    ValidateEntityConstruction(player, engineer, barracks, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{7});
    player->GetConstructionRechargeTimers().Update();
    player->GetConstructionRechargeTimers().Update();
    EXPECT_TRUE(ValidateEntityConstruction(player, engineer, barracks, 1, nullptr, reasons));

    // Planning with blueprints: an entity builder, a squad builder through its reinforce
    // blueprint, a blueprint that builds nothing.
    EXPECT_TRUE(
        ValidateBlueprintConstruction(player, Group("ebps\\engineer"), nullptr, reasons, barracks));
    // This test takes the structure first and the builder second. It looks at the menus: a sapper
    // is not permitted the barracks, yet the answer is true because both have the core menu.
    EXPECT_TRUE(CanBlueprintBuildStructure(barracks, Group("sbps\\sappers")));
    EXPECT_FALSE(CanBlueprintBuildStructure(Group("ebps\\tower"), Group("sbps\\sappers")));
    ValidateBlueprintConstruction(player, Group("ebps\\rifleman"), nullptr, reasons, barracks);
    EXPECT_EQ(Of(reasons), Reasons{13});
}

// A structure that constructs itself needs no builder, but it must allow this in its blueprint and
// must not be recharging.
TEST_F(ConstructionChecksTest, SelfConstructionAndItsRecharge)
{
    ModPlayer* player = &Player(kVendrake);
    ConstructionReasons reasons;
    const PropertyBagGroup* generator = Group("ebps\\generator");
    // The generator's 20 energy is not asked for here, as there is no squad or entity to pay it.
    EXPECT_TRUE(ValidateSelfConstruction(player, generator, 1, nullptr, reasons));
    // Uses the blueprint's own recharge time. No update runs before the next check, so the timer
    // is still counting.
    player->GetConstructionRechargeTimers().Start(
        generator, QueryConstructionExtInfo(*generator)->rechargeTime);
    ValidateSelfConstruction(player, generator, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{7});
    // The barracks is affordable and unlocked, so 13 comes from its missing can_self_construct.
    ValidateSelfConstruction(player, Group("ebps\\barracks"), 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
}

TEST_F(ConstructionChecksTest, StrategicPointsBuildOnceHeldAndTakeTheirAddonLimit)
{
    ModPlayer* player = &Player(kOrdovar);
    const PropertyBagGroup* post = Group("ebps\\post");
    const PropertyBagGroup* barracks = Group("ebps\\barracks");
    Entity* pointEntity = Spawn("ebps\\point", kOrdovar, 20.0f);
    // The test needs the extension itself to set the capture state and count add-ons, so it is
    // attached by hand to the spawned entity.
    auto& point = Attach<StrategicPointExt>(pointEntity);
    ConstructionReasons reasons;

    // The point's own listening post is permitted, whatever the engineer structures say; the
    // barracks is not among them.
    EXPECT_TRUE(IsStructurePermittedForBuilder(pointEntity, post));
    EXPECT_FALSE(IsStructurePermittedForBuilder(pointEntity, barracks));
    // The pair names the Ordovar race; a Vendrake point is permitted the post all the same.
    EXPECT_TRUE(IsStructurePermittedForBuilder(Spawn("ebps\\point", kVendrake, 40.0f), post));
    // A point builds when captured or secured, and in each other state gives 13. The post has no
    // cost, so no resource code can mix in.
    const struct
    {
        int32_t state;
        Reasons expected;
    } states[] = {
        {StrategicPointExt::CS_Invalid, {13}},       {StrategicPointExt::CS_Uncaptured, {13}},
        {StrategicPointExt::CS_BeingCaptured, {13}}, {StrategicPointExt::CS_Captured, {}},
        {StrategicPointExt::CS_Reverting, {13}},     {StrategicPointExt::CS_Secured, {}}};
    for (const auto& c : states)
    {
        point.SetCaptureState(c.state);
        ValidateEntityConstruction(player, pointEntity, post, 1, nullptr, reasons);
        EXPECT_EQ(Of(reasons), c.expected) << "state " << c.state;
    }

    // A post built onto the point answers from the point's data; tying it made it the point's
    // one add-on, so it may build no other post there.
    Entity* postEntity = Spawn("ebps\\post", kOrdovar, 30.0f);
    auto& construction = Attach<ConstructionExt>(postEntity);
    // On its own the post's blueprint permits no structure. Tying it to the point makes it answer
    // with the point's listening posts.
    EXPECT_FALSE(IsStructurePermittedForBuilder(postEntity, post));
    construction.SetTiedEntity(pointEntity);
    EXPECT_TRUE(IsStructurePermittedForBuilder(postEntity, post));
    point.AddAddon(*postEntity);  // once only
    // Tying already registered the post with the point, so adding it by hand leaves the count at
    // 1, which is the blueprint's maximum.
    EXPECT_EQ(point.CountAddons(), 1u);
    EXPECT_FALSE(point.CanAddAddon());
    // The post is permitted and the point is captured or secured, so the 13 comes from the full
    // add-on limit.
    ValidateEntityConstruction(player, postEntity, post, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
    // A post still being built builds nothing.
    construction.SetTiedEntity(nullptr);
    construction.SetConstructionLeft(0.5f);
    ValidateEntityConstruction(player, postEntity, post, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), Reasons{13});
    // An add-on that is gone no longer counts.
    construction.SetConstructionLeft(0.0f);
    // The pointer and the extension attached to the post must not be used after this line; the
    // point's own list is what is asked from here on.
    m_world->DeleteEntity(postEntity->GetID());
    EXPECT_EQ(point.CountAddons(), 0u);
    EXPECT_TRUE(point.CanAddAddon());
}

// A structure with use_slot_item needs that item with a use left that is not reserved. The item's
// owner type decides whether the squad's or the player's container is searched, and a failure adds
// a 2 with no resource code after it.
TEST_F(ConstructionChecksTest, SlotItemsMustBeCarriedWithAUseLeft)
{
    ModPlayer* player = &Player(kVendrake);
    const PropertyBagGroup* minefield = Group("ebps\\minefield");
    const PropertyBagGroup* beacon = Group("ebps\\beacon");
    const PropertyBagGroup* mines = Group("slot_item\\mines");
    const PropertyBagGroup* flare = Group("slot_item\\flare");
    Squad* engineers = SquadOf({"ebps\\engineer"}, kVendrake);
    ConstructionReasons reasons;

    // A squad item needs the squad's item slots; a player item the player's.
    ValidateSquadConstruction(player, engineers, minefield, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{13, 2}));  // the engineer is not permitted the minefield
    // Refers to the live container inside the extension. The cases below assign new contents into
    // it, so the reference stays valid throughout.
    SlotItemContainer& squadItems = Attach<SquadItemSlotExt>(engineers).GetSlotItems();
    EXPECT_EQ(GetSlotItemContainer(mines, ConstOwnerPointer(engineers)), &squadItems);
    EXPECT_EQ(GetSlotItemContainer(flare, ConstOwnerPointer(engineers)), &player->GetSlotItems());
    // Without an item the squad's container is the answer, while a blueprint that is no slot item
    // gives none.
    EXPECT_EQ(GetSlotItemContainer(nullptr, ConstOwnerPointer(engineers)), &squadItems);
    EXPECT_EQ(GetSlotItemContainer(Group("ebps\\barracks"), ConstOwnerPointer(engineers)), nullptr);

    struct Case
    {
        const char* name;
        int32_t uses;  // -2: not carried
        bool reservedAway;
        Reasons expected;
    };
    // The 13 in each row is the missing permission for the structure; the 2 after it is what the
    // case decides. Uses of 0 fail, while 1 and the unlimited -1 pass. The last row carries 2
    // uses, but its one copy is promised away.
    const Case cases[] = {
        {"not carried", -2, false, {13, 2}},
        {"used up", 0, false, {13, 2}},
        {"a use left", 1, false, {13}},
        {"unlimited", -1, false, {13}},
        {"promised to a reservation", 2, true, {13, 2}},
    };
    for (const Case& c : cases)
    {
        for (const PropertyBagGroup* structure : {minefield, beacon})
        {
            const bool squadItem = structure == minefield;
            const PropertyBagGroup* item = squadItem ? mines : flare;
            // Starting from an empty container with the right owner removes whatever the previous
            // case carried. The class is written ::Player because the fixture has a method of that
            // name.
            SlotItemContainer fresh(squadItem
                                        ? ConstOwnerPointer(engineers)
                                        : ConstOwnerPointer(static_cast<const ::Player*>(player)));
            if (c.uses != -2)
            {
                // The container gets its slots before the item, so that there is room to put it
                // in.
                fresh.SetNumSlotsTotal(4);
                fresh.AddItemDirect(item, c.uses);
            }
            if (c.reservedAway)
            {
                EXPECT_TRUE(fresh.Reserve(item, item, false));  // a copy to replace it
            }
            (squadItem ? squadItems : player->GetSlotItems()) = std::move(fresh);
            ValidateSquadConstruction(player, engineers, structure, 1, nullptr, reasons);
            EXPECT_EQ(Of(reasons), c.expected) << c.name << (squadItem ? " (squad)" : " (player)");
        }
    }
    // A single entity never carries one.
    Entity* engineer = Spawn("ebps\\engineer", kVendrake, 30.0f);
    // As with energy, the single entity reports the missing item first and the builder step after
    // it.
    ValidateEntityConstruction(player, engineer, minefield, 1, nullptr, reasons);
    EXPECT_EQ(Of(reasons), (Reasons{2, 13}));
}

// A site can be helped while it has work left, has been begun and stands in the world. The helper
// must also be of the owner or an ally, and an entity must share a menu with the site.
TEST_F(ConstructionChecksTest, HelpingAnUnfinishedConstruction)
{
    Entity* site = Spawn("ebps\\barracks", kVendrake, 20.0f);
    auto& construction = Attach<ConstructionExt>(site);
    Entity* engineer = Spawn("ebps\\engineer", kVendrake, 24.0f);
    Entity* otherEngineer = Spawn("ebps\\engineer", kOrdovar, 26.0f);
    Entity* rifleman = Spawn("ebps\\rifleman", kVendrake, 28.0f);

    struct Case
    {
        const char* name;
        float left;
        bool enabled;
        bool spawned;
        bool unfinished;
    };
    // The first row meets all three conditions, and each later row breaks just one of them.
    const Case cases[] = {
        {"being built", 0.5f, true, true, true},
        {"finished", 0.0f, true, true, false},
        {"not begun", 0.5f, false, true, false},
        {"not in the world", 0.5f, true, false, false},
    };
    for (const Case& c : cases)
    {
        construction.SetConstructionLeft(c.left);
        construction.SetConstructionEnabled(c.enabled);
        // The flag is switched directly, without spawning or removing the entity again. The last
        // case leaves it cleared, so it is set again after the loop.
        if (c.spawned)
        {
            site->SetEntityFlag(Entity::EF_Spawned);
        }
        else
        {
            site->ClearEntityFlag(Entity::EF_Spawned);
        }
        EXPECT_EQ(IsUnfinishedConstruction(site), c.unfinished) << c.name;
        EXPECT_EQ(CanPlayerHelpConstruct(site, &Player(kVendrake)), c.unfinished) << c.name;
        EXPECT_EQ(CanEntityHelpConstruct(site, engineer), c.unfinished) << c.name;
    }
    site->SetEntityFlag(Entity::EF_Spawned);
    construction.SetConstructionLeft(0.5f);
    // Enemies and those who build none of its menus do not help; allies do.
    m_world->GetAlliance().SetPlayerTeam(&Player(kVendrake), 0);
    m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 1);
    EXPECT_FALSE(CanPlayerHelpConstruct(site, &Player(kOrdovar)));
    // This engineer has the same menus as the owner's, so the refusal comes from the teams alone.
    // The rifleman below is on the right side but has no menu.
    EXPECT_FALSE(CanEntityHelpConstruct(site, otherEngineer));
    EXPECT_FALSE(CanEntityHelpConstruct(site, rifleman));
    m_world->GetAlliance().SetPlayerTeam(&Player(kOrdovar), 0);
    EXPECT_TRUE(CanPlayerHelpConstruct(site, &Player(kOrdovar)));
    EXPECT_TRUE(CanEntityHelpConstruct(site, otherEngineer));
    EXPECT_FALSE(CanPlayerHelpConstruct(site, nullptr));
    site->SetOwnerID(::Player::InvalidID);  // an unowned site is nobody's to help
    EXPECT_FALSE(CanPlayerHelpConstruct(site, &Player(kVendrake)));
    EXPECT_FALSE(CanEntityHelpConstruct(site, engineer));
    EXPECT_FALSE(CanEntityHelpConstruct(site, nullptr));
    EXPECT_FALSE(IsUnfinishedConstruction(nullptr));
    EXPECT_FALSE(IsUnfinishedConstruction(engineer));  // no construction extension
}

// The construction extension's chunk: written, read back into another structure and written
// again, byte for byte; the tie resolves once the point exists, whatever the load order.
TEST_F(ConstructionChecksTest, TheConstructionStateComesBackFromItsChunk)
{
    Entity* point = Spawn("ebps\\point", kOrdovar, 10.0f);
    Entity* post = Spawn("ebps\\post", kOrdovar, 20.0f);
    auto& source = Attach<ConstructionExt>(post);
    source.SetConstructionLeft(0.25f);
    source.SetConstructionEnabled(true);
    source.SetTiedEntity(point);
    // The writer lives in an inner scope, so it is gone before the buffer is read and anything it
    // does on destruction is included. The bytes are copied out because the stream ends with the
    // call.
    auto write = [](const ConstructionExt& construction)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(256));
        {
            fs::Chunky writer(stream);
            construction.SaveExt(writer);
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    std::vector<uint8_t> bytes = write(source);

    Entity* other = Spawn("ebps\\post", kOrdovar, 30.0f);
    auto& copy = Attach<ConstructionExt>(other);
    {
        fs::RamStream in;
        ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
        fs::Chunky reader(in);
        // The extension is asked for its own save version, which is the newest it accepts.
        ASSERT_TRUE(copy.LoadExt(reader, copy.GetSaveVersion()));
    }
    EXPECT_EQ(copy.GetConstructionLeft(), 0.25f);
    EXPECT_TRUE(copy.IsConstructionEnabled());
    EXPECT_EQ(copy.GetTiedEntity(), point);
    // Comparing the whole chunk also covers saved state that the getters above do not show.
    EXPECT_EQ(write(copy), bytes);
    m_world->DeleteEntity(point->GetID());
    EXPECT_EQ(copy.GetTiedEntity(), nullptr);  // a point that is gone ties nothing

    // A chunk of version 2 knew neither the flag nor the tie; a newer one is refused.
    for (const uint32_t version : {2u, 7u})
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(64));
        {
            fs::Chunky writer(stream);
            // Written by hand in the field order of the old layout, a float and then a bool,
            // because SaveExt writes the present one.
            writer.WriteDataChunk("CNST", version);
            writer.GetAdapter().WriteFloat(0.5f);
            writer.GetAdapter().WriteBool(true);
            writer.PopChunk();
        }
        std::vector<uint8_t> old(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
        fs::RamStream in;
        ASSERT_TRUE(in.Attach(old.data(), old.size()));
        fs::Chunky reader(in);
        // Version 2 starts with the flag set, so that clearing it can be seen. Version 7 starts
        // with it cleared while the chunk holds true, so a flag found set would mean the refused
        // chunk had been read. One expectation then serves both.
        copy.SetConstructionEnabled(version == 2);
        // The tie is set for both versions: it must be gone after version 2 and untouched after 7.
        copy.SetTiedEntity(post);
        EXPECT_EQ(copy.LoadExt(reader, copy.GetSaveVersion()), version == 2) << version;
        // Version 2 clears both; the refused chunk leaves them as they were.
        EXPECT_FALSE(copy.IsConstructionEnabled()) << version;
        EXPECT_EQ(copy.GetTiedEntity(), version == 2 ? nullptr : post) << version;
    }
}

// A recharge started at n counts for n ticks and goes in the tick after it reached 0; starting
// it again restarts it in its place, and 0 removes it.
TEST(ConstructionRechargeTimersTest, ATimerCountsItsTicksAndGoesTheTickAfter)
{
    // The groups are built directly, since the timers need no database or world, and each timer is
    // found by its group's address.
    const PropertyBagGroup yard("ebps\\yard", "yard", 0, 1);
    const PropertyBagGroup depot("ebps\\depot", "depot", 0, 2);
    ConstructionRechargeTimers timers;
    timers.Start(&yard, 2);
    timers.Start(&depot, 5);
    struct Step
    {
        int32_t yardLeft;
        bool yardRecharging;
        size_t count;
    };
    // The yard starts at 2: the first tick leaves 1, the second leaves 0 with the entry still
    // held, and the third removes it. The depot goes from 5 to 2 meanwhile and stays in the count.
    const Step steps[] = {{1, true, 2}, {0, false, 2}, {0, false, 1}};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        timers.Update();
        EXPECT_EQ(timers.GetTicksLeft(&yard), steps[i].yardLeft) << "tick " << i + 1;
        EXPECT_EQ(timers.IsRecharging(&yard), steps[i].yardRecharging) << "tick " << i + 1;
        // A timer at 0 and one that is gone both report 0 ticks and not recharging, so the count
        // is what tells them apart.
        EXPECT_EQ(timers.GetCount(), steps[i].count) << "tick " << i + 1;
    }
    // The old yard entry was removed, so this one goes in behind the depot.
    timers.Start(&yard, 3);
    timers.Start(&depot, 4);  // restarted where it stands, ahead of the new yard timer
    ASSERT_EQ(timers.GetCount(), 2u);
    EXPECT_EQ(timers.GetTimers()[0].first, &depot);
    EXPECT_EQ(timers.GetTimers()[0].second, 4);
    // Zero and a negative length both remove a running timer instead of starting one.
    timers.Start(&depot, 0);
    timers.Start(&yard, -1);
    EXPECT_EQ(timers.GetCount(), 0u);
}
}  // namespace

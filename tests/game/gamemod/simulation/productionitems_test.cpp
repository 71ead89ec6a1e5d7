// The production items a squad's own queue makes: squad upgrades handed to the squad's upgrade
// container with their notices, lost members reinforced (their checks, cost, build time and
// placement), the squad commands and their owner check, automatic reinforcement in campaign
// games, and the extension's saved queue coming back byte for byte, a reinforcement saved while
// it builds holding its player's population once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// The match rules of the test world with a reinforce point answer.
class ReinforceRules : public simtest::TestRules
{
public:
    // The point's position is ignored, so a test moves a squad in or out of reach by flipping
    // atPoint alone, without moving any entity.
    bool IsSquadAtAlliedReinforcePoint(const Squad&, uint32_t) const override { return atPoint; }
    // The personnel each player holds reserved, as its economy keeps it.
    void ReservePopulation(uint32_t playerID, const PopulationPair& amount) const override
    {
        // Adds to a running total, and a player not seen before starts at zero through operator[].
        // The value is therefore the net of every reservation made, which is what the save test
        // compares step by step.
        reserved[playerID] += amount.personnel;
    }
    // Starts true, so a reinforcement passes the range check unless a test switches it off.
    bool atPoint = true;
    // Mutable because the override that fills it is const in the rules interface.
    mutable std::map<uint32_t, int32_t> reserved;
};

// Every player production-cost entry adds 0.9 (a build time of 11 ticks becomes 11.9, a cost of
// 40 requisition 40.9).
class SlowerBuilds : public BlueprintCostModifiers
{
public:
    // The installed modifier is global, so the object acts from its construction to the end of its
    // scope. The destructor uninstalls it, otherwise later tests would call through a dangling
    // pointer.
    SlowerBuilds() { BlueprintCostModifiers::Install(this); }
    ~SlowerBuilds() override { BlueprintCostModifiers::Install(nullptr); }
    float ModifyPlayerProductionCost(uint32_t, const Player*, uint32_t, float value) const override
    {
        // The entry's id is not looked at, so time and requisition both shift by the same 0.9. Any
        // truncation afterwards is left to the code under test.
        return value + 0.9f;
    }
};

// Keeps the notice of every GE_SquadProduction and the code of every event, in order.
class Notices : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The code is stored before the cast, so events of other types are kept here too. The cast
        // gives null for those, and they add nothing to notices.
        codes.push_back(event.code);
        if (const auto* production = dynamic_cast<const SquadProductionEvent*>(&event))
        {
            notices.push_back(production->notice);
        }
    }
    std::vector<int32_t> codes;
    std::vector<int32_t> notices;
};

// Fixture around one squad blueprint of three troopers with one upgrade and a reinforcement. SetUp
// fills the blueprints' bags before any squad is made. Tests then make a squad, drive its queue
// extension directly with Step, and read the outcome from the rules, the notices and the squad
// itself.
class ProductionItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        // Replaces the world's own rules, so that the reinforce point, reservations and payments
        // go through the fixture's object.
        ModMatchRules::SetInstance(&rules);
        sim.eventSys.AddListener(&notices);
        auto cost = std::make_unique<CostExtInfo>();
        cost->time = 11;
        cost->cost.requisition = 40.0f;
        // Make hands out const blueprints, hence the cast. The bag is filled first, because the
        // local pointer is empty after the move.
        const_cast<PropertyBagGroup*>(member)->AddBag(CostExtInfo::kKey, std::move(cost));

        auto bag = std::make_unique<UpgradeBag>();
        bag->ownerType = UpgradeBag::OT_Self;
        bag->time = 4;
        bag->cost.requisition = 30.0f;
        // Taken before the move, since get() on the moved-from pointer would give null. The
        // blueprint then owns the bag and the raw pointer only lets tests edit it.
        upgradeBag = bag.get();
        const_cast<PropertyBagGroup*>(upgrade)->AddBag(UpgradeBag::kKey, std::move(bag));

        auto reinforce = std::make_unique<SquadReinforceExtInfo>();
        // With the trooper's 11 ticks this gives 9.9, truncated to a build time of 9. The cost
        // share below makes 40 requisition 20.
        reinforce->timePercentage = 0.9f;
        reinforce->costPercentage = 0.5f;
        reinforceInfo = reinforce.get();
        const_cast<PropertyBagGroup*>(squadBlueprint)
            ->AddBag(SquadReinforceExtInfo::kKey, std::move(reinforce));
        auto upgrades = std::make_unique<SquadUpgradeExtInfo>();
        upgrades->upgrades = {upgrade};
        const_cast<PropertyBagGroup*>(squadBlueprint)
            ->AddBag(SquadUpgradeExtInfo::kKey, std::move(upgrades));
        // One loadout entry of three troopers, matching the three members MakeSquad spawns, so a
        // new squad has nothing to reinforce.
        sim.blueprints.SetSquadLoadout(squadBlueprint, {{3, 3, member}});
    }
    void TearDown() override
    {
        // Both the listener and the rules must be detached here. They are declared after sim and
        // so are destroyed before it, and the world would otherwise be torn down while still
        // pointing at them.
        sim.eventSys.RemoveListener(&notices);
        ModMatchRules::SetInstance(&sim.rules);
    }

    // A squad of three, its loadout counted.
    Squad& MakeSquad(uint32_t owner = kPlayerA)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, member, owner, 3, 40.0f, 40.0f, 2.0f);
        // The recount is sent while all three members are present. LoseMember sends none of its
        // own, so a test that calls it leaves the squad one short of its loadout.
        squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
        return *squad;
    }
    // Takes the squad's last member out of it.
    static void LoseMember(Squad& squad)
    {
        // Needs at least one member: with none the unsigned index wraps around and at() throws.
        Entity* last = Member(squad, squad.GetMemberCount() - 1);
        squad.RemoveEntity(*last);
    }
    static Entity* Member(const Squad& squad, size_t index)
    {
        // Members are held as ids, so the entity is looked up anew on each call and an index means
        // the squad's order at that moment.
        return g_World->GetEntityFromID(squad.GetMemberIDs().at(index));
    }
    static SquadProductionQueueExt& Queue(const Squad& squad)
    {
        // For squads whose blueprint gives them the extension. A test that expects none asks
        // FindSquadProductionQueueExt itself.
        SquadProductionQueueExt* ext = FindSquadProductionQueueExt(&squad);
        EXPECT_NE(ext, nullptr);
        return *ext;
    }
    static void Step(SquadProductionQueueExt& queue, int32_t updates)
    {
        // One execute event is one tick of build time. It goes straight to the given queue and not
        // through the controller, so the squad's other extensions and other squads' queues stand
        // still.
        for (int32_t i = 0; i < updates; ++i)
        {
            queue.OnEvent(SimEvent(SimEvent::SE_Execute));
        }
    }
    static WorldCommand Command(uint32_t id, uint32_t player, const Squad& squad)
    {
        // The player is the one issuing the command and need not own the squad, which is how the
        // owner check is exercised.
        WorldCommand command(id, WorldCommand::PT_Immediate, player);
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
        return command;
    }
    float Paid() const
    {
        float total = 0.0f;
        for (const auto& [player, amount] : rules.paid)
        {
            // Payments are recorded as negative amounts, so subtracting them gives a positive
            // total over all players. Paying 30 reads as 30, and a full refund brings it back to
            // 0.
            total -= amount.requisition;
        }
        return total;
    }

    // Must stay the first member: the blueprint initialisers further down call sim.blueprints
    // while the fixture is being constructed.
    simtest::SimWorld sim;
    ReinforceRules rules;
    Notices notices;
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"cost_ext", "moving_ext"});
    const PropertyBagGroup* upgrade = sim.blueprints.Make("upgrade\\plates", {}, 5);
    const PropertyBagGroup* squadBlueprint =
        sim.blueprints.Make("squad\\line",
                            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                             "squad_reinforce_ext", "squad_upgrade_ext"},
                            1);
    // Points into a bag held by the blueprint, so a change reaches every squad made from it.
    UpgradeBag* upgradeBag = nullptr;
    SquadReinforceExtInfo* reinforceInfo = nullptr;
};

TEST_F(ProductionItemsTest, TheSquadQueueOffersItsUpgradesAndOneReinforcement)
{
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    ASSERT_EQ(queue.GetProducible(ProductionItem::PITEM_SquadUpgrade).size(), 1u);
    // The reinforcement's blueprint is the trooper it adds, while its name is that of the squad's
    // blueprint, so the two checks below differ on purpose.
    const ProductionItem& reinforce =
        *queue.GetProducible(ProductionItem::PITEM_SquadReinforce).at(0);
    EXPECT_EQ(reinforce.GetBlueprint(), member);
    EXPECT_EQ(reinforce.GetName(), "squad\\line");
    // The sync token logs each item under its name: the reinforcement's is its squad's.
    const ProductionItem* upgrade =
        queue.GetProducible(ProductionItem::PITEM_SquadUpgrade).at(0).get();
    for (const ProductionItem* item : {&reinforce, upgrade})
    {
        // The sync name is a key into the CRC dictionary, and looking it up must give back the
        // item's readable name.
        EXPECT_EQ(keyedCRCEntry::s_dictionary.GetString(item->GetSyncName()), item->GetName());
    }
    EXPECT_EQ(reinforce.GetKindName(), ProductionItem::kReinforceKindName);
    EXPECT_TRUE(queue.GetProducible(ProductionItem::PITEM_Spawn).empty());
    EXPECT_TRUE(SquadHasReinforceItem(&squad));
    // No loadout data: no extension at all.
    const PropertyBagGroup* bare =
        sim.blueprints.Make("squad\\bare", {"squad_reinforce_ext", "squad_upgrade_ext"}, 1);
    EXPECT_EQ(FindSquadProductionQueueExt(sim.world.CreateSquad(bare, kPlayerA)), nullptr);
}

TEST_F(ProductionItemsTest, ASquadUpgradeIsQueuedBuiltAndCancelledThroughTheSquadsContainer)
{
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    UpgradeContainer& container = FindSquadUpgradeExt(&squad)->GetUpgrades();
    // The item belongs to the queue and describes what can be made, so the same pointer is
    // enqueued again after a cancel and after completion.
    const ProductionItem* item =
        queue.FindProductionItem(ProductionItem::PITEM_SquadUpgrade, upgrade);
    ASSERT_NE(item, nullptr);

    // Cost is taken and the upgrade is entered in the container as soon as it is queued, before
    // any step runs.
    ASSERT_TRUE(queue.Enqueue(item, nullptr, nullptr, 0));
    EXPECT_EQ(container.CountQueued(upgrade), 1u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_UpgradeStarted), 1u);
    EXPECT_FLOAT_EQ(Paid(), 30.0f);
    // Entries are cancelled by their item id, not by their position in the queue.
    queue.CancelItem(queue.GetQueued().front().itemId);
    EXPECT_EQ(container.CountQueued(upgrade), 0u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_UpgradeCancelled), 1u);
    EXPECT_FLOAT_EQ(Paid(), 0.0f) << "refunded in full";

    ASSERT_TRUE(queue.Enqueue(item, nullptr, nullptr, 0));
    // The upgrade takes 4 ticks: after three steps it is still only queued, and the fourth moves
    // it from the queued count to the owned count.
    Step(queue, 3);
    EXPECT_EQ(container.CountUpgrade(upgrade), 0u);
    Step(queue, 1);
    EXPECT_EQ(container.CountUpgrade(upgrade), 1u);
    EXPECT_EQ(container.CountQueued(upgrade), 0u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_UpgradeComplete), 1u);
    EXPECT_TRUE(queue.GetQueued().empty());

    // Its local limit of one is reached: refused, with the refusal notice.
    notices.notices.clear();
    EXPECT_FALSE(queue.Enqueue(item, nullptr, nullptr, 0));
    EXPECT_EQ(queue.GetLastQueueAddResult(), PR_LimitReached);
    EXPECT_EQ(notices.notices, (std::vector<int32_t>{SquadProductionEvent::SP_Refused}));
}

TEST_F(ProductionItemsTest, AnInstantUpgradeStartsCompletesAndIsTakenOutInThatOrder)
{
    // Changed in the blueprint's bag before the order is placed, so the queue sees a build time of
    // zero.
    upgradeBag->time = 0;
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    // Cleared after the squad is made, so that events raised by its creation do not enter the
    // compared sequence.
    notices.codes.clear();
    ASSERT_TRUE(queue.Enqueue(queue.FindProductionItem(ProductionItem::PITEM_SquadUpgrade, upgrade),
                              nullptr, nullptr, 0));
    // No step is run: Enqueue itself carries the order through to the end. Taking the finished
    // entry out of the queue also raises the cancelled event, so a listener must not read that
    // code as the loss of the upgrade, which the container still counts.
    EXPECT_EQ(notices.codes, (std::vector<int32_t>{GameEventSys::GE_UpgradeStarted,
                                                   GameEventSys::GE_UpgradeComplete,
                                                   GameEventSys::GE_UpgradeCancelled}));
    EXPECT_EQ(FindSquadUpgradeExt(&squad)->GetUpgrades().CountUpgrade(upgrade), 1u);
    EXPECT_TRUE(queue.GetQueued().empty());
}

TEST_F(ProductionItemsTest, AReinforcementIsCheckedPricedTimedAndPlaced)
{
    // Declared ahead of the squad so that the modifier covers every price and time asked for in
    // this test.
    SlowerBuilds slower;
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    const ProductionItem& item = *queue.GetProducible(ProductionItem::PITEM_SquadReinforce).at(0);
    const ProductionOwner owner = ProductionOwner::Of(ConstOwnerPointer(&squad));
    // A full squad is refused for having reached its limit. Once a member is lost, the reinforce
    // point decides the answer.
    EXPECT_EQ(GetSquadReinforceResult(&squad), PR_LimitReached) << "nothing is missing";

    LoseMember(squad);
    rules.atPoint = false;
    EXPECT_EQ(GetSquadReinforceResult(&squad), PR_OutOfReinforceRange);
    // The second argument selects the instant form.
    EXPECT_EQ(item.CanProduce(owner, true), PR_Allowed) << "the instant form skips the point";
    rules.atPoint = true;
    EXPECT_EQ(GetSquadReinforceResult(&squad), PR_Allowed);
    // 11 ticks, 11.9 after the player's entry, truncated to 11, times 0.9 truncated again.
    EXPECT_EQ(item.GetBuildTime(owner), 9);
    // Half of the unit's cost for the player (40, and 0.9 from the player's entry).
    EXPECT_FLOAT_EQ(item.GetCost(owner).requisition, 20.45f);

    ASSERT_TRUE(queue.Enqueue(&item, nullptr, nullptr, 0));
    // One member missing and one queued: a second order finds the squad full.
    EXPECT_FALSE(queue.Enqueue(&item, nullptr, nullptr, 0));
    EXPECT_EQ(queue.GetLastQueueAddResult(), PR_QueueFull);
    EXPECT_EQ(notices.notices, (std::vector<int32_t>{SquadProductionEvent::SP_ReinforceQueued,
                                                     SquadProductionEvent::SP_QueueFull}));
    // Read before the build runs, as the place where the new member is expected.
    const Math::Vector3f first = Member(squad, 0)->GetPosition();
    // The build time is 9 ticks, so eight steps leave the squad at two and the ninth adds the
    // member.
    Step(queue, 8);
    EXPECT_EQ(squad.GetMemberCount(), 2u);
    Step(queue, 1);
    ASSERT_EQ(squad.GetMemberCount(), 3u);
    // A reinforced member is appended, so the new one is at the last index.
    const Entity& added = *Member(squad, 2);
    EXPECT_EQ(added.GetBlueprint(), member);
    EXPECT_TRUE(added.IsAliveAndSpawned());
    EXPECT_LT(DistanceSqr2D(added.GetPosition(), first), 10.0f * 10.0f)
        << "spawned at the first member without a reinforce point";
    EXPECT_EQ(notices.notices.back(), SquadProductionEvent::SP_ReinforceCompleted);
    EXPECT_TRUE(queue.GetQueued().empty());
    EXPECT_EQ(GetSquadReinforceResult(&squad), PR_LimitReached);
}

TEST_F(ProductionItemsTest, AReinforcementThatCannotBeginIsCancelledAndRefunded)
{
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    LoseMember(squad);
    const ProductionItem& item = *queue.GetProducible(ProductionItem::PITEM_SquadReinforce).at(0);
    ASSERT_TRUE(queue.Enqueue(&item, nullptr, nullptr, 0));
    // Half of the trooper's 40 requisition, with no player modifier installed here.
    EXPECT_FLOAT_EQ(Paid(), 20.0f);
    // The order passed its check when it was queued. The first step checks again before starting,
    // fails, and removes the entry with its money returned.
    rules.atPoint = false;  // walked away before it began
    Step(queue, 1);
    EXPECT_TRUE(queue.GetQueued().empty());
    EXPECT_FLOAT_EQ(Paid(), 0.0f);
    EXPECT_EQ(notices.notices.back(), SquadProductionEvent::SP_ReinforceCancelled);
    EXPECT_EQ(squad.GetMemberCount(), 2u);
}

TEST_F(ProductionItemsTest, SquadCommandsComeOnlyFromTheOwner)
{
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    LoseMember(squad);
    // A true return means the queue recognised the command, not that it was carried out. An order
    // from another player is swallowed, so the queue's contents have to be checked as well.
    EXPECT_TRUE(queue.PerformCommand(Command(SCMD_ReinforceUnit, kEnemy, squad)));
    EXPECT_TRUE(queue.GetQueued().empty()) << "refused for another player";
    EXPECT_TRUE(queue.PerformCommand(Command(SCMD_ReinforceUnit, kPlayerA, squad)));
    ASSERT_EQ(queue.GetQueued().size(), 1u);

    WorldCommand cancel = Command(SCMD_CancelProduction, kPlayerA, squad);
    // The id of the entry to cancel travels in the command's flag data. The same command without
    // that data returns false.
    ASSERT_TRUE(SetCommandFlagData(cancel, static_cast<uint32_t>(queue.GetQueued()[0].itemId)));
    EXPECT_TRUE(queue.PerformCommand(cancel));
    EXPECT_TRUE(queue.GetQueued().empty());
    EXPECT_FALSE(queue.PerformCommand(Command(SCMD_CancelProduction, kPlayerA, squad)))
        << "a cancel needs its entry id";

    // The instant form works away from any reinforce point and pays nothing.
    rules.atPoint = false;
    // Compared before and after, so the check holds whatever the earlier order and its
    // cancellation left in the total.
    const float paid = Paid();
    EXPECT_TRUE(queue.PerformCommand(Command(SCMD_InstantReinforceUnit, kPlayerA, squad)));
    // The member lost at the start is replaced within the command itself, without a step.
    EXPECT_EQ(squad.GetMemberCount(), 3u);
    EXPECT_FLOAT_EQ(Paid(), paid);
    // A command that is not the queue's own returns false.
    EXPECT_FALSE(queue.PerformCommand(Command(SCMD_Move, kPlayerA, squad)));
}

TEST_F(ProductionItemsTest, CampaignSquadsReinforceByThemselves)
{
    // Both conditions are needed: the first row has the blueprint's switch on in the wrong kind of
    // game, and the last has the right game with the switch off.
    struct Case
    {
        const char* name;
        uint32_t gameType;
        bool autoReinforce;
        size_t queued;
    };
    const Case cases[] = {
        {"skirmish", 0x10, true, 0},
        {"campaign", 0x2, true, 1},
        {"multiplayer campaign", 0x8, true, 1},
        {"switched off", 0x2, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rules.gameType = c.gameType;
        // Written to the shared blueprint bag, so each row must set it before its squad is made
        // and stepped.
        reinforceInfo->autoReinforce = c.autoReinforce;
        Squad& squad = MakeSquad();
        SquadProductionQueueExt& queue = Queue(squad);
        // Steps the full squad first, to show that automatic reinforcement waits for a loss. The
        // same single step queues an order once a member is gone.
        Step(queue, 1);
        EXPECT_TRUE(queue.GetQueued().empty()) << "nothing is missing";
        LoseMember(squad);
        Step(queue, 1);
        EXPECT_EQ(queue.GetQueued().size(), c.queued);
    }
}

TEST_F(ProductionItemsTest, TheSavedQueueComesBackByteForByte)
{
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    LoseMember(squad);
    ASSERT_TRUE(queue.Enqueue(queue.GetProducible(ProductionItem::PITEM_SquadReinforce)[0].get(),
                              nullptr, nullptr, 0));
    // Two of the 9 ticks have passed, so the saved entry is partly built and its progress has to
    // survive as well.
    Step(queue, 2);
    const auto save = [](const SquadProductionQueueExt& ext)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        ext.SaveExt(out);
        // Copies the bytes out, because the stream and its buffer end with this call.
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    const auto load = [](SquadProductionQueueExt& ext, std::vector<uint8_t> bytes)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky in(stream);
        // Cut data may be refused by a false return or by an exception from the chunk reader. Both
        // count as a refusal.
        try
        {
            return ext.LoadExt(in, ext.GetSaveVersion());
        }
        catch (const fs::Chunky::Exception&)
        {
            return false;
        }
    };
    const std::vector<uint8_t> bytes = save(queue);
    SquadProductionQueueExt& copy = Queue(MakeSquad());
    const std::vector<uint8_t> fresh = save(copy);
    // Tries lengths 0, 5, 10 and so on, each at least two bytes short of the whole, so no pass
    // loads the complete data.
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 5)
    {
        EXPECT_FALSE(load(copy, {bytes.begin(), bytes.begin() + static_cast<long>(cut)})) << cut;
    }
    EXPECT_EQ(save(copy), fresh) << "a refused load changes nothing";
    ASSERT_TRUE(load(copy, bytes));
    // Loading is finished by this event, as in a loaded world, and the queue is compared only
    // after it.
    copy.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    ASSERT_EQ(copy.GetQueued().size(), 1u);
    CRCBlock a;
    // The copy belongs to another squad and its entries name their owner, so sync tokens are
    // compared here and not saved bytes.
    queue.GetSyncToken(a);
    CRCBlock b;
    copy.GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());
    // The entries name their owner: loaded back into it, as a loaded world gives it, the queue
    // saves the same bytes.
    ASSERT_TRUE(load(queue, bytes));
    queue.OnEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(save(queue), bytes);
}

// A reinforcement saved while it builds and loaded into a fresh squad controller holds its
// player's personnel once: the reserved count after each further step is the uninterrupted
// run's, and the member is added once, on the same step.
TEST_F(ProductionItemsTest, AReinforcementSavedMidBuildReservesItsPopulationOnce)
{
    auto population = std::make_unique<PopulationExtInfo>();
    population->personnelPop = 1;
    // Added before the squad is made. With a personnel need of 1, one reinforcement in progress
    // shows as a reserve of exactly 1.
    const_cast<PropertyBagGroup*>(member)->AddBag(PopulationExtInfo::kKey, std::move(population));
    Squad& squad = MakeSquad();
    SquadProductionQueueExt& queue = Queue(squad);
    LoseMember(squad);
    ASSERT_TRUE(queue.Enqueue(queue.GetProducible(ProductionItem::PITEM_SquadReinforce)[0].get(),
                              nullptr, nullptr, 0));
    Step(queue, 3);
    ASSERT_EQ(rules.reserved[kPlayerA], 1);
    // Saves the whole controller, so the queue is restored along with the squad's other
    // extensions.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*squad.GetController());
    ASSERT_FALSE(bytes.empty());
    // Kept aside because the run below goes on changing the same player's count.
    const int32_t savedReserve = rules.reserved[kPlayerA];
    // The uninterrupted run from the save on.
    std::vector<int32_t> uninterrupted;
    std::vector<size_t> members;
    // Three of the 9 ticks are done, so the member arrives on the sixth step here. The remaining
    // steps cover the time after completion, when a reservation held twice or left over would
    // still show.
    for (int32_t i = 0; i < 10; ++i)
    {
        Step(queue, 1);
        uninterrupted.push_back(rules.reserved[kPlayerA]);
        members.push_back(squad.GetMemberCount());
    }
    // Makes sure the recorded run really reached completion, otherwise the comparison below would
    // prove little.
    ASSERT_EQ(members.back(), 3u);
    // A squad as the saved one stood, its controller made anew and loaded.
    Squad& copy = MakeSquad();
    // The copy must be one short as well, since member counts are compared step by step.
    LoseMember(copy);
    // Both squads share one player's counter. It is set back to its value at the save, which also
    // discards whatever the first run and the making of the copy did to it.
    rules.reserved[kPlayerA] = savedReserve;
    ASSERT_TRUE(simtest::LoadBytes(*copy.GetController(), bytes));
    copy.GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    SquadProductionQueueExt& loaded = Queue(copy);
    // Drops the first squad's completion notice, so that the count at the end is the loaded
    // queue's alone.
    notices.notices.clear();
    for (int32_t i = 0; i < 10; ++i)
    {
        Step(loaded, 1);
        EXPECT_EQ(rules.reserved[kPlayerA], uninterrupted[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(copy.GetMemberCount(), members[static_cast<size_t>(i)]) << i;
    }
    EXPECT_TRUE(loaded.GetQueued().empty());
    EXPECT_EQ(std::count(notices.notices.begin(), notices.notices.end(),
                         SquadProductionEvent::SP_ReinforceCompleted),
              1);
}
}  // namespace

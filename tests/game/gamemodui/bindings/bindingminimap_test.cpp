// The minimap's binding: the blip kinds and colours from what it reads of the match, the colour
// a fogged resource point keeps, the white of selected squads, the clicks on the map (the pick
// of a targeting binding, the default order of a right click), the rally-point pick and the team
// pings of a 2-against-2 match, and the rally button of survival games.
#include "game/gamemodui/bindings/bindingminimap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../panels/minimappanelfixture.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/viz/minimapblipset.h"
#include "support/recordingcommands.h"

namespace
{
namespace K = MiniMapBlipKinds;

// The game types are bits and can be combined: a team free-for-all is tested below as kFreeForAll
// | kTeamFreeForAll, 0x280.
constexpr uint32_t kCampaign = 0x2;
constexpr uint32_t kSkirmish = 0x4;
constexpr uint32_t kSurvival = 0x20;
constexpr uint32_t kFreeForAll = 0x80;
constexpr uint32_t kTeamFreeForAll = 0x200;

// ---- The rules on facts alone

TEST(BindingMiniMapRules, EntityKindsByTheirDataAndTheGameType)
{
    // Each row gives the facts of one entity and the kind expected in one game type. Rows with the
    // same facts and different game types show where the type decides: the own headquarters is
    // kOwnHQ in a skirmish and kCampaignFoundry in a campaign.
    struct Case
    {
        const char* name;
        MiniMapEntityFacts facts;
        uint32_t gameType;
        int32_t kind;
    };
    // Starts from default facts and lets the row change a few, so a row lists just what matters to
    // it. The parameter is generic because each lambda has its own type.
    const auto facts = [](auto set)
    {
        MiniMapEntityFacts f;
        set(f);
        return f;
    };
    // The same for strategic points: the flag is set first, then the row's own changes are
    // applied.
    const auto point = [&](auto set)
    {
        return facts(
            [&](MiniMapEntityFacts& f)
            {
                f.strategicPoint = true;
                set(f);
            });
    };
    const Case cases[] = {
        {"nothing of interest", facts([](auto&) {}), kSkirmish, K::kNone},
        {"the override", facts([](auto& f) { f.blipOverride = K::kHero; }), kSkirmish, K::kHero},
        {"an override of a victory point in a campaign",
         facts([](auto& f) { f.blipOverride = K::kVictoryPoint; }), kCampaign,
         K::kCampaignVictoryPoint},
        {"the own headquarters", facts([](auto& f) { f.ownHQ = true; }), kSkirmish, K::kOwnHQ},
        {"the own headquarters in a campaign", facts([](auto& f) { f.ownHQ = true; }), kCampaign,
         K::kCampaignFoundry},
        {"a victory point", point([](auto& f) { f.victoryPoint = true; }), kSkirmish,
         K::kVictoryPoint},
        {"a campaign's victory point", point([](auto& f) { f.victoryPoint = true; }), kCampaign,
         K::kCampaignVictoryPoint},
        {"a requisition point", point([](auto& f) { f.resourceType = 0; }), kSkirmish,
         K::kRequisition},
        {"a power point", point([](auto& f) { f.resourceType = 1; }), kFreeForAll, K::kPower},
        {"a point without resources in survival", point([](auto&) {}), kSurvival, K::kVictoryPoint},
        {"a point without resources in a campaign", point([](auto&) {}), kCampaign,
         K::kCampaignPoint},
        {"a foundry point in a campaign", point([](auto& f) { f.foundry = true; }), kCampaign,
         K::kCampaignFoundry},
        {"a campaign point the mission lists",
         point(
             [](auto& f)
             {
                 // The flag says that the mission lists the point, and the kind beside it is what
                 // comes back, here kBoss.
                 f.campaignPoint = true;
                 f.campaignKind = K::kBoss;
             }),
         kCampaign, K::kBoss},
        {"a point without resources in a skirmish", point([](auto&) {}), kSkirmish, K::kNone},
        {"a hold whose held squad is seen",
         facts(
             [](auto& f)
             {
                 // Outside a campaign a hold gets its blip from its squads: one held member being
                 // shown is enough, even with holdShown left false.
                 f.holdWithSquads = true;
                 f.anyHeldMemberShown = true;
             }),
         kSkirmish, K::kBuilding},
        {"a seen hold whose squads are not",
         facts(
             [](auto& f)
             {
                 // The reverse case: the hold itself is shown but none of its members are, and a
                 // skirmish then gives no blip.
                 f.holdWithSquads = true;
                 f.holdShown = true;
             }),
         kSkirmish, K::kNone},
        {"a seen hold in a campaign",
         facts(
             [](auto& f)
             {
                 // These are the facts of the row above; in a campaign the shown hold is enough
                 // for kBuilding.
                 f.holdWithSquads = true;
                 f.holdShown = true;
             }),
         kCampaign, K::kBuilding},
        {"a shared hold", facts([](auto& f) { f.sharedHoldKind = K::kSharedHoldQeshari; }),
         kSkirmish, K::kSharedHoldQeshari},
        {"a retreat target in a skirmish", facts([](auto& f) { f.retreatTarget = true; }),
         kSkirmish, K::kRetreatTarget},
        {"a retreat target in free-for-all", facts([](auto& f) { f.retreatTarget = true; }),
         kFreeForAll, K::kNone},
        {"a structure", facts([](auto& f) { f.structure = true; }), kFreeForAll, K::kBuilding},
        {"a turret in a campaign", facts([](auto& f) { f.campaignTurret = true; }), kCampaign,
         K::kCampaignTurret},
        {"a turret elsewhere", facts([](auto& f) { f.campaignTurret = true; }), kSkirmish,
         K::kNone},
    };
    for (const Case& c : cases)
    {
        // The row's name is printed on failure, and EXPECT lets the remaining rows run.
        EXPECT_EQ(BindingMiniMap::ComputeEntityKind(c.facts, c.gameType), c.kind) << c.name;
    }
}

TEST(BindingMiniMapRules, SquadKindsAndTheColoursPointsKeep)
{
    // One squad is changed step by step. Default facts give kSquad, a set kind is returned as it
    // is, and a hero with a member down becomes kHeroDown.
    MiniMapSquadFacts squad;
    EXPECT_EQ(BindingMiniMap::ComputeSquadKind(squad), K::kSquad);
    squad.kind = K::kVehicle;
    EXPECT_EQ(BindingMiniMap::ComputeSquadKind(squad), K::kVehicle);
    squad.kind = K::kHero;
    EXPECT_EQ(BindingMiniMap::ComputeSquadKind(squad), K::kHero);
    squad.memberDown = true;
    EXPECT_EQ(BindingMiniMap::ComputeSquadKind(squad), K::kHeroDown);

    MiniMapEntityFacts point;
    point.ownerTeamSlot = 2;
    // In free-for-all the index follows the owner's team slot: slot 2 gives 6, and slot 1 gives 5
    // in the fog test below. Slot 7 falls back to 3, the index also used for a point never seen.
    EXPECT_EQ(BindingMiniMap::ComputeSeenColourIndex(point, kFreeForAll), 6);
    point.ownerTeamSlot = 7;
    EXPECT_EQ(BindingMiniMap::ComputeSeenColourIndex(point, kFreeForAll), 3);
    point.ownerEnemyOfViewer = true;
    // In a skirmish the slot, still 7 here, plays no part: an enemy's point gives 2 and another
    // gives 3.
    EXPECT_EQ(BindingMiniMap::ComputeSeenColourIndex(point, kSkirmish), 2);
    point.ownerEnemyOfViewer = false;
    EXPECT_EQ(BindingMiniMap::ComputeSeenColourIndex(point, kSkirmish), 3);
}

// ---- The blips of a frame

// Facts and colours of the test's: an owner's colour is 0xFF00 followed by its id's low byte
// and 0x11 for a viewer, 0x22 without one; an index's colour is 0xFFEE00 followed by it.
class FakeReader : public MiniMapWorldReader
{
public:
    uint32_t GetGameType() const override { return gameType; }
    void CollectEntities(const BindingUpdateContext&,
                         std::vector<MiniMapEntityFacts>& out) const override
    {
        // The assignment replaces what the list held, so facts of an earlier frame do not pile up.
        out = entities;
    }
    void CollectSquads(const BindingUpdateContext&,
                       std::vector<MiniMapSquadFacts>& out) const override
    {
        out = squads;
    }
    uint32_t GetMinimapColour(const Player* owner, const Player* viewer) const override
    {
        const uint32_t id = owner != nullptr ? owner->GetID() & 0xFFu : 0u;
        // For owner 0x20 this gives 0xFF002011 with a viewer and 0xFF002022 without one. The last
        // byte thus tells a test whether the binding passed the viewer; a null owner counts as id
        // 0.
        return 0xFF000000u | (id << 8) | (viewer != nullptr ? 0x11u : 0x22u);
    }
    uint32_t GetMinimapColourByIndex(int32_t index) const override
    {
        // Index 3 gives 0xFFEE0003. The 0xEE byte keeps these apart from owner colours in the
        // expectations.
        return 0xFFEE0000u | static_cast<uint32_t>(index);
    }

    uint32_t gameType = kSkirmish;
    std::vector<MiniMapEntityFacts> entities;
    std::vector<MiniMapSquadFacts> squads;
};

// A test fills the reader with facts, Frame() runs one update of the binding, and the result is
// read from the global blip set. The binding keeps the colours of points it has seen between
// updates, so the order of frames within a test matters.
class BindingMiniMapBlips : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateMiniMapBlipSet());
        // Without a device the kinds have no pictures, but blips of every kind are kept.
        GetMiniMapBlipSet()->BuildBlipPack();
        // Reader and panel are given by hand before Bind, since no movie is registered for the
        // binding to find.
        binding.SetWorldReader(&reader);
        binding.SetPanel(&panel);
        binding.Bind();
    }
    void TearDown() override { DestroyMiniMapBlipSet(); }

    // The returned list belongs to the blip set and is refilled by the next update. A reference
    // kept over another Frame() no longer shows the earlier frame.
    const std::vector<MiniMapBlipSet::Blip>& Frame()
    {
        binding.Update(context);
        return GetMiniMapBlipSet()->GetBlips();
    }

    // The low bytes of these ids, 0x10 and 0x20, are what appears in the expected owner colours.
    ModPlayer viewer{0x10};
    ModPlayer other{0x20};
    ModInputBinder binder;
    BindingHost host{&binder, nullptr};
    // The panel has no view and no camera; its presence is enough for the binding to produce
    // blips.
    MiniMapPanel panel{nullptr, nullptr, {}};
    BindingMiniMap binding{&host};
    FakeReader reader;
    BindingUpdateContext context{nullptr, nullptr, &viewer, nullptr};
};

TEST_F(BindingMiniMapBlips, SelectedSquadsAreWhiteUntilTheSelectionLeavesThem)
{
    MiniMapSquadFacts mine;
    mine.id = 1;
    mine.owner = &viewer;
    mine.position = {5.0f, 0.0f, -3.0f};
    mine.selected = true;
    MiniMapSquadFacts theirs;
    theirs.id = 2;
    theirs.owner = &other;
    theirs.kind = K::kVehicle;
    reader.squads = {mine, theirs};
    {
        const std::vector<MiniMapBlipSet::Blip>& blips = Frame();
        ASSERT_EQ(blips.size(), 2u);
        EXPECT_EQ(blips[0].kind, K::kSquad);
        EXPECT_EQ(blips[0].colour, BindingMiniMap::kSelectedColour);
        EXPECT_EQ(blips[0].position.x, 5.0f);
        EXPECT_EQ(blips[1].kind, K::kVehicle);
        // Owner 0x20 asked for with a viewer: 0x20 and then 0x11.
        EXPECT_EQ(blips[1].colour, 0xFF002011u);
    }
    // The list is refilled every frame.
    reader.squads[0].selected = false;
    const std::vector<MiniMapBlipSet::Blip>& blips = Frame();
    ASSERT_EQ(blips.size(), 2u);
    // No longer selected, the squad goes back to its owner's colour, with id 0x10 in it.
    EXPECT_EQ(blips[0].colour, 0xFF001011u);
}

TEST_F(BindingMiniMapBlips, AFoggedResourcePointKeepsTheColourItWasLastSeenIn)
{
    MiniMapEntityFacts point;
    point.id = 40;
    point.strategicPoint = true;
    point.resourceType = 0;
    point.owner = &other;
    point.ownerEnemyOfViewer = true;
    // Never seen: the unseen colour.
    reader.entities = {point};
    ASSERT_EQ(Frame().size(), 1u);
    // Index 3. The point is an enemy's, but as it was never seen the blip does not give that away.
    EXPECT_EQ(Frame()[0].colour, 0xFFEE0003u);
    // Seen owned by an enemy, then under the fog: the enemy's colour stays.
    reader.entities[0].shown = true;
    // A shown point has its owner's live colour, and this frame also stores the index kept for the
    // fog.
    EXPECT_EQ(Frame()[0].colour, 0xFF002011u);
    reader.entities[0].shown = false;
    // Index 2 is the enemy's, stored while the point was shown.
    EXPECT_EQ(Frame()[0].colour, 0xFFEE0002u);
    // A new bind forgets what was seen.
    binding.Bind();
    EXPECT_EQ(Frame()[0].colour, 0xFFEE0003u);
    // In free-for-all games the owner's team slot.
    reader.gameType = kFreeForAll;
    reader.entities[0].shown = true;
    reader.entities[0].ownerTeamSlot = 1;
    // The result is not needed, but the frame is: the point must be seen once in the new game type
    // to store its colour by slot.
    Frame();
    reader.entities[0].shown = false;
    // Slot 1 gives index 5. Without the frame above, the colour would still be the unseen one from
    // after Bind.
    EXPECT_EQ(Frame()[0].colour, 0xFFEE0005u);
}

TEST_F(BindingMiniMapBlips, PointsOfTheViewersSideAndUnseenVictoryPoints)
{
    MiniMapEntityFacts own;
    own.id = 41;
    own.strategicPoint = true;
    own.resourceType = 1;
    own.owner = &viewer;
    // The point is never marked as shown; being on the viewer's side is enough for it to have a
    // known colour.
    own.viewerSidePoint = true;
    MiniMapEntityFacts victory;
    victory.id = 42;
    victory.strategicPoint = true;
    victory.victoryPoint = true;
    victory.owner = &other;
    MiniMapEntityFacts prop;  // no kind: no blip
    prop.id = 43;
    prop.shown = true;
    reader.entities = {own, victory, prop};
    {
        // Elsewhere the side's points are the local colour; a victory point shows unseen.
        const std::vector<MiniMapBlipSet::Blip>& blips = Frame();
        ASSERT_EQ(blips.size(), 2u);
        EXPECT_EQ(blips[0].kind, K::kPower);
        // Index 0 is the local colour, taken by index and not from the owner.
        EXPECT_EQ(blips[0].colour, 0xFFEE0000u);
        EXPECT_EQ(blips[1].kind, K::kVictoryPoint);
        // Unlike a resource point, an unseen victory point has its owner's colour and not index 3.
        EXPECT_EQ(blips[1].colour, 0xFF002011u);
    }
    // In free-for-all the owner's colour; in team free-for-all first the viewer's view of it.
    reader.gameType = kFreeForAll;
    // The ending 0x22 shows that the owner's colour is asked for without a viewer here.
    EXPECT_EQ(Frame()[0].colour, 0xFF001022u);
    reader.gameType = kFreeForAll | kTeamFreeForAll;
    const std::vector<MiniMapBlipSet::Blip>& blips = Frame();
    // One more blip than before from the same facts: the viewer's point now has two. Both carry
    // owner 0x10, the first asked for with a viewer (0x11) and the second without (0x22).
    ASSERT_EQ(blips.size(), 3u);
    EXPECT_EQ(blips[0].colour, 0xFF001011u);
    EXPECT_EQ(blips[1].colour, 0xFF001022u);
}

TEST_F(BindingMiniMapBlips, WithoutAPanelNothingIsDrawn)
{
    reader.squads = {MiniMapSquadFacts{}};
    // A second binding that gets a reader but no panel. The fixture's own binding has one, but is
    // not updated here, so any blip would come from this one.
    BindingMiniMap alone(&host);
    alone.SetWorldReader(&reader);
    alone.Update(context);
    EXPECT_TRUE(GetMiniMapBlipSet()->GetBlips().empty());
}

// ---- Clicks, picks and pings

// A selection key query that finds the test's headquarters.
class HQQueries : public SelectionKeyQueries
{
public:
    // The world and player are ignored, so a test moves or removes the headquarters by setting the
    // pointer; null means there is none.
    const Entity* FindHQ(const World*, const Player*) const override { return hq; }
    const Entity* hq = nullptr;
};

// Four players in two teams stand in a simulated world. Clicks go through a real panel of 256 by
// 256 into the binding, which either queues a request, records a pick on the host or, once a pick
// is confirmed, sends commands through the proxy into the recorder.
class BindingMiniMapInput : public minimaptest::PanelFixture
{
protected:
    void SetUp() override
    {
        minimaptest::PanelFixture::SetUp();
        for (const uint32_t id : {kLocal, kMate, kFoe, kFoeMate})
        {
            auto player = std::make_unique<ModPlayer>(id);
            // The plain pointer is taken before the move, after which the unique_ptr is empty. The
            // loop's order makes players[0] the local player.
            players.push_back(player.get());
            sim.world.AddPlayer(std::move(player));
        }
        // Teams are given by player id: the local player and kMate in 0, both foes in 1.
        sim.rules.teams = {{kLocal, 0}, {kMate, 0}, {kFoe, 1}, {kFoeMate, 1}};
        proxy = std::make_unique<CommandProxy>(players[0], sent);
        // The queries are installed globally by address, so TearDown has to remove them before the
        // fixture goes.
        SetSelectionKeyQueries(&queries);
        services.requests = &requests;
        services.commandEntities = [] { return std::vector<uint32_t>{7, 8}; };
        worldView = std::make_unique<WorldViewSM>(services, UICreationContext{});
        // The host gets a plain pointer. It is declared after worldView and so is destroyed before
        // it.
        host.SetWorldView(worldView.get());
        panel = &MakeLoadedPanel(256, 256);
        panel->SetBindingHost(&host);
        binding.SetPanel(panel);
        binding.Bind();
    }
    void TearDown() override
    {
        // Panel, host and queries are detached before the base fixture tears down, so that nothing
        // keeps a pointer to a member that is going.
        panel->SetBindingHost(nullptr);
        // The team ping test leaves its binding targeting, which makes this needed.
        host.SetTargetingBinding(nullptr);
        SetSelectionKeyQueries(nullptr);
        minimaptest::PanelFixture::TearDown();
    }
    // A click of the button where the map shows the world point.
    bool Click(Plat::InputKey key, const Math::Vector3f& world)
    {
        float x = 0.0f;
        float y = 0.0f;
        // The world point is turned into a pointer position, which the binding has to turn back.
        // The tests therefore compare positions within 0.5 and not exactly.
        EXPECT_TRUE(panel->WorldToScreen(world, x, y));
        const Plat::InputEvent event =
            minimaptest::MouseEvent(Plat::InputEvent_KeyPress, key, x, y);
        // True when the binding took the click as its own.
        return binding.OnInput(&event);
    }
    std::vector<uint32_t> PingReceivers() const
    {
        std::vector<uint32_t> ids;
        for (const auto& command : sent.commands)
        {
            PingData ping;
            // Other commands, and pings with more than one receiver, are skipped. A single command
            // sent to the whole team would thus leave the list empty and fail the test.
            if (command->GetCommandID() == PCMD_Ping && UnpackCustomData(*command, ping) &&
                command->GetReceiverCount() == 1)
            {
                ids.push_back(command->GetReceivers()[0].id);
                EXPECT_EQ(command->GetPlayerID(), kLocal);
                EXPECT_EQ(ping.value, 4u);
                // 30 is the x of the click in the team ping test, so this helper fits that click
                // alone.
                EXPECT_NEAR(ping.position.x, 30.0f, 0.5f);
            }
        }
        return ids;
    }

    static constexpr uint32_t kLocal = 1003;
    static constexpr uint32_t kMate = 1004;
    static constexpr uint32_t kFoe = 1005;
    static constexpr uint32_t kFoeMate = 1006;
    simtest::SimWorld sim;
    std::vector<ModPlayer*> players;
    HQQueries queries;
    CommandRequestContext requests;
    WorldViewContext services;
    std::unique_ptr<WorldViewSM> worldView;
    ModInputBinder binder;
    BindingHost host{&binder, nullptr};
    BindingMiniMap binding{&host};
    MiniMapPanel* panel = nullptr;
    RecordingCommands sent;
    std::unique_ptr<CommandProxy> proxy;
};

TEST_F(BindingMiniMapInput, ARightClickGivesTheDefaultOrderUnlessABindingTargets)
{
    EXPECT_TRUE(Click(Plat::Key_MouseRight, {40.0f, 0.0f, -20.0f}));
    // With nothing targeting, the click queues one request and the clicked point is remembered.
    EXPECT_EQ(requests.GetQueue().GetCount(), 1u);
    EXPECT_NEAR(binding.GetLastPoint().x, 40.0f, 0.5f);
    EXPECT_NEAR(binding.GetLastPoint().z, -20.0f, 0.5f);

    // While an ability targets only the left button picks: the right one is not the map's.
    Binding ability(&host);
    host.SetTargetingBinding(&ability);
    EXPECT_FALSE(Click(Plat::Key_MouseRight, {10.0f, 0.0f, 10.0f}));
    // Still 1: the refused right click added no order.
    EXPECT_EQ(requests.GetQueue().GetCount(), 1u);
    EXPECT_TRUE(Click(Plat::Key_MouseLeft, {10.0f, 0.0f, 10.0f}));
    // The left click leaves its pick on the host, not yet consumed, for the targeting binding to
    // use.
    EXPECT_EQ(host.GetPick().consumed, 0u);
    EXPECT_NEAR(host.GetPick().position.x, 10.0f, 0.5f);
    EXPECT_NEAR(host.GetPick().position.z, 10.0f, 0.5f);
    host.SetTargetingBinding(nullptr);  // before the ability goes
}

TEST_F(BindingMiniMapInput, TheRallyPickNeedsAHitAndSetsTheHeadquartersRallyPoint)
{
    const PropertyBagGroup* blueprint = sim.blueprints.Make("keep", {});
    queries.hq = sim.Spawn(blueprint, kLocal, 0.0f, 0.0f);
    // The context carries the world, the local player and the proxy; commands sent through it
    // arrive in the recorder.
    const BindingUpdateContext context(&sim.world, nullptr, players[0], proxy.get());
    binding.SetPingMode(BindingMiniMap::kPingRallyPoint);
    // Empty ground without the hit flag keeps targeting and sends nothing.
    EXPECT_FALSE(binding.OnTargetPicked(context, nullptr, 0, 0, 0));
    EXPECT_TRUE(sent.commands.empty());
    // The headquarters has been found although the pick was refused, so the binding already holds
    // its id.
    EXPECT_EQ(binding.GetRallyEntityId(), queries.hq->GetID());
    EXPECT_TRUE(binding.OnTargetPicked(context, nullptr, 0, 1, 0));
    // One command in all, from the accepted pick, as the refused one sent none.
    EXPECT_EQ(sent.commands.size(), 1u);
    // The local ping of the rally point on the minimap.
    EXPECT_EQ(panel->GetQueuedPingCount(), 1u);

    // Without a headquarters the pick keeps targeting.
    BindingMiniMap another(&host);
    // A fresh binding is used because the first one still remembers the headquarters found
    // earlier.
    queries.hq = nullptr;
    another.SetPingMode(BindingMiniMap::kPingRallyPoint);
    // The hit flag is set this time, so the missing headquarters is what refuses the pick.
    EXPECT_FALSE(another.OnTargetPicked(context, nullptr, 0, 1, 0));
}

TEST_F(BindingMiniMapInput, ATeamPingReachesThePlayersOfTheLocalTeamOnly)
{
    // The ping button targets; the pick on the map is its point.
    binding.Execute(BindingUpdateContext(nullptr, nullptr, nullptr, nullptr));
    // Executing works with an empty context: it makes the binding the host's targeting binding and
    // sets the team mode, and nothing is sent yet.
    ASSERT_EQ(host.GetTargetingBinding(), &binding);
    EXPECT_EQ(binding.GetPingMode(), BindingMiniMap::kPingTeam);
    EXPECT_TRUE(Click(Plat::Key_MouseLeft, {30.0f, 0.0f, 12.0f}));
    const BindingUpdateContext context(&sim.world, nullptr, players[0], proxy.get());
    // The position comes from the click before; this call turns it into pings.
    EXPECT_TRUE(binding.OnTargetPicked(context, nullptr, 0, 1, 0));
    // Each player of team 0, the local one included, gets a ping of their own, and the two foes
    // get none.
    EXPECT_EQ(PingReceivers(), (std::vector<uint32_t>{kLocal, kMate}));

    // Without a local player nothing is sent.
    sent.commands.clear();
    // The pick still counts as done, so targeting does not hang on for a player who is not there.
    EXPECT_TRUE(binding.OnTargetPicked(
        BindingUpdateContext(&sim.world, nullptr, nullptr, proxy.get()), nullptr, 0, 1, 0));
    EXPECT_TRUE(sent.commands.empty());
}

TEST_F(BindingMiniMapInput, SurvivalGamesHideTheRallyPointButton)
{
    // This test needs the movie manager, as the binding is to find its panel by slot and is not
    // given one.
    SFMovieManager::Create();
    GFxPtr<GFxMovieView> view(m_definition->CreateInstance(true));
    auto* shown = new MiniMapPanel(view.Get(), &m_camera, {"data:maps\\test\\plain", 256, 256});
    SFMovieManager::Instance()->AddMovie(shown, MiniMapPanel::kLayer);
    // Adding a movie is queued, so the queue is processed before a binding looks for the panel.
    SFMovieManager::Instance()->ProcessRequestQueue();
    for (const uint32_t gameType : {kSkirmish, kSurvival})
    {
        // Reader and binding are made anew for each game type. The reader is declared first so
        // that it outlives the binding pointing to it.
        FakeReader reader;
        reader.gameType = gameType;
        BindingMiniMap bound(&host);
        // The slot stands in place of SetPanel: Bind finds the registered panel, as the check on
        // GetPanel confirms.
        bound.SetPanelSlot(BindingMiniMap::kPanelSlot);
        bound.SetWorldReader(&reader);
        bound.Bind();
        ASSERT_NE(bound.GetRallyPointButton(), nullptr);
        // In survival the button is hidden and not missing; the check above finds it in both game
        // types.
        EXPECT_EQ(bound.GetRallyPointButton()->IsVisible(), gameType != kSurvival) << gameType;
        EXPECT_EQ(bound.GetPanel(), shown);
    }
    // Both bindings have gone with their loop passes, so none is left holding the panel when the
    // manager is destroyed.
    SFMovieManager::Destroy();
}
}  // namespace

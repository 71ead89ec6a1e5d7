// Visibility and relationship helpers: camouflage before the fog of war, squads with and
// without spawned members, relationships by mutual value, and the unlogged forms, which leave
// the simulation's control-flow log on its own thread as it is.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "fogtestworld.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/queries/playervisibility.h"

namespace
{
using fogtest::FogWorld;
using fogtest::kBase;
using fogtest::UnitSight;

// Registered under the camouflage extension's id, so a lookup by that id finds this object. Its
// state is constant, which spares the tests the real rules for becoming camouflaged.
class FakeCamouflage : public EntityExtension, public CamouflageRecord
{
public:
    explicit FakeCamouflage(EntityController& controller) : EntityExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Camouflage; }
    const char* GetName() const override { return "FakeCamouflage"; }
    int32_t GetCamouflageState() const override { return kCamouflaged; }
};

class VisibilityHelpersTest : public FogWorld
{
protected:
    void Camouflage(Entity& entity)
    {
        EntityController& controller = *entity.GetController();
        // The id is freed first, so a unit that already has an extension under it doesn't end up
        // with two.
        controller.RemoveExtension(EXTID_Camouflage);
        // The controller takes ownership of the extension, which in turn is built with a reference
        // to that controller.
        controller.AddExtension(std::make_unique<FakeCamouflage>(controller));
    }
    // Members join after the squad exists, in the order given. A despawned entity may be passed
    // too, as the test of spawned members does.
    Squad* SquadOf(uint32_t owner, std::initializer_list<Entity*> members)
    {
        Squad* squad = m_world->CreateSquad(nullptr, owner);
        EXPECT_NE(squad, nullptr);
        for (Entity* member : members)
        {
            squad->AddEntity(*member);
        }
        return squad;
    }
};

TEST_F(VisibilityHelpersTest, CamouflageDecidesBeforeTheFogOfWar)
{
    // With a sight of zero the units don't open the fog themselves, so what player 0 sees comes
    // from the area revealed below. Players 0 and 1 are allies and player 2 is their enemy.
    const UnitSight blind{0.0f};
    Entity* enemy = Unit(kBase + 2, fogtest::FogWorld::CellCentre(8), CellCentre(8), blind);
    Entity* ally = Unit(kBase + 1, CellCentre(20), CellCentre(20), blind);
    Entity* plainEnemy = Unit(kBase + 2, CellCentre(9), CellCentre(8), blind);
    Camouflage(*enemy);
    Camouflage(*ally);
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, CellCentre(8), CellCentre(8), 12.0f);
    m_world->UpdateFogOfWar();

    // The control case: this enemy stands in the revealed area without camouflage. It shows that
    // the reveal worked, so the refusals that follow come from camouflage.
    EXPECT_TRUE(IsEntityVisibleToPlayer(P(0), plainEnemy, true, false));
    EXPECT_FALSE(IsEntityVisibleToPlayer(P(0), enemy, true, false));  // revealed, still hidden
    // A false third argument leaves out the fog check, but camouflage still hides the enemy.
    EXPECT_FALSE(IsEntityVisibleToPlayer(P(0), enemy, false, false));
    // The ally is camouflaged as well, which doesn't hide it from its own team.
    EXPECT_TRUE(IsEntityVisibleToPlayer(P(0), ally, false, false));
    EXPECT_TRUE(IsEntityVisibleToPlayer(P(2), enemy, true, false));  // its owner
    // The cast gives the null player a type, so that the overload is chosen explicitly. A null
    // player or a null entity answers false.
    EXPECT_FALSE(
        IsEntityVisibleToPlayer(static_cast<const ModPlayer*>(nullptr), plainEnemy, true, false));
    EXPECT_FALSE(IsEntityVisibleToPlayer(P(0), nullptr, true, false));

    // With the world's switch off the unlogged form lets through all that camouflage lets.
    Entity* far = Unit(kBase + 2, CellCentre(28), CellCentre(28), blind);
    // Cell 28 lies outside the revealed area, so the fog hides this unit while the switch is on.
    EXPECT_FALSE(IsEntityVisibleToPlayerUnlogged(P(0), far));
    m_world->SetFogOfWarEnabled(false);
    EXPECT_TRUE(IsEntityVisibleToPlayerUnlogged(P(0), far));
    EXPECT_FALSE(IsEntityVisibleToPlayerUnlogged(P(0), enemy));
    m_world->SetFogOfWarEnabled(true);
}

TEST_F(VisibilityHelpersTest, SquadsOverTheirSpawnedMembers)
{
    const UnitSight blind{0.0f};
    // The one unit here with the default sight. It opens the fog over the neighbouring cell (5, 4)
    // but not over (25, 25), so the squad below is half seen.
    Unit(kBase, CellCentre(4), CellCentre(4));
    Entity* seen = Unit(kBase + 2, CellCentre(5), CellCentre(4), blind);
    Entity* hidden = Unit(kBase + 2, CellCentre(25), CellCentre(25), blind);
    m_world->UpdateFogOfWar();
    Squad* mixed = SquadOf(kBase + 2, {seen, hidden});
    // One member in view is enough without requireAll; with it, the hidden member turns the answer
    // to false.
    const struct
    {
        bool requireAll;
        bool answer;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsSquadVisibleToPlayer(P(0), mixed, c.requireAll, true), c.answer);
    }
    EXPECT_TRUE(IsAnySquadMemberVisibleUnlogged(P(0), mixed));

    Entity* gone = Unit(kBase + 2, CellCentre(25), CellCentre(26), blind);
    // Despawned before it joins, so its squad has a member but no spawned one.
    m_world->DespawnEntity(*gone);
    Squad* despawned = SquadOf(kBase + 2, {gone});
    // With no spawned member there is none that is unseen, so "all" holds, while "any" finds
    // nobody. Full camouflage below is an "all" question too and answers true.
    EXPECT_TRUE(IsSquadVisibleToPlayer(P(0), despawned, true, true));
    EXPECT_FALSE(IsSquadVisibleToPlayer(P(0), despawned, false, true));
    EXPECT_TRUE(IsSquadFullyCamouflaged(despawned));
    EXPECT_FALSE(IsSquadFullyCamouflaged(mixed));
    // The same squad answered false just before; now both members carry camouflage.
    Camouflage(*seen);
    Camouflage(*hidden);
    EXPECT_TRUE(IsSquadFullyCamouflaged(mixed));
    // The largest radius counts, not the sum of 42 or the average of 21.
    EXPECT_FLOAT_EQ(GetSquadMaxSightRadius(SquadOf(kBase, {Unit(kBase, 0.0f, 0.0f, {30.0f}),
                                                           Unit(kBase, 1.0f, 0.0f, {12.0f})})),
                    30.0f);
}

TEST_F(VisibilityHelpersTest, RelationshipsMustBeMutual)
{
    // 1003 joins the neutral team; 1002's enemies are 1000 and 1001.
    ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(kBase + 3)));
    m_world->GetAlliance().SetPlayerTeam(P(3), ModAlliance::TEAM_NEUTRAL);
    // All units share one spot, so position can't explain a difference between the answers.
    Entity* own = Unit(kBase, 0.0f, 0.0f);
    Entity* ally = Unit(kBase + 1, 0.0f, 0.0f);
    Entity* enemy = Unit(kBase + 2, 0.0f, 0.0f);
    Entity* neutral = Unit(kBase + 3, 0.0f, 0.0f);
    Entity* unowned = Unit(Player::InvalidID, 0.0f, 0.0f);
    // Neutral, unowned and null entities are false in both columns: not being allied doesn't make
    // a unit hostile, so neither answer may be derived by negating the other.
    const struct
    {
        const Entity* entity;
        bool ownedOrAllied;
        bool hostile;
    } cases[] = {{own, true, false},      {ally, true, false},     {enemy, false, true},
                 {neutral, false, false}, {unowned, false, false}, {nullptr, false, false}};
    for (const auto& c : cases)
    {
        // The two helpers take their arguments in opposite order, player first here and entity
        // first below.
        EXPECT_EQ(IsEntityOwnedOrAllied(P(0), c.entity), c.ownedOrAllied);
        EXPECT_EQ(IsEntityHostileToPlayer(c.entity, P(0)), c.hostile);
    }
    EXPECT_TRUE(IsSquadOwnedOrAllied(P(0), SquadOf(kBase + 1, {ally})));
    EXPECT_TRUE(IsSquadHostileToPlayer(P(0), SquadOf(kBase + 2, {enemy})));
    EXPECT_FALSE(IsSquadHostileToPlayer(P(0), SquadOf(kBase + 3, {neutral})));

    // An empty list holds nothing that the player can't control, so it passes. The squad form
    // passes an empty list even for a null player.
    EXPECT_TRUE(CanPlayerControlAllEntities(P(0), {}));
    EXPECT_TRUE(CanPlayerControlAllEntities(P(0), {own}));
    // An ally's unit may be seen but not commanded, and one such unit spoils the whole list.
    EXPECT_FALSE(CanPlayerControlAllEntities(P(0), {own, ally}));
    EXPECT_TRUE(CanPlayerControlAllSquads(nullptr, {}, false));
    // Done last because it changes the player for the rest of the test. Being out of the game
    // overrides even the empty list that passed above.
    P(0)->SetOutOfGame(true);
    EXPECT_FALSE(CanPlayerControlAllEntities(P(0), {}));
    EXPECT_FALSE(CanPlayerControlAllSquads(P(0), {SquadOf(kBase, {own})}, false));
}

TEST_F(VisibilityHelpersTest, PositionsFollowThePlayersFogOfWar)
{
    // Player 0's unit opens the fog here. Player 1 sees the spot through the shared team, and
    // player 2 does not.
    Unit(kBase, CellCentre(4), CellCentre(4));
    m_world->UpdateFogOfWar();
    EXPECT_TRUE(IsPositionVisibleToPlayer(P(0), {CellCentre(4), 0.0f, CellCentre(4)}));
    EXPECT_TRUE(IsPositionVisibleToPlayer(P(1), {CellCentre(4), 0.0f, CellCentre(4)}));
    EXPECT_FALSE(IsPositionVisibleToPlayer(P(2), {CellCentre(4), 0.0f, CellCentre(4)}));
    // These are world coordinates rather than cell numbers, unlike the values that go through
    // CellCentre.
    EXPECT_FALSE(IsPositionVisibleToPlayerUnlogged(P(0), {20.0f, 0.0f, 20.0f}));
    EXPECT_FALSE(IsPositionVisibleToPlayer(static_cast<const ModPlayer*>(nullptr), {}));

    // The simulation's checks ask through the world's visibility answers.
    Entity* hidden = Unit(kBase + 2, CellCentre(25), CellCentre(25), UnitSight{0.0f});
    const PlayerVisibility& answers = PlayerVisibility::Instance();
    // Held as the base Player type, which this interface accepts.
    const Player* player = P(0);
    // The pair differs in the third argument alone: the fog hides the unit when it is consulted,
    // and nothing else does.
    EXPECT_FALSE(answers.IsEntityVisibleToPlayer(player, *hidden, true, false));
    EXPECT_TRUE(answers.IsEntityVisibleToPlayer(player, *hidden, false, false));
    EXPECT_TRUE(answers.IsPositionVisibleToPlayer(player, {CellCentre(4), 0.0f, CellCentre(4)}));
    EXPECT_FALSE(answers.IsPositionVisibleToPlayer(P(2), {CellCentre(4), 0.0f, CellCentre(4)}));
}

// The simulation thread logs while another thread asks unlogged queries all the time: the
// simulation's log comes out as it does alone.
TEST_F(VisibilityHelpersTest, UnloggedQueriesOnAnotherThreadLeaveTheSimulationLogAlone)
{
    const UnitSight blind{0.0f};
    Unit(kBase, CellCentre(4), CellCentre(4));
    Entity* seen = Unit(kBase + 2, CellCentre(5), CellCentre(4), blind);
    Entity* hidden = Unit(kBase + 2, CellCentre(25), CellCentre(25), blind);
    m_world->UpdateFogOfWar();

    const auto simulate = [&]
    {
        // Both runs must start from the same checksum and count, or their results could not be
        // compared.
        m_world->RestoreControlLog(0, 0);
        m_world->EnableControlLogging();
        for (int i = 0; i < 2000; ++i)
        {
            EXPECT_TRUE(IsEntityVisibleToPlayer(P(0), seen, true, false));
            EXPECT_FALSE(IsEntityVisibleToPlayer(P(0), hidden, true, false));
            m_world->LogControl(FourLetterID("STEP"));
        }
        m_world->DisableControlLogging();
        // The checksum stands for the content of the log and the count for its length; a stray
        // entry from the other thread would disturb them.
        return std::make_pair(m_world->GetControlCRC(), m_world->GetControlCount());
    };
    const auto alone = simulate();
    // Each pass makes two logged queries and one entry of its own, so more than 6000 entries shows
    // that the queries do log. Without that, the comparison below would prove nothing. A failure
    // returns from the test here, before a thread exists that would need joining.
    ASSERT_GT(alone.second, 2000u * 3u);

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> asked{0};
    // The thread uses locals of this test by reference, so it has to be joined before they go out
    // of scope.
    std::thread ui(
        [&]
        {
            while (!stop.load())
            {
                IsEntityVisibleToPlayerUnlogged(P(0), hidden);
                // A null squad is a valid question here; the other two calls pass through the
                // entity and position forms.
                IsAnySquadMemberVisibleUnlogged(P(0), nullptr);
                IsPositionVisibleToPlayerUnlogged(P(0), {0.0f, 0.0f, 0.0f});
                asked.fetch_add(1);
            }
        });
    // Waits until the other thread has finished a full round. Otherwise the second simulation
    // could be over before any query ran beside it.
    while (asked.load() == 0)
    {
        std::this_thread::yield();
    }
    const auto together = simulate();
    // The flag has to be set before the join, as the thread's loop has no other end.
    stop.store(true);
    ui.join();
    EXPECT_EQ(together, alone);
    EXPECT_GT(asked.load(), 0u);
}

TEST_F(VisibilityHelpersTest, SightRadiusReachesTheTargetsClosestPoint)
{
    const UnitSight blind{0.0f};
    Entity* viewer = Unit(kBase, 0.0f, 0.0f, {10.0f});
    UnitSight none;
    // A unit without sight at all, as opposed to `blind`, which has a sight of radius zero.
    none.hasSight = false;
    Entity* sightless = Unit(kBase, 0.0f, -4.0f, none);
    Entity* wide = Unit(kBase + 2, 12.0f, 0.0f, blind);
    // The size is given in half extents: 12 - 2.5 = 9.5, inside the viewer's 10, although the
    // centre at 12 is outside it.
    wide->SetSize({2.5f, 0.5f, 2.5f});                     // its box begins 9.5 from the viewer
    Entity* narrow = Unit(kBase + 2, 0.0f, 10.6f, blind);  // its box begins 10.1 from it
    const auto entity = [](const Entity* e)
    {
        Target t;
        t.SetEntity(*e);
        return t;
    };
    const auto squad = [](const Squad* q)
    {
        Target t;
        t.SetSquad(*q);
        return t;
    };
    const auto position = [](float z)
    {
        Target t;
        t.SetPosition({0.0f, 0.0f, z});
        return t;
    };
    Target player;
    player.SetPlayer(*P(2));
    // A player target and an empty target have no place to measure to and answer false. So does a
    // viewer without sight, or a null viewer even for a position at the origin.
    const struct
    {
        const Entity* viewer;
        Target target;
        bool within;
    } cases[] = {
        {viewer, entity(wide), true},
        {viewer, entity(narrow), false},
        {viewer, squad(SquadOf(kBase + 2, {narrow, wide})), true},  // its nearest member
        {viewer, squad(SquadOf(kBase + 2, {narrow})), false},
        {viewer, position(9.9f), true},
        {viewer, position(10.0f), false},  // the radius must be greater
        {viewer, player, false},
        {viewer, Target(), false},
        {sightless, entity(wide), false},
        {nullptr, position(0.0f), false},
    };
    // The index is printed on failure because the targets have no readable form of their own.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(IsTargetWithinSightRadius(cases[i].viewer, cases[i].target), cases[i].within)
            << i;
    }
    // A squad measures from its centre with its members' largest sight: members at x -20 and 0
    // with sights 30 and 4 see from (-10, 0) up to 30 away.
    const Squad* pair =
        SquadOf(kBase, {Unit(kBase, -20.0f, 0.0f, {30.0f}), Unit(kBase, 0.0f, 0.0f, {4.0f})});
    // The squad is centred on x = -10, so this point is 29.9 away and within 30. No member reaches
    // it alone: it is 39.9 from the one with sight 30 and 19.9 from the one with sight 4.
    Target near;
    near.SetPosition({19.9f, 0.0f, 0.0f});
    Target far;
    // 20.5 + 10 = 30.5, just beyond the squad's radius.
    far.SetPosition({20.5f, 0.0f, 0.0f});
    EXPECT_TRUE(IsTargetWithinSquadSightRadius(pair, near));
    EXPECT_FALSE(IsTargetWithinSquadSightRadius(pair, far));
    EXPECT_FALSE(IsTargetWithinSquadSightRadius(nullptr, near));
}

TEST_F(VisibilityHelpersTest, KeenSenseNotSightDetects)
{
    // Player 1002's scout sees 20 m and senses 6 m around cell (8, 8).
    UnitSight scout;
    // The two radii differ widely so that a unit can stand inside one and outside the other.
    scout.sight = 20.0f;
    scout.keen = 6.0f;
    Unit(kBase + 2, CellCentre(8), CellCentre(8), scout);
    const UnitSight blind{0.0f};
    Entity* close = Unit(kBase, CellCentre(9), CellCentre(8), blind);
    // Six cells from the scout: within its sight of 20 but beyond its keen radius of 6, so it is
    // in view without being detected.
    Entity* seenOnly = Unit(kBase, CellCentre(14), CellCentre(8), blind);
    // Copied from `blind`, so the beacon gives no sight to its owner. It stands outside both of
    // the scout's radii, and the flag alone puts it in view and makes it detected.
    UnitSight marked = blind;
    marked.alwaysRevealed = true;
    Entity* beacon = Unit(kBase, CellCentre(28), CellCentre(28), marked);
    m_world->UpdateFogOfWar();
    const PlayerVisibility& answers = PlayerVisibility::Instance();
    // Being in view and being detected are separate answers; the second row is the one that tells
    // them apart.
    const struct
    {
        const Entity* entity;
        bool inView;
        bool detected;
    } cases[] = {{close, true, true}, {seenOnly, true, false}, {beacon, true, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(answers.IsEntityInFogOfWarView(P(2), *c.entity), c.inView) << c.entity->GetID();
        EXPECT_EQ(answers.IsEntityDetectedByPlayer(P(2), *c.entity), c.detected)
            << c.entity->GetID();
    }
    // Its own units and its allies' count as detected.
    EXPECT_TRUE(answers.IsEntityDetectedByPlayer(P(1), *seenOnly));
}

TEST_F(VisibilityHelpersTest, AShotRevealsTheShooterToTheTargetsTeamAndBack)
{
    // 1000's shooter stands far in 1002's fog; 1002's target sees 10 m.
    Entity* shooter = Unit(kBase, CellCentre(25), CellCentre(25), UnitSight{0.0f});
    Entity* mate = Unit(kBase, CellCentre(26), CellCentre(25), UnitSight{0.0f});
    Entity* target = Unit(kBase + 2, CellCentre(4), CellCentre(4), {10.0f});
    // The squads matter because a shot reveals the shooter's squad mates along with the shooter.
    SquadOf(kBase, {shooter, mate});
    SquadOf(kBase + 2, {target});
    m_world->UpdateFogOfWar();
    // Both sides must start unseen, as a shooter already in view is skipped and the checks below
    // would then fail for another reason.
    ASSERT_FALSE(Fow(2).IsVisible(shooter, false));
    ASSERT_FALSE(Fow(0).IsVisible(target, false));

    RevealOnShot(*shooter, *target, P(2));
    std::vector<uint32_t> ids;
    Fow(2).GetRevealedEntityIDs(ids);
    // The vectors are compared element by element, so the order counts as well: the shooter first,
    // then its mate.
    EXPECT_EQ(ids, (std::vector<uint32_t>{shooter->GetID(), mate->GetID()})) << "its squad";
    // Being on the revealed list is enough to be visible, with no further fog update.
    EXPECT_TRUE(Fow(2).IsVisible(mate, false));
    for (size_t p : {0u, 1u})  // the shooter's whole team sees the target's squad
    {
        // The call replaces the contents of `ids`, so one vector can serve for all players.
        Fow(p).GetRevealedEntityIDs(ids);
        EXPECT_EQ(ids, std::vector<uint32_t>{target->GetID()}) << p;
    }

    // A shooter already in view is not revealed again; an unowned target reveals nothing to it.
    Entity* seen = Unit(kBase, CellCentre(5), CellCentre(4), UnitSight{0.0f});
    // The new unit stands next to the target, but it counts as in view only after the fog has been
    // updated.
    m_world->UpdateFogOfWar();
    // The list still holds the two entries from the first shot, so the size is compared with this
    // value rather than with zero.
    const size_t before = Fow(2).GetRevealedEntities().size();
    RevealOnShot(*seen, *target, P(2));
    EXPECT_EQ(Fow(2).GetRevealedEntities().size(), before);
    Entity* stray = Unit(Player::InvalidID, CellCentre(20), CellCentre(4), UnitSight{0.0f});
    // With no player given there is nobody to show the shooter to, although the target itself
    // belongs to player 2.
    RevealOnShot(*stray, *target, nullptr);
    Fow(2).GetRevealedEntityIDs(ids);
    // Looks for this one id, since the entries of the first shot may still be listed.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), stray->GetID()), 0);
}
}  // namespace

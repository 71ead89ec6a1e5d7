// Retreat points: which buildings count, the preferred point against the headquarters by path,
// allies' points in skirmish and campaign, unreachable points, and valid retreat targets.
#include "game/gamemod/mod/retreatpoints.h"

#include <gtest/gtest.h>

#include <memory>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/states/retreatstaterecord.h"

namespace
{
constexpr uint32_t kOwn = Player::Base_PlayerID;
constexpr uint32_t kAlly = Player::Base_PlayerID + 1;
constexpr uint32_t kEnemy = Player::Base_PlayerID + 2;
constexpr int32_t kSkirmish = 4;
constexpr int32_t kCampaign = 2;

// A squad's Retreat state that runs towards its target.
class RunningRetreat : public BaseState, public RetreatStateRecord
{
public:
    // Registers under the squad's Retreat state id, so code that looks for a retreating squad
    // finds this in place of the real state.
    RunningRetreat() : BaseState(kSquadStateRetreat, "RunningRetreat")
    {
        // The single internal state answers no transition to each event, so the retreat stays
        // running while a test changes its target.
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Run");
    }
    const Target& GetRetreatStateTarget() const override { return target; }
    // Public and handed out by reference, so a test can alter it after the state has started and
    // the next query sees the new value.
    Target target;
};

class RetreatPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Declares the unit type names that the blueprints below refer to. The tuning table also
        // names "unknown", which is deliberately absent here.
        m_blueprints.Write("attributes.attr",
                           "type_unit_class = { \"line\", \"hq\", \"depot\" }\n");
        const char* kEntity = "entity_blueprint_ext = { art_name = \"x\" }\n";
        m_blueprints.Write("EBPs/hq.attr",
                           std::string(kEntity) + "type_ext = { unit_type_list = { \"hq\" } }\n");
        // Unlike the headquarters, the depot carries a construction extension, which the test of
        // unfinished buildings replaces with its own.
        m_blueprints.Write(
            "EBPs/depot.attr",
            std::string(kEntity) +
                "type_ext = { unit_type_list = { \"depot\" } }\nconstruction_ext = {}\n");
        m_blueprints.Write("EBPs/soldier.attr",
                           std::string(kEntity) + "type_ext = { unit_type_list = { \"line\" } }\n");
        // The unlisted name stands between the two real ones, so the depot counts only if reading
        // goes on past a name that can't be resolved.
        m_blueprints.Write("Tuning/tuning.attr",
                           "morale = { retreat_to = { \"hq\", \"unknown\", \"depot\" } }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        // The result is not asserted, so the lookups below check instead that the three blueprints
        // the tests need did arrive.
        m_blueprints.Load();  // the tuning file lacks its other tables
        BlueprintAccess::SetInstance(&m_access);
        const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
        m_hq = database.GetGroup("ebps\\hq");
        m_depot = database.GetGroup("ebps\\depot");
        m_soldier = database.GetGroup("ebps\\soldier");
        ASSERT_NE(m_hq, nullptr);
        ASSERT_NE(m_depot, nullptr);
        ASSERT_NE(m_soldier, nullptr);
        m_setup.Reset();
        m_setup.SetGameType(kSkirmish);
        ModSetup::SetInstance(&m_setup);
    }
    // Undoes SetUp from the top down: the world goes while the setup, the blueprint access and the
    // families it was built under still exist.
    void TearDown() override
    {
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        FamilyManager::Destroy();
    }

    // A 64 x 64 world of open land with the own player, an ally and an enemy.
    ModWorld& World()
    {
        // Replaces the world of an earlier call, so entities, squads and walls from before are
        // gone and pointers to them must not be used again. Blueprints, setup and terrain carry
        // over.
        m_world = std::make_unique<ModWorld>();
        m_world->SetTerrain(m_terrain.get());
        for (uint32_t id : {kOwn, kAlly, kEnemy})
        {
            EXPECT_TRUE(m_world->AddPlayer(std::make_unique<ModPlayer>(id)));
            // Teams are set directly here, with no player map: the own player and the ally share
            // team 0, the enemy is on team 1.
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerFromID(id),
                                                 id == kEnemy ? 1 : 0);
        }
        return *m_world;
    }
    // Goes through the world's own SpawnEntity after marking the entity alive, so that
    // DespawnEntity can later take it out again.
    Entity* Spawn(const PropertyBagGroup* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(blueprint, owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    // One soldier is enough to give the squad a position. Its type is missing from the tuning
    // list, so the soldier doesn't become a retreat point itself.
    Squad* SquadAt(uint32_t owner, float x, float z)
    {
        Squad* squad = m_world->CreateSquad(nullptr, owner);
        squad->AddEntity(*Spawn(m_soldier, owner, x, z));
        return squad;
    }
    // A wall of blocked land cells across the map at column `x`.
    void Wall(int32_t x)
    {
        // Blocks the column over the full height, which leaves no way round. The map belongs to
        // the current world, so this has to follow World(). Column 32 is world x 0, so column 28
        // lies at x -4.
        ImpassMap& map = m_world->GetImpassMap();
        for (int32_t y = 0; y < map.GetHeight(); ++y)
        {
            map.SetCell({x, y}, ImpassMap::kLand);
        }
    }
    ModPlayer& Player(uint32_t id)
    {
        // The cast holds because World() adds nothing but ModPlayer objects.
        return *static_cast<ModPlayer*>(m_world->GetPlayerFromID(id));
    }
    // For squads whose player has no preferred point: the answer is then a position, even where it
    // is a building's place. With a preferred point set, the answer is an entity, and the kind
    // check here would fail.
    static Math::Vector3f Retreat(const Squad* squad)
    {
        Target target;
        EXPECT_TRUE(GetRetreatTarget(squad, target, false));
        EXPECT_EQ(target.GetKind(), Target::TK_Position);
        return target.GetPosition();
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    // Worlds get a bare pointer to this terrain. It is declared before m_world and therefore
    // outlives it.
    std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(64, 64);
    std::unique_ptr<ModWorld> m_world;
    const PropertyBagGroup* m_hq = nullptr;
    const PropertyBagGroup* m_depot = nullptr;
    const PropertyBagGroup* m_soldier = nullptr;
};

TEST_F(RetreatPointsTest, WhichEntitiesAreRetreatPoints)
{
    World();
    Entity* hq = Spawn(m_hq, kOwn, 0.0f, 0.0f);
    Entity* depot = Spawn(m_depot, kOwn, 5.0f, 0.0f);
    Entity* soldier = Spawn(m_soldier, kOwn, 2.0f, 0.0f);
    EXPECT_TRUE(IsValidRetreatPoint(hq, false));
    // With true as the second argument the headquarters is ruled out, while the depot, the other
    // listed type, still passes.
    EXPECT_FALSE(IsValidRetreatPoint(hq, true));
    EXPECT_TRUE(IsValidRetreatPoint(depot, true));
    EXPECT_FALSE(IsValidRetreatPoint(soldier, false));  // a type the tuning does not list
    EXPECT_FALSE(IsValidRetreatPoint(nullptr, false));

    EntityController* controller = depot->GetController();
    ASSERT_NE(controller, nullptr);
    // A fresh extension takes the place of the blueprint's, so the test can set the work left. The
    // bare pointer is taken before the move, since the unique_ptr is empty afterwards.
    auto made = std::make_unique<ConstructionExt>(*controller);
    ConstructionExt* construction = made.get();
    controller->RemoveExtension(EXTID_Construction);
    controller->AddExtension(std::move(made));
    construction->SetConstructionLeft(0.5f);
    EXPECT_FALSE(IsValidRetreatPoint(depot, false));  // still being built
    // Nothing left to build makes the depot count again, which shows that the refusal above came
    // from the construction and not from the swapped extension.
    construction->SetConstructionLeft(0.0f);
    EXPECT_TRUE(IsValidRetreatPoint(depot, false));
    // Being finished is not enough: once despawned, the same depot stops counting.
    m_world->DespawnEntity(*depot);
    EXPECT_FALSE(IsValidRetreatPoint(depot, false));
}

TEST_F(RetreatPointsTest, PreferredPointAgainstTheHeadquartersByPath)
{
    struct Case
    {
        const char* name;
        float hqX;  // the headquarters, straight east or behind a wall to the west
        bool wall;  // a wall at column 24 (world x -8) between the squad and the west
        bool chooseHQ;
    };
    // The preferred depot is 20 away in each case. A headquarters at 10 beats it and one at 28
    // does not. The one at -12 is nearer in a straight line, but the wall at x -8 cuts it off, so
    // the depot stays.
    const Case cases[] = {
        {"headquarters nearer", 10.0f, false, true},
        {"headquarters nearer by line, unreachable", -12.0f, true, false},
        {"headquarters farther", 28.0f, false, false},
    };
    for (const Case& c : cases)
    {
        // A new world for each case, as otherwise the headquarters and the wall of the case before
        // would still be there.
        World();
        Squad* squad = SquadAt(kOwn, 0.0f, 0.0f);
        Entity* hq = Spawn(m_hq, kOwn, c.hqX, 0.0f);
        Entity* depot = Spawn(m_depot, kOwn, 20.0f, 0.0f);
        if (c.wall)
        {
            Wall(24);
        }
        // Makes the depot the player's preferred point; without this the plain search for the
        // nearest point would run.
        Player(kOwn).GetRetreatTarget().SetEntity(*depot);
        Target target;
        ASSERT_TRUE(GetRetreatTarget(squad, target, false)) << c.name;
        ASSERT_EQ(target.GetKind(), Target::TK_Entity) << c.name;
        EXPECT_EQ(target.GetEntity(), c.chooseHQ ? hq : depot) << c.name;
    }
}

TEST_F(RetreatPointsTest, TheNearestByPathAndNeverAnUnreachableOne)
{
    World();
    Squad* squad = SquadAt(kOwn, 0.0f, 0.0f);
    Spawn(m_depot, kOwn, -6.0f, 0.0f);  // nearest in line, behind the wall
    Spawn(m_depot, kOwn, 12.0f, 0.0f);
    Spawn(m_hq, kOwn, 9.0f, 5.0f);
    // The wall stands at x -4, between the squad at 0 and the depot at -6.
    Wall(28);
    // The headquarters at (9, 5) is about 10.3 away in a straight line and the open depot 12, so
    // the headquarters wins. The depot at 6 would win if paths were ignored.
    EXPECT_EQ(Retreat(squad), (Math::Vector3f{9.0f, 0.0f, 5.0f}));
    EXPECT_TRUE(HasRetreatPoint(squad));

    Target unused;
    EXPECT_FALSE(GetRetreatTarget(nullptr, unused, false));
    // A squad without members has no place to start from and gets no target, just like a null
    // squad.
    EXPECT_FALSE(GetRetreatTarget(m_world->CreateSquad(nullptr, kOwn), unused, false));
}

TEST_F(RetreatPointsTest, AnotherRetreatingSquadsTargetComesFirst)
{
    World();
    Squad* squad = SquadAt(kOwn, 0.0f, 0.0f);
    Entity* hq = Spawn(m_hq, kOwn, 3.0f, 0.0f);
    Spawn(m_depot, kOwn, 10.0f, 0.0f);
    Squad* running = SquadAt(kOwn, 20.0f, 20.0f);
    Squad* foreign = SquadAt(kAlly, 20.0f, 20.0f);
    RunningRetreat* retreats[2] = {};
    // Puts one squad of the own player and one of the ally into a running retreat. The state is
    // added to the controller first and then made current at once, without waiting for a
    // simulation step.
    for (int i = 0; i < 2; ++i)
    {
        SquadController* controller = (i == 0 ? running : foreign)->GetController();
        ASSERT_NE(controller, nullptr);
        retreats[i] = new RunningRetreat;
        controller->AddState(retreats[i], true);
        controller->GetStateProcessor().ChangeStateNow(retreats[i], nullptr);
    }
    // This place appears in none of the expected results, so following the ally's squad would fail
    // each case.
    retreats[1]->target.SetPosition({-20.0f, 0.0f, 0.0f});  // another player's squad
    // No building stands here, and it is farther off than the headquarters at 3, so this answer
    // can come only from the other squad's target.
    const Math::Vector3f rally{-5.0f, 0.0f, -5.0f};
    struct Case
    {
        const char* name;
        int kind;  // 0 position, 1 the headquarters, 2 a direction, 3 none
        Math::Vector3f expected;
    };
    // Where the other squad's target is passed over, the normal search decides: the headquarters
    // at 3 is nearer than the depot at 10.
    const Case cases[] = {
        {"a position", 0, rally},
        {"a headquarters is passed over", 1, {3.0f, 0.0f, 0.0f}},
        {"a direction is passed over", 2, {3.0f, 0.0f, 0.0f}},
        {"no target", 3, {3.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Target& target = retreats[0]->target;
        // Clears what the previous case set; the last case, with no target, depends on it.
        target.Reset();
        if (c.kind == 0)
        {
            target.SetPosition(rally);
        }
        else if (c.kind == 1)
        {
            // The expected place is the headquarters' own in this case too. What shows that the
            // target was not copied is its kind: Retreat insists on a position, and this is an
            // entity.
            target.SetEntity(*hq);
        }
        else if (c.kind == 2)
        {
            target.SetDirection({1.0f, 0.0f, 0.0f});
        }
        EXPECT_EQ(Retreat(squad), c.expected) << c.name;
    }
}

TEST_F(RetreatPointsTest, AlliedPointsInSkirmishAndCampaign)
{
    struct Case
    {
        int32_t gameType;
        bool ownPoint;
        float expectedX;
    };
    // The own depot is at 30, the ally's at 4 and the enemy's headquarters at 2, so the resulting
    // x alone tells whose point was chosen.
    const Case cases[] = {
        {kSkirmish, true, 30.0f},  // the own point, though the ally's is nearer
        {kSkirmish, false, 4.0f},  // none of its own: the ally's
        {kCampaign, true, 4.0f},   // allies always count
        {kCampaign, false, 4.0f},
    };
    for (const Case& c : cases)
    {
        // Set before World(), so the new world is built under the game type of this case.
        m_setup.SetGameType(c.gameType);
        World();
        Squad* squad = SquadAt(kOwn, 0.0f, 0.0f);
        if (c.ownPoint)
        {
            Spawn(m_depot, kOwn, 30.0f, 0.0f);
        }
        Spawn(m_depot, kAlly, 4.0f, 0.0f);
        Spawn(m_hq, kEnemy, 2.0f, 0.0f);  // never an enemy's
        EXPECT_EQ(Retreat(squad).x, c.expectedX) << c.gameType << " " << c.ownPoint;
        EXPECT_TRUE(HasRetreatPoint(squad));
    }
    m_setup.SetGameType(kSkirmish);
    World();
    Squad* alone = SquadAt(kOwn, 0.0f, 0.0f);
    // The sole building is an enemy's, so there is nothing to retreat to, even in a skirmish where
    // allies may step in.
    Spawn(m_hq, kEnemy, 2.0f, 0.0f);
    EXPECT_FALSE(HasRetreatPoint(alone));
    Target target;
    EXPECT_FALSE(GetRetreatTarget(alone, target, false));
    // A failed query leaves the target unset, so callers can rely on either the result or the
    // target.
    EXPECT_FALSE(target.IsSet());
}

TEST_F(RetreatPointsTest, ValidRetreatTargets)
{
    World();
    Squad* squad = SquadAt(kOwn, 0.0f, 0.0f);
    Entity* ownHQ = Spawn(m_hq, kOwn, 10.0f, 0.0f);
    Entity* allyHQ = Spawn(m_hq, kAlly, -10.0f, 10.0f);
    Entity* allyDepot = Spawn(m_depot, kAlly, -10.0f, -10.0f);
    Entity* walledHQ = Spawn(m_hq, kOwn, 20.0f, 20.0f);
    // Blocks just the cell beneath this headquarters. It passes on owner and type, so the refusal
    // below is down to the missing path.
    m_world->GetImpassMap().SetCell(m_world->GetImpassMap().WorldToCell(20.0f, 20.0f),
                                    ImpassMap::kLand);
    Entity* soldier = Spawn(m_soldier, kOwn, 2.0f, 0.0f);

    const auto valid = [&](const Target& target) { return IsValidRetreatTarget(squad, target); };
    Target target;
    EXPECT_FALSE(valid(target));  // empty
    target.SetDirection({1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(valid(target));
    // A bare position is accepted although no building stands there; the rules on type and owner
    // concern entities.
    target.SetPosition({3.0f, 0.0f, 3.0f});
    EXPECT_TRUE(valid(target));
    target.SetEntity(*ownHQ);
    EXPECT_TRUE(valid(target));
    target.SetEntity(*allyHQ);
    EXPECT_FALSE(valid(target));  // another player's headquarters
    // An ally's depot is accepted where its headquarters was refused, so the limit to the player's
    // own buildings covers headquarters only.
    target.SetEntity(*allyDepot);
    EXPECT_TRUE(valid(target));
    target.SetEntity(*walledHQ);
    EXPECT_FALSE(valid(target));  // no path
    target.SetEntity(*soldier);
    EXPECT_FALSE(valid(target));
    target.SetSquad(*squad);
    EXPECT_FALSE(valid(target));
    // Back to a target that was valid for the squad above, so the two refusals that follow come
    // from the null squad and the empty one.
    target.SetEntity(*ownHQ);
    EXPECT_FALSE(IsValidRetreatTarget(nullptr, target));
    EXPECT_FALSE(IsValidRetreatTarget(m_world->CreateSquad(nullptr, kOwn), target));
}
}  // namespace

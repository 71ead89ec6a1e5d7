// Making entities and squads under given ids (a saved world's objects), the refused ids, the
// walks in id order, rebuilding an entity, the order of a squad's tear-down, placing an entity
// by a transform, the size an entity is made with, and the id look-up's growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entityactor.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entityfactory.h"
#include "engine/corvane/idlookup.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/squad/squadfactory.h"
#include "testworld.h"
#include "tracecapture.h"

namespace
{
using corvanetest::TestWorld;
using corvanetest::TraceCapture;

const Math::Vector3f kOrigin{0.0f, 0.0f, 0.0f};

TEST(EntityIdsTest, AGivenIdRaisesTheNextIdAndIdsNeverGoBack)
{
    TestWorld world(1);
    ASSERT_EQ(world.GetNextEntityID(), Entity::Base_EntityID);
    // The first id is 1, so 49 entities use up 1 to 49 and the next id is 50.
    for (int i = 0; i < 49; ++i)
    {
        world.CreateEntity(nullptr, Player::Base_PlayerID, kOrigin);
    }
    ASSERT_EQ(world.GetNextEntityID(), 50u);
    // An id at or above the next id pushes it to one past itself, here from 50 to 1001, so an
    // entity made later cannot run into a restored one.
    ASSERT_NE(world.CreateEntityWithID(1000, nullptr, Player::Base_PlayerID, kOrigin), nullptr);
    EXPECT_EQ(world.GetNextEntityID(), 1001u);
    EXPECT_EQ(world.CreateEntity(nullptr, Player::Base_PlayerID, kOrigin)->GetID(), 1001u);
    // A lower free id is taken as it is and leaves the next id alone.
    ASSERT_NE(world.CreateEntityWithID(500, nullptr, Player::Base_PlayerID, kOrigin), nullptr);
    // The ordinary entity above took 1001, which made the next id 1002; 500 lies below that and
    // does not pull it back.
    EXPECT_EQ(world.GetNextEntityID(), 1002u);

    // Squads follow the same rule with a next id of their own.
    TestWorld squads(1);
    ASSERT_NE(squads.CreateSquadWithID(1000, nullptr, Player::Base_PlayerID), nullptr);
    EXPECT_EQ(squads.GetNextSquadID(), 1001u);
    EXPECT_EQ(squads.CreateSquad(nullptr, Player::Base_PlayerID)->GetID(), 1001u);
}

// A player's list keeps the order the entities joined in, whatever their ids, and its
// ownership answers follow every change of the list.
TEST(EntityIdsTest, APlayersEntitiesKeepTheirJoinOrderAndOwnershipFollowsTheList)
{
    TestWorld world(1);
    Player& player = *world.GetPlayerFromID(Player::Base_PlayerID);
    for (const uint32_t id : {7u, 3u, 12u, 5u})
    {
        Entity* entity = world.CreateEntityWithID(id, nullptr, Player::Base_PlayerID, kOrigin);
        ASSERT_NE(entity, nullptr);
        world.SpawnEntity(*entity, kOrigin);
    }
    using Ids = std::vector<uint32_t>;
    // Neither sorted by id nor regrouped: the order is the one of the loop above.
    EXPECT_EQ(player.GetEntities(), (Ids{7, 3, 12, 5}));
    EXPECT_TRUE(player.OwnsEntity(12));
    EXPECT_FALSE(player.OwnsEntity(4));
    Entity& three = *world.GetEntityFromID(3);
    EXPECT_FALSE(player.AddEntity(three));  // listed already
    EXPECT_TRUE(player.RemoveEntity(three));
    EXPECT_FALSE(player.RemoveEntity(three));
    EXPECT_FALSE(player.OwnsEntity(3));
    EXPECT_TRUE(player.AddEntity(three));
    // Entity 3 was second; removed and added again it joins at the end, since a list place is not
    // remembered.
    EXPECT_EQ(player.GetEntities(), (Ids{7, 12, 5, 3}));
    // Forgetting goes by the bare id, while AddEntity and RemoveEntity take the entity itself.
    // That matters below, where the list names 9, an id no entity of this world has.
    player.ForgetEntity(12);
    EXPECT_FALSE(player.OwnsEntity(12));
    // A restored list is taken as it is, an id listed twice included.
    player.RestoreEntities({9, 5, 9});
    EXPECT_EQ(player.GetEntities(), (Ids{9, 5, 9}));
    EXPECT_TRUE(player.OwnsEntity(9));
    // Restoring replaces the whole list, ownership answers included: 7 was listed until now and is
    // not in the new one.
    EXPECT_FALSE(player.OwnsEntity(7));
    player.ForgetEntity(9);
    // One call takes out both entries of 9. Were just the first removed, the list would be 5, 9
    // and the player would still own 9.
    EXPECT_EQ(player.GetEntities(), (Ids{5}));
    EXPECT_FALSE(player.OwnsEntity(9));
    player.RestoreEntities({});
}

TEST(IdLookupTest, IdsHandedOutInTurnMoveTheTableOnlyWhenItsRoomIsUsedUp)
{
    IdLookup<Entity> lookup;
    // The addresses of these slots serve as distinct object pointers. The test compares them and
    // never follows them, and the vector must not be resized while the look-up holds them.
    std::vector<Entity*> objects(4096, nullptr);
    size_t moves = 0;
    size_t capacity = lookup.GetFlatCapacity();
    for (uint32_t id = 1; id < objects.size(); ++id)
    {
        lookup.Insert(id, reinterpret_cast<Entity*>(&objects[id]));
        // A changed capacity is counted as one move of the table.
        moves += lookup.GetFlatCapacity() != capacity ? 1 : 0;
        capacity = lookup.GetFlatCapacity();
    }
    // The sizes 2, 4, 8 and so on up to 4096 are twelve, so thirteen leaves one to spare. Growing
    // by a single id at a time would count thousands of moves.
    EXPECT_LE(moves, 13u);  // doubling from 2 to 4096
    for (uint32_t id = 1; id < objects.size(); ++id)
    {
        ASSERT_EQ(lookup.Find(id), reinterpret_cast<Entity*>(&objects[id])) << id;
    }
    lookup.Erase(7);
    EXPECT_EQ(lookup.Find(7), nullptr);
    // The loop stopped at 4095, so 4096 was never inserted; an id past the last one must give null
    // and not a read beyond the table.
    EXPECT_EQ(lookup.Find(4096), nullptr);
}

TEST(IdLookupTest, InIdOrderListsTheObjectsByAscendingIdWhateverOrderTheyCameIn)
{
    IdLookup<Entity> lookup;
    std::vector<Entity*> objects(8, nullptr);
    const auto object = [&](size_t i) { return reinterpret_cast<Entity*>(&objects[i]); };
    // Ids past the flat limit live in another container than the small ones, so the walk has to
    // join the two. This one is inserted second and must still be listed last.
    const uint32_t far = IdLookup<Entity>::kFlatLimit + 5;  // kept in the sparse map
    lookup.Insert(5, object(0));
    lookup.Insert(far, object(1));
    lookup.Insert(2, object(2));
    lookup.Insert(9, object(3));
    lookup.Insert(5, object(4));  // the same id again: the object is replaced
    lookup.Erase(9);
    lookup.Erase(3);  // no such id: nothing changes
    lookup.Insert(7, object(5));
    std::vector<std::pair<uint32_t, Entity*>> listed;
    for (const IdLookup<Entity>::Entry& entry : lookup.InIdOrder())
    {
        // The walk and the look-up must agree on the object of an id, above all for 5, whose
        // object was replaced.
        listed.emplace_back(entry.id, entry.object);
        EXPECT_EQ(lookup.Find(entry.id), entry.object) << entry.id;
    }
    // Six inserts leave four entries: the second insert of 5 replaced the first, and 9 was erased
    // again.
    const std::vector<std::pair<uint32_t, Entity*>> expected = {
        {2, object(2)}, {5, object(4)}, {7, object(5)}, {far, object(1)}};
    EXPECT_EQ(listed, expected);
}

TEST(EntityIdsTest, CollidingAndOutOfRangeIdsAreRefusedWithATraceAndChangeNothing)
{
    TestWorld world(1);
    Entity* first = world.CreateEntityWithID(7, nullptr, Player::Base_PlayerID, kOrigin);
    // The squad may take 7 although an entity has it: entity ids and squad ids are counted apart
    // and do not collide.
    Squad* squad = world.CreateSquadWithID(7, nullptr, Player::Base_PlayerID);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(squad, nullptr);
    // The 7 is in use already; the others are the invalid id, the first id past the highest
    // allowed and the two largest values 32 bits can hold.
    const uint32_t ids[] = {7, Entity::InvalidID, Entity::kMaxID + 1, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (uint32_t id : ids)
    {
        SCOPED_TRACE(id);
        // Made anew for each id, so the two lines counted below are the refusals of this id, one
        // for the entity and one for the squad.
        TraceCapture trace("SIM -- ");
        EXPECT_EQ(world.CreateEntityWithID(id, nullptr, Player::Base_PlayerID, kOrigin), nullptr);
        EXPECT_EQ(world.CreateSquadWithID(id, nullptr, Player::Base_PlayerID), nullptr);
        EXPECT_EQ(trace.Lines().size(), 2u);
    }
    EXPECT_EQ(world.GetEntityCount(), 1u);
    EXPECT_EQ(world.GetSquadCount(), 1u);
    EXPECT_EQ(world.GetEntityFromID(7), first);
    EXPECT_EQ(world.GetSquadFromID(7), squad);
    // Still one past 7: a refused id must not raise the next id. Had 0xFFFFFFFF done so, adding
    // one would have wrapped round to 0.
    EXPECT_EQ(world.GetNextEntityID(), 8u);
    EXPECT_EQ(world.GetNextSquadID(), 8u);
    // The highest id is taken; after it the ids are used up.
    ASSERT_NE(world.CreateEntityWithID(Entity::kMaxID, nullptr, Player::Base_PlayerID, kOrigin),
              nullptr);
    // Creation without a given id does not go back to fill gaps: ids such as 8 are still free, but
    // the next id now lies past the highest, so null is returned.
    EXPECT_EQ(world.CreateEntity(nullptr, Player::Base_PlayerID, kOrigin), nullptr);
}

TEST(EntityIdsTest, CollectingKeepsIdOrderAndCanLeaveOutWhatIsNotSaved)
{
    TestWorld world(1);
    // Created out of order, so that a walk in creation order would fail the comparisons below.
    for (uint32_t id : {30u, 10u, 20u, 40u})
    {
        world.CreateEntityWithID(id, nullptr, Player::Base_PlayerID, kOrigin);
        world.CreateSquadWithID(id, nullptr, Player::Base_PlayerID);
    }
    world.GetEntityFromID(20)->SetSerializable(false);
    // Works for entity and squad lists alike; it dereferences every element, so the lists must
    // hold no null.
    auto ids = [](const auto& objects)
    {
        std::vector<uint32_t> out;
        out.reserve(objects.size());
        for (const auto* object : objects)
        {
            out.push_back(object->GetID());
        }
        return out;
    };
    // Starts with a null left in the list: collecting has to empty the list first, or the null
    // would still be there when the ids are read.
    std::vector<Entity*> entities{nullptr};
    world.CollectEntities(entities, false);
    EXPECT_EQ(ids(entities), (std::vector<uint32_t>{10, 20, 30, 40}));
    // The same list is used again, now leaving out what is not serializable: 20 goes, and the four
    // ids of the first call are not kept in front.
    world.CollectEntities(entities, true);
    EXPECT_EQ(ids(entities), (std::vector<uint32_t>{10, 30, 40}));
    std::vector<Squad*> squads;
    world.CollectSquads(squads);
    EXPECT_EQ(ids(squads), (std::vector<uint32_t>{10, 20, 30, 40}));
}

// A factory whose actors count their placements and whose squad controllers look their own
// squad up while they are torn down.
struct RecordingActor : EntityActor
{
    // Counts the calls and keeps the last position, so a test can tell that a new actor was
    // placed, how often and where.
    void UpdateTransform(const Math::Vector3f& position, const Math::Vector3f&) override
    {
        ++updates;
        last = position;
    }
    int updates = 0;
    Math::Vector3f last;
};

// Writes down, while it is being destroyed, what the world answers for its own squad's id. Both
// the world and the list are held by reference and must outlive the controller.
class LookupController : public SquadController
{
public:
    LookupController(Squad& squad, World& world, std::vector<const Squad*>& seen)
        : SquadController(squad), m_world(world), m_seen(seen)
    {
    }
    // The base class part is still whole while this body runs, so GetSquad can be used; the squad
    // object must also still exist at this point, even if the world no longer finds it.
    ~LookupController() override { m_seen.push_back(m_world.GetSquadFromID(GetSquad().GetID())); }

private:
    World& m_world;
    std::vector<const Squad*>& m_seen;
};

// Serves as entity factory and squad factory at once; the two CreateController overloads are told
// apart by their argument. The counters cover actors and entity controllers, so a test can see
// exactly what a rebuild made.
class Factories : public EntityFactory, public SquadFactory
{
public:
    explicit Factories(World& world) : m_world(world) {}
    std::unique_ptr<EntityActor> CreateActor(Entity&) override
    {
        ++actorsMade;
        return std::make_unique<RecordingActor>();
    }
    std::unique_ptr<EntityController> CreateController(Entity& entity) override
    {
        ++controllersMade;
        // Counted here but made by the base class, so entities get the ordinary controller.
        return EntityFactory::CreateController(entity);
    }
    std::unique_ptr<SquadController> CreateController(Squad& squad) override
    {
        // The controller writes into this factory's list when it dies, so its squad has to be
        // deleted while the factory is alive.
        return std::make_unique<LookupController>(squad, m_world, seenInTearDown);
    }

    int actorsMade = 0;
    int controllersMade = 0;
    std::vector<const Squad*> seenInTearDown;

private:
    World& m_world;
};

TEST(EntityIdsTest, ASquadLookedUpDuringItsControllersTearDownIsGone)
{
    TestWorld world(1);
    Factories factories(world);
    world.SetSquadFactory(&factories);
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    ASSERT_NE(squad, nullptr);
    // Read before the deletion, as the squad pointer must not be used after it.
    const uint32_t id = squad->GetID();
    ASSERT_TRUE(world.DeleteSquad(id));
    ASSERT_EQ(factories.seenInTearDown.size(), 1u);
    // The one entry is null: the world takes the squad out of its look-up before the controller
    // goes, so code run by the tear-down cannot get hold of a half-destroyed squad by its id.
    EXPECT_EQ(factories.seenInTearDown[0], nullptr);
    EXPECT_EQ(world.GetSquadFromID(id), nullptr);
    // The factory is declared after the world and so is destroyed before it; the world must not be
    // left pointing at it.
    world.SetSquadFactory(nullptr);
}

TEST(EntityIdsTest, RebuildingAndSwappingMakeOnlyWhatIsAskedAndTellANewActorWhereTheEntityIs)
{
    TestWorld world(1);
    Factories factories(world);
    world.SetEntityFactory(&factories);
    Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, {4.0f, 0.0f, 2.0f});
    ASSERT_NE(entity, nullptr);
    const EntityActor* actor = entity->GetActor();
    const EntityController* controller = entity->GetController();
    ASSERT_NE(actor, nullptr);
    // Creation itself tells the new actor its place, once.
    EXPECT_EQ(static_cast<const RecordingActor*>(actor)->updates, 1);

    // The two flags ask for a new actor and a new controller, in that order. With both false the
    // old objects stay, down to their addresses, and the factory is not called.
    world.RebuildEntity(*entity, nullptr, false, false);
    EXPECT_EQ(entity->GetActor(), actor);
    EXPECT_EQ(entity->GetController(), controller);
    EXPECT_EQ(factories.actorsMade, 1);
    EXPECT_EQ(factories.controllersMade, 1);

    // The entity will point at this group, which is declared after the world and destroyed before
    // it; hence the explicit DestroyWorld at the end of the test.
    const PropertyBagGroup group("ebps\\other", "ebps\\other", 0, 1);
    const PropertyBagGroup* other = &group;
    world.RebuildEntity(*entity, other, true, false);
    EXPECT_EQ(factories.actorsMade, 2);
    EXPECT_EQ(factories.controllersMade, 1);
    EXPECT_EQ(entity->GetBlueprint(), other);
    const auto* rebuilt = static_cast<const RecordingActor*>(entity->GetActor());
    // The counter belongs to the new actor, so 1 means it was told once, and 4 is the x the entity
    // was created at. Without that call it would not know where the entity stands until the next
    // move.
    EXPECT_EQ(rebuilt->updates, 1);
    EXPECT_EQ(rebuilt->last.x, 4.0f);

    world.RebuildEntity(*entity, other, false, true);
    EXPECT_EQ(factories.controllersMade, 2);
    EXPECT_EQ(entity->GetActor(), rebuilt);  // the actor stays through a controller rebuild
    EXPECT_NE(entity->GetController(), nullptr);

    // A swap rebuilds the same way, then changes the owner and, when asked, the place.
    const uint32_t id = entity->GetID();
    // The flag before the last argument is false, so the point is ignored: x is still 4 and not 9.
    world.SwapEntity(*entity, nullptr, true, false, Player::InvalidID, false, {9.0f, 9.0f});
    EXPECT_EQ(factories.actorsMade, 3);
    EXPECT_EQ(entity->GetBlueprint(), nullptr);
    EXPECT_EQ(entity->GetOwnerID(), Player::InvalidID);
    EXPECT_EQ(entity->GetPosition().x, 4.0f);
    // Now the place is taken. The point has two components and the second one is the world's z,
    // which gives x 9 and z -3; the id stays the same through both swaps.
    world.SwapEntity(*entity, other, false, false, Player::InvalidID, true, {9.0f, -3.0f});
    EXPECT_EQ(entity->GetID(), id);
    EXPECT_EQ(entity->GetPosition().x, 9.0f);
    EXPECT_EQ(entity->GetPosition().z, -3.0f);
    // The entities go while the factory and the blueprint group are still alive, and only then is
    // the factory taken away.
    world.DestroyWorld();
    world.SetEntityFactory(nullptr);
}

TEST(EntityTransformTest, TheTranslationAndTheFlattenedZAxisPlaceTheEntity)
{
    struct Case
    {
        const char* name;
        Math::Vector3f z;
        Math::Vector3f heading;
    };
    // For the tilted axis, dropping y leaves (0, 0, -0.8), which normalised is (0, 0, -1). The
    // upright axis leaves a zero vector, which has no direction to normalise, so the entity keeps
    // the heading it had.
    const Case cases[] = {
        {"flat", {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"tilted: laid flat and normalised", {0.0f, 0.6f, -0.8f}, {0.0f, 0.0f, -1.0f}},
        {"upright: the heading stays", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        // A new entity for each case, so the upright one shows the heading an entity is made with
        // and not that of the case before.
        Entity entity(1, nullptr);
        Math::Matrix43f transform;
        // Row 2 of the matrix is the z axis, which gives the heading; row 3 is the translation,
        // which gives the position with its height unchanged.
        transform.SetRow(2, c.z);
        transform.SetRow(3, {3.0f, 2.0f, -4.0f});
        entity.SetTransform(transform);
        EXPECT_EQ(entity.GetHeading().x, c.heading.x) << c.name;
        EXPECT_EQ(entity.GetHeading().y, 0.0f) << c.name;
        EXPECT_EQ(entity.GetHeading().z, c.heading.z) << c.name;
        EXPECT_EQ(entity.GetPosition().y, 2.0f) << c.name;
        EXPECT_EQ(entity.GetPosition().z, -4.0f) << c.name;
    }
}

// An entity blueprint (group type 0) with the core bag and the given simulation box, or a
// group of `type` without the bag.
std::unique_ptr<PropertyBagGroup> Blueprint(int32_t type, const Math::Vector2f* box)
{
    auto group = std::make_unique<PropertyBagGroup>("ebps\\box", "ebps\\box", type, 1u);
    if (box != nullptr)
    {
        auto info = std::make_unique<EntityExtInfo>();
        info->simBoxX = box->x;
        // The box is a flat pair, so its y component holds the extent along z.
        info->simBoxZ = box->y;
        group->AddBag(EntityExtInfo::kKey, std::move(info));
    }
    // Marked as loaded after the bag is in, so the group is complete when an entity is made from
    // it.
    group->SetLoadComplete();
    return group;
}

// An entity takes its half extents along x and z from its blueprint's simulation box when it
// is made, so that its bounds and its footprint (at least 1.42 each way when it has no
// dynamics) are the blueprint's; the height, which the box does not give, stays 0.5.
TEST(EntitySizeTest, AnEntityIsMadeWithItsBlueprintsSimulationBox)
{
    const Math::Vector2f bunker{6.0f, 4.0f};
    const Math::Vector2f soldier{0.8f, 0.8f};
    const Math::Vector2f wall{3.0f, 0.5f};
    const Math::Vector2f unset{1.0f, 1.0f};  // the bag's own default
    struct Case
    {
        const char* name;
        int32_t type;
        const Math::Vector2f* box;
        bool bag;
        Math::Vector3f size;
        // Each axis is raised to the minimum on its own: the wall's 3 by 0.5 becomes 3 by 1.42,
        // while the bunker's 6 by 4 is large enough to stay. The size itself is never raised.
        Math::Vector2f footprint;
    };
    const Case cases[] = {
        {"a bunker", 0, &bunker, true, {6.0f, 0.5f, 4.0f}, {6.0f, 4.0f}},
        {"a soldier: the smallest footprint",
         0,
         &soldier,
         true,
         {0.8f, 0.5f, 0.8f},
         {1.42f, 1.42f}},
        {"a wall, long across", 0, &wall, true, {3.0f, 0.5f, 0.5f}, {3.0f, 1.42f}},
        {"no sim_box in the bag", 0, &unset, true, {1.0f, 0.5f, 1.0f}, {1.42f, 1.42f}},
        {"an entity blueprint without the bag",
         0,
         nullptr,
         false,
         {0.5f, 0.5f, 0.5f},
         {1.42f, 1.42f}},
        {"a group of another type", 1, nullptr, false, {0.5f, 0.5f, 0.5f}, {1.42f, 1.42f}},
    };
    for (const Case& c : cases)
    {
        TestWorld world(1);
        const std::unique_ptr<PropertyBagGroup> blueprint =
            Blueprint(c.type, c.bag ? c.box : nullptr);
        // Placed away from the origin, so bounds that left out the position would fail the checks.
        const Entity* entity =
            world.CreateEntity(blueprint.get(), Player::Base_PlayerID, {34.0f, 0.0f, 12.0f});
        ASSERT_NE(entity, nullptr) << c.name;
        EXPECT_EQ(entity->GetSize().x, c.size.x) << c.name;
        EXPECT_EQ(entity->GetSize().y, c.size.y) << c.name;
        EXPECT_EQ(entity->GetSize().z, c.size.z) << c.name;
        // The extents are halves, measured from the centre: for the bunker the bounds start at x
        // 34 - 6 = 28 and end at z 12 + 4 = 16.
        EXPECT_EQ(entity->GetBounds().minimum.x, 34.0f - c.size.x) << c.name;
        EXPECT_EQ(entity->GetBounds().maximum.z, 12.0f + c.size.z) << c.name;
        EXPECT_EQ(entity->GetFootprint().extents[0], c.footprint.x) << c.name;
        EXPECT_EQ(entity->GetFootprint().extents[1], c.footprint.y) << c.name;
    }
    // Made without a blueprint: the default half size.
    const Entity bare(1, nullptr);
    EXPECT_EQ(bare.GetSize().x, 0.5f);
    EXPECT_EQ(bare.GetSize().z, 0.5f);
}
}  // namespace

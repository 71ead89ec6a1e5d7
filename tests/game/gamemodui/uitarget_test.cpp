// What an interface target points at, and what it keeps when its entity or squad goes away.
#include "game/gamemodui/uitarget.h"

#include <gtest/gtest.h>

#include "uitargetfixture.h"

namespace
{
using uitargettest::Mirror;

// Compares component by component with EXPECT_FLOAT_EQ, which allows a few units in the last
// place. The checks are not fatal, so one failed call reports each wrong axis and the test goes
// on.
void ExpectAt(const Math::Vector3f& actual, const Math::Vector3f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// The implicit conversion yields the entity-observer base of the target, which is the pointer to
// look for in an entity's observer list. A target also converts to IUISquadObserver, and the two
// base addresses may differ, so each list needs its own helper.
const IUIEntityObserver* AsEntityObserver(const UITarget& target)
{
    return &target;
}
const IUISquadObserver* AsSquadObserver(const UITarget& target)
{
    return &target;
}

TEST(UITarget, ALostEntityLeavesItsLastVisualPosition)
{
    // The same loss runs with and without the keep flag. The flag changes the kind that remains
    // (kLost or kPosition), while the point stays (4, 1, -7) in both cases.
    const struct
    {
        bool keepAsOrderPoint;
        ConstUITarget::Kind kind;
    } cases[] = {{false, ConstUITarget::kLost}, {true, ConstUITarget::kPosition}};
    for (const auto& c : cases)
    {
        Mirror mirror;
        const Math::Vector3f at{4.0f, 1.0f, -7.0f};
        UIEntity* entity = mirror.AddEntity(11, at);
        UITarget target;
        target.SetKeepAsOrderPoint(c.keepAsOrderPoint);
        target.SetEntity(entity);
        ASSERT_EQ(target.GetKind(), ConstUITarget::kEntity);
        EXPECT_EQ(target.GetUIEntity(), entity);
        EXPECT_TRUE(entity->HasObserver(AsEntityObserver(target)));
        ExpectAt(target.GetPosition(), at);

        // From here on the checks go through the target alone. The raw `entity` pointer is not
        // used again after its removal.
        ASSERT_TRUE(mirror.world.GetLookup().RemoveEntity(11));
        EXPECT_EQ(target.GetKind(), c.kind) << "keep " << c.keepAsOrderPoint;
        ExpectAt(target.GetPosition(), at);
        EXPECT_EQ(target.GetUIEntity(), nullptr);
        EXPECT_EQ(target.GetUISquad(), nullptr);
    }
}

TEST(UITarget, OnlyPointsGiveAPosition)
{
    UITarget target(Math::Vector3f{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(target.GetKind(), ConstUITarget::kPosition);
    ExpectAt(target.GetPosition(), {1.0f, 2.0f, 3.0f});

    target.SetDirection({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(target.GetKind(), ConstUITarget::kDirection);
    // Changing the kind also changes what GetPosition answers: the earlier point (1, 2, 3) must
    // not show through once a direction is set.
    ExpectAt(target.GetPosition(), {});
    ExpectAt(target.GetDirection(), {0.0f, 0.0f, 1.0f});

    target.SetValue(77);
    ExpectAt(target.GetPosition(), {});
    EXPECT_EQ(target.GetValue(), 77u);

    target.SetNone();
    EXPECT_EQ(target.GetKind(), ConstUITarget::kNone);
    EXPECT_EQ(target.GetUIEntity(), nullptr);
}

TEST(UITarget, ASquadTargetIsLostOnlyWithItsLastMember)
{
    Mirror mirror;
    UIEntity* first = mirror.AddEntity(1, {0.0f, 0.0f, 0.0f});
    UIEntity* second = mirror.AddEntity(2, {10.0f, 0.0f, 4.0f});
    UISquad* squad = mirror.AddSquad(50, {first, second});
    UITarget target;
    target.SetSquad(squad);
    EXPECT_EQ(target.GetUIEntity(), first);
    EXPECT_EQ(target.GetUISquad(), squad);
    // The squad's position is the mean of its members: (0 + 10) / 2 = 5 in x and (0 + 4) / 2 = 2
    // in z.
    ExpectAt(target.GetPosition(), {5.0f, 0.0f, 2.0f});
    UITarget member;
    member.SetEntity(second);
    EXPECT_EQ(member.GetUISquad(), squad);

    // Losing one of two members keeps the target on the squad and registered with it. GetUIEntity
    // moves on to the next member, since it reports the first one still there.
    squad->RemoveMember(first);
    EXPECT_EQ(target.GetKind(), ConstUITarget::kSquad);
    EXPECT_EQ(target.GetUIEntity(), second);
    EXPECT_TRUE(squad->HasObserver(AsSquadObserver(target)));

    squad->RemoveMember(second);
    EXPECT_EQ(target.GetKind(), ConstUITarget::kLost);
    // The kept point is where the last member stood, (10, 0, 4), not the earlier two-member centre
    // (5, 0, 2).
    ExpectAt(target.GetPosition(), {10.0f, 0.0f, 4.0f});
    EXPECT_FALSE(squad->HasObserver(AsSquadObserver(target)));
}

TEST(UITarget, ADestroyedSquadLeavesAPointWhenKeptAsOrderPoint)
{
    Mirror mirror;
    UISquad* squad = mirror.AddSquad(50, {mirror.AddEntity(1, {3.0f, 0.0f, 3.0f})});
    UITarget target;
    target.SetKeepAsOrderPoint(true);
    target.SetSquad(squad);
    ASSERT_TRUE(mirror.world.GetLookup().RemoveSquad(50));
    EXPECT_EQ(target.GetKind(), ConstUITarget::kPosition);
    ExpectAt(target.GetPosition(), {3.0f, 0.0f, 3.0f});
}

TEST(UITarget, ACopyRegistersOnItsOwn)
{
    Mirror mirror;
    UIEntity* entity = mirror.AddEntity(11, {2.0f, 0.0f, 2.0f});
    UITarget original;
    original.SetKeepAsOrderPoint(true);
    original.SetEntity(entity);
    {
        const UITarget copy(original);
        EXPECT_EQ(copy.GetKind(), ConstUITarget::kEntity);
        EXPECT_TRUE(copy.GetKeepAsOrderPoint());
        // One registration belongs to the original and one to the copy. The copy's destructor must
        // take back its own and leave the original's in place, as the count of 1 after the scope
        // shows.
        EXPECT_EQ(entity->ObserverCount(), 1u + 1u);
    }
    EXPECT_EQ(entity->ObserverCount(), 1u);
    EXPECT_TRUE(entity->HasObserver(AsEntityObserver(original)));

    UITarget assigned;
    assigned = original;
    // The count of 2 below would be wrong if self-assignment dropped the registration or added
    // another.
    assigned = assigned;  // self-assignment changes nothing
    EXPECT_EQ(entity->ObserverCount(), 2u);
    assigned.SetPosition({9.0f, 0.0f, 9.0f});  // a new kind drops the registration
    EXPECT_EQ(entity->ObserverCount(), 1u);

    ASSERT_TRUE(mirror.world.GetLookup().RemoveEntity(11));
    EXPECT_EQ(original.GetKind(), ConstUITarget::kPosition);
    ExpectAt(original.GetPosition(), {2.0f, 0.0f, 2.0f});

    // A lost target copies as a lost point.
    UITarget lost;
    lost.SetEntity(mirror.AddEntity(12, {1.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(mirror.world.GetLookup().RemoveEntity(12));
    const UITarget lostCopy(lost);
    EXPECT_EQ(lostCopy.GetKind(), ConstUITarget::kLost);
    ExpectAt(lostCopy.GetPosition(), {1.0f, 0.0f, 0.0f});
}

TEST(UITarget, ADestroyedSquadTargetIsNotReachedLater)
{
    Mirror mirror;
    UISquad* squad = mirror.AddSquad(50, {mirror.AddEntity(1, {})});
    {
        // The inner scope destroys the target before the squad, so the squad must have forgotten
        // it by the time it is removed itself.
        UITarget target;
        target.SetSquad(squad);
        EXPECT_EQ(squad->ObserverCount(), 1u);
    }
    EXPECT_EQ(squad->ObserverCount(), 0u);
    EXPECT_TRUE(mirror.world.GetLookup().RemoveSquad(50));  // no call reaches the gone target
}
}  // namespace

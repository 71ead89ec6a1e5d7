// The interface's groups and observed pointers over mirrored entities, squads and visuals.

#include "game/gamemodui/uigroups.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "testvisual.h"

namespace
{
// Builds an entity that differs from others only by its id. Ownership stays with the test, which
// can therefore destroy the entity at a chosen moment with reset().
std::unique_ptr<UIEntity> MakeEntity(uint32_t id)
{
    return std::make_unique<UIEntity>(id, nullptr, false, UIEntityState{}, nullptr, 0u, 0);
}

// The squad counterpart of MakeEntity, likewise owned by the test so that its lifetime can be
// ended on demand.
std::unique_ptr<UISquad> MakeSquad(uint32_t id)
{
    return std::make_unique<UISquad>(id, nullptr, UISquadState{}, nullptr);
}
}  // namespace

TEST(UIGroups, AMemberDestroyedInTwoObservedGroupsLeavesBoth)
{
    auto doomed = MakeEntity(1);
    auto kept = MakeEntity(2);
    UIEntityGroupObs first;
    UIEntityGroupObs second;
    first.Add(doomed.get());
    first.Add(kept.get());
    second.Add(doomed.get());
    // Each observed group attaches itself separately, so membership in two groups means two
    // observers.
    EXPECT_EQ(doomed->ObserverCount(), 2u);

    // Destruction notifies both groups, and each drops its own entry. Without that they would keep
    // a dangling pointer.
    doomed.reset();
    ASSERT_EQ(first.GetCount(), 1u);
    EXPECT_EQ(first[0], kept.get());
    EXPECT_TRUE(second.empty());
}

TEST(UIGroups, AddingTwiceGivesOneEntryAndOneAttachment)
{
    auto entity = MakeEntity(1);
    UIEntityGroupObs group;
    EXPECT_TRUE(group.Add(entity.get()));
    // A refused duplicate returns false and must not attach again. A second attachment would
    // survive the single Remove below and leave the count at 1 instead of 0.
    EXPECT_FALSE(group.Add(entity.get()));
    EXPECT_EQ(group.GetCount(), 1u);
    EXPECT_EQ(entity->ObserverCount(), 1u);

    EXPECT_TRUE(group.Remove(entity.get()));
    EXPECT_EQ(entity->ObserverCount(), 0u) << "removal detaches";
}

TEST(UIGroups, ADestroyedGroupLeavesNoAttachmentBehind)
{
    auto entity = MakeEntity(1);
    auto squad = MakeSquad(5);
    uitest::TestVisual visual(1);
    {
        // The groups live only in this block while the elements outlive it, so the counts read
        // afterwards show what the group destructors undid. An attachment left behind would make a
        // later destruction call into a group that no longer exists.
        UIEntityGroupObs entities;
        UISquadGroupObs squads;
        VisualGroupObs visuals;
        entities.Add(entity.get());
        squads.Add(squad.get());
        visuals.Add(&visual);
        EXPECT_EQ(entity->ObserverCount(), 1u);
        EXPECT_EQ(squad->ObserverCount(), 1u);
        EXPECT_EQ(visual.ObserverCount(), 1u);
    }
    EXPECT_EQ(entity->ObserverCount(), 0u);
    EXPECT_EQ(squad->ObserverCount(), 0u);
    EXPECT_EQ(visual.ObserverCount(), 0u);
    entity.reset();  // notifies nobody
    squad.reset();
}

TEST(UIGroups, TheFifthElementMovesToTheHeapAndClearKeepsTheGroupUsable)
{
    // Declared before the group, so the group is destroyed first and detaches from elements that
    // still exist.
    std::unique_ptr<UIEntity> entities[6];
    for (uint32_t i = 0; i < 6; ++i)
    {
        entities[i] = MakeEntity(i + 1);
    }
    UIEntityGroupObs group;
    for (int i = 0; i < 4; ++i)
    {
        group.Add(entities[i].get());
    }
    // Four elements fit in the storage inside the group; the fifth forces the move to the heap,
    // which must carry over the existing entries.
    EXPECT_TRUE(group.IsInline());
    group.Add(entities[4].get());
    EXPECT_FALSE(group.IsInline());
    EXPECT_EQ(group.GetCount(), 5u);

    group.Clear();
    EXPECT_TRUE(group.empty());
    // Clearing also returns the group to its inline storage, besides detaching from each element
    // it held.
    EXPECT_TRUE(group.IsInline());
    for (const auto& entity : entities)
    {
        EXPECT_EQ(entity->ObserverCount(), 0u);
    }
    // An element added after the clear must be observed like any other, which its destruction on
    // the next line proves.
    group.Add(entities[5].get());
    entities[5].reset();
    EXPECT_TRUE(group.empty()) << "still observing after the clear";
}

TEST(UIGroups, ATemporaryGroupKeepsOrderAndDoesNotObserve)
{
    auto a = MakeEntity(1);
    auto b = MakeEntity(2);
    auto c = MakeEntity(3);
    UIEntityGroupTemp group;
    group.Add(a.get());
    group.Add(b.get());
    group.Add(c.get());
    // Removing the middle element closes the gap, so c moves from index 2 to index 1.
    group.Remove(b.get());
    ASSERT_EQ(group.GetCount(), 2u);
    EXPECT_EQ(group[0], a.get());
    EXPECT_EQ(group[1], c.get());
    // A temporary group never attaches, so it is not told when an element dies. It must not be
    // used after one of its elements is destroyed.
    EXPECT_EQ(a->ObserverCount(), 0u);
}

TEST(UIGroups, ObservedPointersClearThemselves)
{
    auto entity = MakeEntity(1);
    auto squad = MakeSquad(2);
    auto visual = std::make_unique<uitest::TestVisual>(3);
    // Each pointer attaches to its target on construction. It does not own the target, and reads
    // as null once the target is destroyed.
    ConstUIEntityPointer entityPointer(entity.get());
    ConstUISquadPointer squadPointer(squad.get());
    VisualPointerObs visualPointer(visual.get());
    EXPECT_EQ(entityPointer.Get(), entity.get());

    entity.reset();
    squad.reset();
    visual.reset();
    EXPECT_EQ(entityPointer.Get(), nullptr);
    EXPECT_EQ(squadPointer.Get(), nullptr);
    EXPECT_EQ(visualPointer.Get(), nullptr);

    // Setting another detaches from the one held.
    auto first = MakeEntity(4);
    auto second = MakeEntity(5);
    // The pointer was emptied by the destruction above and can be set again.
    entityPointer.Set(first.get());
    entityPointer.Set(second.get());
    EXPECT_EQ(first->ObserverCount(), 0u);
    EXPECT_EQ(second->ObserverCount(), 1u);
}

TEST(UIGroups, ADisabledObserverListTakesNoObserverAndCallsNobody)
{
    // Counts destruction notices. Both instances are declared before the entity, so they are still
    // alive when it is destroyed.
    struct Counting : IUIEntityObserver
    {
        void OnUIEntityDestroyed(UIEntity*) override { ++told; }
        int told = 0;
    };
    Counting early;
    Counting late;
    auto entity = MakeEntity(1);
    entity->AttachObserver(&early);
    // Disabling comes after one observer has attached, so the test covers both effects: new
    // observers are refused, and those already attached are no longer called.
    entity->SetEnabled(false);
    EXPECT_FALSE(entity->AttachObserver(&late));
    entity.reset();
    // The early observer was attached successfully and still hears nothing, because the list was
    // disabled when the entity died.
    EXPECT_EQ(early.told, 0);
    EXPECT_EQ(late.told, 0);
}

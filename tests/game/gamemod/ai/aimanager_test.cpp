// The computer player's registries: lookups by id, purges that keep order and spare what is
// held, the available list following locks, destruction, and handles that go stale with their
// record but never dangle.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aiobject.h"

namespace
{
// A record whose validity and holders the test sets; it notes its deletion.
class Record final : public AIObject
{
public:
    // The list may be null, in which case the deletion is not noted. Otherwise it must outlive the
    // record, whose destructor writes to it.
    Record(uint32_t id, std::vector<uint32_t>* deleted) : AIObject(id), m_deleted(deleted) {}
    ~Record() override
    {
        if (m_deleted != nullptr)
        {
            m_deleted->push_back(GetID());
        }
    }
    int32_t GetType() const override { return AIOT_Squad; }
    bool IsValid() const override { return valid; }
    bool IsUnreferenced() const override { return unreferenced; }

    bool valid = true;
    bool unreferenced = true;

private:
    std::vector<uint32_t>* m_deleted;
};

// Turns records into ids, so that a failed comparison prints numbers; a null record shows as 0.
std::vector<uint32_t> Ids(const std::vector<Record*>& records)
{
    std::vector<uint32_t> ids;
    for (const Record* record : records)
    {
        ids.push_back(record != nullptr ? record->GetID() : 0u);
    }
    return ids;
}

TEST(AIManager, AddAndFindById)
{
    std::vector<uint32_t> deleted;
    AIManager<Record> manager;
    // An accepted record belongs to the manager, which deletes it; the test keeps the pointer only
    // to compare.
    auto* first = new Record(7, &deleted);
    EXPECT_TRUE(manager.Add(first));
    EXPECT_TRUE(manager.Add(new Record(3, &deleted)));
    EXPECT_FALSE(manager.Add(nullptr));
    // Lives on the stack on purpose: a refused record stays with its caller, and a manager that
    // kept this one would later delete an object that was not made with new.
    Record duplicate(7, nullptr);
    EXPECT_FALSE(manager.Add(&duplicate)) << "the caller keeps a record whose id is there";
    EXPECT_EQ(manager.GetCount(), 2u);
    EXPECT_EQ(manager.FindById(7), first);
    EXPECT_EQ(manager.FindById(4), nullptr);
    EXPECT_EQ(Ids(manager.GetAvailable()), (std::vector<uint32_t>{7, 3})) << "added: available";

    AIStatsManager<Record> stats;
    EXPECT_TRUE(stats.Add(new Record(5, &deleted)));
    EXPECT_EQ(stats.FindById(5)->GetID(), 5u);
}

TEST(AIManager, PurgeDropsOnlyInvalidUnreferencedRecordsKeepingOrder)
{
    struct Case
    {
        bool valid;
        bool unreferenced;
        bool purged;
    };
    // Both flags must agree before a record goes: invalid and held by nobody. The other three
    // combinations stay.
    const Case cases[] = {
        {true, true, false},
        {true, false, false},
        {false, false, false},  // a task still holds a record whose squad died
        {false, true, true},
    };
    std::vector<uint32_t> deleted;
    AIManager<Record> manager;
    AIStatsManager<Record> stats;
    uint32_t id = 1;
    for (const Case& c : cases)
    {
        // Runs the same rows through both kinds of registry. Each gets its own record under the
        // same id, which is why id 4 turns up twice among the deleted ones.
        for (AIObjectContainer<Record>* container :
             {static_cast<AIObjectContainer<Record>*>(&manager),
              static_cast<AIObjectContainer<Record>*>(&stats)})
        {
            auto* record = new Record(id, &deleted);
            record->valid = c.valid;
            record->unreferenced = c.unreferenced;
            container->Add(record);
        }
        ++id;
    }
    // Locked records are off the available list, as the resources tell their registry.
    manager.OnResourceLocked(2);
    manager.OnResourceLocked(3);
    manager.Purge();
    stats.Purge();
    EXPECT_EQ(Ids(manager.GetObjects()), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Ids(manager.GetAvailable()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Ids(stats.GetObjects()), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(deleted, (std::vector<uint32_t>{4, 4}));
    EXPECT_NE(manager.FindById(3), nullptr) << "held and invalid: still found by id";

    // Once its task lets it go, the next purge deletes it.
    manager.FindById(3)->unreferenced = true;
    manager.OnResourceUnlocked(3);
    EXPECT_EQ(Ids(manager.GetAvailable()), (std::vector<uint32_t>{1, 3}));
    manager.Purge();
    EXPECT_EQ(Ids(manager.GetObjects()), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Ids(manager.GetAvailable()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(deleted.back(), 3u);
}

TEST(AIManager, LockingMovesRecordsOffAndBackOntoTheAvailableList)
{
    AIManager<Record> manager;
    for (uint32_t id : {1u, 2u, 3u})
    {
        manager.Add(new Record(id, nullptr));
    }
    struct Step
    {
        bool lock;
        uint32_t id;
        std::vector<uint32_t> available;
    };
    // The steps build on one another. Starting from {1, 2, 3}, locking 2 leaves {1, 3}; unlocking
    // it appends it, giving {1, 3, 2} and not the old order; locking 1 leaves {3, 2}. Locking
    // twice or naming an unknown id changes nothing.
    const Step steps[] = {
        {true, 2, {1, 3}},     {true, 2, {1, 3}},  // not available: nothing changes
        {true, 9, {1, 3}},                         // unknown id
        {false, 2, {1, 3, 2}}, {true, 1, {3, 2}}, {false, 9, {3, 2}},
    };
    for (const Step& step : steps)
    {
        if (step.lock)
        {
            // Called through the base class, which does not depend on the record type.
            static_cast<AIManagerBase&>(manager).OnResourceLocked(step.id);
        }
        else
        {
            static_cast<AIManagerBase&>(manager).OnResourceUnlocked(step.id);
        }
        EXPECT_EQ(Ids(manager.GetAvailable()), step.available)
            << (step.lock ? "lock " : "unlock ") << step.id;
    }
}

TEST(AIManager, DestructionDeletesEveryRecordLockedOnesIncluded)
{
    // Declared outside the block so that it is still there when the manager's destructor deletes
    // the records.
    std::vector<uint32_t> deleted;
    {
        AIManager<Record> manager;
        for (uint32_t id : {4u, 2u, 9u})
        {
            manager.Add(new Record(id, &deleted));
        }
        // Held and locked at once: what spares a record from a purge does not spare it when the
        // manager itself goes.
        manager.FindById(2)->unreferenced = false;
        manager.OnResourceLocked(2);
    }
    EXPECT_EQ(deleted, (std::vector<uint32_t>{4, 2, 9})) << "in list order";
}

TEST(AIObjectRef, AReferenceGoesStaleWithItsRecordAndFreesTheHandleLast)
{
    AIManager<Record> manager;
    auto* record = new Record(5, nullptr);
    manager.Add(record);
    AIObjectRef<Record> first(record);
    AIObjectRef<Record> second = first;
    // The count is that of the references; the record's own hold on its handle is not part of it.
    EXPECT_EQ(record->GetHandle()->GetRefCount(), 2);
    EXPECT_EQ(second.Get(), record);
    EXPECT_EQ(second.GetValid(), record);
    record->valid = false;
    EXPECT_EQ(second.GetValid(), nullptr) << "invalid but alive";
    EXPECT_EQ(second.Get(), record);

    // From here on `record` points to freed memory, and the test goes through the references
    // alone.
    manager.Purge();  // the record is deleted; the handle lives on, dead
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.GetValid(), nullptr);
    // IsSet tells whether a handle is held, not whether its record lives, so it stays true until
    // Reset.
    EXPECT_TRUE(first.IsSet());
    AIObjectRef<Record> copy = first;
    EXPECT_EQ(copy.Get(), nullptr) << "a copy of a dead reference holds nothing";
    EXPECT_FALSE(copy.IsSet());
    first.Reset();
    second.Reset();  // the last holder frees the dead handle (the sanitizer sees a leak else)
    EXPECT_FALSE(second.IsSet());

    // A record nobody refers to frees its handle itself.
    auto* lone = new Record(6, nullptr);
    delete lone;
}

TEST(AIStatsObject, AttackersHoldTheRecord)
{
    // Invalid from the start, so whether a purge spares it rests on its attackers alone.
    class Stats final : public AIStatsObject
    {
    public:
        using AIStatsObject::AIStatsObject;
        int32_t GetType() const override { return AIOT_StatsSquad; }
        bool IsValid() const override { return false; }
    };
    AIStatsManager<Stats> stats;
    auto* record = new Stats(1);
    stats.Add(record);
    // Made-up addresses that stand for two tasks. They may be stored and compared but not
    // followed.
    auto* a = reinterpret_cast<AICombatTask*>(0x10);
    auto* b = reinterpret_cast<AICombatTask*>(0x20);
    record->AddAttacker(a);
    record->AddAttacker(b);
    // The same task twice gives {a, b, a}. A removal drops one entry, the first match, and leaves
    // {b, a}, so each add needs a removal of its own before the record can be purged.
    record->AddAttacker(a);
    record->RemoveAttacker(a);
    EXPECT_EQ(record->GetAttackers(), (std::vector<AICombatTask*>{b, a})) << "the first goes";
    stats.Purge();
    EXPECT_EQ(stats.GetCount(), 1u) << "targeted: kept";
    record->RemoveAttacker(b);
    record->RemoveAttacker(a);
    stats.Purge();
    EXPECT_EQ(stats.GetCount(), 0u);
}
}  // namespace

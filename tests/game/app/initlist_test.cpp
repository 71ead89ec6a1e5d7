// Initialisation lists: order, progress by weight, failure, partial loads, entry templates and
// the resource-loading entry.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/resource/inventory.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "engine/util/resource/warehouse.h"
#include "game/game/src/app/initlist/initlistentry.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/game/src/app/initlist/initlistresourceentry.h"

namespace
{
using InitList::Done;
using InitList::Failed;
using InitList::LoadResult;
using InitList::Manager;
using InitList::Pending;

// An entry that answers a scripted series of results and logs its calls.
class ScriptedEntry : public InitList::Entry
{
public:
    // The log is borrowed, not owned, so it must outlive the entry. The results are the entry's
    // own copy and are used up from the front, one for each Load.
    ScriptedEntry(std::string name, std::vector<LoadResult> results, std::vector<std::string>* log)
        : m_name(std::move(name)), m_results(std::move(results)), m_log(log)
    {
    }
    // An entry without a script, or with its script used up, answers Done. {Pending, Pending,
    // Done} therefore takes three calls the first time and a single call when the list is loaded
    // again.
    LoadResult Load() override
    {
        m_log->push_back("load " + m_name);
        // Taken by value before the erase below removes the element it came from.
        const LoadResult result = m_results.empty() ? Done : m_results.front();
        if (!m_results.empty())
        {
            m_results.erase(m_results.begin());
        }
        return result;
    }
    void Unload() override { m_log->push_back("unload " + m_name); }
    void PreLoad() override { m_log->push_back("preload " + m_name); }

private:
    std::string m_name;
    std::vector<LoadResult> m_results;
    std::vector<std::string>* m_log;
};

class InitListTest : public ::testing::Test
{
protected:
    // Uses one name for the log lines and for the registration, so a failed entry's reported name
    // can be compared with the log. A failing ASSERT_TRUE leaves only this helper; the calling
    // test runs on.
    void Add(Manager& list, const std::string& name, float weight,
             std::vector<LoadResult> results = {})
    {
        ASSERT_TRUE(
            list.Register(std::make_unique<ScriptedEntry>(name, results, &log), name, weight));
    }
    // Belongs to the fixture and so outlives the managers, which are locals of the test bodies and
    // whose entries write here.
    std::vector<std::string> log;
};

// Each Load of the list makes one Load of its current entry, so the number of calls follows the
// entries' scripts: one for a, three for b and one for c.
TEST_F(InitListTest, LoadsInOrderStepByStepAndUnloadsInReverse)
{
    Manager list("Phase");
    Add(list, "a", 1.0f);
    Add(list, "b", 3.0f, {Pending, Pending, Done});
    Add(list, "c", 4.0f);
    EXPECT_EQ(list.GetState(), Manager::kStateUnloaded);
    EXPECT_FLOAT_EQ(list.LoadProgress(), 0.0f);

    list.PreLoad();
    EXPECT_EQ(list.Load(), Pending);  // a
    EXPECT_EQ(list.GetState(), Manager::kStateLoading);
    // The weights add up to 1 + 3 + 4 = 8 and only a is finished. An entry that is part-way adds
    // nothing, which is why the next value is the same.
    EXPECT_FLOAT_EQ(list.LoadProgress(), 1.0f / 8.0f);
    EXPECT_EQ(list.Load(), Pending);  // b, part-way
    EXPECT_FLOAT_EQ(list.LoadProgress(), 1.0f / 8.0f);
    EXPECT_EQ(list.Load(), Pending);
    EXPECT_EQ(list.Load(), Pending);  // b done
    // Now a and b count, 1 + 3 of 8.
    EXPECT_FLOAT_EQ(list.LoadProgress(), 4.0f / 8.0f);
    EXPECT_EQ(list.Load(), Done);  // c, the last: Done at once
    EXPECT_EQ(list.GetState(), Manager::kStateLoaded);
    EXPECT_FLOAT_EQ(list.LoadProgress(), 1.0f);
    EXPECT_EQ(list.Load(), Done);  // nothing more to do

    list.Unload();
    EXPECT_EQ(list.GetState(), Manager::kStateUnloaded);
    EXPECT_EQ(log, (std::vector<std::string>{"preload a", "preload b", "preload c", "load a",
                                             "load b", "load b", "load b", "load c", "unload c",
                                             "unload b", "unload a"}));

    // A list loads again after it was unloaded.
    log.clear();
    // The log gets no preload lines this time, so LoadAll does not call PreLoad by itself. Entry b
    // now needs one call, as its script was used up in the first round.
    EXPECT_TRUE(list.LoadAll());
    EXPECT_EQ(log, (std::vector<std::string>{"load a", "load b", "load c"}));
    list.Unload();
}

// A failure stops the list at that entry: those before it are unloaded, while the failed one and
// those after it are left alone.
TEST_F(InitListTest, FailedEntryEndsTheListAndIsNotUnloaded)
{
    Manager list("Phase");
    Add(list, "a", 1.0f);
    Add(list, "broken", 1.0f, {Pending, Failed});
    Add(list, "never", 1.0f);

    EXPECT_FALSE(list.LoadAll());
    EXPECT_EQ(list.GetState(), Manager::kStateFailed);
    EXPECT_EQ(list.GetFailedEntryName(), "broken");
    EXPECT_EQ(list.Load(), Failed);  // stays failed
    // Only a counts, one of three equal weights; the failed entry adds nothing.
    EXPECT_FLOAT_EQ(list.LoadProgress(), 1.0f / 3.0f);

    list.Unload();
    EXPECT_EQ(log, (std::vector<std::string>{"load a", "load broken", "load broken", "unload a"}));
    // Unload also clears the failure, so that the list is back in its unloaded state.
    EXPECT_EQ(list.GetFailedEntryName(), "");
    EXPECT_EQ(list.GetState(), Manager::kStateUnloaded);
}

// Unlike a failed entry, one that last answered Pending is unloaded too, since it may hold part of
// its work. It goes first, as unloading runs backwards, and c, which was never started, is not
// touched.
TEST_F(InitListTest, UnloadDuringALoadUndoesThePartlyLoadedEntry)
{
    Manager list("Phase");
    Add(list, "a", 1.0f);
    Add(list, "slow", 1.0f, {Pending, Pending, Pending});
    Add(list, "c", 1.0f);
    EXPECT_EQ(list.Load(), Pending);
    EXPECT_EQ(list.Load(), Pending);
    list.Unload();
    EXPECT_EQ(log, (std::vector<std::string>{"load a", "load slow", "unload slow", "unload a"}));
}

TEST_F(InitListTest, EmptyListAndRefusedRegistrations)
{
    Manager empty("ProfileInit");
    // With no entries the total weight is 0, so progress cannot come from a division: it is 0
    // before the load and 1 after it.
    EXPECT_FLOAT_EQ(empty.LoadProgress(), 0.0f);
    EXPECT_TRUE(empty.LoadAll());
    EXPECT_EQ(empty.GetState(), Manager::kStateLoaded);
    EXPECT_FLOAT_EQ(empty.LoadProgress(), 1.0f);
    empty.Unload();

    Manager list("Phase");
    EXPECT_FALSE(list.Register(nullptr, "null", 1.0f));
    EXPECT_FALSE(list.Register(
        std::make_unique<ScriptedEntry>("n", std::vector<LoadResult>{}, &log), "negative", -1.0f));
    // NaN needs a refusal of its own kind, as every ordered comparison with it is false and a
    // plain test for a weight below zero would let it in.
    EXPECT_FALSE(
        list.Register(std::make_unique<ScriptedEntry>("n", std::vector<LoadResult>{}, &log), "nan",
                      std::numeric_limits<float>::quiet_NaN()));
    Add(list, "a", 0.0f);
    // A weight of 0 is accepted, and the three refused registrations left nothing behind.
    EXPECT_EQ(list.GetEntryCount(), 1u);
    EXPECT_TRUE(list.LoadAll());
    // Weightless entries give no fraction until the list is loaded.
    EXPECT_FLOAT_EQ(list.LoadProgress(), 1.0f);
    // A list that is already loaded takes no new entries; "late" does not show up in the log below
    // either.
    EXPECT_FALSE(list.Register(
        std::make_unique<ScriptedEntry>("late", std::vector<LoadResult>{}, &log), "late", 1.0f));

    // Clearing a loaded list unloads it first.
    list.ClearRegister();
    EXPECT_EQ(list.GetEntryCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"load a", "unload a"}));
}

// The program's entry templates over their load and unload parts.
bool g_boolResult = true;
// Shared by the three free functions below, loads and unloads alike, so the test sets it to 0
// first and then checks running totals.
int g_calls = 0;
bool BoolLoad()
{
    ++g_calls;
    return g_boolResult;
}
void VoidFunction()
{
    ++g_calls;
}
LoadResult g_stepResult = Pending;
LoadResult StepLoad()
{
    ++g_calls;
    return g_stepResult;
}

// Target of the delegates and bound calls. It counts loads and unloads apart, and result sets what
// Load answers.
struct Counter
{
    bool Load()
    {
        ++loads;
        return result;
    }
    void Unload() { ++unloads; }
    // Answers false on purpose, to show that an entry ignores what its unload part returns.
    bool UnloadBool()
    {
        ++unloads;
        return false;
    }
    bool result = true;
    int loads = 0;
    int unloads = 0;
};

// The load part's result is translated: false becomes Failed, true or no result becomes Done, and
// a LoadResult passes through as it is.
TEST(InitListEntryTest, TemplatesMapTheirPartsToResults)
{
    g_calls = 0;
    g_boolResult = false;
    InitList::EntryFunctions functions(&BoolLoad, &VoidFunction);
    EXPECT_EQ(functions.Load(), Failed);
    g_boolResult = true;
    EXPECT_EQ(functions.Load(), Done);
    functions.Unload();
    // Two loads and one unload; the failed load was a call as well.
    EXPECT_EQ(g_calls, 3);
    EXPECT_FLOAT_EQ(functions.LoadProgress(), 0.0f);

    // A loader that cannot fail.
    InitList::EntryVoidFunctions voidLoad(InitList::LoadVoid(&VoidFunction), &VoidFunction);
    EXPECT_EQ(voidLoad.Load(), Done);
    EXPECT_EQ(g_calls, 4);

    // A stepping function answers for itself; Failed stays Failed.
    InitList::EntryLoadResultFunction stepping(&StepLoad, InitList::NoUnload{});
    g_stepResult = Pending;
    EXPECT_EQ(stepping.Load(), Pending);
    g_stepResult = Failed;
    EXPECT_EQ(stepping.Load(), Failed);
    stepping.Unload();
    // Two more calls, both from StepLoad: NoUnload adds none.
    EXPECT_EQ(g_calls, 6);

    // Delegates of an object; an empty unload delegate is not called.
    Counter counter;
    InitList::EntryDelegates delegates(InitList::BoolDelegate(&counter, &Counter::Load),
                                       InitList::VoidDelegate(&counter, &Counter::Unload));
    EXPECT_EQ(delegates.Load(), Done);
    counter.result = false;
    EXPECT_EQ(delegates.Load(), Failed);
    delegates.Unload();
    EXPECT_EQ(counter.loads, 2);
    EXPECT_EQ(counter.unloads, 1);

    InitList::EntryNoLoadDelegate noLoad(InitList::NoLoad{},
                                         InitList::VoidDelegate(&counter, &Counter::Unload));
    EXPECT_EQ(noLoad.Load(), Done);
    EXPECT_EQ(counter.loads, 2);
    noLoad.Unload();
    EXPECT_EQ(counter.unloads, 2);
    InitList::EntryNoLoadDelegate emptyUnload(InitList::NoLoad{}, InitList::VoidDelegate());
    emptyUnload.Unload();

    // Bound members; the unload's own result is ignored.
    counter.result = true;
    InitList::EntryBound bound([&counter] { return counter.Load(); },
                               [&counter] { counter.Unload(); });
    EXPECT_EQ(bound.Load(), Done);
    bound.Unload();
    InitList::EntryBoundBoolUnload boundBool([&counter] { return counter.Load(); },
                                             [&counter] { return counter.UnloadBool(); });
    EXPECT_EQ(boundBool.Load(), Done);
    boundBool.Unload();
    // One unload each from the delegates, the entry without a load part, the bound entry and the
    // one whose unload returns bool.
    EXPECT_EQ(counter.unloads, 4);

    // Empty load parts fail rather than claim a load that did not happen.
    EXPECT_EQ(InitList::EntryFunctions(nullptr, nullptr).Load(), Failed);
    EXPECT_EQ(InitList::EntryDelegates(InitList::BoolDelegate(), InitList::VoidDelegate()).Load(),
              Failed);
    EXPECT_EQ(InitList::EntryBound(nullptr, nullptr).Load(), Failed);
    InitList::EntryFunctions(nullptr, nullptr).Unload();  // nothing to call
}

// A resource type that allows deferred loading, so a request only queues the resource and
// LoadResource runs later, from the entry's Load. The counter shows how many were really loaded.
class QueuedType : public Inv::ResourceTypeInfo
{
public:
    class Item : public Inv::NamedResource
    {
    };
    uint32_t GetTypeId() const override { return 77; }
    bool CanDeferLoading() const override { return true; }
    Inv::NamedResource* LoadResource(const char*) override
    {
        ++loaded;
        return new Item();
    }
    int loaded = 0;
};

TEST(InitListResourceEntryTest, PendingWhileResourcesRemainHundredAtATime)
{
    QueuedType type;
    Inv::Inventory::Setup(true);
    std::vector<Inv::RefBase> refs;
    // The index makes each name different, which gives 250 separate resources: two full steps of
    // 100 and one of 50.
    for (int i = 0; i < 250; ++i)
    {
        refs.emplace_back(Inv::Warehouse::Instance().GetResource(
            ("InitListTest_" + std::to_string(i)).c_str(), type));
    }
    InitList::EntryLoadResources entry;
    EXPECT_EQ(entry.Load(), Pending);
    EXPECT_EQ(type.loaded, 100);
    EXPECT_EQ(entry.Load(), Pending);
    // This call empties the queue and still answers Pending. Done takes a fourth call, so a caller
    // must go on until it sees Done.
    EXPECT_EQ(entry.Load(), Pending);  // the last 50
    EXPECT_EQ(type.loaded, 250);
    EXPECT_EQ(entry.Load(), Done);  // the first call that finds none

    // PreLoad drops what an unfinished load left queued.
    refs.emplace_back(Inv::Warehouse::Instance().GetResource("InitListTest_late", type));
    entry.PreLoad();
    EXPECT_EQ(entry.Load(), Done);
    // Still 250: the late resource was dropped from the queue and never loaded.
    EXPECT_EQ(type.loaded, 250);

    // The references must go while the inventory still stands; left to the end of the test, they
    // would be released only after Shutdown.
    refs.clear();
    Inv::Inventory::Shutdown();
}
}  // namespace

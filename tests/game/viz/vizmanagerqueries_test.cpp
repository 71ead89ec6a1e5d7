// The visualisation manager's picking, filtered queries and object lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/viz/vizintersectionfilter.h"
#include "game/viz/vizmanager.h"
#include "support/vizboxobject.h"

namespace
{
using VizTest::BoxObject;

// Accepts what is not named in `rejected`; priorities by name (0 for the others).
class NameFilter final : public Viz::IntersectionFilter
{
public:
    bool Accept(const Viz::Object& object) const override
    {
        // Only the presence of the name counts. An entry mapped to false would reject the object
        // as well.
        return rejected.count(object.GetName()) == 0;
    }
    int32_t GetPriority(const Viz::Object& object) const override
    {
        const auto found = priorities.find(object.GetName());
        // The default of 0 puts unlisted objects above those with a negative priority.
        return found != priorities.end() ? found->second : 0;
    }

    std::map<std::string, int32_t> priorities;
    std::map<std::string, bool> rejected;
};

// CollectAlongRay takes its filter by reference, so collecting without a restriction needs a
// filter object, where Pick and the queries accept null.
class AcceptAll final : public Viz::IntersectionFilter
{
public:
    bool Accept(const Viz::Object& /*object*/) const override { return true; }
    int32_t GetPriority(const Viz::Object& /*object*/) const override { return 0; }
};

class VizManagerQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_manager = Viz::Manager::Instance();
        m_manager->RegisterFactory(new VizTest::BoxFactory, "test");
    }
    void TearDown() override { Viz::Manager::Shutdown(); }

    BoxObject* Make(const std::string& name, float hitDistance)
    {
        auto* object =
            static_cast<BoxObject*>(m_manager->CreateObject(("test:" + name).c_str(), nullptr, 0));
        // A negative distance stands for a miss in the exact ray test. Such an object is still a
        // candidate along the ray, as its bounds are in the way.
        object->hitDistance = hitDistance;
        return object;
    }
    // The names of the candidates along the ray, in the quadtree's order.
    std::vector<std::string> AlongRay()
    {
        std::vector<Viz::Object*> found;
        // These are candidates before the exact hit test, so misses are among them. The tests take
        // the order from here instead of assuming one, because ties are settled by it.
        m_manager->CollectAlongRay(m_ray, AcceptAll(), found);
        return Names(found);
    }
    static std::vector<std::string> Names(const std::vector<Viz::Object*>& objects)
    {
        std::vector<std::string> names;
        for (const Viz::Object* object : objects)
        {
            names.emplace_back(object->GetName());
        }
        return names;
    }

    Viz::Manager* m_manager = nullptr;
    const Math::Rayf m_ray{{0.0f, 1.0f, -10.0f}, {0.0f, 0.0f, 1.0f}};
};

TEST_F(VizManagerQueries, PickTakesTheNearestAndTheLaterCandidateAtAnEqualDistance)
{
    Make("a", 5.0f);
    Make("b", 5.0f);
    Make("far", 6.0f);
    Make("miss", -1.0f);
    const std::vector<std::string> order = AlongRay();
    ASSERT_EQ(order.size(), 4u);
    // Without a filter the later of the two equal hits wins.
    std::string later;
    // Keeps the last match, so `later` ends as whichever of the two the quadtree gives second.
    for (const std::string& name : order)
    {
        if (name == "test:a" || name == "test:b")
        {
            later = name;
        }
    }
    Viz::Object* picked = m_manager->Pick(m_ray, nullptr);
    ASSERT_NE(picked, nullptr);
    // `later` is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(picked->GetName(), later);

    // A nearer hit beats every priority; a rejected one is never picked.
    Make("near", 1.0f);
    NameFilter filter;
    filter.priorities = {{"test:a", 9}, {"test:b", 9}};
    // "near" has the default priority 0 and lies at 1, while a and b have priority 9 at 5:
    // distance decides first.
    EXPECT_STREQ(m_manager->Pick(m_ray, &filter)->GetName(), "test:near");
    filter.rejected = {{"test:near", true}, {"test:a", true}, {"test:b", true}};
    EXPECT_STREQ(m_manager->Pick(m_ray, &filter)->GetName(), "test:far");
    filter.rejected["test:far"] = true;
    // Only "miss" is still accepted, and the ray does not hit it.
    EXPECT_EQ(m_manager->Pick(m_ray, &filter), nullptr);
}

TEST_F(VizManagerQueries, FilteredPickAtAnEqualDistanceNeedsAtLeastTheBestPriority)
{
    Make("x", 5.0f);
    Make("y", 5.0f);
    Make("z", 5.0f);
    const std::vector<std::string> order = AlongRay();
    ASSERT_EQ(order.size(), 3u);
    // The first hit sets the best priority to 0, whatever its own; a tie takes over with a
    // priority of at least the best and sets the best to its own.
    struct Case
    {
        // Priorities by position in the quadtree's order, not by name.
        int32_t first, second, third;
        size_t winner;  // index into the quadtree's order
    };
    // In {7, 0, -1} the first hit leaves the best at 0, the second takes over as 0 >= 0, and the
    // third fails with -1, so index 1 wins. In {9, 2, 1} the 9 is not remembered: 2 takes over
    // from it and 1 is then too low. In {0, 4, 4} the third equals the best of 4 and wins.
    const Case cases[] = {
        {7, -1, -1, 0}, {7, 0, -1, 1}, {-3, 4, 3, 1}, {0, 4, 4, 2}, {0, 0, 0, 2}, {9, 2, 1, 1},
    };
    for (const Case& c : cases)
    {
        NameFilter filter;
        filter.priorities = {{order[0], c.first}, {order[1], c.second}, {order[2], c.third}};
        Viz::Object* picked = m_manager->Pick(m_ray, &filter);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->GetName(), order[c.winner])
            << c.first << " " << c.second << " " << c.third;
    }
}

TEST_F(VizManagerQueries, FilteredQueriesKeepTheHighestPriorityInQuadtreeOrder)
{
    BoxObject* low = Make("low", 2.0f);
    BoxObject* high1 = Make("high1", 3.0f);
    BoxObject* high2 = Make("high2", 4.0f);
    BoxObject* missing = Make("missing", -1.0f);
    BoxObject* rejected = Make("rejected", 1.0f);
    // "missing" fails the sphere test by its flag and the ray test by its distance of -1.
    // "rejected" passes both, so only the filter can keep it out.
    for (BoxObject* object : {low, high1, high2, missing, rejected})
    {
        object->inFrustum = object != missing;
        object->inSphere = object != missing;
    }
    // The two objects that must not be found have the highest priorities, 8 and 9. If either
    // counted towards the best before it was ruled out, the pair at 3 would be dropped from the
    // result.
    NameFilter filter;
    filter.priorities = {{"test:low", 1},
                         {"test:high1", 3},
                         {"test:high2", 3},
                         {"test:missing", 8},
                         {"test:rejected", 9}};
    filter.rejected = {{"test:rejected", true}};

    std::vector<std::string> expected;
    // Both "high" objects share priority 3 and are expected in the order the quadtree gives,
    // although their distances differ.
    for (const std::string& name : AlongRay())
    {
        if (name == "test:high1" || name == "test:high2")
        {
            expected.push_back(name);
        }
    }
    const Math::Spheref sphere{{0.0f, 1.0f, 0.0f}, 50.0f};
    std::vector<Viz::Object*> found;
    m_manager->QueryRay(m_ray, &filter, found);
    EXPECT_EQ(Names(found), expected);
    m_manager->QuerySphere(sphere, &filter, found);
    EXPECT_EQ(Names(found), expected);

    // Without a filter every object that passes the exact test.
    m_manager->QueryRay(m_ray, nullptr, found);
    // Five objects less "missing". `found` still held the two earlier results, so the exact size
    // also shows that a query replaces the list's contents.
    EXPECT_EQ(found.size(), 4u);
    m_manager->QuerySphere(sphere, nullptr, found);
    EXPECT_EQ(found.size(), 4u);

    // Hidden objects and objects queued for destruction are found by no query.
    m_manager->SetObjectVisible(high1, false);
    // No Update follows, so high2 still exists and is merely queued.
    m_manager->DestroyObject(high2);
    m_manager->QueryRay(m_ray, &filter, found);
    // With both objects of priority 3 gone, the best left is 1.
    EXPECT_EQ(Names(found), std::vector<std::string>{"test:low"});
    // Without the filter "rejected" is an ordinary object, and at distance 1 it is nearer than
    // "low" at 2.
    EXPECT_STREQ(m_manager->Pick(m_ray, nullptr)->GetName(), "test:rejected");
}

TEST_F(VizManagerQueries, ObjectListsAreInIdOrderAndLiveOnesLeaveOutQueuedDestructions)
{
    BoxObject* a = Make("a", 1.0f);
    BoxObject* b = Make("b", 1.0f);
    BoxObject* c = Make("c", 1.0f);
    m_manager->DestroyObject(b);
    std::vector<Viz::Object*> all;
    std::vector<Viz::Object*> live;
    m_manager->GetAllObjects(all);
    m_manager->GetLiveObjects(live);
    // A queued object stays in the full list until the next Update, so `b` may be compared here
    // but not used after that call.
    EXPECT_EQ(all, (std::vector<Viz::Object*>{a, b, c}));
    EXPECT_EQ(live, (std::vector<Viz::Object*>{a, c}));
    m_manager->Update(0.1f);
    // The same vector is filled again, and the result must hold no entries from the first call.
    m_manager->GetAllObjects(all);
    EXPECT_EQ(all, (std::vector<Viz::Object*>{a, c}));
}
}  // namespace

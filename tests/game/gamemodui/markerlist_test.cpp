// The UI root's ground markers: expiry by each marker's own phase rule, removal of finished
// markers, and the order in which both kinds hand their triangles to the render proxy.
#include "game/gamemodui/markerlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using RenderProxy::Vertex;

// A triangle whose vertices carry `tag` in x, so that the drawn order can be read back.
std::vector<Vertex> Triangle(float tag)
{
    // All three vertices are copies of one, so the triangle has no area. Only the tag in x matters
    // here, and it survives whichever of the three vertices is read back.
    Vertex v;
    v.x = tag;
    return {v, v, v};
}

std::vector<float> Tags(const std::vector<Vertex>& vertices)
{
    std::vector<float> tags;
    // Steps over whole triangles and reads the first vertex of each, so x values 1, 1, 1, 2, 2, 2
    // come back as the tags 1, 2. The count has to be a multiple of three.
    for (size_t i = 0; i < vertices.size(); i += 3)
    {
        tags.push_back(vertices[i].x);
    }
    return tags;
}

TEST(MarkerList, ExpiryFollowsTheMarkersPhaseRule)
{
    // The rows also fix the precedence: the first has repeats, a third and a fourth time and must
    // repeat, for 3 * (1.5 + 0.5) = 6; the second has both later times and must take the third.
    // Negative values count like zero.
    const struct
    {
        const char* name;
        int32_t repeats;
        float third;
        float fourth;
        GroundMarker::Phase phase;
        float duration;
    } cases[] = {
        {"repeats", 3, 5.0f, 7.0f, GroundMarker::kRepeating, 3.0f * (1.5f + 0.5f)},
        {"third time", 0, 5.0f, 7.0f, GroundMarker::kFading, 5.0f},
        {"fourth time", 0, 0.0f, 7.0f, GroundMarker::kClosing, 7.0f},
        {"negative times", -1, -1.0f, -2.0f, GroundMarker::kFinished, 0.0f},
        {"nothing", 0, 0.0f, 0.0f, GroundMarker::kFinished, 0.0f},
    };
    for (const auto& c : cases)
    {
        MarkerList list;
        GroundMarkerDesc desc;
        desc.firstTime = 1.5f;
        desc.secondTime = 0.5f;
        desc.repeatCount = c.repeats;
        desc.thirdTime = c.third;
        desc.fourthTime = c.fourth;
        GroundMarker* marker = list.AddMarker(desc);
        EXPECT_EQ(marker->GetPhase(), GroundMarker::kShowing) << c.name;
        list.ExpireMarker(marker);
        // A finished marker has been deleted by the list, so the pointer dangles from here on.
        // This branch may look at the list only and must leave before the reads below.
        if (c.phase == GroundMarker::kFinished)
        {
            EXPECT_TRUE(list.GetMarkers().empty()) << c.name;  // deleted and erased
            continue;
        }
        // The list owns the marker, so the test has to stop here if it is gone; the next checks
        // read through the pointer.
        ASSERT_EQ(list.GetMarkers().size(), 1u) << c.name;
        EXPECT_EQ(marker->GetPhase(), c.phase) << c.name;
        EXPECT_FLOAT_EQ(marker->GetPhaseDuration(), c.duration) << c.name;
    }
}

TEST(MarkerList, AFinishedMarkerLeavesTheOthersInOrderAndAStrangerIsLeftAlone)
{
    MarkerList list;
    MarkerList other;
    GroundMarker* first = list.AddMarker({});
    GroundMarker* finishing = list.AddMarker({});
    GroundMarker* last = list.AddMarker({});
    GroundMarker* stranger = other.AddMarker({});

    list.ExpireMarker(stranger);
    list.ExpireMarker(nullptr);
    EXPECT_EQ(list.GetMarkers().size(), 3u);
    EXPECT_EQ(stranger->GetPhase(), GroundMarker::kShowing);

    // A default description has nothing to follow the showing phase, so one expiry finishes the
    // marker. The pointer must not be used afterwards.
    list.ExpireMarker(finishing);
    ASSERT_EQ(list.GetMarkers().size(), 2u);
    EXPECT_EQ(list.GetMarkers()[0].get(), first);
    EXPECT_EQ(list.GetMarkers()[1].get(), last);
}

class MarkerDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RenderProxy::Init();
        // Gathering: every request stays in the proxy's pending list, readable here.
        RenderProxy::Flush(RenderProxy::Instance());
    }
    void TearDown() override { RenderProxy::Shutdown(); }
};

TEST_F(MarkerDrawTest, GroundMarkersThenRangeMarkersEachListInOrder)
{
    MarkerList list;
    GroundMarkerDesc desc;
    desc.vertices = Triangle(1.0f);
    list.AddMarker(desc);
    auto range = std::make_unique<RangeMarker>();
    range->inner = Triangle(10.0f);
    range->edge = Triangle(12.0f);  // the outer list is empty: skipped
    list.AddRangeMarker(std::move(range));
    auto minimum = std::make_unique<RangeMarker>();
    minimum->rangeMode = RangeMarker::kMinimumRangeMode;
    minimum->inner = Triangle(20.0f);
    minimum->outer = Triangle(21.0f);
    minimum->edge = Triangle(22.0f);
    list.AddRangeMarker(std::move(minimum));
    // Added after both range markers, yet its tag 2 is expected ahead of their 10: the ground list
    // is drawn whole before the range list starts, whatever the order of the calls.
    desc.vertices = Triangle(2.0f);
    list.AddMarker(desc);
    desc.vertices = Triangle(3.0f);
    list.ExpireMarker(list.AddMarker(desc));  // finished: gone

    list.DrawMarkers();
    // Within a range marker the order is inner, outer, edge, in either mode: 10, 12 for the first,
    // whose outer list is empty, then 20, 21, 22. Tag 3 must not show up.
    EXPECT_EQ(Tags(RenderProxy::Instance()->vertices),
              (std::vector<float>{1.0f, 2.0f, 10.0f, 12.0f, 20.0f, 21.0f, 22.0f}));
}

TEST_F(MarkerDrawTest, NothingIsDrawnWithoutTheProxyAndDestroyEmptiesBothLists)
{
    MarkerList list;
    GroundMarkerDesc desc;
    desc.vertices = Triangle(1.0f);
    list.AddMarker(desc);
    auto range = std::make_unique<RangeMarker>();
    range->inner = Triangle(2.0f);
    list.AddRangeMarker(std::move(range));
    EXPECT_EQ(list.AddRangeMarker(nullptr), nullptr);

    // Both lists hold a triangle at this point, so an empty proxy proves that the null argument
    // stopped the drawing.
    list.DrawMarkers(nullptr);
    EXPECT_TRUE(RenderProxy::Instance()->vertices.empty());

    list.DestroyMarkers();
    EXPECT_TRUE(list.GetMarkers().empty());
    EXPECT_TRUE(list.GetRangeMarkers().empty());
    // This time the proxy is there, so nothing drawn means that the lists really are empty.
    list.DrawMarkers();
    EXPECT_TRUE(RenderProxy::Instance()->vertices.empty());
}
}  // namespace

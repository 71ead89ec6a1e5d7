// The outline list: what the factory builds and what removal leaves, the circle's ring, and the
// arrows and firing arcs laid along a direction.
#include "game/gamemodui/areaoutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/areaoutlinearrowbag.h"
#include "game/gamemod/simulation/propertybags/areaoutlinecirclebag.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

// A loaded circle group of the elements, with `textures` texture names that load nothing.
std::unique_ptr<PropertyBagGroup> CircleGroup(const std::vector<AreaOutlineElement>& elements,
                                              size_t textures = 1, float rotationRate = 0.0f)
{
    auto group = std::make_unique<PropertyBagGroup>("circle", "", BGT_AreaOutlineCircle, 2);
    auto bag = std::make_unique<AreaOutlineCircleBag>();
    bag->elementList.assign(elements.begin(), elements.end());
    for (size_t i = 0; i < textures; ++i)
    {
        bag->textureList.push_back("DATA:ui/textures/missing_ring_" + std::to_string(i));
    }
    bag->rotationRate = rotationRate;
    group->AddBag(AreaOutlineCircleBag::kKey, std::move(bag));
    group->SetLoadComplete();
    return group;
}

AreaOutlineElement Element(float width, int32_t count = 1, int32_t textureIndex = 0)
{
    AreaOutlineElement element;
    element.count = count;
    element.sizeWidth = width;
    element.sizeHeight = 0.5f;
    element.textureIndex = textureIndex;
    return element;
}

size_t QuadCount(const AreaOutlineCircle& circle, size_t list = 0)
{
    return circle.GetVertexLists()[list].count / 6;
}

TEST(AreaOutline, TheFactoryBuildsByGroupTypeAndRemovalKeepsTheOrder)
{
    const PropertyBagGroup arrowGroup("arrow", "", BGT_AreaOutlineArrow, 1);
    const auto circleGroup = CircleGroup({Element(2.0f)}, 2);
    const PropertyBagGroup squadGroup("squad", "", BGT_Squad, 3);
    AreaOutlineList list;
    EXPECT_EQ(CreateAreaOutline(&squadGroup, list, 0, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(CreateAreaOutline(nullptr, list, 0, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_TRUE(list.empty());

    AreaOutline* first = CreateAreaOutline(&arrowGroup, list, 1, 30.0f, 45.0f, 60.0f);
    AreaOutline* second = CreateAreaOutline(circleGroup.get(), list, 1, 5.0f, 5.0f, 5.0f);
    AreaOutline* third = CreateAreaOutline(&arrowGroup, list, 0, 0.0f, 0.0f, 0.0f);
    const auto* arrow = dynamic_cast<const AreaOutlineArrow*>(first);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetGroup(), &arrowGroup);
    EXPECT_EQ(arrow->GetArcFlag(), 1);
    EXPECT_EQ(arrow->GetRange(), 30.0f);
    EXPECT_EQ(arrow->GetLeftAngle(), 45.0f);
    EXPECT_EQ(arrow->GetRightAngle(), 60.0f);
    const auto* circle = dynamic_cast<const AreaOutlineCircle*>(second);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetGroup(), circleGroup.get());
    EXPECT_EQ(circle->GetTargetRadius(), 10.0f);
    EXPECT_EQ(circle->GetCurrentRadius(), 0.000001f);
    EXPECT_EQ(circle->GetTextures().size(), 2u);
    EXPECT_EQ(circle->GetVertexLists().size(), 2u);
    ASSERT_EQ(list.size(), 3u);

    // Removing twice, a stranger or null changes nothing more.
    DestroyAreaOutline(list, second);
    DestroyAreaOutline(list, second);
    const AreaOutlineArrow stranger(&arrowGroup, 0, 0.0f, 0.0f, 0.0f);
    DestroyAreaOutline(list, &stranger);
    DestroyAreaOutline(list, nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), first);
    EXPECT_EQ(list[1].get(), third);

    DestroyAreaOutlineList(list);
    EXPECT_TRUE(list.empty());
    DestroyAreaOutlineList(list);

    // A circle group without its bag gives a ring of nothing.
    PropertyBagGroup bare("bare", "", BGT_AreaOutlineCircle, 4);
    bare.SetLoadComplete();
    auto* empty = dynamic_cast<AreaOutlineCircle*>(CreateAreaOutline(&bare, list, 0, 0, 0, 0));
    ASSERT_NE(empty, nullptr);
    empty->Update(1.0f);
    empty->Render();
    EXPECT_TRUE(empty->GetVertexLists().empty());
    EXPECT_EQ(empty->GetCurrentRadius(), 0.000001f);
}

// Target radius 10, opened in one update. A ring that could never close draws nothing.
TEST(AreaOutlineCircle, ElementsGoRoundUntilTheRingIsFull)
{
    struct Case
    {
        const char* name;
        std::vector<AreaOutlineElement> elements;
        size_t quads;        // in the first texture's list
        size_t secondQuads;  // in the second's
    };
    const Case cases[] = {
        // arccos(0.98) = 0.2003 a step: the 32nd would pass 2 pi.
        {"chord of 2", {Element(2.0f)}, 31, 0},
        {"counted in a row", {Element(2.0f, 2, 0), Element(2.0f, 1, 1)}, 21, 10},
        {"negative index keeps its place", {Element(2.0f, 1, -1), Element(2.0f, 1, 0)}, 15, 0},
        {"index past the textures", {Element(2.0f, 1, 2), Element(2.0f, 1, 1)}, 0, 15},
        {"wider than the diameter", {Element(20.5f)}, 0, 0},
        {"one element too wide", {Element(2.0f), Element(25.0f)}, 0, 0},
        {"no elements", {}, 0, 0},
        {"counts of 0", {Element(2.0f, 0)}, 0, 0},
        {"widths of 0", {Element(0.0f, 3)}, 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto group = CircleGroup(c.elements, 2);
        AreaOutlineCircle circle(group.get());
        circle.Update(1.0f);
        EXPECT_EQ(circle.GetCurrentRadius(), 10.0f) << c.name;
        EXPECT_EQ(QuadCount(circle, 0), c.quads) << c.name;
        EXPECT_EQ(QuadCount(circle, 1), c.secondQuads) << c.name;
    }
}

// Each element is centred on its share of the ring, at the radius reached, flat just above the
// ground, its inner edge on the ring ("outside"); the storage is kept from frame to frame.
TEST(AreaOutlineCircle, ElementsSitOnTheRingAroundTheCentre)
{
    const auto group = CircleGroup({Element(2.0f)});
    AreaOutlineCircle circle(group.get());
    const Math::Vector3f centre{100.0f, 0.0f, 50.0f};
    circle.SetCentre(centre);
    circle.Update(1.0f);
    circle.Update(1.0f);
    const AreaOutlineVertexList& list = circle.GetVertexLists()[0];
    ASSERT_EQ(list.count, 31u * 6u);
    EXPECT_EQ(list.vertices.size(), 192u);
    const float step = std::acos(0.98f);
    for (size_t quad = 0; quad < 31; ++quad)
    {
        float x = 0.0f;
        float z = 0.0f;
        for (size_t corner = 0; corner < 4; ++corner)
        {
            const AreaOutlineVertex& vertex = list.vertices[quad * 6 + corner];
            x += vertex.x / 4.0f;
            z += vertex.z / 4.0f;
            EXPECT_EQ(vertex.y, 0.25f);
            EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
        }
        const float dx = x - centre.x;
        const float dz = z - centre.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 10.25f, 1e-3f);
        float angle = std::atan2(dx, dz);
        angle += angle < 0.0f ? kTwoPi : 0.0f;
        EXPECT_NEAR(angle, (static_cast<float>(quad) + 0.5f) * step, 1e-4f) << quad;
    }
}

// The colour's alpha while the ring opens (0.01 s frames): a small ring is opaque at once, a
// large one fades in with radius / 40, opaque from 40 on though still opening.
TEST(AreaOutlineCircle, LargeRingsFadeInWhileTheyOpen)
{
    struct Case
    {
        float target;
        bool fades;
    };
    for (const Case& c : {Case{4.0f, false}, Case{100.0f, true}})
    {
        const auto group = CircleGroup({Element(1.0f)});
        AreaOutlineCircle circle(group.get());
        circle.SetTargetRadius(c.target);
        bool sawFaint = false;
        bool sawOpaqueWhileOpening = false;
        while (circle.GetCurrentRadius() < c.target)
        {
            circle.Update(0.01f);
            const float radius = circle.GetCurrentRadius();
            const uint32_t alpha = circle.GetVertexLists()[0].vertices[0].colour >> 24;
            const float share = std::min(radius / 40.0f, 1.0f);
            const uint32_t expected = !c.fades || radius >= c.target
                                          ? 255u
                                          : static_cast<uint32_t>(255.0f * share * share);
            EXPECT_NEAR(static_cast<float>(alpha), static_cast<float>(expected), 1.0f)
                << c.target << " at " << radius;
            sawFaint |= alpha < 128;
            sawOpaqueWhileOpening |= alpha == 255 && radius < c.target;
        }
        EXPECT_EQ(sawFaint, c.fades) << c.target;
        EXPECT_TRUE(sawOpaqueWhileOpening) << c.target;
    }
}

// The ring opens faster and faster; raised, it grows on with the speed it had; lowered, it
// stays at the radius reached while the spacing follows the new target.
TEST(AreaOutlineCircle, GrowthKeepsItsSpeedAndNeverShrinks)
{
    const auto group = CircleGroup({Element(2.0f)});
    AreaOutlineCircle circle(group.get());
    circle.SetTargetRadius(50.0f);
    circle.Update(0.1f);
    EXPECT_FLOAT_EQ(circle.GetGrowthSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(circle.GetCurrentRadius(), 2.000001f);
    circle.Update(0.1f);
    EXPECT_FLOAT_EQ(circle.GetGrowthSpeed(), 4.0f);
    EXPECT_FLOAT_EQ(circle.GetCurrentRadius(), 6.000001f);
    circle.SetTargetRadius(5.0f);
    circle.Update(0.1f);
    EXPECT_FLOAT_EQ(circle.GetCurrentRadius(), 6.000001f);
    EXPECT_FLOAT_EQ(circle.GetGrowthSpeed(), 4.0f);
    // Chords of 2 on a radius of 5: arccos(0.92) = 0.4027 a step, 15 of them.
    EXPECT_EQ(QuadCount(circle), 15u);
}

// A rate of -90 degrees a second turns the ring back; the rotation stays within [0, 2 pi],
// even after a long time.
TEST(AreaOutlineCircle, RotationStaysWithinOneTurn)
{
    const float rate = -1.5707964f;
    struct Case
    {
        float elapsed;
        float rotation;
    };
    for (const Case& c :
         {Case{1.0f, 4.712389f}, Case{4.0f, 0.0f}, Case{5.5f, 3.926991f}, Case{1.0e9f, -1.0f}})
    {
        const auto group = CircleGroup({Element(2.0f)}, 1, rate);
        AreaOutlineCircle circle(group.get());
        circle.Update(c.elapsed);
        const float rotation = circle.GetRotation();
        EXPECT_GE(rotation, 0.0f) << c.elapsed;
        EXPECT_LE(rotation, kTwoPi) << c.elapsed;
        if (c.rotation >= 0.0f)
        {
            EXPECT_NEAR(std::fmod(rotation, kTwoPi), c.rotation, 1e-4f) << c.elapsed;
        }
    }
    // Turning moves the first element along the ring.
    const auto group = CircleGroup({Element(2.0f)}, 1, rate);
    AreaOutlineCircle circle(group.get());
    circle.Update(1.0f);
    const AreaOutlineVertexList& list = circle.GetVertexLists()[0];
    const float x = (list.vertices[0].x + list.vertices[3].x) / 2.0f;
    const float z = (list.vertices[0].z + list.vertices[3].z) / 2.0f;
    EXPECT_NEAR(std::atan2(x, z) + kTwoPi, 4.712389f + std::acos(0.98f) / 2.0f, 1e-4f);
}

// Each texture's list goes to the proxy; unloaded textures draw untextured.
TEST(AreaOutlineCircle, RenderHandsTheListsToTheProxy)
{
    const auto group = CircleGroup({Element(2.0f, 2, 0), Element(2.0f, 1, 1)}, 2);
    AreaOutlineCircle circle(group.get());
    circle.Update(1.0f);
    RenderProxy::Init();
    RenderProxy::Data* proxy = RenderProxy::Instance();
    RenderProxy::Flush(proxy);
    circle.Render();
    EXPECT_EQ(proxy->vertices.size(), (21u + 10u) * 6u);
    EXPECT_EQ(proxy->batchTexture, nullptr);
    RenderProxy::Shutdown();
    circle.Render();
}

// A loaded arrow group; `fill` sets its element lists, with `textures` texture names that load
// nothing.
std::unique_ptr<PropertyBagGroup> ArrowGroup(const std::function<void(AreaOutlineArrowBag&)>& fill,
                                             size_t textures = 3)
{
    auto group = std::make_unique<PropertyBagGroup>("arrow", "", BGT_AreaOutlineArrow, 5);
    auto bag = std::make_unique<AreaOutlineArrowBag>();
    fill(*bag);
    for (size_t i = 0; i < textures; ++i)
    {
        bag->textureList.push_back("DATA:ui/textures/missing_arrow_" + std::to_string(i));
    }
    group->AddBag(AreaOutlineArrowBag::kKey, std::move(bag));
    group->SetLoadComplete();
    return group;
}

struct QuadCentre
{
    float distance;  // from the origin, in the ground plane
    float degrees;   // from +z towards +x
};

// The centres of a list's quads relative to the origin, in laying order; every corner lies at
// the lift above the missing terrain.
std::vector<QuadCentre> Centres(const AreaOutlineArrow& arrow, size_t list)
{
    std::vector<QuadCentre> centres;
    const AreaOutlineVertexList& vertices = arrow.GetVertexLists()[list];
    for (size_t quad = 0; quad < vertices.count / 6; ++quad)
    {
        float x = 0.0f;
        float z = 0.0f;
        for (size_t corner = 0; corner < 4; ++corner)
        {
            const AreaOutlineVertex& vertex = vertices.vertices[quad * 6 + corner];
            x += vertex.x / 4.0f;
            z += vertex.z / 4.0f;
            EXPECT_EQ(vertex.y, 0.25f);
            EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
        }
        x -= arrow.GetOrigin().x;
        z -= arrow.GetOrigin().z;
        centres.push_back({std::sqrt(x * x + z * z), std::atan2(x, z) * 57.29578f});
    }
    return centres;
}

std::vector<float> Distances(const AreaOutlineArrow& arrow, size_t list)
{
    std::vector<float> distances;
    for (const QuadCentre& centre : Centres(arrow, list))
    {
        distances.push_back(centre.distance);
    }
    return distances;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << name << " " << i;
    }
}

// A plain arrow of "unit_facing_length" 5, whatever the direction's length: elements go from
// the head back to the base. With a head and a base the shaft keeps room for two of its own and
// a base element; without them the shaft runs until the length is used up.
TEST(AreaOutlineArrow, APlainArrowRunsFromItsHeadBackToItsBase)
{
    struct Case
    {
        const char* name;
        std::function<void(AreaOutlineArrowBag&)> fill;
        int32_t arcFlag;
        std::vector<float> lists[3];
    };
    const auto headShaftBase = [](AreaOutlineArrowBag& bag)
    {
        bag.headElementList.push_back(Element(1.0f, 1, 0));
        bag.shaftElementList.push_back(Element(0.5f, 1, 1));
        bag.baseElementList.push_back(Element(1.0f, 1, 2));
        bag.unitFacingLength = 5.0f;
    };
    const Case cases[] = {
        // Head [4, 5]; the shaft while more than 2 is left; the base [1, 2].
        {"head, shaft and base", headShaftBase, 0, {{4.5f}, {3.75f, 3.25f, 2.75f, 2.25f}, {1.5f}}},
        {"the arc flag without arc elements",
         headShaftBase,
         1,
         {{4.5f}, {3.75f, 3.25f, 2.75f, 2.25f}, {1.5f}}},
        // 5, 3.5, 2, 0.5: the fourth no longer fits.
        {"shaft alone",
         [](AreaOutlineArrowBag& bag)
         {
             bag.shaftElementList.push_back(Element(1.5f, 1, 0));
             bag.unitFacingLength = 5.0f;
         },
         0,
         {{4.25f, 2.75f, 1.25f}, {}, {}}},
        // Undrawn 5 to 3.5, drawn 3.5 to 2.5, undrawn 2.5 to 1; then 1 no longer fits.
        {"negative index keeps its length",
         [](AreaOutlineArrowBag& bag)
         {
             bag.shaftElementList.push_back(Element(1.5f, 1, -1));
             bag.shaftElementList.push_back(Element(1.0f, 1, 1));
             bag.unitFacingLength = 5.0f;
         },
         0,
         {{}, {3.0f}, {}}},
        {"head without base lays only the shaft",
         [](AreaOutlineArrowBag& bag)
         {
             bag.headElementList.push_back(Element(1.0f, 1, 0));
             bag.shaftElementList.push_back(Element(2.0f, 2, 1));
             bag.unitFacingLength = 5.0f;
         },
         0,
         {{}, {4.0f, 2.0f}, {}}},
        {"nothing to lay",
         [](AreaOutlineArrowBag& bag) { bag.unitFacingLength = 5.0f; },
         0,
         {{}, {}, {}}},
        // One quad of no length, and the pass that used up nothing ends the shaft.
        {"shaft of no width",
         [](AreaOutlineArrowBag& bag)
         {
             bag.shaftElementList.push_back(Element(0.0f, 1, 0));
             bag.unitFacingLength = 5.0f;
         },
         0,
         {{5.0f}, {}, {}}},
    };
    for (const Case& c : cases)
    {
        const auto group = ArrowGroup(c.fill);
        AreaOutlineArrow arrow(group.get(), c.arcFlag, 30.0f, 45.0f, 45.0f);
        arrow.SetOrigin({10.0f, 0.0f, 20.0f});
        for (const Math::Vector3f direction :
             {Math::Vector3f{3.0f, 0.0f, 4.0f}, Math::Vector3f{30.0f, 7.0f, 40.0f}})
        {
            arrow.SetDirection(direction);
            arrow.Update(0.1f);
            ASSERT_EQ(arrow.GetVertexLists().size(), 3u) << c.name;
            for (size_t list = 0; list < 3; ++list)
            {
                ExpectNear(Distances(arrow, list), c.lists[list], c.name);
                for (const QuadCentre& centre : Centres(arrow, list))
                {
                    EXPECT_NEAR(centre.degrees, 36.869896f, 1e-3f) << c.name;
                }
            }
        }
    }
}

// A direction of no length in the ground plane draws nothing, nor does a group without its bag
// or one still loading; an update clears what the last one drew.
TEST(AreaOutlineArrow, AZeroDirectionDrawsNothing)
{
    const auto group = ArrowGroup(
        [](AreaOutlineArrowBag& bag)
        {
            bag.shaftElementList.push_back(Element(1.0f, 1, 0));
            bag.unitFacingLength = 4.0f;
        },
        1);
    AreaOutlineArrow arrow(group.get(), 0, 0.0f, 0.0f, 0.0f);
    for (const Math::Vector3f direction :
         {Math::Vector3f{}, Math::Vector3f{0.0f, 5.0f, 0.0f}, Math::Vector3f{1e-7f, 0.0f, 0.0f}})
    {
        arrow.SetDirection({0.0f, 0.0f, 1.0f});
        arrow.Update(0.0f);
        ASSERT_EQ(arrow.GetVertexLists()[0].count, 3u * 6u);
        arrow.SetDirection(direction);
        arrow.Update(0.0f);
        EXPECT_EQ(arrow.GetVertexLists()[0].count, 0u) << direction.y;
    }
    PropertyBagGroup bare("bare", "", BGT_AreaOutlineArrow, 6);
    bare.SetLoadComplete();
    const PropertyBagGroup loading("loading", "", BGT_AreaOutlineArrow, 7);
    for (const PropertyBagGroup* empty : {static_cast<const PropertyBagGroup*>(&bare), &loading})
    {
        AreaOutlineArrow none(empty, 1, 10.0f, 90.0f, 45.0f);
        none.SetDirection({0.0f, 0.0f, 1.0f});
        none.Update(0.0f);
        none.Render();
        EXPECT_TRUE(none.GetVertexLists().empty());
    }
}

// A firing arc of range 10, 90 degrees to the left and 45 to the right: a centre line, two
// edges, and nine rays of secondary heads a side at every tenth of the edge's angle.
TEST(AreaOutlineArrow, AFiringArcOf90And45HasNineRaysASide)
{
    const auto group = ArrowGroup(
        [](AreaOutlineArrowBag& bag)
        {
            bag.headElementList.push_back(Element(1.0f, 1, 0));
            bag.shaftElementList.push_back(Element(1.0f, 1, 0));
            bag.shaftHeadElementList.push_back(Element(1.0f, 1, 0));
            bag.headSecondaryElementList.push_back(Element(1.0f, 1, 1));
            bag.shaftTailElementList.push_back(Element(1.0f, 1, 2));
            bag.baseElementList.push_back(Element(1.0f, 1, 2));
        },
        3);
    AreaOutlineArrow arrow(group.get(), 1, 10.0f, 90.0f, 45.0f);
    arrow.SetOrigin({50.0f, 0.0f, 50.0f});
    arrow.SetDirection({0.0f, 0.0f, 3.0f});
    arrow.Update(0.0f);

    // Secondary heads: one quad a ray, at the far end of the range.
    const std::vector<QuadCentre> rays = Centres(arrow, 1);
    ASSERT_EQ(rays.size(), 18u);
    std::vector<float> angles;
    for (const QuadCentre& ray : rays)
    {
        EXPECT_NEAR(ray.distance, 9.5f, 1e-4f);
        angles.push_back(ray.degrees);
    }
    std::vector<float> expected;
    for (int k = 9; k >= 1; --k)
    {
        expected.push_back(9.0f * static_cast<float>(k));
    }
    for (int k = 9; k >= 1; --k)
    {
        expected.push_back(-4.5f * static_cast<float>(k));
    }
    ExpectNear(angles, expected, "rays");

    // Centre line: head, shaft head, the shaft while more than 3.5 is left, then tail and
    // base. Each edge: shaft head, the shaft while more than 2 is left, then the tail.
    std::vector<float> centreLine;
    std::vector<float> left;
    std::vector<float> right;
    for (const size_t list : {size_t{0}, size_t{2}})
    {
        for (const QuadCentre& quad : Centres(arrow, list))
        {
            (std::fabs(quad.degrees) < 1e-3f           ? centreLine
             : std::fabs(quad.degrees - 90.0f) < 1e-3f ? left
             : std::fabs(quad.degrees + 45.0f) < 1e-3f ? right
                                                       : centreLine)
                .push_back(quad.distance);
        }
    }
    for (std::vector<float>* line : {&centreLine, &left, &right})
    {
        std::sort(line->begin(), line->end());
    }
    ExpectNear(centreLine, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f}, "centre");
    ExpectNear(left, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f}, "left");
    ExpectNear(right, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f}, "right");
    EXPECT_EQ(arrow.GetVertexLists()[2].count, 4u * 6u);

    // Every list goes to the proxy.
    RenderProxy::Init();
    RenderProxy::Data* proxy = RenderProxy::Instance();
    RenderProxy::Flush(proxy);
    arrow.Render();
    EXPECT_EQ(proxy->vertices.size(), (27u + 18u) * 6u);
    RenderProxy::Shutdown();
}
}  // namespace

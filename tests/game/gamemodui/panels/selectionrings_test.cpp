/*
 * Checks how selection rings around visuals cut one another into arcs and how these are drawn, and
 * how a structure's footprint is drawn as a rectangle. A ring test places visuals in a Scene,
 * gives them to a SelectionRingSet through SetRing, lets Update drop dead rings and cut the
 * overlapping ones, then reads the arcs or calls Draw. FakeServices stands in for the terrain and
 * the renderer and records each ribbon drawn. The services pointer and the alpha scale are global,
 * so only one FakeServices may live at a time. Scene and style are declared before the set, so
 * they outlive it.
 */
#include "game/gamemodui/panels/selectionrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"
#include "game/gamemodui/testvisual.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/visbehaviour.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
// A full turn takes 31 steps of about 0.203 rad, so a whole outline needs 32 vertices, the first
// and the last at the same place.
constexpr float kStep = kTwoPi / 31.0f;

struct Ribbon
{
    std::vector<RenderProxy::Vertex> points;
    float width = 0.0f;
};

// Records every ribbon; the ground is `height` (flat 0 unless set), with an optional extent.
class FakeServices final : public SelectionMarkerServices
{
public:
    // Registering here means that declaring a FakeServices in a test is enough to redirect all
    // drawing from then on.
    FakeServices() { SetSelectionMarkerServices(this); }
    ~FakeServices() override
    {
        // The services pointer and the alpha scale would otherwise leak into the next test: the
        // pointer would dangle, and a scale of 0.5 would dim later rings.
        SetSelectionMarkerServices(nullptr);
        SetSelectionAlphaScale(1.0f);
    }

    float TerrainHeight(float x, float z) const override { return height ? height(x, z) : 0.0f; }
    bool TerrainExtent(Math::AABBf& box) const override
    {
        // The box is written even when the result is false; the result alone tells the caller
        // whether there is an extent to clamp to.
        box = extent;
        return hasExtent;
    }
    void DrawRibbon(const RenderProxy::Vertex* points, uint32_t count, float width,
                    const Inv::RefBase& /*texture*/) const override
    {
        // The vertices are copied, because the pointer belongs to the caller and the tests read
        // the ribbons after Draw has returned.
        ribbons.push_back({std::vector<RenderProxy::Vertex>(points, points + count), width});
    }

    std::function<float(float, float)> height;
    bool hasExtent = false;
    Math::AABBf extent;
    // Mutable because DrawRibbon is const. Nothing clears the list, so a second Draw appends its
    // ribbons after those of the first.
    mutable std::vector<Ribbon> ribbons;
};

// Returned by value, but a ring keeps only the address of its style, so each test must hold the
// result in a variable that outlives the set.
SelectionVisual Style(uint8_t alpha = 200, float thickness = 0.5f)
{
    SelectionVisual style;
    style.colour = Math::Colour{10, 20, 30, alpha};
    style.thickness = thickness;
    return style;
}

// Visuals linked to the interface with a visible behaviour, at ground positions.
class Scene
{
public:
    ~Scene()
    {
        // A destructor's body runs before its members are destroyed, so the observers are told
        // while the animator visuals still exist.
        for (auto& visual : m_animators)
        {
            visual->NotifyObservers();
        }
    }

    Visual* Add(float x, float z)
    {
        // Every visual is made with the same argument 1, so the tests tell visuals apart by
        // address alone.
        m_visuals.push_back(std::make_unique<uitest::TestVisual>(1));
        return Prepare(m_visuals.back().get(), x, z);
    }
    // An animator visual out of view: its link reports it hidden.
    Visual* AddHidden(float x, float z)
    {
        m_animators.push_back(
            std::make_unique<AnimatorVisual>(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u));
        m_animators.back()->Hide();
        return Prepare(m_animators.back().get(), x, z);
    }
    void Remove(const Visual* visual)
    {
        // Erasing the owner destroys the visual, and the caller's pointer may then only be
        // compared, not followed. Only visuals made by Add are found here; those from AddHidden
        // live in the other list.
        std::erase_if(m_visuals, [&](const auto& owned) { return owned.get() == visual; });
    }

private:
    static Visual* Prepare(Visual* visual, float x, float z)
    {
        Math::Matrix43f transform;
        // Row 3 of the transform is the translation, and x and z of it are the ring's centre on
        // the ground.
        transform.SetRow(3, {x, 5.0f, z});
        visual->SetTransform(transform);
        visual->SetUI(new UIAnimator(visual, nullptr));
        visual->SetBehaviour(new VisBehaviour);
        return visual;
    }

    std::vector<std::unique_ptr<uitest::TestVisual>> m_visuals;
    std::vector<std::unique_ptr<AnimatorVisual>> m_animators;
};

using Arcs = std::vector<std::pair<float, float>>;

// The arcs a draw would consider: enabled and not empty, in angle order.
Arcs DrawnArcs(const SelectionRing& ring)
{
    Arcs out;
    for (const SelectionArc& arc : ring.arcs)
    {
        // Cutting may leave disabled or empty arcs in the list, and these must not count as a
        // difference between two rings.
        if (arc.enabled && arc.end > arc.start)
        {
            out.emplace_back(arc.start, arc.end);
        }
    }
    // Cutting may split arcs and leave them in any order; sorting by start angle makes two lists
    // comparable index by index.
    std::sort(out.begin(), out.end());
    return out;
}

void ExpectArcs(const Arcs& actual, const Arcs& expected, const char* what)
{
    // A failed size check leaves this helper before the loop could read past the shorter list, but
    // the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-4f) << what << " arc " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-4f) << what << " arc " << i;
    }
}

// Finds the ring by the address of its visual, since its index in the set is not fixed. Returns
// null when no ring has that visual, which callers must rule out before they dereference the
// result.
const SelectionRing* RingOf(const SelectionRingSet& set, const Visual* visual)
{
    for (uint32_t i = 0; i < set.GetRingCount(); ++i)
    {
        if (set.GetRing(i).visual.Get() == visual)
        {
            return &set.GetRing(i);
        }
    }
    return nullptr;
}

struct PairCase
{
    const char* name;
    float radiusA, radiusB;
    float bx, bz;  // A stands at the origin
    Arcs expectedA, expectedB;
};

// The crossings lie half way between the centres, 1.5 along a radius of 2, so each ring loses
// acos(1.5 / 2), about 0.723 rad, on either side of the direction to the other.
const float kHalfAngle = std::acos(0.75f);  // two rings of radius 2, 3 apart

// Two rings of one set after an update.
TEST(SelectionRingSet, CutsPairsOfRings)
{
    const Arcs whole{{0.0f, kTwoPi}};
    // Angles run from +x toward +z. In the first case B lies at angle 0 from A, so A's cut wraps
    // and leaves one arc, 0.723 to 5.560; A lies at pi from B, so B keeps two arcs, 0 to 2.419 and
    // 3.864 to 2 pi. Of nested rings the inner one loses everything, while coincident or merely
    // touching rings both stay whole.
    const std::vector<PairCase> cases = {
        {"1.5 r apart",
         2.0f,
         2.0f,
         3.0f,
         0.0f,
         {{kHalfAngle, kTwoPi - kHalfAngle}},
         {{0.0f, 3.1415927f - kHalfAngle}, {3.1415927f + kHalfAngle, kTwoPi}}},
        {"1.5 r apart along z",
         2.0f,
         2.0f,
         0.0f,
         3.0f,
         {{0.0f, 1.5707964f - kHalfAngle}, {1.5707964f + kHalfAngle, kTwoPi}},
         {{0.0f, 4.712389f - kHalfAngle}, {4.712389f + kHalfAngle, kTwoPi}}},
        {"nested", 3.0f, 1.0f, 1.0f, 0.0f, whole, {}},
        {"nested the other way", 1.0f, 3.0f, 1.0f, 0.0f, {}, whole},
        {"coincident", 2.0f, 2.0f, 0.0f, 0.0f, whole, whole},
        {"touching", 1.0f, 1.0f, 2.0f, 0.0f, whole, whole},
        {"within the tolerance of touching", 1.0f, 1.0f, 1.9995f, 0.0f, whole, whole},
    };
    for (const PairCase& c : cases)
    {
        Scene scene;
        const SelectionVisual style = Style();
        SelectionRingSet set;
        Visual* a = scene.Add(0.0f, 0.0f);
        Visual* b = scene.Add(c.bx, c.bz);
        set.SetRing(&style, a, c.radiusA);
        set.SetRing(&style, b, c.radiusB);
        set.Update(0.0f);
        ASSERT_EQ(set.GetRingCount(), 2u) << c.name;
        ExpectArcs(DrawnArcs(*RingOf(set, a)), c.expectedA, c.name);
        ExpectArcs(DrawnArcs(*RingOf(set, b)), c.expectedB, c.name);
    }
}

// A crowd of rings of mixed radii cuts exactly as every pair of it tested in turn.
TEST(SelectionRingSet, ACrowdCutsAsEveryPairInTurn)
{
    Scene scene;
    const SelectionVisual style = Style();
    SelectionRingSet set;
    uint32_t seed = 12345u;
    const auto next = [&seed](float range)
    {
        // The multiplication wraps at 32 bits, which is well defined for unsigned values. The top
        // 24 bits divided by 2^24 give a fraction in [0, 1) that a float holds exactly, so the
        // crowd is the same on every run.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * range;
    };
    for (int32_t i = 0; i < 40; ++i)
    {
        const float x = next(30.0f);
        const float z = next(10.0f);
        // Every seventh ring has radius 8 and the others 0.5 to 2.5, so the crowd holds large
        // rings that overlap many small ones as well as small ones side by side.
        set.SetRing(&style, scene.Add(x, z), i % 7 == 0 ? 8.0f : 0.5f + next(2.0f));
    }
    set.Update(0.0f);
    ASSERT_EQ(set.GetRingCount(), 40u);
    std::vector<std::unique_ptr<SelectionRing>> rings;
    std::vector<Math::Vector2f> centres;
    for (uint32_t i = 0; i < set.GetRingCount(); ++i)
    {
        rings.push_back(std::make_unique<SelectionRing>());
        rings.back()->radius = set.GetRing(i).radius;
        // The reference rings start whole, with one arc over the full turn, and are then cut pair
        // by pair below.
        rings.back()->arcs.push_back({0.0f, kTwoPi, true});
        const Math::Vector3f t = set.GetRing(i).visual.Get()->GetTransform().Row(3);
        // The second component of a centre holds the world z, which is why dz below is taken from
        // y.
        centres.push_back({t.x, t.z});
    }
    for (size_t i = 0; i < rings.size(); ++i)
    {
        for (size_t j = i + 1; j < rings.size(); ++j)
        {
            const float s = rings[i]->radius + rings[j]->radius;
            const float dx = centres[i].x - centres[j].x;
            const float dz = centres[i].y - centres[j].y;
            // Comparing squares avoids a root: rings overlap only if their centres are nearer than
            // the sum of the radii.
            if (dx * dx + dz * dz < s * s)
            {
                SelectionRingSet::CutRings(*rings[i], centres[i], *rings[j], centres[j]);
            }
        }
    }
    for (uint32_t i = 0; i < set.GetRingCount(); ++i)
    {
        const Arcs expected = DrawnArcs(*rings[i]);
        const Arcs actual = DrawnArcs(set.GetRing(i));
        // Compared without a tolerance, so the set must reach the same float values as cutting the
        // pairs in index order; a shortcut that rounds differently fails here.
        EXPECT_EQ(actual, expected) << "ring " << i;
    }
}

// The two outlines of overlapping rings meet where the circles cross.
TEST(SelectionRingSet, CutOutlinesMeetAtTheCrossings)
{
    Scene scene;
    FakeServices services;
    const SelectionVisual style = Style();
    SelectionRingSet set;
    set.SetRing(&style, scene.Add(0.0f, 0.0f), 2.0f);
    set.SetRing(&style, scene.Add(3.0f, 0.0f), 2.0f);
    set.Update(0.0f);
    set.Draw();
    std::vector<std::pair<float, float>> ends;
    for (const Ribbon& ribbon : services.ribbons)
    {
        for (const RenderProxy::Vertex* v : {&ribbon.points.front(), &ribbon.points.back()})
        {
            // The right ring is drawn as two ribbons that meet at its angle 0, where z is about 0.
            // Those two ends are no crossings and are left out.
            if (std::fabs(v->z) > 0.5f)
            {
                ends.emplace_back(v->x, v->z);
            }
        }
    }
    // One ribbon of the left ring gives two ends and the two ribbons of the right ring one each.
    // They lie at x = 1.5 and z = +-sqrt(4 - 2.25), about 1.323.
    ASSERT_EQ(ends.size(), 4u);
    for (const auto& [x, z] : ends)
    {
        EXPECT_NEAR(x, 1.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(z), std::sqrt(1.75f), 1e-4f);
    }
}

struct SubtractCase
{
    const char* name;
    Arcs arcs;
    float start, end;
    Arcs expected;
};

TEST(SelectionRingSet, SubtractsCutsFromArcs)
{
    // A cut whose start is greater than its end passes through angle 0: 5.9 to 0.4 removes 5.9 to
    // 2 pi and 0 to 0.4, which leaves 0.4 to 5.9.
    const std::vector<SubtractCase> cases = {
        {"through angle 0", {{0.0f, kTwoPi}}, 5.9f, 0.4f, {{0.4f, 5.9f}}},
        {"inside one arc", {{0.0f, kTwoPi}}, 1.0f, 2.0f, {{0.0f, 1.0f}, {2.0f, kTwoPi}}},
        {"over a whole arc", {{1.0f, 2.0f}, {3.0f, 4.0f}}, 0.5f, 2.5f, {{3.0f, 4.0f}}},
        {"over an arc's end", {{1.0f, 3.0f}}, 2.0f, 4.0f, {{1.0f, 2.0f}}},
        {"over an arc's start", {{1.0f, 3.0f}}, 0.0f, 2.0f, {{2.0f, 3.0f}}},
        {"beside the arcs", {{1.0f, 2.0f}}, 3.0f, 4.0f, {{1.0f, 2.0f}}},
    };
    for (const SubtractCase& c : cases)
    {
        SelectionRing ring;
        for (const auto& [s, e] : c.arcs)
        {
            ring.arcs.push_back({s, e, true});
        }
        SelectionRingSet::SubtractCut(ring, c.start, c.end);
        ExpectArcs(DrawnArcs(ring), c.expected, c.name);
    }
}

// A full ring: vertices every 2 pi / 31 from 0 to 2 pi over the ground, within 1 of the centre's
// ground height, the style's colour and thickness, u one turn plus the offset.
TEST(SelectionRingSet, DrawsAFullRingOverTheGround)
{
    Scene scene;
    FakeServices services;
    // The centre at x = 10 has ground height 5. The ring spans x from 8 to 12, so it crosses the
    // cliff at 11, where the height jumps to 50.
    services.height = [](float x, float /*z*/) { return x > 11.0f ? 50.0f : 0.5f * x; };
    SelectionVisual style = Style(200, 0.3f);
    style.textureOffsetRate = {0.5f, -1.0f};
    SelectionRingSet set;
    set.SetRing(&style, scene.Add(10.0f, 4.0f), 2.0f);
    // Two seconds at a rate of (0.5, -1) move the texture by (1, -2), so u runs from 1 to 2 round
    // the ring and v is -2 throughout.
    set.Update(2.0f);
    set.Draw();
    ASSERT_EQ(services.ribbons.size(), 1u);
    const Ribbon& ribbon = services.ribbons[0];
    EXPECT_EQ(ribbon.width, 0.3f);
    ASSERT_GE(ribbon.points.size(), 32u);
    // One vertex more than 32 is allowed, as rounding in the steps may leave a tiny rest before 2
    // pi; the last vertex is therefore expected at exactly 2 pi.
    ASSERT_LE(ribbon.points.size(), 33u);
    const float h0 = 5.0f + 0.2f;
    for (size_t i = 0; i < ribbon.points.size(); ++i)
    {
        const RenderProxy::Vertex& v = ribbon.points[i];
        const float angle = i + 1 == ribbon.points.size() ? kTwoPi : static_cast<float>(i) * kStep;
        EXPECT_NEAR(v.x, 10.0f + 2.0f * std::cos(angle), 1e-4f) << i;
        EXPECT_NEAR(v.z, 4.0f + 2.0f * std::sin(angle), 1e-4f) << i;
        const float ground = v.x > 11.0f ? 50.0f : 0.5f * v.x;
        EXPECT_NEAR(v.y, std::clamp(ground + 0.2f, h0 - 1.0f, h0 + 1.0f), 1e-4f) << i;
        // The alpha is the top byte and the first component the lowest: {10, 20, 30, 200} packs to
        // C8 1E 14 0A.
        EXPECT_EQ(v.colour, 0xC81E140Au) << i;
        EXPECT_NEAR(v.u, angle * 0.15915494f + 1.0f, 1e-5f) << i;
        EXPECT_EQ(v.v, -2.0f) << i;
    }
    // The first vertex is at x = 12, where the ground plus 0.2 would be 50.2; the clamp brings it
    // down to 6.2.
    EXPECT_EQ(ribbon.points.front().y, h0 + 1.0f) << "the far side is clamped";
}

// An arc shorter than one step draws nothing: a small ring almost inside a large one keeps
// only a sliver outside it.
TEST(SelectionRingSet, DropsArcsShorterThanAStep)
{
    Scene scene;
    FakeServices services;
    const SelectionVisual style = Style();
    SelectionRingSet set;
    Visual* small = scene.Add(0.0f, 0.0f);
    set.SetRing(&style, small, 1.0f);
    // The far point of the small ring is 10.002 from this centre and so just outside radius 10.
    // What remains of the small ring is about 0.133 rad wide, less than one step of 0.203.
    set.SetRing(&style, scene.Add(9.002f, 0.0f), 10.0f);
    set.Update(0.0f);
    const Arcs sliver = DrawnArcs(*RingOf(set, small));
    ASSERT_EQ(sliver.size(), 1u);
    EXPECT_GT(sliver[0].second - sliver[0].first, 0.0f);
    EXPECT_LT(sliver[0].second - sliver[0].first, kStep);
    set.Draw();
    ASSERT_FALSE(services.ribbons.empty());
    for (const Ribbon& ribbon : services.ribbons)
    {
        for (const RenderProxy::Vertex& v : ribbon.points)
        {
            EXPECT_NEAR(std::hypot(v.x - 9.002f, v.z), 10.0f, 1e-3f) << "only the large ring";
        }
    }
}

// A hidden ring is neither drawn nor cuts; rings of other sets never cut.
TEST(SelectionRingSet, HiddenRingsAndOtherSetsDoNotCut)
{
    Scene scene;
    FakeServices services;
    const SelectionVisual style = Style();
    SelectionRingSet set;
    SelectionRingSet other;
    Visual* a = scene.Add(0.0f, 0.0f);
    // Were it shown, this ring would cut the first one just as in the case 1.5 radii apart.
    Visual* hidden = scene.AddHidden(3.0f, 0.0f);
    set.SetRing(&style, a, 2.0f);
    set.SetRing(&style, hidden, 2.0f);
    other.SetRing(&style, scene.Add(1.0f, 0.0f), 2.0f);
    set.Update(0.0f);
    other.Update(0.0f);
    ExpectArcs(DrawnArcs(*RingOf(set, a)), {{0.0f, kTwoPi}}, "beside a hidden ring");
    // Hidden is not the same as invisible: the ring stays in the set, only marked as not shown.
    EXPECT_FALSE(RingOf(set, hidden)->shown);
    set.Draw();
    ASSERT_EQ(services.ribbons.size(), 1u);
    EXPECT_NEAR(services.ribbons[0].points[0].x, 2.0f, 1e-4f);
}

// Rings whose visual is gone, unlinked or not visible leave the set at the next update.
TEST(SelectionRingSet, DropsRingsOfGoneOrInvisibleVisuals)
{
    Scene scene;
    FakeServices services;
    const SelectionVisual style = Style();
    SelectionRingSet set;
    Visual* gone = scene.Add(0.0f, 0.0f);
    Visual* invisible = scene.Add(10.0f, 0.0f);
    Visual* unlinked = scene.Add(20.0f, 0.0f);
    Visual* kept = scene.Add(30.0f, 0.0f);
    for (Visual* visual : {gone, invisible, unlinked, kept})
    {
        set.SetRing(&style, visual, 1.0f);
    }
    EXPECT_EQ(set.GetVisuals().size(), 4u);
    scene.Remove(gone);
    // The cast holds because Prepare gave every visual of the scene a VisBehaviour.
    static_cast<VisBehaviour*>(invisible->GetBehaviour())->SetVisibleFlag(false);
    unlinked->SetUI(nullptr);
    set.Update(0.0f);
    ASSERT_EQ(set.GetRingCount(), 1u);
    EXPECT_EQ(set.GetRing(0).visual.Get(), kept);
    ASSERT_EQ(set.GetVisuals().size(), 1u) << "no stale member for the visual that went";
    EXPECT_EQ(set.GetVisuals()[0], kept);
    // Removing a ring by hand takes effect at once, in the ring list and in the list of visuals,
    // without an Update.
    set.RemoveRing(kept);
    EXPECT_EQ(set.GetRingCount(), 0u);
    EXPECT_FALSE(set.GetVisuals().Contains(kept));
}

// Alpha 0 changes nothing; a ring set again keeps its arcs; the alpha scale truncates the
// rings' alpha.
TEST(SelectionRingSet, StylesAndAlpha)
{
    Scene scene;
    FakeServices services;
    const SelectionVisual style = Style(201);
    const SelectionVisual invisible = Style(0);
    SelectionRingSet set;
    Visual* a = scene.Add(0.0f, 0.0f);
    // A style with alpha 0 neither adds a ring nor changes the style or radius of one that is
    // there, so the later call with radius 5 leaves the radius at 1.
    set.SetRing(&invisible, a, 1.0f);
    EXPECT_EQ(set.GetRingCount(), 0u);
    set.SetRing(&style, a, 1.0f);
    set.SetRing(&invisible, a, 5.0f);
    ASSERT_EQ(set.GetRingCount(), 1u);
    EXPECT_EQ(set.GetRing(0).style, &style);
    EXPECT_EQ(set.GetRing(0).radius, 1.0f);
    set.SetRing(nullptr, a, 5.0f);
    set.SetRing(&style, nullptr, 5.0f);
    EXPECT_EQ(set.GetRingCount(), 1u);

    // 201 * 0.5 is 100.5, which truncates to 100; the odd alpha is what makes the truncation
    // visible. The draw also shows that a new ring is whole before its first Update.
    SetSelectionAlphaScale(0.5f);
    set.Draw();
    ASSERT_EQ(services.ribbons.size(), 1u);
    EXPECT_EQ(services.ribbons[0].points[0].colour >> 24, 100u);
    // 201 * 3 is 603, more than a byte holds, and must stop at 255 rather than spill out of the
    // alpha bits.
    SetSelectionAlphaScale(3.0f);
    set.Draw();
    EXPECT_EQ(services.ribbons[1].points[0].colour >> 24, 255u) << "kept within a byte";
}

// A copied set draws the same rings and watches the visuals itself.
TEST(SelectionRingSet, CopiesRings)
{
    Scene scene;
    FakeServices services;
    const SelectionVisual style = Style();
    auto set = std::make_unique<SelectionRingSet>();
    Visual* a = scene.Add(0.0f, 0.0f);
    set->SetRing(&style, a, 2.0f);
    set->SetRing(&style, scene.Add(3.0f, 0.0f), 2.0f);
    set->Update(0.0f);
    const SelectionRingSet copy(*set);
    // The original goes first, so everything checked below must be the copy's own.
    set.reset();
    ASSERT_EQ(copy.GetRingCount(), 2u);
    ExpectArcs(DrawnArcs(*RingOf(copy, a)), {{kHalfAngle, kTwoPi - kHalfAngle}}, "copy");
    EXPECT_EQ(copy.GetVisuals().size(), 2u);
    scene.Remove(a);
    // No Update runs in between: the copy's reference to the visual clears itself when the visual
    // is destroyed.
    EXPECT_EQ(RingOf(copy, a), nullptr);
}

// The default services draw through the render proxy.
TEST(SelectionRingSet, DrawsThroughTheRenderProxy)
{
    Scene scene;
    const SelectionVisual style = Style();
    SelectionRingSet set;
    set.SetRing(&style, scene.Add(0.0f, 0.0f), 2.0f);
    RenderProxy::Init();
    RenderProxy::Data* proxy = RenderProxy::Instance();
    // The checks below read the vertex buffer from its start, so the flush has to come before the
    // draw. No FakeServices exists in this test, which leaves the default services in place.
    RenderProxy::Flush(proxy);
    set.Draw();
    // Each of the 31 steps is a quad of two triangles, six vertices, so a whole ring takes at
    // least 186.
    EXPECT_GE(proxy->vertices.size(), 31u * 6u);
    EXPECT_EQ(proxy->vertices.size() % 3u, 0u);
    EXPECT_EQ(proxy->vertices[0].colour, style.colour.Packed());
    RenderProxy::Shutdown();
    // Nothing is checked after this: drawing without a render proxy only has to return.
    set.Draw();
}

// A structure's footprint scaled by the style, as four strips of six vertices.
class SelectionRectangleTest : public ::testing::Test
{
protected:
    // Builds a footprint centred at (10, 20) with half sizes 2 and 1, which the style's scale of 2
    // doubles to 4 and 2. The size comes from extent0, so a test can change that field and call
    // SetUp again.
    void SetUp() override
    {
        UIEntityState state;
        state.bounds2D.centre = {10.0f, 20.0f};
        state.bounds2D.extents[0] = extent0;
        state.bounds2D.extents[1] = 1.0f;
        entity = std::make_unique<UIEntity>(7u, nullptr, false, state, nullptr, 0u, 0);
        visual = std::make_unique<uitest::TestVisual>(7);
        visual->SetUI(new UIAnimator(visual.get(), entity.get()));
        style = Style(200, 0.5f);
        style.scale = 2.0f;
        services.height = [](float x, float /*z*/) { return x; };
    }

    float extent0 = 2.0f;
    FakeServices services;
    SelectionVisual style;
    std::unique_ptr<UIEntity> entity;
    // Declared after the entity, so it is destroyed before the entity its animator was given.
    std::unique_ptr<uitest::TestVisual> visual;
};

TEST_F(SelectionRectangleTest, DrawsFourEdgeStrips)
{
    SelectionRectangle rectangle;
    rectangle.Draw();
    EXPECT_TRUE(services.ribbons.empty()) << "nothing assigned";
    rectangle.Assign(&style, visual.get());
    SetSelectionAlphaScale(0.5f);
    rectangle.Draw();
    ASSERT_EQ(services.ribbons.size(), 4u);
    // The centre (10, 20) plus or minus (4, 2), starting at low x and high z.
    const Math::Vector2f corners[4] = {
        {6.0f, 22.0f}, {6.0f, 18.0f}, {14.0f, 18.0f}, {14.0f, 22.0f}};
    // The texture runs on from edge to edge at 0.1 per unit of length: edges of 4, 8, 4 and 8 add
    // 0.4, 0.8, 0.4 and 0.8.
    const float u[5] = {0.0f, 0.4f, 1.2f, 1.6f, 2.4f};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rectangle.GetCorners()[i], corners[i]) << i;
        const Ribbon& ribbon = services.ribbons[i];
        ASSERT_EQ(ribbon.points.size(), 6u);
        EXPECT_EQ(ribbon.width, 0.5f);
        const Math::Vector2f& p = corners[i];
        const Math::Vector2f& q = corners[(i + 1) % 4];
        const float length = std::hypot(q.x - p.x, q.y - p.y);
        // Each strip is moved along its own direction by half the thickness, 0.25. It ends that
        // far beyond its corner and the next one starts that far after it, so the strips fill the
        // corner without overlapping.
        const float ex = (q.x - p.x) / length * 0.25f;
        const float ez = (q.y - p.y) / length * 0.25f;
        EXPECT_NEAR(ribbon.points.front().x, p.x + ex, 1e-4f) << i;
        EXPECT_NEAR(ribbon.points.front().z, p.y + ez, 1e-4f) << i;
        EXPECT_NEAR(ribbon.points.back().x, q.x + ex, 1e-4f) << i;
        EXPECT_NEAR(ribbon.points.back().z, q.y + ez, 1e-4f) << i;
        EXPECT_NEAR(ribbon.points.front().u, u[i], 1e-5f) << i;
        EXPECT_NEAR(ribbon.points.back().u, u[i + 1], 1e-5f) << i;
        for (const RenderProxy::Vertex& v : ribbon.points)
        {
            // The ground rises with x, so y follows each vertex over the full width of 8, where a
            // ring would stay within 1 of its centre.
            EXPECT_NEAR(v.y, v.x + 0.2f, 1e-4f) << "the ground, unclamped";
            EXPECT_EQ(v.colour, style.colour.Packed()) << "no alpha scale on rectangles";
            EXPECT_EQ(v.v, 0.0f);
        }
    }
}

TEST_F(SelectionRectangleTest, ClampsCornersIntoTheTerrain)
{
    services.hasExtent = true;
    services.extent = {{0.0f, 0.0f, 0.0f}, {12.0f, 10.0f, 21.0f}};
    SelectionRectangle rectangle;
    rectangle.Assign(&style, visual.get());
    rectangle.Draw();
    // Corners stop 0.5 inside the extent: z = 22 becomes 21 - 0.5 and, at the opposite corner, x =
    // 14 becomes 12 - 0.5.
    EXPECT_EQ(rectangle.GetCorners()[0], (Math::Vector2f{6.0f, 20.5f}));
    EXPECT_EQ(rectangle.GetCorners()[2], (Math::Vector2f{11.5f, 18.0f}));
    EXPECT_EQ(services.ribbons.size(), 4u);
}

TEST_F(SelectionRectangleTest, AZeroLengthEdgeDrawsNothing)
{
    // The test framework has already run SetUp with the default size, so its objects go first, the
    // visual before its entity, and SetUp builds them again with the new size.
    visual.reset();
    entity.reset();
    extent0 = 0.0f;
    SetUp();
    SelectionRectangle rectangle;
    rectangle.Assign(&style, visual.get());
    rectangle.Draw();
    // With no size along x two edges have length 0 and no direction to shift along. The other two
    // are still 4 long, yet the whole rectangle is left out.
    EXPECT_TRUE(services.ribbons.empty());
    visual.reset();
    // The rectangle does not own its visual: its reference turns null when the visual is
    // destroyed, and the draw that follows must cope with that.
    EXPECT_EQ(rectangle.GetVisual(), nullptr);
    rectangle.Draw();
}
}  // namespace

/*
 * Checks named targets, which answer marker and ray queries from the visual they follow, or from a
 * cached transform when they have none. A target observes its visual, so either may go first: the
 * visual's notice clears the target's pointer, and the target's end takes it off the observer
 * list. The last test covers the list that holds a behaviour's targets, registers their names with
 * a DCA context and moves them when that context changes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/util/dcakey.h"
#include "game/simvis/animatortarget.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/visbehaviour.h"
#include "game/viz/visual.h"

namespace
{
using dca::GetKey;

Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform;
    transform.SetRow(3, position);
    return transform;
}

// A visual with one marker, "muzzle", one unit above it.
class MarkedVisual final : public Visual
{
public:
    MarkedVisual() : Visual(-1, false) {}
    void Initialise() override {}
    void SetActive(bool /*atLoadEnd*/) override {}
    void Render(Viz::View* /*view*/, Viz::RenderContext* /*context*/,
                Dictionary::Key /*technique*/) override
    {
    }
    bool IsVisibleIn(const Math::Frustum& /*frustum*/) const override { return true; }
    bool IntersectsSphere(const Math::Spheref& /*sphere*/) const override { return false; }
    bool IntersectRay(const Math::Rayf& /*ray*/, float& /*distance*/,
                      bool /*precise*/) const override
    {
        return false;
    }
    const char* GetName() const override { return "marked"; }
    int32_t GetRenderClass(int32_t /*viewClass*/) const override { return 0; }
    int32_t FindMarker(const char* name) const override
    {
        return std::string_view(name) == "muzzle" ? 3 : -1;
    }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) const override
    {
        if (marker != 3)
        {
            // Handles other than 3, the -1 for no marker among them, get the base class's answer.
            return Visual::GetMarkerTransform(marker, out);
        }
        out = GetTransform();
        // Element [3][1] is the y of the translation: a visual at (4, 0, 0) has its muzzle at (4,
        // 1, 0).
        out.m[3][1] += 1.0f;
        return true;
    }
};

TEST(AnimatorTarget, WithoutAVisualAnswersItsCachedTransform)
{
    AnimatorTarget::Target target(GetKey("rally"));
    EXPECT_EQ(-1, target.FindMarker("muzzle"));
    Math::Matrix43f out = At({9.0f, 9.0f, 9.0f});
    // Without a visual the handle plays no part: -1 here and 5 below both succeed with the cached
    // transform, which starts as the identity. The 9s show that `out` is really written.
    EXPECT_TRUE(target.GetMarkerTransform(-1, out));
    EXPECT_EQ(Math::Matrix43f::Identity().m[3][0], out.m[3][0]);
    target.SetTransform(At({1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(target.GetMarkerTransform(5, out));
    EXPECT_EQ(2.0f, out.m[3][1]);
    Math::Vector3f hit;
    // A cached transform has no shape to hit, so the ray test fails without a visual.
    EXPECT_FALSE(target.IntersectRay({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, hit));
}

TEST(AnimatorTarget, FollowsItsVisualAndKeepsWhatItLastFoundWhenTheVisualGoes)
{
    auto visual = std::make_unique<MarkedVisual>();
    visual->SetTransform(At({4.0f, 0.0f, 0.0f}));
    AnimatorTarget::Target target(GetKey("escort"));
    target.SetVisual(visual.get());

    EXPECT_EQ(3, target.FindMarker("muzzle"));
    Math::Matrix43f out;
    // Each successful answer replaces the cache. This one stores y 1 and the -1 query after it
    // stores y 0, which is why the cache is expected at 0.
    ASSERT_TRUE(target.GetMarkerTransform(3, out));
    EXPECT_EQ(1.0f, out.m[3][1]);
    ASSERT_TRUE(target.GetMarkerTransform(-1, out));
    EXPECT_EQ(4.0f, out.m[3][0]);
    EXPECT_EQ(0.0f, target.GetCachedTransform().m[3][1]);  // the marker -1 answer
    // A missing marker: the identity and false; the cache keeps the last found.
    out = At({7.0f, 7.0f, 7.0f});
    EXPECT_FALSE(target.GetMarkerTransform(8, out));
    EXPECT_EQ(0.0f, out.m[3][0]);
    EXPECT_EQ(4.0f, target.GetCachedTransform().m[3][0]);

    // Called by hand while the visual is still alive. The target has to forget its pointer here,
    // or the queries after reset() would reach a deleted object.
    visual->NotifyObservers();
    EXPECT_EQ(nullptr, target.GetVisual());
    visual.reset();
    EXPECT_EQ(-1, target.FindMarker("muzzle"));
    // Handle 3 succeeds though the visual is gone: the answer is the last transform found, the (4,
    // 0, 0) from the -1 query.
    ASSERT_TRUE(target.GetMarkerTransform(3, out));
    EXPECT_EQ(4.0f, out.m[3][0]);
}

TEST(AnimatorTarget, ATargetThatGoesFirstStopsObserving)
{
    MarkedVisual visual;
    {
        AnimatorTarget::Target target(GetKey("escort"));
        target.SetVisual(&visual);
        // Setting the visual registers the target as an observer; the end of this scope has to
        // take it out again, or the visual would keep a dead pointer.
        EXPECT_EQ(1u, visual.ObserverCount());
    }
    EXPECT_EQ(0u, visual.ObserverCount());
    AnimatorTarget::Target target(GetKey("escort"));
    target.SetVisual(&visual);
    target.SetTransform(At({0.0f, 5.0f, 0.0f}));  // fixed: no longer follows
    EXPECT_EQ(0u, visual.ObserverCount());
    EXPECT_EQ(nullptr, target.GetVisual());
}

using AnimatorTargetOnModels = animtest::Fixture;

TEST_F(AnimatorTargetOnModels, RayTestIsTheVisualsPreciseOne)
{
    AddModel({"DATA:art\\props\\crate"});  // the unit box
    AnimatorVisual visual(-1, Blueprint("art\\props\\crate"), Math::Matrix43f::Identity(),
                          0x80000001u);
    visual.SetTransform(At({10.0f, 0.0f, 0.0f}));
    AnimatorTarget::Target target(GetKey("crate"));
    target.SetVisual(&visual);
    Math::Vector3f hit;
    ASSERT_TRUE(target.IntersectRay({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, hit));
    // The box reaches 1 from its centre at x 10, so a ray from the origin along x enters it at 9.
    // The ray along y below passes it by.
    EXPECT_FLOAT_EQ(9.0f, hit.x);
    EXPECT_FALSE(target.IntersectRay({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, hit));
}

TEST(AnimatorTargetList, NamesAreRegisteredWithTheContextTheBehaviourIsAttachedTo)
{
    // Without a blueprint: no attachments, only the context.
    AnimatorVisual first(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u);
    AnimatorVisual second(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 2u);
    MarkedVisual followed;
    // The visual takes the behaviour over in SetBehaviour, and `targets` is a reference into it.
    // Neither may be used after first.SetBehaviour(nullptr) below.
    auto* behaviour = new VisBehaviour;
    AnimatorTarget::TargetList& targets = behaviour->GetTargets();
    // Targets set before the behaviour is attached move to the context at Attach.
    targets.SetTargetTransform(GetKey("rally"), At({1.0f, 0.0f, 0.0f}));
    first.SetBehaviour(behaviour);
    dca::Context& context = first.GetDCAContext();
    ASSERT_EQ(1u, context.GetTargetCount());
    // Once attached, a new name reaches the context at once, without another attach.
    targets.SetTargetVisual(GetKey("escort"), &followed);
    ASSERT_EQ(2u, context.GetTargetCount());
    EXPECT_EQ(targets.Find(GetKey("rally")),
              context.FindTarget(context.FindTargetId(GetKey("rally"))));

    // The same names again change the targets, not the list.
    targets.SetTargetVisual(GetKey("rally"), &followed);
    targets.SetTargetTransform(GetKey("escort"), At({2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(2u, targets.GetCount());
    EXPECT_EQ(&followed, targets.Find(GetKey("rally"))->GetVisual());
    EXPECT_EQ(nullptr, targets.Find(GetKey("escort"))->GetVisual());
    EXPECT_EQ(2u, context.GetTargetCount());

    // Rebinding moves every target; the behaviour's end takes them out.
    targets.SetContext(&second.GetDCAContext());
    // The old context has to be emptied as well as the new one filled, or `first` would keep
    // pointers to targets it no longer owns.
    EXPECT_EQ(0u, context.GetTargetCount());
    EXPECT_EQ(2u, second.GetDCAContext().GetTargetCount());
    // The behaviour sits on `first` but its targets are registered with `second`, so its end has
    // to clean up the context last set and not that of its own visual.
    first.SetBehaviour(nullptr);
    EXPECT_EQ(0u, second.GetDCAContext().GetTargetCount());
    // "rally" was still following until then, so its observer entry has to go with the list.
    EXPECT_EQ(0u, followed.ObserverCount());
}
}  // namespace

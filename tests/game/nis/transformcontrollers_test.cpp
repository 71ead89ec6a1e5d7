// Position, rotation and transform controllers: the Euler conventions, unwrapping, look-at
// aiming with roll, links between streams, the inverse setters, key transforms, and loops of
// look-at targets or links, which must end.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/transformcontrollers.h"

namespace
{
// Radians per degree. EulerToMatrix and MatrixToEuler work in radians, while the angle keys given
// to the controllers are in degrees.
constexpr float kDeg = 0.017453292f;

// Streams of a cinematic as far as the controllers see them: transforms by stream id.
class FakeCinematic : public NIS::StreamTransformLookup
{
public:
    // Gives null for an id that was not registered; the look-at test relies on this with id 77.
    const NIS::TransformController* FindStreamTransformController(uint32_t id) const override
    {
        const auto found = streams.find(id);
        return found == streams.end() ? nullptr : found->second;
    }
    // Holds no ownership: some entries point into owned_, others at controllers local to a test,
    // so each must live as long as anything is evaluated through the map.
    std::map<uint32_t, const NIS::TransformController*> streams;
};

class TransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(NIS::CreateControllerFactory());
        NIS::ControllerFactory::Instance()->SetCurrentCinematic(&cinematic_);
    }
    void TearDown() override { NIS::DestroyControllerFactory(); }

    template <class T>
    std::unique_ptr<T> Make(int32_t kind)
    {
        auto c = NIS::ControllerFactory::Instance()->CreateWithNextId(kind);
        auto* typed = dynamic_cast<T*>(c.get());
        EXPECT_NE(typed, nullptr);
        // Ownership passes from the base pointer to the typed one; without the release two
        // unique_ptrs would delete the same controller.
        c.release();
        auto made = std::unique_ptr<T>(typed);
        made->InitDefault();
        return made;
    }

    // A PRS transform (Euler rotation) holding a position, registered as stream `id`.
    NIS::PRSController& Stream(uint32_t id, const Math::Vector3f& p)
    {
        // The vector owns the controller through a pointer, so the returned reference stays valid
        // when later calls make the vector grow.
        owned_.push_back(Make<NIS::PRSController>(NIS::kControllerPRS));
        NIS::PRSController& prs = static_cast<NIS::PRSController&>(*owned_.back());
        prs.SetInitialValue(Math::Matrix43f::Identity());
        prs.SetPositionAtTime(0.0f, p);
        cinematic_.streams[id] = &prs;
        return prs;
    }

    FakeCinematic cinematic_;
    std::vector<std::unique_ptr<NIS::TransformController>> owned_;
};

void ExpectNear(const Math::Matrix43f& a, const Math::Matrix43f& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
        }
    }
}

TEST(EulerAngles, MatrixAndAnglesTurnIntoEachOther)
{
    // x stays inside 90 degrees and y and z inside 180, where a matrix gives back one set of
    // angles.
    const Math::Vector3f cases[] = {
        {0.0f, 0.0f, 0.0f},    {30.0f, 0.0f, 0.0f},       {0.0f, -45.0f, 0.0f},
        {10.0f, 20.0f, 30.0f}, {-80.0f, 170.0f, -120.0f},
    };
    for (const Math::Vector3f& d : cases)
    {
        const Math::Matrix33f m = NIS::EulerToMatrix(d.x * kDeg, d.y * kDeg, d.z * kDeg);
        const Math::Vector3f back = NIS::MatrixToEuler(m);
        EXPECT_NEAR(back.x / kDeg, d.x, 1e-3f);
        EXPECT_NEAR(back.y / kDeg, d.y, 1e-3f);
        EXPECT_NEAR(back.z / kDeg, d.z, 1e-3f);
    }
    // A row vector turns about y first: (1, 0, 0) by y 90 degrees becomes (0, 0, -1).
    const Math::Matrix33f y90 = NIS::EulerToMatrix(0.0f, 90.0f * kDeg, 0.0f);
    const Math::Vector3f turned = Math::Vector3RotateBy({1.0f, 0.0f, 0.0f}, y90);
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);

    // m5 exactly 1: x is 90 degrees, z is 0, y from -atan2(-m1, m0).
    Math::Matrix33f up;
    // 0.6 and 0.8 form a unit pair, so y is atan2(0.8, 0.6), about 53.13 degrees. At this pole the
    // y and z turns share an axis and cannot be told apart: z is held at 0 and y takes the whole
    // turn.
    up.m[0][0] = 0.6f;
    up.m[0][1] = 0.8f;
    up.m[1][2] = 1.0f;
    const Math::Vector3f a = NIS::MatrixToEuler(up);
    EXPECT_NEAR(a.x / kDeg, 90.0f, 1e-4f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_NEAR(a.y, -std::atan2(-0.8f, 0.6f), 1e-6f);
}

TEST(EulerAngles, UnwrapKeepsWithinHalfATurn)
{
    struct Case
    {
        float value, current, expected;
    };
    // The result is the value plus whole turns of 360, within 180 of current. For -170 near 175
    // the gap is -345, so one turn is added: 190, which is 15 away. For 5 near 725 two turns are
    // added.
    const Case cases[] = {
        {10.0f, 20.0f, 10.0f},      {-170.0f, 175.0f, 190.0f}, {350.0f, 0.0f, -10.0f},
        {179.0f, -179.0f, -181.0f}, {5.0f, 725.0f, 725.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(NIS::Unwrap(c.value, c.current), c.expected) << c.value << " " << c.current;
    }
}

TEST_F(TransformTest, EulerStoresAnglesNearTheCurve)
{
    auto euler = Make<NIS::EulerXYZController>(NIS::kControllerEulerXYZ);
    euler->SetInitialValue(Math::Quaternionf{});
    // Sub-controller 1 is the y angle. With its curve at 175, the -170 set below must be stored as
    // 190, or the curve would jump back by 345 degrees.
    static_cast<NIS::FloatController*>(euler->GetSubController(1))->SetValueAtTime(1.0f, 175.0f);
    const Math::Quaternionf q =
        Math::QuaternionFromMatrix(NIS::EulerToMatrix(0.0f, -170.0f * kDeg, 0.0f));
    euler->SetValueAtTime(1.0f, {}, q);
    Math::Vector3f angles;
    euler->EvaluateAngles(1.0f, {}, angles);
    EXPECT_NEAR(angles.y, 190.0f, 1e-3f);
}

TEST_F(TransformTest, APRSTransformIsItsRotationAndPosition)
{
    NIS::PRSController& prs = Stream(1, {1.0f, 2.0f, 3.0f});
    Math::Matrix43f m;
    // The position key is at 0, so evaluating at 0.5 also shows that the value holds after the
    // last key.
    prs.Evaluate(0.5f, m);
    ExpectNear(
        m,
        []
        {
            Math::Matrix43f e;
            e.SetRow(3, {1.0f, 2.0f, 3.0f});
            return e;
        }(),
        1e-6f);

    prs.SetPositionAtTime(2.0f, {5.0f, 2.0f, 3.0f});
    static_cast<NIS::FloatController*>(prs.GetRotation()->GetSubController(2))
        ->SetValueAtTime(4.0f, 10.0f);
    // The 99 must vanish: the times replace the old contents. Those of position and rotation come
    // back merged in ascending order.
    std::vector<float> times{99.0f};
    prs.GatherKeyTimes(times);
    EXPECT_EQ(times, (std::vector<float>{0.0f, 2.0f, 4.0f}));
}

TEST_F(TransformTest, LinkParents)
{
    struct Case
    {
        std::vector<NIS::LinkController::Link> links;
        float t;
        uint32_t parent;
        float parentTime;
    };
    // A link is a parent id and its start time; id 0 means no parent. Before the first start the
    // first link already applies. After a release the old parent stays, frozen at the release: {5,
    // 0} then {0, 10} at t = 12 gives parent 5 at time 10. With no earlier parent to keep, as in
    // {0, 0} at t = 2, the result is 0 at t itself.
    const Case cases[] = {
        {{}, 3.0f, 0, 3.0f},
        {{{4, 2.0f}}, 1.0f, 4, 1.0f},
        {{{5, 0.0f}, {0, 10.0f}}, 12.0f, 5, 10.0f},
        {{{5, 0.0f}, {0, 10.0f}}, 3.0f, 5, 3.0f},
        {{{0, 0.0f}, {7, 5.0f}}, 2.0f, 0, 2.0f},
        {{{0, 0.0f}, {7, 5.0f}}, 6.0f, 7, 6.0f},
        {{{3, 1.0f}, {7, 5.0f}}, -4.0f, 3, -4.0f},
    };
    for (const Case& c : cases)
    {
        NIS::LinkController link(1);
        link.links = c.links;
        uint32_t parent = 99;
        float parentTime = -1.0f;
        link.ParentAt(c.t, parent, parentTime);
        EXPECT_EQ(parent, c.parent) << c.t;
        EXPECT_EQ(parentTime, c.parentTime) << c.t;
    }
}

TEST_F(TransformTest, ALinkFollowsItsParentAndItsSettersInvertIt)
{
    NIS::PRSController& parent = Stream(5, {10.0f, 0.0f, 0.0f});
    parent.SetRotationAtTime(
        0.0f, {}, Math::QuaternionFromMatrix(NIS::EulerToMatrix(0.0f, 90.0f * kDeg, 0.0f)));
    auto link = Make<NIS::LinkController>(NIS::kControllerLink);
    link->SetInitialValue(Math::Matrix43f::Identity());
    // The link must be in place before the position is set, since the setter takes the parent out
    // of the world value. World (1, 2, 3) less (10, 0, 0) is (-9, 2, 3); undoing the 90 degree
    // turn gives the local position (-3, 2, -9).
    link->links = {{5, 0.0f}};
    link->SetPositionAtTime(0.0f, {1.0f, 2.0f, 3.0f});  // given in world space

    Math::Vector3f world;
    link->EvaluatePosition(0.0f, world);
    EXPECT_NEAR(world.x, 1.0f, 1e-4f);
    EXPECT_NEAR(world.y, 2.0f, 1e-4f);
    EXPECT_NEAR(world.z, 3.0f, 1e-4f);

    // A whole world transform set and read back.
    Math::Matrix43f target;
    target.Set33(NIS::EulerToMatrix(20.0f * kDeg, -30.0f * kDeg, 45.0f * kDeg));
    target.SetRow(3, {-4.0f, 1.5f, 8.0f});
    link->SetValueAtTime(1.0f, target);
    Math::Matrix43f back;
    link->Evaluate(1.0f, back);
    ExpectNear(back, target, 2e-4f);

    // Without a current cinematic the parent has no effect.
    NIS::ControllerFactory::Instance()->SetCurrentCinematic(nullptr);
    Math::Matrix43f identity;
    link->GetParentTransform(1.0f, identity);
    EXPECT_EQ(identity, Math::Matrix43f::Identity());
}

TEST_F(TransformTest, LookAtAimsAtItsTargetAndRolls)
{
    Stream(3, {0.0f, 0.0f, 10.0f});
    auto look = Make<NIS::LookAtController>(NIS::kControllerLookAt);
    look->target = 3;
    look->SetInitialValue(Math::Quaternionf{});
    Math::Matrix33f m;
    look->EvaluateMatrix(0.0f, {0.0f, 0.0f, 0.0f}, m);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-6f);  // forward row towards the target
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);  // world up kept

    // Sub-controller 0 is the roll in degrees. Roll turns about the line of sight, so the forward
    // row must stay put while up moves; the fabs below accepts either sense of roll.
    static_cast<NIS::FloatController*>(look->GetSubController(0))->SetValueAtTime(1.0f, 90.0f);
    look->EvaluateMatrix(1.0f, {0.0f, 0.0f, 0.0f}, m);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(m.m[1][0]), 1.0f, 1e-5f);  // up turned onto the side axis

    // An unknown target is the origin.
    look->target = 77;
    // The eye is moved to z = -5 because at the origin it would coincide with the fallback target
    // and leave no direction to aim in.
    look->EvaluateMatrix(0.0f, {0.0f, 0.0f, -5.0f}, m);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-6f);
}

TEST_F(TransformTest, LoopsOfTargetsAndLinksEnd)
{
    // A camera looking at its own stream.
    auto camera = NIS::ControllerFactory::Instance()->CreateCameraTransform();
    camera->InitDefault();
    camera->SetInitialValue(Math::Matrix43f::Identity());
    // Evaluating the camera asks the look-at for its target, which is the camera again; unchecked,
    // this would recurse until the stack ran out. Eye and target are also both at the origin, so
    // the finite check covers an aim of zero length.
    static_cast<NIS::LookAtController*>(camera->GetSubController(1))->target = 1;
    cinematic_.streams[1] = camera.get();
    Math::Matrix43f m;
    camera->Evaluate(0.0f, m);
    EXPECT_TRUE(std::isfinite(m.m[0][0]));

    // Two links that follow each other.
    auto a = Make<NIS::LinkController>(NIS::kControllerLink);
    auto b = Make<NIS::LinkController>(NIS::kControllerLink);
    a->SetInitialValue(Math::Matrix43f::Identity());
    b->SetInitialValue(Math::Matrix43f::Identity());
    a->links = {{11, 0.0f}};
    b->links = {{10, 0.0f}};
    cinematic_.streams[10] = a.get();
    cinematic_.streams[11] = b.get();
    a->Evaluate(0.0f, m);
    EXPECT_TRUE(std::isfinite(m.m[3][0]));
}

TEST_F(TransformTest, KeysTransformAndRotate)
{
    auto position = Make<NIS::PositionXYZController>(NIS::kControllerPositionXYZ);
    position->SetInitialValue({1.0f, 0.0f, 0.0f});
    position->SetValueAtTime(2.0f, {1.0f, 0.0f, 4.0f});
    Math::Matrix43f move;
    move.Set33(NIS::EulerToMatrix(0.0f, 90.0f * kDeg, 0.0f));
    move.SetRow(3, {0.0f, 5.0f, 0.0f});
    // The turn mixes the axes, so the three curves must be changed together: (1, 0, 0) becomes (0,
    // 5, -1) and (1, 0, 4) becomes (4, 5, -1), which moves the change over time from z to x.
    position->TransformKeys(move);
    for (const float t : {0.0f, 2.0f})
    {
        Math::Vector3f p;
        position->Evaluate(t, p);
        const Math::Vector3f expected = Math::TransformPoint43(
            t == 0.0f ? Math::Vector3f{1, 0, 0} : Math::Vector3f{1, 0, 4}, move);
        EXPECT_NEAR(p.x, expected.x, 1e-4f) << t;
        EXPECT_NEAR(p.y, expected.y, 1e-4f) << t;
        EXPECT_NEAR(p.z, expected.z, 1e-4f) << t;
    }

    auto euler = Make<NIS::EulerXYZController>(NIS::kControllerEulerXYZ);
    euler->SetInitialValue(
        Math::QuaternionFromMatrix(NIS::EulerToMatrix(10.0f * kDeg, 0.0f, 20.0f * kDeg)));
    Math::Matrix33f before;
    // Must be read before RotateKeys, which rewrites the keys in place.
    euler->EvaluateMatrix(0.0f, {}, before);
    const Math::Matrix33f turn = NIS::EulerToMatrix(0.0f, 30.0f * kDeg, 0.0f);
    euler->RotateKeys({}, Math::QuaternionFromMatrix(turn));
    Math::Matrix33f after;
    euler->EvaluateMatrix(0.0f, {}, after);
    // Turns about different axes do not commute, so the argument order of this product is part of
    // what is tested. Matrices are compared because different angles can describe one rotation.
    Math::Matrix33f expected = turn;
    Math::Matrix33MultiplyInPlace(expected, before);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(after.m[i][j], expected.m[i][j], 1e-4f) << i << "," << j;
        }
    }
}
}  // namespace

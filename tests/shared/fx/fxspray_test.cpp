/*
 * Checks the particle spray from its arithmetic up to whole effects: areas under time curves,
 * random sample times, emission directions, then running sprays, and at last loading from Lua and
 * a binary round trip. The spray tests share a fixture that publishes type memory, an object pool
 * and a lookup by name, and seeds the random generator. A test makes a particle type and a spray
 * type, changes the spray's members, starts an object and steps it with Update, passing false on
 * the first step and true on later ones. Results are read from the object's counters and from its
 * list of children, which are simple test objects.
 */
#include "shared/fx/fxspray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/math/scalar.h"
#include "engine/velloc/velloc.h"
#include "fxtestobject.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxrandom.h"
#include "shared/fx/fxregistration.h"

namespace
{
using Math::Vector3f;

// A particle type whose objects are test objects that never finish by themselves.
class ParticleType : public FXType
{
public:
    explicit ParticleType(Dictionary::Key name, uint8_t lod = kFXLodAll) : FXType(name, 0)
    {
        SetLod(lod);
    }
    int32_t GetTypeId() const override { return kFXCategoryType; }
    int32_t CountTypes() const override { return 1; }
    // Objects come from the pool published at the time of the call, and without one the result is
    // null. The level asked for is ignored here, so any choice by level has to be made before this
    // call.
    FXObject* CreateObject(FXObject* parent, int32_t) override
    {
        FXMemory* pool = FXMemory::GetPublished();
        return pool != nullptr ? FXObject::Create<FXTestObject>(*pool, parent, this, ++m_made)
                               : nullptr;
    }
    // Numbers the objects from 1 in the order they are made, across all sprays that use this type.
    // The drawing test compares these numbers.
    int m_made = 0;
};

// Global because the node lookup is a plain function pointer and cannot reach the fixture. The
// pointers own nothing: the fixture's m_held keeps the types alive, so the map has to be emptied
// before it.
std::map<std::string, FXBase*> g_named;

FXNodeObject* FindNamed(const char* name)
{
    const auto found = g_named.find(name);
    return found != g_named.end() ? found->second : nullptr;
}

std::vector<FXObject*> Children(const FXObject& parent)
{
    // The children form a ring: the last one's m_next is the first again, so the walk ends on
    // coming back to the start and an empty list needs its own check. The result is a copy, which
    // lets callers delete the children while they loop over it.
    std::vector<FXObject*> children;
    if (FXObject* first = parent.m_firstChild)
    {
        FXObject* child = first;
        do
        {
            children.push_back(child);
            child = child->m_next;
        } while (child != first);
    }
    return children;
}

// The longest chain of objects below the object (0 without children).
int Depth(const FXObject& object)
{
    int deepest = 0;
    for (const FXObject* child : Children(object)) deepest = std::max(deepest, 1 + Depth(*child));
    return deepest;
}

class FXSprayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFXClasses();
        FXTypeMemory::Publish(&m_types);
        g_named.clear();
        SetFXNodeLookup(&FindNamed);
        // A fixed seed gives every test the same random draws, whichever tests ran before it.
        FXRandom().SetSeed(kFXRandomSeed);
    }
    void TearDown() override
    {
        // The lookup is taken away before the map it reads is emptied. The types are released
        // next, while their memory is still published and their classes are still registered.
        SetFXNodeLookup(nullptr);
        g_named.clear();
        m_held.clear();
        FXTypeMemory::Publish(nullptr);
        UnregisterFXClasses();
    }

    ParticleType* Particle(const char* name = "particle", uint8_t lod = kFXLodAll)
    {
        auto* type =
            FXType::Create<ParticleType>(m_types, Dictionary::Instance().GetKey(name), lod);
        // Held until TearDown, so tests may use the plain pointer. A second call with the same
        // name moves the map entry to the new type and leaves the older one alive.
        m_held.emplace_back(type);
        g_named[name] = type;
        return type;
    }
    // A spray with every default of a loaded one, emitting the particle type.
    FXSprayType* Spray(FXType* particle, const char* name = "spray")
    {
        auto* spray = FXType::Create<FXSprayType>(m_types, Dictionary::Instance().GetKey(name));
        m_held.emplace_back(spray);
        g_named[name] = spray;
        spray->m_particleType = particle;
        // Runs before the test sets its own values, so those replace the defaults rather than
        // being taken for loaded ones.
        spray->PostLoad();
        return spray;
    }
    // The caller owns the object and deletes it. The transform is set before Reset, so that the
    // spray starts from its place and not from the origin. Null when the type creates no object.
    static FXSprayObj* Start(FXSprayType* spray, const Math::Matrix43f& at = {})
    {
        auto* object = static_cast<FXSprayObj*>(spray->CreateObject(nullptr, kFXLodHigh));
        if (object != nullptr)
        {
            object->SetTransform(at);
            object->Reset();
        }
        return object;
    }

    // Members are destroyed from the last to the first, so held types would go before the type
    // memory and the pool in any case.
    FXPublishedPool m_objects{2048};
    FXTypeMemory m_types;
    std::vector<FXPtr<FXType>> m_held;
};

TEST(FXSprayCurve, IntegrateTakesTheTrapezoidsOfTheWindow)
{
    TimeVaryingFloat falling;
    falling.SetDefault(50.0f, 0.0f);
    TimeVaryingFloat peak;
    peak.times = {0.0f, 0.5f, 1.0f};
    peak.values = {0.0f, 10.0f, 0.0f};
    TimeVaryingFloat inner;  // keys that do not reach 0 and 1: the end values hold outside
    inner.times = {0.2f, 0.8f};
    inner.values = {4.0f, 2.0f};
    TimeVaryingFloat single;
    single.times = {0.3f};
    single.values = {7.0f};
    const TimeVaryingFloat none;
    struct Case
    {
        const TimeVaryingFloat* curve;
        float a;
        float b;
        float area;
    };
    // For the line from 50 to 0, the window [0, 0.5] has ends 50 and 25, so 37.5 * 0.5 = 18.75.
    // The wrapped window adds 1.5625 for [0.75, 1] and 10.9375 for [0, 0.25]. Equal ends mean no
    // time at all, not a full cycle. The peak shows that inner keys split the window: 7.5 * 0.25
    // on either side gives 3.75, while one trapezoid from end to end would give 2.5.
    const Case cases[] = {
        {&falling, 0.0f, 1.0f, 25.0f},   {&falling, 0.0f, 0.5f, 18.75f},
        {&falling, 0.75f, 0.25f, 12.5f},  // wraps: [0.75, 1] and [0, 0.25]
        {&falling, 0.4f, 0.4f, 0.0f},    {&peak, 0.25f, 0.75f, 3.75f},  // across the middle key
        {&peak, 0.0f, 1.0f, 5.0f},       {&inner, 0.0f, 1.0f, 0.8f + 1.8f + 0.4f},
        {&single, 0.2f, 0.7f, 3.5f},     {&none, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve->Integrate(c.a, c.b), c.area, 1e-4f) << c.a << " to " << c.b;
}

TEST(FXSprayCurve, RandomTimesStayInTheWindowAndOutOfTheGap)
{
    FXRandom().SetSeed(kFXRandomSeed);
    for (int i = 0; i < 500; ++i)
    {
        const float inside = RandomTimeInWindow(0.2f, 0.3f);
        EXPECT_GE(inside, 0.2f);
        EXPECT_LE(inside, 0.3f);
        // A start above the end means a window across the end of the cycle, here 0.2 wide. The
        // upper part stops at 0.9999, so a sample time never reaches 1.
        const float wrapped = RandomTimeInWindow(0.9f, 0.1f);
        EXPECT_TRUE((wrapped >= 0.0f && wrapped < 0.1f) || (wrapped >= 0.9f && wrapped <= 0.9999f))
            << wrapped;
    }
}

TEST(FXSprayFrame, BaseDirectionsAndRotations)
{
    // The rows are the local axes in world space, here a quarter turn about Y. Local X and Z thus
    // differ from the world axes, and a direction taken from the wrong space shows up.
    Math::Matrix43f frame;
    frame.SetRow(0, {0.0f, 0.0f, -1.0f});
    frame.SetRow(1, {0.0f, 1.0f, 0.0f});
    frame.SetRow(2, {1.0f, 0.0f, 0.0f});
    // Local negative Z is row 2 turned round, (-1, 0, 0), while world down ignores the frame. The
    // unknown direction 42 gives the same result as the normal.
    const std::pair<char, Vector3f> cases[] = {
        {FXSprayType::kDirectionNormal, {0, 1, 0}},
        {FXSprayType::kDirectionWorldDown, {0, -1, 0}},
        {FXSprayType::kDirectionLocalPositiveX, {0, 0, -1}},
        {FXSprayType::kDirectionLocalNegativeZ, {-1, 0, 0}},
        {42, {0, 1, 0}},
    };
    for (const auto& [direction, expected] : cases)
        EXPECT_EQ(SprayBaseDirection(direction, frame), expected) << int{direction};

    // A quarter turn about Y takes X to (0, 0, -1); about X then Z the turns follow each other.
    Math::Matrix33f m;
    ApplyRotationXYZ(m, {0.0f, Math::kHalfPi, 0.0f});
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6f);
    Math::Matrix33f turned;
    // Row 1 holds where Y ends up, and this entry depends on the order. With the Z turn first, Y
    // would go to minus X, the X turn would leave it there, and the entry would be 0.
    ApplyRotationXYZ(turned, {Math::kHalfPi, 0.0f, Math::kHalfPi});
    // Y goes to Z under the X turn, Z stays under the Z turn.
    EXPECT_NEAR(turned.m[1][2], 1.0f, 1e-6f);
}

TEST_F(FXSprayTest, TheDefaultCycleEmitsAbout125Particles)
{
    FXSprayType* spray = Spray(Particle());
    FXSprayObj* object = Start(spray);
    ASSERT_NE(object, nullptr);
    object->Update(1.0f / 60.0f, false);
    EXPECT_LE(object->GetEmittedCount(), 1);
    int frames = 1;
    // The bound of 1000 frames, over 16 seconds, turns a spray that never finishes into a failed
    // test instead of a hang.
    while (!object->m_finished && frames < 1000)
    {
        object->Update(1.0f / 60.0f, true);
        ++frames;
    }
    ASSERT_TRUE(object->m_finished);
    // Each step carries its fraction of a particle over to the next. Rounding over many small
    // steps can leave that sum just short of the last whole particle, so 124 is accepted too.
    EXPECT_GE(object->GetEmittedCount(), 124);
    EXPECT_LE(object->GetEmittedCount(), 125);
    // The test particles never finish by themselves, so every one emitted must still be in the
    // list.
    EXPECT_EQ(static_cast<int>(Children(*object).size()), object->GetEmittedCount());
    // Finished, it emits no more while its particles live on.
    const int emitted = object->GetEmittedCount();
    object->Update(0.1f, true);
    EXPECT_EQ(object->GetEmittedCount(), emitted);
    EXPECT_EQ(static_cast<int>(Children(*object).size()), emitted);
    delete object;
}

// The particle scale curve runs from 0 to 1, so every particle's scale is its sample time.
TEST_F(FXSprayTest, ALoopingFrameAcrossTheCycleEndSamplesBothEndsNeverTheGap)
{
    FXSprayType* spray = Spray(Particle());
    spray->m_loop = true;
    spray->m_duration = 1.0f;
    spray->m_rate.SetDefault(100.0f, 100.0f);
    spray->m_particleScale.SetDefault(0.0f, 1.0f);
    FXSprayObj* object = Start(spray);
    object->Update(0.09f, false);
    for (int i = 0; i < 8; ++i) object->Update(0.1f, true);  // age 0.89
    // Clears away the particles of the earlier steps, so that the list afterwards holds just those
    // of the step across the cycle end.
    for (FXObject* child : Children(*object)) delete child;
    const int before = object->GetEmittedCount();
    object->Update(0.2f, true);  // from 0.89 to 0.09
    EXPECT_NEAR(object->GetAge(), 0.09f, 1e-4f);
    // A constant rate of 100 over 0.2 seconds makes 20: about 11 for [0.89, 1] and 9 for [0,
    // 0.09]. The fraction carried in can shift this by one.
    EXPECT_NEAR(object->GetEmittedCount() - before, 20, 1);
    int early = 0;
    int late = 0;
    for (const FXObject* child : Children(*object))
    {
        const float t = child->m_scale;
        // Both ends must be hit. Without the two counts, a spray that sampled only one side of the
        // wrap would pass the range check above.
        EXPECT_TRUE(t < 0.09f + 1e-4f || t >= 0.89f - 1e-4f) << t;
        (t < 0.5f ? early : late) += 1;
    }
    EXPECT_GT(early, 0);
    EXPECT_GT(late, 0);
    EXPECT_FALSE(object->m_finished);
    delete object;
}

TEST_F(FXSprayTest, AConeBelowAHundredthOfARadianLeavesAlongTheBaseDirection)
{
    struct Case
    {
        float degrees;
        bool exact;
    };
    // 0.57 degrees is 0.00995 radians, just under the limit of 0.01, so it still counts as no cone
    // at all.
    for (const Case c : {Case{0.5f, true}, Case{0.57f, true}, Case{30.0f, false}})
    {
        FXSprayType* spray = Spray(Particle());
        spray->m_deviation.SetDefault(c.degrees, c.degrees);
        spray->m_speed.SetDefault(4.0f, 4.0f);
        FXSprayObj* object = Start(spray);
        object->Update(0.2f, false);
        const std::vector<FXObject*> children = Children(*object);
        ASSERT_GE(children.size(), 5u);
        int along = 0;
        for (const FXObject* child : children)
        {
            // Compared exactly on purpose: below the limit the base direction is used as it is,
            // without a rotation that would leave rounding behind.
            if (child->m_velocity == Vector3f{0.0f, 4.0f, 0.0f} &&
                child->m_transform.Row(1) == Vector3f{0.0f, 1.0f, 0.0f})
                ++along;
            EXPECT_NEAR(Math::Length(child->m_velocity), 4.0f, 1e-4f);
        }
        // For the wide cone it is enough that one particle leaves the axis. For the narrow ones
        // all of them must stay on it.
        EXPECT_EQ(along == static_cast<int>(children.size()), c.exact) << c.degrees;
        delete object;
    }
}

TEST_F(FXSprayTest, AnInnerConeWiderThanTheOuterOneGivesTheOuterAngle)
{
    FXSprayType* spray = Spray(Particle());
    spray->m_deviation.SetDefault(60.0f, 60.0f);
    spray->m_innerDeviation.SetDefault(90.0f, 90.0f);
    FXSprayObj* object = Start(spray);
    object->Update(0.2f, false);
    ASSERT_FALSE(Children(*object).empty());
    for (const FXObject* child : Children(*object))
    {
        const Vector3f d = Math::Normalized(child->m_velocity);
        // Deviations are full cone angles, so 60 means 30 degrees from the axis. The inner cone
        // asks for 45, which is more than the outer one allows, and each particle then leaves at
        // exactly the outer 30. The factor turns degrees into radians.
        EXPECT_NEAR(Math::ACosF(d.y), 30.0f * 0.017453292f, 1e-3f);
    }
    delete object;
}

TEST_F(FXSprayTest, AMovingEmitterSpreadsItsBatchAlongThePath)
{
    // 32 particles a second over a cycle of 1 s, at steps of whole binary fractions.
    FXSprayType* spray = Spray(Particle());
    spray->m_duration = 1.0f;
    spray->m_rate.SetDefault(32.0f, 32.0f);
    // Without speed a particle stays where it was emitted, so its position shows its place on the
    // path.
    spray->m_speed.SetDefault(0.0f, 0.0f);
    FXSprayObj* object = Start(spray);
    // Before the first particle the previous position follows the emitter.
    Math::Matrix43f at;
    at.SetRow(3, {10.0f, 0.0f, 0.0f});
    object->SetTransform(at);
    object->Update(1.0f / 64.0f, false);
    EXPECT_EQ(object->GetEmittedCount(), 0);
    // 32 * 1/64 is half a particle: nothing is emitted and the half is kept. The next step adds 2,
    // and of the 2.5 two are emitted and the half is kept again.
    EXPECT_EQ(object->GetRemainder(), 0.5f);
    EXPECT_EQ(object->GetPreviousEmissionPosition(), (Vector3f{10.0f, 0.0f, 0.0f}));
    object->Update(1.0f / 16.0f, true);
    EXPECT_EQ(object->GetEmittedCount(), 2);
    for (FXObject* child : Children(*object)) delete child;
    at.SetRow(3, {14.0f, 0.0f, 0.0f});
    object->SetTransform(at);
    object->Update(1.0f / 8.0f, true);
    std::vector<float> xs;
    for (const FXObject* child : Children(*object)) xs.push_back(child->m_transform.Row(3).x);
    // The step of 1/8 second makes four particles over the way from 10 to 14, one each quarter of
    // it. The last sits at the emitter's new position, and the old one is not used twice. Binary
    // fractions keep the sums exact, so plain equality holds.
    EXPECT_EQ(xs, (std::vector<float>{11.0f, 12.0f, 13.0f, 14.0f}));
    delete object;
}

TEST_F(FXSprayTest, TheEmitterRotationTurnsTheParticlesDirection)
{
    FXSprayType* spray = Spray(Particle());
    spray->m_deviation.SetDefault(0.0f, 0.0f);
    spray->m_speed.SetDefault(3.0f, 3.0f);
    // A quarter turn about Z takes the upward base direction to minus X, so a speed of 3 becomes
    // (-3, 0, 0). The zero deviation keeps random angles out of it.
    spray->m_rotation.SetDefault({0.0f, 0.0f, Math::kHalfPi}, {0.0f, 0.0f, Math::kHalfPi});
    FXSprayObj* object = Start(spray);
    object->Update(0.1f, false);
    ASSERT_FALSE(Children(*object).empty());
    for (const FXObject* child : Children(*object))
    {
        EXPECT_NEAR(child->m_velocity.x, -3.0f, 1e-5f);
        EXPECT_NEAR(child->m_velocity.y, 0.0f, 1e-5f);
        EXPECT_NEAR(child->m_velocity.z, 0.0f, 1e-5f);
    }
    delete object;
}

TEST_F(FXSprayTest, TheOffsetCountsScaleAndLengthAsASum)
{
    FXSprayType* spray = Spray(Particle());
    spray->m_offset.SetDefault({1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    FXSprayObj* object = Start(spray);
    object->Update(0.1f, false);
    Math::Vector3f offset;
    ASSERT_TRUE(object->GetSpan(offset));
    // One for the scale and one for the length add up to 2 along X, where a product would give 1.
    // The emitter stands at the origin, so its frame below shows the same offset as its position.
    EXPECT_EQ(offset, (Vector3f{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(object->ComputeEmitterFrame().Row(3), (Vector3f{2.0f, 0.0f, 0.0f}));
    delete object;
}

TEST_F(FXSprayTest, StartTimeStopLevelAndDrawingOrder)
{
    FXSprayType* spray = Spray(Particle());
    // A random start only for a looping spray.
    spray->m_randomStartTime = true;
    FXSprayObj* plain = Start(spray);
    EXPECT_EQ(plain->GetAge(), 0.0f);
    delete plain;
    spray->m_loop = true;
    FXSprayObj* looping = Start(spray);
    EXPECT_GT(looping->GetAge(), 0.0f);
    // The random start lies strictly inside the cycle, which lasts 5 seconds by default.
    EXPECT_LT(looping->GetAge(), 5.0f);
    delete looping;

    // Stopped: one more step without particles, then finished.
    spray->m_loop = false;
    spray->m_randomStartTime = false;
    FXSprayObj* stopped = Start(spray);
    stopped->Update(0.1f, false);
    const int emitted = stopped->GetEmittedCount();
    stopped->MarkStopped();
    // The stop takes effect in this step, long before the cycle would have ended: the spray
    // finishes at once and the count stays as it was.
    stopped->Update(0.1f, true);
    EXPECT_TRUE(stopped->m_finished);
    EXPECT_EQ(stopped->GetEmittedCount(), emitted);
    delete stopped;

    // A particle type without the spray's level: nothing is made, the position stays.
    FXSprayType* far = Spray(Particle("far", kFXLodLow), "far_spray");
    FXSprayObj* near = Start(far);
    Math::Matrix43f moved;
    moved.SetRow(3, {0.0f, 3.0f, 0.0f});
    near->Update(0.05f, false);
    near->SetTransform(moved);
    near->Update(0.1f, true);
    EXPECT_EQ(near->m_firstChild, nullptr);
    // Unlike a spray that has merely not reached its first whole particle, whose previous position
    // follows the emitter, this one keeps its starting point although it moved to a height of 3.
    EXPECT_EQ(near->GetPreviousEmissionPosition(), (Vector3f{0.0f, 0.0f, 0.0f}));
    delete near;

    for (const bool inverted : {false, true})
    {
        spray->m_invertDrawOrder = inverted;
        FXSprayObj* object = Start(spray);
        object->Update(0.1f, false);
        std::vector<int> made;
        // The children's own order is the reference. The numbers do not start at 1 here, because
        // the type has already made particles for the sprays above, so only their order counts.
        for (const FXObject* child : Children(*object))
            made.push_back(static_cast<const FXTestObject*>(child)->m_id);
        ASSERT_GE(made.size(), 3u);
        FXRecordingContext context;
        object->Render(context);
        if (inverted)
            std::reverse(made.begin(), made.end());
        EXPECT_EQ(context.order, made);
        delete object;
    }
}

TEST_F(FXSprayTest, ASprayOfItselfStopsAtTheDepthBound)
{
    FXSprayType* spray = Spray(nullptr);
    spray->m_particleType = spray;
    spray->m_rate.SetDefault(4.0f, 4.0f);
    spray->m_duration = 1.0f;
    spray->m_loop = true;
    // These questions walk the chain of types, which leads back to the spray itself. They must
    // still return, with a count above 1 and no render pass.
    EXPECT_TRUE(FXTypeLoopsBack(*spray));
    EXPECT_TRUE(spray->IsLooping());
    EXPECT_GT(spray->CountTypes(), 1);
    EXPECT_EQ(spray->GetRenderPassMask(), 0u);
    FXSprayObj* object = Start(spray);
    // Six seconds are six cycles, enough for emitted sprays to emit sprays of their own several
    // levels down.
    for (int i = 0; i < 60; ++i) object->Update(0.1f, i > 0);
    EXPECT_GT(Depth(*object), 2);
    EXPECT_LE(Depth(*object), kFXMaxTypeNesting);
    delete object;
    // Deleting the outermost spray has to give back all the nested ones to the pool as well.
    EXPECT_EQ(m_objects->GetLiveCount(), 0);

    // Through a combo as well.
    FXSprayType* outer = Spray(nullptr, "outer");
    auto* combo = FXType::Create<FXComboType>(m_types, Dictionary::Instance().GetKey("ring"));
    m_held.emplace_back(combo);
    combo->SetSubType(0, outer);
    outer->m_particleType = combo;
    EXPECT_TRUE(FXTypeLoopsBack(*outer));
    // Counted pointers that form a ring would keep the types alive after the fixture lets go of
    // them, so both rings are opened by hand.
    outer->m_particleType = nullptr;
    spray->m_particleType = nullptr;
}

TEST_F(FXSprayTest, CountsTheParticleTypeTwice)
{
    FXSprayType* spray = Spray(Particle());
    const int32_t environment = spray->m_environment->CountTypes();
    // One for the spray itself and two for its particle type, which counts as 1 but is added
    // twice. The environment adds its own count.
    EXPECT_EQ(spray->CountTypes(), 1 + 2 + environment);
    EXPECT_EQ(spray->GetSubType(5), g_named["particle"]);
}

std::vector<uint8_t> WriteFile(FXBase* root)
{
    fs::RamStream stream;
    // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns nothing.
    // The bytes are copied out because the buffer goes with the stream.
    EXPECT_TRUE(stream.Open(256));
    std::string error;
    EXPECT_TRUE(fx::WriteBinaryEffect(stream, root, &error)) << error;
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

FXBase* ReadFile(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    // The stream reads the caller's bytes, which must stay in place until the effect is read. The
    // caller takes over the result, as the test below does with an FXPtr.
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    return fx::ReadBinaryEffect(stream, "spray test");
}

TEST_F(FXSprayTest, LuaTableThenBinaryFileKeepEveryMember)
{
    // Has to exist before the table is loaded: "Particle_Fx" holds only a name, and the lookup can
    // find only types entered in the map.
    Particle("ring");
    const char* text = R"(effect = {
        class = "FXSprayType",
        { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 2 },
        { name = "Emitter_Loop", type = "VARTYPE_BOOL", value = 1 },
        { name = "Emitter_Shape", type = "VARTYPE_INT", value = 7 },
        { name = "Emitter_Direction", type = "VARTYPE_INT", value = 1 },
        { name = "Emit_From_Point", type = "VARTYPE_BOOL", value = 0 },
        { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 30, 1, 10 } },
        { name = "Emitter_Volume", type = "VARTYPE_ARRAY_TIMEVECTOR3",
          value = { entry_00 = { 0, 1, 2, 3 }, entry_01 = { 1, 1, 2, 3 } } },
        { name = "Particle_Fx", type = "VARTYPE_STRING", value = "ring" },
        { name = "LOD", type = "VARTYPE_INT", value = 6 },
    })";
    Velloc state("spray test");
    ASSERT_TRUE(EnterFXLuaTable(state, text, "effect"));
    FXSprayType* spray = Spray(nullptr, "muzzle");
    // With the default curves cleared, the keys checked below can only come from the table.
    spray->m_rate = TimeVaryingFloat();
    spray->m_volume = TimeVaryingVector();
    spray->LoadFromLua(state.GetState());
    EXPECT_EQ(spray->m_duration, 2.0f);
    EXPECT_TRUE(spray->m_loop);
    EXPECT_EQ(spray->m_shape, 7);
    EXPECT_EQ(spray->m_direction, FXSprayType::kDirectionWorldUp);
    EXPECT_FALSE(spray->m_emitFromPoint);
    EXPECT_EQ(spray->GetLod(), 6);
    EXPECT_EQ(spray->m_particleType.Get(), g_named["ring"]);
    // The flat list holds pairs of time and value: 30 at 0 and 10 at 1 give 20 halfway. In the
    // volume each entry is a time followed by three components.
    EXPECT_FLOAT_EQ(spray->m_rate.Evaluate(0.5f), 20.0f);
    EXPECT_EQ(spray->m_volume.Evaluate(0.5f), (Vector3f{1.0f, 2.0f, 3.0f}));
    // Absent keys leave the members alone: the speed keeps its loaded default.
    EXPECT_EQ(spray->m_speed.Evaluate(0.5f), 10.0f);
    ASSERT_TRUE(spray->m_environment);
    EXPECT_STREQ(spray->m_environment->GetName(), "Default");

    const std::vector<uint8_t> bytes = WriteFile(spray);
    FXPtr<FXBase> read = ReadFile(bytes);
    auto* copy = dynamic_cast<FXSprayType*>(read.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "muzzle");
    EXPECT_EQ(copy->m_duration, 2.0f);
    EXPECT_EQ(copy->m_shape, 7);
    EXPECT_EQ(copy->GetLod(), 6);
    // The same object as before, not a copy: the reader finds the particle type again through the
    // lookup.
    EXPECT_EQ(copy->m_particleType.Get(), g_named["ring"]);
    EXPECT_EQ(copy->m_rate.values, spray->m_rate.values);
    EXPECT_EQ(copy->m_volume.values, spray->m_volume.values);
    EXPECT_NE(dynamic_cast<FXSimpleEnvironment*>(copy->m_environment.Get()), nullptr);
    // Writing the copy must repeat the file byte for byte, so a stored member that is lost or
    // changed in reading is noticed even where no check above names it.
    EXPECT_EQ(WriteFile(copy), bytes);
}
}  // namespace

// Rain splashes on an attachment's model: the checks before the mesh protocol and the
// countdown that throttles new splashes, over a recording splash maker.
#include "game/simvis/modelrainsplashes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/materialmanager.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
// Object splashes within 50 units, no rain drop ever falls in a box (so the box always wants
// more), one receiver whose four samples are there once its material is set, splashes per
// object 3.
class RecordingSplashes final : public ra::RainSplashesIntersectionInterface
{
public:
    bool enabled = true;
    // Counts the searches for a receiver. Zero proves that AddModelRainSplashes gave up before it
    // reached the mesh part.
    int32_t receiverCalls = 0;
    // Counts new splashes of both kinds, at a position and at a sample, so the tests need not know
    // which kind was chosen.
    int32_t probes = 0;
    Dictionary::Key material;

    bool AreObjectSplashesEnabled() const override { return enabled; }
    bool AreSplashesEnabled() const override { return enabled; }
    void SetRainDetail(int32_t) override {}
    int32_t GetRainDetail() const override { return 3; }
    void SetMeshRecord(Dictionary::Key key, ra::SplashMeshRecord* record) override
    {
        // The map takes ownership of the record, and a second record for the same key deletes the
        // first.
        m_records[key].reset(record);
    }
    ra::SplashMeshRecord* FindMeshRecord(Dictionary::Key key) const override
    {
        const auto at = m_records.find(key);
        // An unknown key gives null, which FindOrAddReceiver below answers with 0 instead of
        // receiver 1.
        return at != m_records.end() ? at->second.get() : nullptr;
    }
    uint32_t GetPendingCount() const override { return 0; }
    float* GetPendingPosition(uint32_t) override { return nullptr; }
    float* GetPendingNormal(uint32_t) override { return nullptr; }
    void GetPendingSurface(uint32_t, Math::Vector3f&, Math::Vector3f&) const override {}
    void SetPendingMaterial(uint32_t, Dictionary::Key) override {}
    int32_t GetSplashesPerObject() const override { return 3; }
    float GetRequestedParticlesPerObjectFactor() const override { return 1.0f; }
    float GetParticlesPerFramePerObject() const override { return 0.25f; }
    float GetObjectSplashDistance() const override { return 50.0f; }
    // Together with the pending count of 0 this means that no drop is ever found, so the number of
    // splashes in the box stays below the number expected.
    bool BeginGridQuery(const Math::Vector3f&, const Math::Vector3f&) override { return false; }
    bool IsGridQueryDone() const override { return true; }
    bool NextGridQueryItem() override { return false; }
    float* GetQueryPosition() override { return nullptr; }
    float* GetQueryNormal() override { return nullptr; }
    void SetQueryMaterial(Dictionary::Key) override {}
    // Samples exist only for receiver 1 and only after SetReceiverMaterial has been called once;
    // from then on they stay.
    bool HasSamplePoints(int32_t receiver) const override { return receiver == 1 && m_sampled; }
    int32_t FindOrAddReceiver(const ra::SplashMeshRecord* record, const ra::SplashReceiverKey&,
                              int32_t, bool) override
    {
        ++receiverCalls;
        return record != nullptr ? 1 : 0;
    }
    void PlacePendingOnReceiver(uint32_t, int32_t, const Math::Vector3f&) override {}
    void PlacePendingOnReceiverSample(uint32_t, int32_t, const Math::Matrix43f&) override {}
    void PlaceQueryOnReceiver(int32_t, const Math::Vector3f&) override {}
    void PlaceQueryOnReceiverSample(int32_t, const Math::Matrix43f&) override {}
    void AddProbe(int32_t, const Math::Vector3f&) override { ++probes; }
    void AddProbeAtSample(int32_t, const Math::Matrix43f&) override { ++probes; }
    bool SetReceiverMaterial(int32_t, Dictionary::Key key) override
    {
        material = key;
        m_sampled = true;
        return true;
    }
    bool SetReceiverMapped(int32_t, bool) override { return true; }
    bool AddReceiverSample(int32_t, const Math::Vector3f&, Dictionary::Key) override
    {
        return true;
    }
    int32_t GetReceiverSampleCount(int32_t) const override { return 4; }
    const std::vector<Math::Vector3f>* GetReceiverSamples(int32_t, float& weight) const override
    {
        weight = 1.0f;
        return &m_samples;
    }
    void SetReceiverWeight(int32_t, float) override {}

private:
    std::map<Dictionary::Key, std::unique_ptr<ra::SplashMeshRecord>> m_records;
    std::vector<Math::Vector3f> m_samples{4};
    bool m_sampled = false;
};

class ModelRainSplashesTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. The material manager lives inside
        // that span, because the material index is looked up in it.
        Fixture::SetUp();
        ASSERT_TRUE(MaterialManager::Create());
        m_steel = MaterialManager::Instance()->AddMaterial(Dictionary::Instance().GetKey("steel"));
        // The crate: the unit box (so 2 x 2 across x and z), a main mesh group without nodes.
        std::unique_ptr<ra::RenderModel> model = animtest::MakeModel({"DATA:art\\props\\crate"});
        // The group is a member of this fixture, so the model only borrows it.
        model->SetMainMeshGroup(&m_group);
        // The warehouse receives the bare pointer, and from here on the test reaches the model
        // only through the resource.
        Inv::Resource* resource = Inv::Warehouse::Instance().AddResource(
            model.release(), ra::RenderModelTypeInfo::Instance());
        ASSERT_NE(resource, nullptr);
        m_attachment =
            std::make_unique<AnimatorAttachment>(Inv::RefBase(resource), &m_visual.GetDCAContext());
        m_attachment->Init(0.0f, m_visual, true);
        // The expected number of splashes is computed from the size of the box, so without valid
        // bounds the later counts would mean nothing.
        ASSERT_TRUE(m_attachment->GetModelInstance().GetBounds().IsValid());
        // The model's samples, made at the maker's factor.
        auto* record = new ra::SplashMeshRecord;
        // This equals the 1.0 that GetRequestedParticlesPerObjectFactor returns, so the record
        // matches the factor asked for.
        record->factorUsed = 1.0f;
        record->hasSamples = true;
        // The record is filed under the model's name. Under another key the search would return
        // null and no receiver would be found. The splash maker owns the record from here on.
        m_splashes.SetMeshRecord(Dictionary::Instance().GetKey(m_attachment->GetModel().GetName()),
                                 record);
    }
    void TearDown() override
    {
        // The attachment was built from the resource and from the visual's context, so it goes
        // before the base fixture is taken down.
        m_attachment.reset();
        MaterialManager::Destroy();
        Fixture::TearDown();
    }

    // Stands for one frame of one attachment. m_cache carries the countdown from call to call, so
    // the number of calls matters in a test.
    int32_t Add(float distance, int32_t material)
    {
        return AddModelRainSplashes(m_cache, distance, 0, m_visual, *m_attachment, m_splashes,
                                    material, m_attachment->GetRenderTransform());
    }

    ra::MeshGroup m_group;
    AnimatorVisual m_visual{-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u};
    std::unique_ptr<AnimatorAttachment> m_attachment;
    RecordingSplashes m_splashes;
    ra::MeshSplashState m_cache;
    int32_t m_steel = -1;
};

TEST_F(ModelRainSplashesTest, NothingUnlessEveryCheckPasses)
{
    // The unknown index in the cases is m_steel + 5, which could land on a valid one if the
    // registration had failed with a negative result.
    ASSERT_GE(m_steel, 0);
    // Each case breaks one condition and keeps the others valid, so no other check can hide a
    // broken one. The limit of 50 is itself already too far.
    const struct
    {
        const char* what;
        bool enabled;
        float distance;
        int32_t material;
    } cases[] = {
        {"splashes off", false, 10.0f, m_steel},
        {"no material", true, 10.0f, -1},
        {"a material the manager does not hold", true, 10.0f, m_steel + 5},
        {"at the distance limit", true, 50.0f, m_steel},
        {"beyond it", true, 80.0f, m_steel},
    };
    for (const auto& c : cases)
    {
        m_splashes.enabled = c.enabled;
        EXPECT_EQ(Add(c.distance, c.material), 0) << c.what;
        // The counters are not reset between cases, so they must stay at zero through the whole
        // loop.
        EXPECT_EQ(m_splashes.receiverCalls, 0) << c.what;
        EXPECT_EQ(m_splashes.probes, 0) << c.what;
    }
    // A detached attachment has no splashes either.
    m_splashes.enabled = true;
    // Splashes are enabled again and the distance and the material are valid, so the added flag is
    // the only reason left for a refusal. The other flags are kept.
    m_attachment->SetFlags(m_attachment->GetFlags() | AnimatorAttachment::kDetached);
    EXPECT_EQ(Add(10.0f, m_steel), 0);
    EXPECT_EQ(m_splashes.receiverCalls, 0);
}

TEST_F(ModelRainSplashesTest, NewSplashesWaitForTheCountdown)
{
    // No drop lands in the box, 0.25 x 2 x 2 = 1 is expected: one random splash, then the
    // countdown of max(0, 3 - 4 / 2) = 1 frame.
    EXPECT_EQ(Add(10.0f, m_steel), 0);
    // The receiver is given the name key of the material, which the code gets from the index
    // through the material manager.
    EXPECT_EQ(m_splashes.material, Dictionary::Instance().GetKey("steel"));
    EXPECT_EQ(m_splashes.probes, 1);
    EXPECT_EQ(m_cache.countdown, 1);
    // Still fewer than expected, but the countdown runs: nothing added this frame.
    Add(10.0f, m_steel);
    EXPECT_EQ(m_splashes.probes, 1);
    // The second call spends the one frame of waiting: the countdown goes from 1 to 0 without a
    // probe.
    EXPECT_EQ(m_cache.countdown, 0);
    Add(10.0f, m_steel);
    // The countdown has run out and the box is still short of splashes, so the third call adds one
    // more.
    EXPECT_EQ(m_splashes.probes, 2);
    // The receiver is looked up in each of the three calls, also in the one that only counts down.
    EXPECT_EQ(m_splashes.receiverCalls, 3);
}

TEST_F(ModelRainSplashesTest, TheBoxAroundATurnedBoxHoldsItsCorners)
{
    Math::OBBf box;
    box.centre = {1.0f, 2.0f, 3.0f};
    // The box is turned a quarter about y: its first axis, with extent 1, lies along world z, and
    // its third, with extent 3, along negative world x.
    box.axes[0] = {0.0f, 0.0f, 1.0f};
    box.axes[1] = {0.0f, 1.0f, 0.0f};
    box.axes[2] = {-1.0f, 0.0f, 0.0f};
    box.extents[0] = 1.0f;
    box.extents[1] = 2.0f;
    box.extents[2] = 3.0f;
    const Math::AABBf around = SplashBoxAround(box);
    // The half width in x is 3, taken from the third axis, so x runs from 1 - 3 = -2 to 1 + 3 = 4.
    // The negative sign of that axis must not count, or minimum and maximum would swap. In the
    // same way y starts at 2 - 2 = 0 and z ends at 3 + 1 = 4.
    EXPECT_FLOAT_EQ(around.minimum.x, -2.0f);
    EXPECT_FLOAT_EQ(around.maximum.x, 4.0f);
    EXPECT_FLOAT_EQ(around.minimum.y, 0.0f);
    EXPECT_FLOAT_EQ(around.maximum.z, 4.0f);
}
}  // namespace

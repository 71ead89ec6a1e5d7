/*
 * Builds discontinuous animations, which are named lists of segments with start times, and checks
 * what they report. Segments are added first, and Finish then takes their durations from the
 * fixture's data and settles the gap markers and the length. Playback state sits in a separate
 * instance that UpdateInstance moves to a segment or a gap, and the layer queries read it
 * afterwards. The last test checks the same results on definitions that BuildDiscontinuousAnims
 * appends to a model.
 */
#include "shared/renderanim/discontinuousanim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animdatafixture.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/rendermodel.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::AnimData;

using Placed = AnimData::Placed;

std::unique_ptr<ra::DiscontinuousAnim> Build(const AnimData& data,
                                             const std::vector<Placed>& segments)
{
    auto anim = std::make_unique<ra::DiscontinuousAnim>("grp\\combo");
    for (const Placed& placed : segments)
    {
        anim->AddSegment(dca::GetKey(placed.animation), dca::GetKey("grp"), placed.start);
    }
    // Durations come from the data passed here, so Finish follows the last AddSegment.
    anim->Finish(data.Get());
    return anim;
}

// Reduces the markers to (kind, time) pairs so that a whole list can be compared at once. The
// times are compared exactly, so the cases that expect markers use values a float holds exactly.
std::vector<std::pair<int32_t, float>> Markers(const ra::DiscontinuousAnim& anim)
{
    std::vector<std::pair<int32_t, float>> out;
    for (const auto& marker : anim.GetGapMarkers())
    {
        out.emplace_back(marker.kind, marker.time);
    }
    return out;
}
}  // namespace

TEST(DiscontinuousAnim, FinishPlacesGapMarkersAndLength)
{
    const AnimData data({{"grp", {{"a", 1.0f}, {"b", 1.0f}, {"c", 2.0f}}}});
    using M = std::vector<std::pair<int32_t, float>>;
    struct Case
    {
        const char* what;
        std::vector<Placed> segments;
        M markers;
        float length;
        size_t overlapMessages;
    };
    // Kind 0 opens a gap where the previous segment ends and kind 1 closes it where the next one
    // starts: a ends at 1.0 and b starts at 1.5, and the length is 1.5 + 1 = 2.5. In the overlap
    // case a starts at 1.0 while c runs to 2.0, so a is dropped and the gap is measured from c to
    // b.
    const std::vector<Case> cases = {
        {"a gap", {{"a", 0.0f}, {"b", 1.5f}}, M{{0, 1.0f}, {1, 1.5f}}, 2.5f, 0},
        {"under 0.001 apart", {{"a", 0.0f}, {"b", 1.0005f}}, M{}, 2.0005f, 0},
        {"late first segment", {{"a", 0.5f}}, M{{0, 0.0f}, {1, 0.5f}}, 1.5f, 0},
        {"overlap is skipped",
         {{"c", 0.0f}, {"a", 1.0f}, {"b", 2.5f}},
         M{{0, 2.0f}, {1, 2.5f}},
         3.5f,
         1},
    };
    for (const Case& c : cases)
    {
        testsupport::TraceCapture traces("CONTENT -- ");
        const auto anim = Build(data, c.segments);
        EXPECT_EQ(Markers(*anim), c.markers) << c.what;
        EXPECT_FLOAT_EQ(anim->Length(), c.length) << c.what;
        EXPECT_EQ(traces.Count("starts before another is finished"), c.overlapMessages) << c.what;
    }

    // Never finished: length 0.
    EXPECT_EQ(ra::DiscontinuousAnim("x").Length(), 0.0f);

    // A missing member keeps duration 0 and invalid keys, with a message naming it.
    testsupport::TraceCapture traces("CONTENT -- ");
    const auto anim = Build(data, {{"a", 0.0f}, {"zz", 1.0f}});
    EXPECT_EQ(traces.Count("ERROR [1] grp\\combo: Discontinuous anim Missing animation 'zz'"), 1u);
    EXPECT_FALSE(DcaKeyPairDiffers(*anim->GetAnimationKeys(1), ra::keys::kInvalidDcaKeyPair));
    EXPECT_EQ(anim->GetSegments()[1].duration, 0.0f);
    EXPECT_EQ(anim->GetAnimationCount(), 2);
    EXPECT_EQ(anim->GetAnimationKeys(0)->second, dca::GetKey("grp"));
    // Index 2 is one past the last segment and still yields a pointer to an invalid pair, so the
    // result can be dereferenced.
    EXPECT_FALSE(DcaKeyPairDiffers(*anim->GetAnimationKeys(2), ra::keys::kInvalidDcaKeyPair));

    // A negative start is reported and becomes 0.
    ra::DiscontinuousAnim negative("neg");
    // The start is corrected in AddSegment itself, before any Finish.
    negative.AddSegment(dca::GetKey("a"), dca::GetKey("grp"), -0.5f);
    EXPECT_EQ(traces.Count("ERROR [1] neg: Discontinuous animation has invalid play time"), 1u);
    EXPECT_EQ(negative.GetSegments()[0].start, 0.0f);
}

TEST(DiscontinuousAnim, UpdateFindsTheSegmentOrTheGap)
{
    const AnimData data({{"grp", {{"a", 1.0f}, {"b", 1.0f}}}});
    struct Case
    {
        const char* what;
        std::vector<Placed> segments;
        float time;
        bool result;
        int32_t segment;  // -1: none
        bool needsUpdate;
        float layerTime;
    };
    // A time past the end stays in the last segment and is not clamped: 9.0 - 1.5 = 7.5. Time 0.2
    // ahead of a first segment at 0.5 is treated unlike a gap between segments: the update returns
    // false and NeedsUpdate stays false.
    const std::vector<Case> cases = {
        {"in the gap", {{"a", 0.0f}, {"b", 1.5f}}, 1.2f, true, -1, true, 0.0f},
        {"start of b", {{"a", 0.0f}, {"b", 1.5f}}, 1.5f, true, 1, false, 0.0f},
        {"inside a", {{"a", 0.0f}, {"b", 1.5f}}, 0.25f, true, 0, false, 0.25f},
        {"end of a", {{"a", 0.0f}, {"b", 1.0005f}}, 1.0f, true, 0, false, 1.0f},
        {"before the first", {{"a", 0.5f}}, 0.2f, false, -1, false, 0.0f},
        {"negative", {{"a", 0.0f}}, -0.1f, false, -1, false, 0.0f},
        {"beyond the length", {{"a", 0.0f}, {"b", 1.5f}}, 9.0f, true, 1, false, 7.5f},
    };
    for (const Case& c : cases)
    {
        const auto anim = Build(data, c.segments);
        ra::AnimInstance* instance = anim->CreateInstance(nullptr);
        ASSERT_NE(instance, nullptr);
        const auto* state = static_cast<const ra::DiscontinuousAnimInstance*>(instance);
        // A new instance has no segment yet but reports being in one, so index -1 alone does not
        // mean a gap.
        EXPECT_EQ(state->GetSegmentIndex(), -1);
        EXPECT_TRUE(state->IsInSegment());
        EXPECT_EQ(anim->UpdateInstance(c.time, 0.0f, *instance), c.result) << c.what;
        EXPECT_EQ(state->GetSegmentIndex(), c.segment) << c.what;
        EXPECT_EQ(anim->NeedsUpdate(*instance), c.needsUpdate) << c.what;
        // The layer time is measured from the segment's start (the time as given).
        EXPECT_FLOAT_EQ(anim->LayerTime(*instance, 0, c.time), c.layerTime) << c.what;
        const DcaKeyPair* keys = anim->LayerKeys(*instance, 0);
        if (c.segment < 0)
        {
            EXPECT_FALSE(DcaKeyPairDiffers(*keys, ra::keys::kInvalidDcaKeyPair)) << c.what;
        }
        else
        {
            EXPECT_EQ(keys->first, dca::GetKey(c.segments[c.segment].animation)) << c.what;
        }
        size_t bytes = 0;
        EXPECT_EQ(*instance->GetMemoryUsage(&bytes), sizeof(ra::DiscontinuousAnimInstance));
        // EXPECT failures above do not leave the loop body, so the instance is still handed back
        // to the animation that created it.
        anim->ReleaseInstance(instance);
    }
}

TEST(DiscontinuousAnim, BuildAppendsEveryDefinitionToTheModel)
{
    AnimData data({{"grp", {{"a", 1.0f}, {"b", 0.5f}}}, {"other", {{"c", 2.0f}}}});
    data.AddDiscontinuous("grp", "combo", {{"a", 0.0f}, {"b", 2.0f}});
    data.AddDiscontinuous("grp", "single", {{"b", -1.0f}});
    data.AddDiscontinuous("other", "late", {{"c", 1.0f}});
    // A name is cut to 259 characters.
    const std::string longName(300, 'n');
    data.AddDiscontinuous("other", longName.c_str(), {});
    ra::RenderModel model;
    ra::BuildDiscontinuousAnims(model, data.Get());
    const auto& anims = model.GetObjectBag().GetAnims().GetActive();
    ASSERT_EQ(anims.size(), 4u);
    // The limit covers the group prefix too: "other\" takes 6 characters, which leaves 253 of the
    // 300.
    EXPECT_EQ(anims[3].object->GetName(), "other\\" + longName.substr(0, 253));
    EXPECT_EQ(anims[3].object->Length(), 0.0f);
    const std::vector<std::string> names = {"grp\\combo", "grp\\single", "other\\late"};
    const std::vector<float> lengths = {2.5f, 0.5f, 3.0f};
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_TRUE(anims[i].owned);
        EXPECT_EQ(anims[i].object->GetName(), names[i]);
        EXPECT_FLOAT_EQ(anims[i].object->Length(), lengths[i]);
    }
    EXPECT_EQ(anims[2].object->GetAnimationKeys(0)->second, dca::GetKey("other"));
}

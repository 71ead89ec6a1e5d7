#include "shared/renderanim/rainsplashmesh.h"

#include <algorithm>

namespace ra
{
int32_t PlaceRainSplashesOnMesh(RainSplashesIntersectionInterface& splashes,
                                const MeshSplashRequest& request, MeshSplashState& state)
{
    if (!splashes.AreObjectSplashesEnabled() ||
        !(request.cameraDistance < splashes.GetObjectSplashDistance()))
    {
        return 0;
    }
    // 1. The model's record, made empty when it has none yet.
    SplashMeshRecord* record = splashes.FindMeshRecord(request.meshResource);
    if (record == nullptr)
    {
        splashes.SetMeshRecord(request.meshResource, new SplashMeshRecord);
        record = splashes.FindMeshRecord(request.meshResource);
        if (record == nullptr)
        {
            return 0;
        }
    }
    // 2. The mesh's receiver.
    const int32_t receiver =
        splashes.FindOrAddReceiver(record, request.visualKey, request.meshIndex, false);
    if (receiver == 0)
    {
        return 0;
    }
    // 3. Its sample points, once.
    if (!splashes.HasSamplePoints(receiver))
    {
        if (!splashes.SetReceiverMaterial(receiver, request.material))
        {
            return 0;
        }
        const float factor = splashes.GetRequestedParticlesPerObjectFactor();
        if (record->factorUsed >= 0.0f && record->factorUsed != factor &&
            !BuildMeshSplashSamples(*record, request.subMeshes, factor))
        {
            return 0;
        }
        if (!record->hasSamples)
        {
            splashes.SetReceiverMapped(receiver, false);
            return 0;
        }
        // Collected in the model's space (the identity placement): the receiver keeps them
        // there and each landing places them by the object's transform.
        static const RunTimeStruct::Buffer kNoSkinning;
        std::vector<Math::Vector3f> samples;
        const float area = CollectMeshSplashSamples(
            *record, request.meshIndex, Math::Matrix43f::Identity(),
            request.skinning != nullptr ? *request.skinning : kNoSkinning, samples);
        for (const Math::Vector3f& point : samples)
        {
            splashes.AddReceiverSample(receiver, point, request.material);
        }
        splashes.SetReceiverWeight(receiver, area);
    }
    // 4. Nothing to land on.
    float weight = 0.0f;
    splashes.GetReceiverSamples(receiver, weight);
    if (!(weight > 0.0f) || !splashes.HasSamplePoints(receiver))
    {
        splashes.SetReceiverMapped(receiver, false);
        return 0;
    }
    // 5. The pending splashes under the box land on random samples.
    const Math::Vector3f& low = request.worldBox.minimum;
    const Math::Vector3f& high = request.worldBox.maximum;
    int32_t placed = 0;
    for (bool more = splashes.BeginGridQuery(low, high); more && !splashes.IsGridQueryDone();
         more = splashes.NextGridQueryItem())
    {
        const float* at = splashes.GetQueryPosition();
        if (at == nullptr || at[0] < low.x || at[0] > high.x || at[2] < low.z || at[2] > high.z)
        {
            continue;
        }
        splashes.PlaceQueryOnReceiverSample(receiver, request.world);
        ++placed;
    }
    // 6. Fewer than the box asks for: a burst of probes, unless the countdown still runs.
    const float wanted =
        splashes.GetParticlesPerFramePerObject() * (high.x - low.x) * (high.z - low.z);
    if (static_cast<float>(placed) < wanted)
    {
        if (state.countdown > 0)
        {
            --state.countdown;
            return placed;
        }
        const int32_t samples = splashes.GetReceiverSampleCount(receiver);
        for (int32_t count = placed; static_cast<float>(count) < wanted && count < 1024; ++count)
        {
            splashes.AddProbeAtSample(receiver, request.world);
            state.countdown = std::max(splashes.GetSplashesPerObject() - samples / 2, 0);
        }
    }
    return placed;
}
}  // namespace ra

#pragma once

// Where rain splashes land is decided by the surfaces of the world: each frame the terrain
// resolves the pending splashes (those that follow the camera and whose landing point is not
// known) and visible mesh objects register receivers with sample points on their upward
// surfaces, take the pending splashes under their bounds through a grid query and add probes
// from which new splashes are born on them. This is the interface they do it through; the
// rain splash maker implements it. Receiver 0 stands for "no receiver" in every operation.
// Main thread, between the maker's PrepareFrame and Render.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "shared/renderanim/splashsampler.h"

namespace ra
{
// The splash samples of one model (per mesh, per group, a list of sample records), kept by the
// maker under the key of the model's mesh resource name. The id is given by the maker when the
// record is stored and never reused, so receivers can tell records apart after one was replaced.
struct SplashMeshRecord
{
    uint32_t id = 0;
    // The factor the samples were built with; negative: the samples are never rebuilt.
    float factorUsed = 0.0f;
    bool hasSamples = false;
    std::vector<std::vector<std::vector<SplashSampleRecord>>> meshes;
};

// The 16 bytes a visual identifies its receivers by.
using SplashReceiverKey = std::array<uint8_t, 16>;

class RainSplashesIntersectionInterface
{
public:
    virtual ~RainSplashesIntersectionInterface() = default;

    // Levels and switches
    virtual bool AreObjectSplashesEnabled() const = 0;
    virtual bool AreSplashesEnabled() const = 0;
    virtual void SetRainDetail(int32_t level) = 0;
    virtual int32_t GetRainDetail() const = 0;

    // Mesh records (owned by the maker once stored; a replaced record is deleted)
    virtual void SetMeshRecord(Dictionary::Key key, SplashMeshRecord* record) = 0;
    virtual SplashMeshRecord* FindMeshRecord(Dictionary::Key key) const = 0;

    // The pending splashes of this frame
    virtual uint32_t GetPendingCount() const = 0;
    virtual float* GetPendingPosition(uint32_t index) = 0;
    virtual float* GetPendingNormal(uint32_t index) = 0;
    virtual void GetPendingSurface(uint32_t index, Math::Vector3f& position,
                                   Math::Vector3f& normal) const = 0;
    virtual void SetPendingMaterial(uint32_t index, Dictionary::Key material) = 0;

    // Tuning
    virtual int32_t GetSplashesPerObject() const = 0;
    virtual float GetRequestedParticlesPerObjectFactor() const = 0;
    virtual float GetParticlesPerFramePerObject() const = 0;
    virtual float GetObjectSplashDistance() const = 0;

    // Grid query over the pending splashes under a world box
    virtual bool BeginGridQuery(const Math::Vector3f& min, const Math::Vector3f& max) = 0;
    virtual bool IsGridQueryDone() const = 0;
    virtual bool NextGridQueryItem() = 0;
    virtual float* GetQueryPosition() = 0;
    virtual float* GetQueryNormal() = 0;
    virtual void SetQueryMaterial(Dictionary::Key material) = 0;

    // Receivers
    virtual bool HasSamplePoints(int32_t receiver) const = 0;
    virtual int32_t FindOrAddReceiver(const SplashMeshRecord* record, const SplashReceiverKey& key,
                                      int32_t meshIndex, bool force) = 0;
    virtual void PlacePendingOnReceiver(uint32_t index, int32_t receiver,
                                        const Math::Vector3f& position) = 0;
    virtual void PlacePendingOnReceiverSample(uint32_t index, int32_t receiver,
                                              const Math::Matrix43f& transform) = 0;
    virtual void PlaceQueryOnReceiver(int32_t receiver, const Math::Vector3f& position) = 0;
    virtual void PlaceQueryOnReceiverSample(int32_t receiver, const Math::Matrix43f& transform) = 0;
    virtual void AddProbe(int32_t receiver, const Math::Vector3f& position) = 0;
    virtual void AddProbeAtSample(int32_t receiver, const Math::Matrix43f& transform) = 0;
    virtual bool SetReceiverMaterial(int32_t receiver, Dictionary::Key material) = 0;
    virtual bool SetReceiverMapped(int32_t receiver, bool mapped) = 0;
    virtual bool AddReceiverSample(int32_t receiver, const Math::Vector3f& point,
                                   Dictionary::Key material) = 0;
    virtual int32_t GetReceiverSampleCount(int32_t receiver) const = 0;
    virtual const std::vector<Math::Vector3f>* GetReceiverSamples(int32_t receiver,
                                                                  float& weight) const = 0;
    virtual void SetReceiverWeight(int32_t receiver, float weight) = 0;
};

// Mesh sampling helpers of the mesh objects.
// Samples every sub-mesh of every mesh (one group per mesh) with the factor; a record whose
// factor is negative is left alone and answers its has-samples flag. Stores the factor.
bool BuildMeshSplashSamples(SplashMeshRecord& record,
                            const std::vector<std::vector<const TriangleMesh*>>& meshes,
                            float factor);
// The world-space sample points of one mesh, from its first group, kept where the surface
// faces up (normal y at least the sampler's threshold) into `out` (emptied first); the sampler's
// scratch list is emptied before the collection so only this mesh's points are read. Returns
// the covered area, 0 when nothing was collected.
float CollectMeshSplashSamples(const SplashMeshRecord& record, int32_t meshIndex,
                               const Math::Matrix43f& world, const RunTimeStruct::Buffer& skinning,
                               std::vector<Math::Vector3f>& out);
// Appends a sample record to mesh `meshIndex`, group `groupIndex`, growing the lists.
void AddMeshSplashSample(SplashMeshRecord& record, int32_t meshIndex, int32_t groupIndex,
                         SplashSampleRecord sample);
}  // namespace ra

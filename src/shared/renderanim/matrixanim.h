#pragma once

// Matrix animations: up to 30 member animations of the model's animation data, each placed at
// a point of a parameter space of up to three owner variables (dca keys). An instance weighs
// every member by its scaled distance from the owner's current point (1 - distance, not below
// 0; a zero extent weighs 0) and normalises the weights when their sum exceeds 0.001. All
// members play at once, so they must share one length (LinkToModel reports those that do not).
// Stored in model files as the 'MTRX' folder of the 'ANIM' registry (docs/formats/model.md),
// read and written by MatrixAnimLoad. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/dictionary.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/animpools.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"

namespace Havok
{
class HavokAnimator;
}

namespace ra
{
// One member animation: its path, its point and its radius per parameter, and the keys taken
// from the path (file name; last folder).
struct MatrixAnimLayer
{
    std::string path;
    ast::smallvector<float, 3> position;
    ast::smallvector<float, 3> extent;
    DcaKeyPair keys;
};

class MatrixAnimInstance : public AnimInstance
{
public:
    MatrixAnimInstance(size_t layerCount, size_t parameterCount, const dca::Data* owner);

    size_t* GetMemoryUsage(size_t* out) const override;

    const std::vector<float>& GetWeights() const { return m_weights; }

private:
    friend class MatrixAnim;

    std::vector<float> m_weights;                  // one per layer
    ast::smallvector<float, 3> m_parameterValues;  // one per parameter
    const dca::Data* m_owner;
};

class MatrixAnim : public Anim
{
public:
    static constexpr size_t kMaxLayers = 30;
    static constexpr size_t kMaxParameters = 3;

    MatrixAnim() = default;

    // False when there are 3 parameters already or the name gives the invalid key; a new
    // parameter adds coordinate 0 and extent 0 to every layer.
    bool AddParameter(const char* variableName);
    // Copies the layer's path, position and extent with the keys of its path; false when there
    // are 30 layers already or one with the same key pair.
    bool AddLayer(const MatrixAnimLayer& layer);
    // Reads the owner's values; when one changed (or `force`) the weights are computed again.
    // Whether a value changed.
    bool UpdateWeights(MatrixAnimInstance& instance, bool force) const;

    const std::vector<MatrixAnimLayer>& GetLayers() const { return m_layers; }
    const ast::smallvector<dca::Key, 3>& GetParameters() const { return m_parameters; }
    Dictionary::Key GetNameKey() const { return m_nameKey; }

    // Validates every layer's keys against the animation data (a missing member gets the
    // invalid pair and a content message) and settles the length from the members; members of
    // another length (by 0.01 or more) are reported. A length still unset becomes 0.
    void Link(const Havok::HavokAnimator* animationData, const char* modelName);

    // Anim
    void LinkToModel(const RenderModel& model) override;
    float Length() const override { return m_length < 0.0f ? 0.0f : m_length; }
    void GetMemoryUsage(AnimMemoryUsage& out) const override;
    int32_t GetAnimationCount() const override { return static_cast<int32_t>(m_layers.size()); }
    const DcaKeyPair* GetAnimationKeys(int32_t index) const override;
    AnimInstance* CreateInstance(const dca::Data* owner) const override;
    void ReleaseInstance(AnimInstance* instance) const override;
    bool UpdateInstance(float time, float previousTime, AnimInstance& instance) const override;
    float LayerTime(const AnimInstance&, int32_t, float time) const override { return time; }
    int32_t LayerCount() const override { return GetAnimationCount(); }
    const DcaKeyPair* LayerKeys(const AnimInstance&, int32_t layer) const override
    {
        return GetAnimationKeys(layer);
    }
    bool NeedsUpdate(const AnimInstance&) const override { return false; }

protected:
    void OnSetName(const char* name) override;

private:
    Dictionary::Key m_nameKey;
    std::vector<MatrixAnimLayer> m_layers;
    ast::smallvector<dca::Key, 3> m_parameters;
    float m_length = -1.0f;
};

// The 'MTRX' folder (the reader stands before it): a new matrix animation named after the
// folder. Throws on malformed data (nothing is kept).
std::unique_ptr<MatrixAnim> ReadMatrixAnimChunk(fs::Chunky& reader);
// The 'INFO' chunk. A count the chunk's bytes cannot hold throws; refused layers and
// parameters are dropped silently.
void ReadMatrixAnimInfo(fs::Chunky& reader, MatrixAnim& anim);
void WriteMatrixAnimInfo(const MatrixAnim& anim, fs::Chunky& writer);

// The loader of 'MTRX' in the 'ANIM' registry; ra::Startup registers it.
class MatrixAnimLoad : public AnimLoaderRegistry::Loader
{
public:
    uint32_t GetChunkId() const override;
    bool CanSave(const Anim& object) const override;
    std::unique_ptr<Anim> Load(fs::Chunky& reader, ObjectBag& bag) override;
    void Save(fs::Chunky& writer, const Anim& object) override;
};
}  // namespace ra

/*
 * Turns an owner's variables into blend weights for member animations that share one clock, and
 * reads and writes the definition as chunks. A MatrixAnim holds the parameters and layers, while
 * each MatrixAnimInstance holds the owner values last seen and the weights made from them. Reading
 * adds parameters before layers, because a layer keeps coordinates only for the slots that were
 * accepted. Linking then checks the layer keys and settles the common length. Instances take their
 * array sizes from the definition, so its parameters and layers must be complete before
 * CreateInstance.
 */
#include "shared/renderanim/matrixanim.h"

#include <cmath>
#include <stdexcept>

#include "engine/debug/content.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/rendermodel.h"

namespace ra
{
namespace
{
constexpr int kContentModels = 1;
constexpr uint32_t kFolderVersion = 3;
constexpr uint32_t kInfoVersion = 4;
// Longest variable name and animation path kept; a longer one is a read error.
constexpr size_t kMaxTextLength = 1023;
// Smallest layer record: a path length and six floats.
constexpr uint64_t kMinLayerBytes = 4 + 6 * 4;
// Members whose lengths differ by this much or more are reported.
constexpr float kLengthTolerance = 0.01f;

const fs::ChunkId kMatrixAnimId("MTRX");
const fs::ChunkId kInfoId("INFO");

// The owner's value of the variable; 0 when there is no owner or no such variable.
float OwnerValue(const dca::Data* owner, dca::Key key)
{
    float value = 0.0f;
    if (owner != nullptr)
    {
        value = owner->GetVariable(key);
    }
    return value;
}

void ReadBoundedString(fs::ByteStreamAdapter& in, std::string& out, const char* what)
{
    // The limit passed is one above the longest accepted text, so a string of 1024 characters that
    // gets through is still refused below.
    in.ReadString(out, kMaxTextLength + 1);
    if (out.size() > kMaxTextLength)
    {
        throw fs::Chunky::Exception(std::string("Matrix anim ") + what + " is too long");
    }
}
}  // namespace

// Keeps the owner pointer without owning it. UpdateWeights reads through it, so a non-null owner
// must outlive the instance's updates.
MatrixAnimInstance::MatrixAnimInstance(size_t layerCount, size_t parameterCount,
                                       const dca::Data* owner)
    : m_weights(layerCount, 0.0f), m_owner(owner)
{
    m_parameterValues.resize(static_cast<uint32_t>(parameterCount), 0.0f);
}

size_t* MatrixAnimInstance::GetMemoryUsage(size_t* out) const
{
    *out = sizeof(*this) + sizeof(float) * m_weights.size() +
           sizeof(float) * size_t{m_parameterValues.size()};
    return out;
}

void MatrixAnim::OnSetName(const char* name)
{
    m_nameKey = Dictionary::Instance().GetKey(name);
}

bool MatrixAnim::AddParameter(const char* variableName)
{
    if (m_parameters.size() >= kMaxParameters)
    {
        return false;
    }
    const dca::Key key = dca::GetKey(variableName);
    if (key == dca::Key::INVALID)
    {
        return false;
    }
    m_parameters.push_back(key);
    // Layers already present stay at one coordinate per parameter. The 0 extent gives them weight
    // 0, so layers meant to count are added after the parameters.
    for (MatrixAnimLayer& layer : m_layers)
    {
        layer.position.push_back(0.0f);
        layer.extent.push_back(0.0f);
    }
    return true;
}

bool MatrixAnim::AddLayer(const MatrixAnimLayer& layer)
{
    if (m_layers.size() >= kMaxLayers)
    {
        return false;
    }
    // Duplicates are judged by key pair, not by path text: two different paths that give the same
    // keys count as one member, and the second is refused.
    const DcaKeyPair keys = Havok::AnimationKeysFromPath(layer.path.c_str());
    for (const MatrixAnimLayer& existing : m_layers)
    {
        if (existing.keys.first == keys.first && existing.keys.second == keys.second)
        {
            return false;
        }
    }
    MatrixAnimLayer copy = layer;
    copy.keys = keys;
    m_layers.push_back(std::move(copy));
    return true;
}

// Compares the owner's values with those stored in the instance, then rebuilds the weights from
// the stored ones. The result reports a changed value, not a recomputation, so a forced call with
// unchanged values returns false.
bool MatrixAnim::UpdateWeights(MatrixAnimInstance& instance, bool force) const
{
    bool changed = false;
    for (uint32_t i = 0; i < m_parameters.size() && i < instance.m_parameterValues.size(); ++i)
    {
        const float value = OwnerValue(instance.m_owner, m_parameters[i]);
        // Written so that a NaN on either side counts as a change.
        if (!(value == instance.m_parameterValues[i]))
        {
            instance.m_parameterValues[i] = value;
            changed = true;
        }
    }
    if (!changed && !force)
    {
        return false;
    }

    float total = 0.0f;
    for (size_t l = 0; l < m_layers.size() && l < instance.m_weights.size(); ++l)
    {
        const MatrixAnimLayer& layer = m_layers[l];
        float sum = 0.0f;
        bool zeroExtent = false;
        // Sums the squared distances, each measured in units of its extent. With extents 10 and
        // 10, position (0, 0) and owner values (3, 4), the sum is 0.09 + 0.16 = 0.25, its root 0.5
        // and the weight 0.5. Without parameters the sum stays 0 and each layer gets weight 1.
        for (uint32_t i = 0; i < m_parameters.size(); ++i)
        {
            const float extent = i < layer.extent.size() ? layer.extent[i] : 0.0f;
            // Tested before the division below. A coordinate the layer lacks counts as a zero
            // extent too, so one such parameter silences the whole layer.
            if (extent == 0.0f)
            {
                zeroExtent = true;
                break;
            }
            const float position = i < layer.position.size() ? layer.position[i] : 0.0f;
            const float distance = std::fabs(instance.m_parameterValues[i] - position) / extent;
            sum += distance * distance;
        }
        float weight = 0.0f;
        if (!zeroExtent)
        {
            weight = 1.0f - std::sqrt(sum);
            if (weight < 0.0f)
            {
                weight = 0.0f;
            }
        }
        instance.m_weights[l] = weight;
        total += weight;
    }
    // Raw weights 0.5 and 0.25 total 0.75 and become about 0.667 and 0.333. When the owner's point
    // lies outside every layer's reach the total is 0, and the weights are left alone rather than
    // divided by it.
    if (total > 0.001f)
    {
        for (float& weight : instance.m_weights)
        {
            weight /= total;
        }
    }
    return changed;
}

void MatrixAnim::Link(const Havok::HavokAnimator* animationData, const char* modelName)
{
    // A negative length means that no member has set it yet; resetting it here keeps an earlier
    // link from deciding the new length.
    m_length = -1.0f;
    for (MatrixAnimLayer& layer : m_layers)
    {
        // Validation may replace the keys with the invalid pair, so the message needs this copy to
        // name the missing animation.
        const DcaKeyPair kept = layer.keys;
        Havok::ValidateAnimationKeys(animationData, layer.keys);
        if (layer.keys.first == dca::Key::INVALID)
        {
            dbContent::LogMessage(dbContent::MT_Error, kContentModels, GetName(),
                                  "Matrix anim missing animation '%s'", dca::GetString(kept.first));
            // The missing layer stays in the list, which keeps layer indices in step with the
            // instance weights; it only has no say in the length.
            continue;
        }
        const float length = Havok::GetAnimationLength(animationData, layer.keys);
        if (m_length < 0.0f)
        {
            // The first member found sets the reference and later ones never move it. With lengths
            // 2.0, 2.005 and 2.02, the second passes, the third is reported and the length stays
            // 2.0.
            m_length = length;
        }
        else if (std::fabs(length - m_length) >= kLengthTolerance)
        {
            dbContent::LogMessage(dbContent::MT_Error, kContentModels, modelName,
                                  "Matrix anim <%s> with duration <%f> has an animation <%s> "
                                  "with duration <%f> they need to be the same length",
                                  GetName(), static_cast<double>(m_length), layer.path.c_str(),
                                  static_cast<double>(length));
        }
    }
    if (m_length < 0.0f)
    {
        m_length = 0.0f;
    }
}

void MatrixAnim::LinkToModel(const RenderModel& model)
{
    Link(model.GetAnimationData(), model.GetName());
}

void MatrixAnim::GetMemoryUsage(AnimMemoryUsage& out) const
{
    out.name = GetName();
    size_t bytes = sizeof(*this) + sizeof(dca::Key) * size_t{m_parameters.size()};
    for (const MatrixAnimLayer& layer : m_layers)
    {
        bytes += sizeof(layer) + layer.path.capacity() +
                 sizeof(float) * size_t{layer.position.capacity()} +
                 sizeof(float) * size_t{layer.extent.capacity()};
    }
    out.byteCount = bytes;
}

// Never returns null: an index out of range gives the shared invalid pair. Other results point
// into the layer list, so adding a layer can invalidate them.
const DcaKeyPair* MatrixAnim::GetAnimationKeys(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_layers.size())
    {
        return &keys::kInvalidDcaKeyPair;
    }
    return &m_layers[static_cast<size_t>(index)].keys;
}

AnimInstance* MatrixAnim::CreateInstance(const dca::Data* owner) const
{
    auto* instance = new MatrixAnimInstance(m_layers.size(), m_parameters.size(), owner);
    if (instance != nullptr)
    {
        // Forced, because an owner whose values are all 0 matches the freshly zeroed instance and
        // would otherwise leave every weight at 0.
        UpdateWeights(*instance, true);
    }
    return instance;
}

void MatrixAnim::ReleaseInstance(AnimInstance* instance) const
{
    delete instance;
}

bool MatrixAnim::UpdateInstance(float time, float previousTime, AnimInstance& instance) const
{
    // The cast is unchecked, so the instance must be one made by CreateInstance of this class.
    const bool changed = UpdateWeights(static_cast<MatrixAnimInstance&>(instance), false);
    // The pose also depends on time, so a moved clock counts as a change even when the weights
    // stand still.
    return changed || time != previousTime;
}

std::unique_ptr<MatrixAnim> ReadMatrixAnimChunk(fs::Chunky& reader)
{
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk(kMatrixAnimId, kFolderVersion);
    if (folder.GetName().size() > kMaxTextLength)
    {
        throw fs::Chunky::Exception("Matrix anim name is too long");
    }
    // Held by the unique_ptr while reading, so an exception from the INFO chunk frees the
    // half-filled animation.
    auto anim = std::make_unique<MatrixAnim>();
    anim->SetName(folder.GetName().c_str());
    ReadMatrixAnimInfo(reader, *anim);
    reader.PopChunk();
    return anim;
}

void ReadMatrixAnimInfo(fs::Chunky& reader, MatrixAnim& anim)
{
    reader.ReadDataChunk(kInfoId, kInfoVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    // A slot counts when its parameter was taken: the values of a refused one are dropped
    // with it, so that every layer keeps one coordinate per parameter.
    bool used[MatrixAnim::kMaxParameters] = {};
    std::string text;
    // All three slots are present in the chunk, used or not, and each is read in full to keep the
    // stream in step. An unmarked slot never reaches AddParameter.
    for (bool& slotUsed : used)
    {
        const bool marked = in.ReadUInt8() != 0;
        ReadBoundedString(in, text, "variable name");
        (void)in.ReadInt32();
        slotUsed = marked && anim.AddParameter(text.c_str());
    }
    const uint32_t count = reader.ReadCount(kMinLayerBytes, "matrix anim layers");
    for (uint32_t l = 0; l < count; ++l)
    {
        MatrixAnimLayer layer;
        ReadBoundedString(in, layer.path, "path");
        float position[MatrixAnim::kMaxParameters];
        float extent[MatrixAnim::kMaxParameters];
        for (float& value : position)
        {
            value = in.ReadFloat();
        }
        for (float& value : extent)
        {
            value = in.ReadFloat();
        }
        // Packs the accepted slots together: with slots 0 and 2 used, positions 1, 5, 9 are kept
        // as 1, 9, matching the order of the parameters.
        for (size_t i = 0; i < MatrixAnim::kMaxParameters; ++i)
        {
            if (used[i])
            {
                layer.position.push_back(position[i]);
                layer.extent.push_back(extent[i]);
            }
        }
        // A refused layer has already been read completely, so the next record still starts at the
        // right place.
        anim.AddLayer(layer);
    }
    reader.PopChunk();
}

// Mirrors the field order of ReadMatrixAnimInfo, and the two must change together. Parameters fill
// the slots from the front, so ones read from slots 0 and 2 are written to 0 and 1.
void WriteMatrixAnimInfo(const MatrixAnim& anim, fs::Chunky& writer)
{
    writer.WriteDataChunk(kInfoId, kInfoVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    const auto& parameters = anim.GetParameters();
    for (uint32_t i = 0; i < MatrixAnim::kMaxParameters; ++i)
    {
        const bool used = i < parameters.size();
        out.WriteUInt8(used ? 1 : 0);
        out.WriteString(used ? dca::GetString(parameters[i]) : "");
        out.WriteInt32(0);
    }
    out.WriteInt32(static_cast<int32_t>(anim.GetLayers().size()));
    for (const MatrixAnimLayer& layer : anim.GetLayers())
    {
        out.WriteString(layer.path);
        // Unused coordinates are padded with 0, since the reader expects three positions and three
        // extents whatever the parameter count.
        for (uint32_t i = 0; i < MatrixAnim::kMaxParameters; ++i)
        {
            out.WriteFloat(i < parameters.size() && i < layer.position.size() ? layer.position[i]
                                                                              : 0.0f);
        }
        for (uint32_t i = 0; i < MatrixAnim::kMaxParameters; ++i)
        {
            out.WriteFloat(i < parameters.size() && i < layer.extent.size() ? layer.extent[i]
                                                                            : 0.0f);
        }
    }
    writer.PopChunk();
}

uint32_t MatrixAnimLoad::GetChunkId() const
{
    return kMatrixAnimId.Value();
}

bool MatrixAnimLoad::CanSave(const Anim& object) const
{
    return dynamic_cast<const MatrixAnim*>(&object) != nullptr;
}

std::unique_ptr<Anim> MatrixAnimLoad::Load(fs::Chunky& reader, ObjectBag& bag)
{
    (void)bag;
    return ReadMatrixAnimChunk(reader);
}

void MatrixAnimLoad::Save(fs::Chunky& writer, const Anim& object)
{
    // A reference cast throws std::bad_cast for another kind of animation, which CanSave lets a
    // caller rule out first.
    const auto& anim = dynamic_cast<const MatrixAnim&>(object);
    writer.WriteFolderChunkName(kMatrixAnimId, kFolderVersion, anim.GetName());
    WriteMatrixAnimInfo(anim, writer);
    writer.PopChunk();
}
}  // namespace ra

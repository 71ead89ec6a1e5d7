/*
 * Turns a model description into the bytes of a model file and writes that file under a root
 * folder. WriteModel calls BuildModelFile, which calls Build; Build makes the engine's own objects
 * (materials, skeleton, meshes, animations, driving data) with one helper per kind, then hands raw
 * pointers to them to ra::WriteModelFile, which writes into a memory stream. Many helpers look up
 * bones, shapes, groups and materials by name and use the result without a test, so the
 * description must already be checked for names that resolve. Bones keep the description's order
 * throughout, because animation tracks refer to them by index. A fault travels up as a text that
 * gains its context at each step, ending in "model '<name>': ...".
 */
#include "modelbuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/colourpacking.h"
#include "engine/math/obb.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/wholefile.h"
#include "shapebuilder.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/skeleton.h"
#include "shared/renderanim/textureset.h"
#include "shared/renderanim/trianglemesh.h"

namespace modelmake
{
namespace
{
// These are the values of a shader variable's typeCode that the code here tells apart. SetVariable
// writes values for all of them but kTypeTexture, which MakeMaterial demands for a texture entry;
// any other code ends in SetVariable's default case and is refused.
constexpr int32_t kTypeInt = 0;
constexpr int32_t kTypeFloat = 1;
constexpr int32_t kTypeVector2 = 3;
constexpr int32_t kTypeVector3 = 4;
constexpr int32_t kTypeVector4 = 5;
constexpr int32_t kTypeMatrix = 8;
constexpr int32_t kTypeTexture = 9;
constexpr int32_t kTypeBool = 10;

// Two kinds of key are in use and must not be mixed: this one for what the render side names
// (shader variables, bones, markers, tree nodes, meshes), dca::GetKey for actions, events, states,
// conditions and the names inside the animation data.
Dictionary::Key Key(const std::string& text)
{
    return Dictionary::Instance().GetKey(text.c_str());
}

// Gives one key per text in the same order; duplicates stay in.
std::vector<Dictionary::Key> Keys(const std::vector<std::string>& texts)
{
    std::vector<Dictionary::Key> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts)
    {
        keys.push_back(Key(text));
    }
    return keys;
}

// Writes one value into the material's variable of its shader, as the variable's type reads
// it; false with `error` when the value does not fit.
bool SetVariable(ra::Material& material, const VariableDescription& value, std::string& error)
{
    const Dictionary::Key key = Key(value.name);
    const pm::ShaderDatabase::VariableList::Variable* variable =
        material.GetVariables().FindVariable(key);
    // A texture variable is refused here as if it were absent, since textures are set by
    // MakeMaterial from the description's own texture list.
    if (variable == nullptr || variable->typeCode == kTypeTexture)
    {
        error = "shader '" + std::string(material.GetShaderName()) + "' has no value variable '" +
                value.name + "'";
        return false;
    }
    const std::vector<double>& n = value.numbers;
    const bool number = value.kind == VariableDescription::Kind::Number;
    const bool list = value.kind == VariableDescription::Kind::Numbers;
    // Reads number i only when called, so each case below can test the kind and the count first
    // and rely on && to skip the read when they do not fit. The doubles of the description are
    // narrowed to float here.
    const auto f = [&](size_t i) { return static_cast<float>(n[i]); };
    bool written = false;
    std::string expected;
    switch (variable->typeCode)
    {
        case kTypeInt:
            expected = "a whole number";
            // The trip to int32_t and back keeps only whole numbers: 3.0 becomes 3 and compares
            // equal, while 2.5 becomes 2, differs from 2.5 and leaves `written` false.
            if (number && n[0] == static_cast<double>(static_cast<int32_t>(n[0])))
            {
                written = material.SetVariable(key, static_cast<int32_t>(n[0]));
            }
            break;
        case kTypeFloat:
            expected = "a number";
            written = number && material.SetVariable(key, f(0));
            break;
        case kTypeVector2:
            expected = "a list of 2 numbers";
            written =
                list && n.size() == 2 && material.SetVariable(key, Math::Vector2f{f(0), f(1)});
            break;
        case kTypeVector3:
            expected = "a list of 3 numbers";
            written = list && n.size() == 3 &&
                      material.SetVariable(key, Math::Vector3f{f(0), f(1), f(2)});
            break;
        case kTypeVector4:
            expected = "a list of 4 numbers";
            written = list && n.size() == 4 &&
                      material.SetVariable(key, Math::Vector4f{f(0), f(1), f(2), f(3)});
            break;
        case kTypeMatrix:
            expected = "a list of 16 numbers (row by row)";
            if (list && n.size() == 16)
            {
                Math::Matrix4f matrix;
                for (size_t i = 0; i < 16; ++i)
                {
                    // Number i goes to row i / 4, column i % 4: the seventh number, i = 6, lands
                    // in m[1][2].
                    matrix.m[i / 4][i % 4] = f(i);
                }
                written = material.SetVariable(key, matrix);
            }
            break;
        case kTypeBool:
            expected = "true or false";
            written = value.kind == VariableDescription::Kind::Boolean &&
                      material.SetVariable(key, value.boolean);
            break;
        default:
            expected = "nothing (its type holds no value)";
            break;
    }
    // One message serves two failures: a value of the wrong kind or count, and a value of the
    // right form that the material itself did not accept.
    if (!written)
    {
        error = "variable '" + value.name + "' must be " + expected;
    }
    return written;
}

// Textures are set before values, and the first fault ends the work. The half-made material is
// then freed with its unique_ptr, so the caller gets either a complete material or null with
// `error` set.
std::unique_ptr<ra::Material> MakeMaterial(const MaterialDescription& description,
                                           std::string& error)
{
    auto material =
        std::make_unique<ra::Material>(description.name.c_str(), description.shader.c_str());
    if (material->GetShader() == nullptr)
    {
        error = "no shader named '" + description.shader + "'";
        return nullptr;
    }
    for (const auto& [variable, textureName] : description.textures)
    {
        const pm::ShaderDatabase::VariableList::Variable* found =
            material->GetVariables().FindVariable(Key(variable));
        // The mirror of the test in SetVariable: a name listed under the textures must belong to a
        // texture variable, not to a number, vector or matrix.
        if (found == nullptr || found->typeCode != kTypeTexture)
        {
            error =
                "shader '" + description.shader + "' has no texture variable '" + variable + "'";
            return nullptr;
        }
        const Inv::RefBase texture(Inv::Warehouse::Instance().GetResource(
            textureName.c_str(), ra::TextureSetTypeInfo::Instance(),
            Inv::Warehouse::kGetImmediate));
        // A reference can be valid and still stand for the default resource, so both tests are
        // needed. Without the second, a misspelt texture name would pass and the model would be
        // built with the default in its place.
        if (!texture.IsValid() || texture.IsDefault())
        {
            error = "texture '" + variable + "': the texture set '";
            error += textureName;
            error += "' does not load (no .dds, .tga or .png of that name under the data root)";
            return nullptr;
        }
        material->SetTexture(Key(variable), texture);
    }
    for (const VariableDescription& value : description.variables)
    {
        if (!SetVariable(*material, value, error))
        {
            return nullptr;
        }
    }
    return material;
}

// Position, normal and one UV set, interleaved in that order; a skinned shape adds its blend
// indices (influence j in byte j) and weights (packed as Math::PackWeights255 packs them: weight
// j in byte 2, 1, 0, 3 for j = 0 to 3), as the skinning reads them.
std::unique_ptr<pm::VertexBuffer> MakeVertexSet(const ShapeGeometry& geometry,
                                                const std::vector<SkinInfluence>& skin)
{
    std::vector<pm::VertexElement> elements = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementNormal, pm::kDataFloat3, 0},
        {pm::kElementTexCoord0, pm::kDataFloat2, 0},
    };
    // The blend bytes are worked out once, because every vertex of a skinned shape gets the same
    // influences with the same weights; the vertex loop only copies them.
    uint8_t blendIndices[4] = {0, 0, 0, 0};
    uint8_t blendWeights[4] = {0, 0, 0, 0};
    if (!skin.empty())
    {
        elements.push_back({pm::kElementBlendIndices, pm::kDataBytes4, 0});
        elements.push_back({pm::kElementBlendWeights, pm::kDataBytes4, 0});
        float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The four bytes hold at most four influences. Index j is the position in the skin list,
        // which is also the position of the bone record MakePart adds, and not the bone's index in
        // the skeleton. Unfilled slots keep index 0 with weight 0.
        for (size_t j = 0; j < skin.size() && j < 4; ++j)
        {
            blendIndices[j] = static_cast<uint8_t>(j);
            weights[j] = skin[j].weight;
        }
        const Math::Colour packed =
            Math::PackWeights255(weights[0], weights[1], weights[2], weights[3]);
        // The bytes are listed one by one so that their order in the vertex does not hang on how
        // Math::Colour lays out its members. With two influences of 0.75 and 0.25, the first
        // weight ends up in byte 2 (red) and the second in byte 1 (green).
        const uint8_t bytes[4] = {packed.blue, packed.green, packed.red, packed.alpha};
        std::memcpy(blendWeights, bytes, sizeof bytes);
    }
    auto vertices =
        pm::VertexBuffer::Create(elements, static_cast<int32_t>(geometry.positions.size()));
    pm::Texture::LockResult lock;
    // The null test has to come first, since the lock is taken on the buffer itself. Either
    // failure gives null, which MakePart reports with the shape's name.
    if (vertices == nullptr || !vertices->LockAll(lock))
    {
        return nullptr;
    }
    // Stride and element offsets are asked of the buffer and not computed here, so the loop stays
    // right if the element list above changes. The elements themselves take 12 + 12 + 8 = 32
    // bytes, and a skin adds 4 + 4.
    const size_t stride = static_cast<size_t>(vertices->GetStride());
    const auto offset = [&](int32_t kind)
    { return static_cast<size_t>(vertices->GetElementOffset(kind, 0)); };
    uint8_t* bytes = static_cast<uint8_t*>(lock.data);
    // The loop counts positions but also reads normals and uvs at the same index, so BuildShape
    // must deliver all three lists with equal length.
    for (size_t i = 0; i < geometry.positions.size(); ++i)
    {
        uint8_t* vertex = bytes + i * stride;
        // The components go through plain float arrays so that exactly 12, 12 and 8 bytes are
        // copied, whatever the size of the vector types, and memcpy asks no alignment of the
        // target.
        const float position[3] = {geometry.positions[i].x, geometry.positions[i].y,
                                   geometry.positions[i].z};
        const float normal[3] = {geometry.normals[i].x, geometry.normals[i].y,
                                 geometry.normals[i].z};
        const float uv[2] = {geometry.uvs[i].x, geometry.uvs[i].y};
        std::memcpy(vertex + offset(pm::kElementPosition), position, sizeof position);
        std::memcpy(vertex + offset(pm::kElementNormal), normal, sizeof normal);
        std::memcpy(vertex + offset(pm::kElementTexCoord0), uv, sizeof uv);
        if (!skin.empty())
        {
            std::memcpy(vertex + offset(pm::kElementBlendIndices), blendIndices,
                        sizeof blendIndices);
            std::memcpy(vertex + offset(pm::kElementBlendWeights), blendWeights,
                        sizeof blendWeights);
        }
    }
    vertices->Unlock();
    return vertices;
}

std::unique_ptr<pm::IndexBuffer> MakeIndexSet(const ShapeGeometry& geometry)
{
    auto indices = pm::IndexBuffer::Create(static_cast<int32_t>(geometry.indices.size()));
    pm::Texture::LockResult lock;
    if (indices == nullptr || !indices->Lock(lock))
    {
        return nullptr;
    }
    // Indices are copied as 16-bit values, so 36 of them make 72 bytes and a shape can address
    // vertices 0 to 65535 at most.
    std::memcpy(lock.data, geometry.indices.data(), geometry.indices.size() * sizeof(uint16_t));
    indices->Unlock();
    return indices;
}

// The box that holds every position (moved by `space`), axis-aligned.
Math::OBBf BoundsOf(const ShapeGeometry& geometry,
                    const Math::Matrix43f& space = Math::Matrix43f::Identity())
{
    // The search starts from the first moved point and not from zero, because a box grown from
    // zero would take in the origin even when the shape lies far from it. It needs at least one
    // position: front() of an empty list is undefined.
    Math::Vector3f low = Math::TransformPoint43(geometry.positions.front(), space);
    Math::Vector3f high = low;
    for (const Math::Vector3f& position : geometry.positions)
    {
        const Math::Vector3f p = Math::TransformPoint43(position, space);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    Math::OBBf box;
    box.centre = {0.5f * (low.x + high.x), 0.5f * (low.y + high.y), 0.5f * (low.z + high.z)};
    // Extents are half sizes measured from the centre: x from 2 to 6 gives centre 4 and extent 2.
    // Only centre and extents are set, so the box's axes stay as OBBf makes them.
    box.extents[0] = 0.5f * (high.x - low.x);
    box.extents[1] = 0.5f * (high.y - low.y);
    box.extents[2] = 0.5f * (high.z - low.z);
    return box;
}

// A skinned part keeps one bone record per influence, in the skin's order (the blend index):
// the bone's rest world transform, its inverse as the bind matrix and the box of the part's
// vertices in the bone's own space.
std::unique_ptr<ra::TriangleMesh> MakePart(const std::string& name, const ShapeDescription& shape,
                                           ra::Material* material, const ra::Skeleton* skeleton,
                                           std::string& error)
{
    const ShapeGeometry geometry = BuildShape(shape);
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName(name.c_str());
    // The records must be added in skin order, since the blend indices written by MakeVertexSet
    // count along this same list. An unskinned shape adds none, and only then may `skeleton` be
    // null.
    for (const SkinInfluence& influence : shape.skin)
    {
        // The bone is used without a test, so each influence must name a bone of the model. Its
        // world transforms must be ready too, which MakeSkeleton sees to before it returns.
        const ra::Bone* bone = skeleton->FindBone(Key(influence.bone));
        ra::TriangleMesh::BoneRecord record;
        record.referenceTransform = bone->GetWorldTransform();
        record.inverseBind = bone->GetInverseWorldTransform();
        // The inverse bind matrix carries the vertices from model space into the bone's space. All
        // vertices count for each bone, because every vertex carries every influence.
        record.bounds.Set(BoundsOf(geometry, record.inverseBind));
        ra::MakeBoneKeys(bone->GetName(), record.nameKey, record.matrixKey);
        mesh->GetBones().push_back(record);
    }
    auto vertices = MakeVertexSet(geometry, shape.skin);
    auto indices = MakeIndexSet(geometry);
    if (vertices == nullptr || indices == nullptr)
    {
        error = "shape '" + shape.name + "': its vertex or index set cannot be made";
        return nullptr;
    }
    mesh->SetVertexSet(std::move(vertices));
    mesh->SetIndexSet(std::move(indices));
    // The mesh gets a plain pointer; the material stays owned by the list in Build, which outlives
    // the mesh's use by the writer.
    mesh->SetMaterial(0, material);
    // With no `space` given the box is taken in the shape's own coordinates, unlike the boxes of
    // the bone records.
    mesh->GetMeshBounds().Set(BoundsOf(geometry));
    return mesh;
}

ra::CustomAttribute MakeAttribute(const AttributeDescription& description)
{
    std::string lower = description.name;
    // Attribute names are keyed in lower case, so "FadeDistance" and "fadedistance" give the same
    // key. The lambda takes unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold. A text value, in contrast, keeps its case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ra::CustomAttribute attribute;
    attribute.name = Key(lower);
    // Reads a number only when called, so the Bool and Text cases never touch `numbers`. The
    // numeric cases expect as many numbers as their type has components.
    const auto f = [&](size_t i) { return static_cast<float>(description.numbers[i]); };
    switch (description.type)
    {
        case AttributeDescription::Type::Int:
            attribute.SetInt(static_cast<int32_t>(description.numbers[0]));
            break;
        case AttributeDescription::Type::Float:
            attribute.SetFloat(f(0));
            break;
        case AttributeDescription::Type::Bool:
            attribute.SetBool(description.boolean);
            break;
        case AttributeDescription::Type::Text:
            attribute.SetKey(Key(description.text));
            break;
        case AttributeDescription::Type::Vector2:
            attribute.SetVector2({f(0), f(1)});
            break;
        case AttributeDescription::Type::Vector3:
            attribute.SetVector3({f(0), f(1), f(2)});
            break;
        case AttributeDescription::Type::Vector4:
            attribute.SetVector4({f(0), f(1), f(2), f(3)});
            break;
    }
    return attribute;
}

// Shared by bones and markers, so that both read a described rotation and position in the same
// way.
Math::Matrix43f FrameMatrix(const FrameDescription& frame)
{
    return Math::Matrix43FromQuaternion(frame.rotation, frame.position);
}

std::unique_ptr<ra::Skeleton> MakeSkeleton(const ModelDescription& model)
{
    auto skeleton = std::make_unique<ra::Skeleton>();
    for (const BoneDescription& description : model.bones)
    {
        // A bone without a parent gets -1. Otherwise the parent's index in model.bones is also its
        // index in the skeleton, because bones are added in the list's order: with "hip" first and
        // "knee" under it, the knee's parent is 0.
        const int32_t parent =
            description.parent.empty() ? -1 : model.FindBoneIndex(description.parent);
        ra::Bone& bone = skeleton->AddBone(Key(description.name), parent);
        bone.SetLocalTransform(FrameMatrix(description.rest));
    }
    // World transforms depend on the parents' local ones, so they are computed once all bones are
    // in. MakePart takes its bind matrices from them.
    skeleton->ComputeWorldTransforms();
    return skeleton;
}

std::vector<ra::Marker> MakeMarkers(const ModelDescription& model)
{
    std::vector<ra::Marker> markers(model.markers.size());
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i].name = Key(model.markers[i].name);
        // A marker without a bone gets the invalid key, which sets it apart from one that hangs on
        // a named bone.
        markers[i].parentName =
            model.markers[i].bone.empty() ? Dictionary::Key::INVALID : Key(model.markers[i].bone);
        markers[i].transform = FrameMatrix(model.markers[i].frame);
    }
    return markers;
}

// Members are stored as keys of their names and are not looked up among the markers here.
std::vector<ra::MarkerGroup> MakeMarkerGroups(const ModelDescription& model)
{
    std::vector<ra::MarkerGroup> groups;
    for (const MarkerGroupDescription& description : model.markerGroups)
    {
        ra::MarkerGroup& group = groups.emplace_back();
        group.name = Key(description.name);
        group.members = Keys(description.members);
    }
    return groups;
}

// One key-framed animation at 30 keys a second: keys 0 to round(length x 30), key f sampled at
// f / 30 s (the last at most at the length), one track per described track.
Havok::Animation MakeAnimation(const ModelDescription& model,
                               const AnimationDescription& description)
{
    Havok::Animation animation;
    animation.name = dca::GetKey(description.name);
    animation.length = description.length;
    // The 1 added counts the key at time 0: a length of 1 s gives 31 keys, numbered 0 to 30.
    animation.frameCount =
        static_cast<uint32_t>(std::lround(description.length * Havok::kKeyFrameRate)) + 1;
    for (const TrackDescription& track : description.tracks)
    {
        // The order of the tracks fixes both this table and the keys below, so entry t here names
        // the bone of the t-th key of each frame. Each track's bone must exist in the model.
        animation.trackToBone.push_back(static_cast<uint16_t>(model.FindBoneIndex(track.bone)));
    }
    for (uint32_t frame = 0; frame < animation.frameCount; ++frame)
    {
        // Rounding can put the last key past the end, hence the limit. A length of 0.52 s gives
        // 15.6, rounded to 16, and key 16 would fall at 0.533 s; it is sampled at 0.52 s instead.
        // A length of 0.51 s rounds to 15 and its last key stays at 0.5 s.
        const float time =
            std::min(static_cast<float>(frame) / Havok::kKeyFrameRate, description.length);
        for (const TrackDescription& track : description.tracks)
        {
            const BoneDescription& bone =
                model.bones[static_cast<size_t>(model.FindBoneIndex(track.bone))];
            const FrameDescription sampled = SampleTrack(track, bone.rest, time);
            // Keys lie frame by frame, with all tracks of one frame together: key (frame, track)
            // is at frame * track count + track, so with 3 tracks the key of frame 2, track 1 is
            // number 7.
            animation.keys.push_back({sampled.rotation, sampled.position});
        }
    }
    return animation;
}

// The model's animation data: one group of its key-framed animations and one of its
// discontinuous definitions, both under the model's animation group key.
std::unique_ptr<Havok::HavokAnimator> MakeAnimator(const ModelDescription& model)
{
    auto animator = std::make_unique<Havok::HavokAnimator>(model.GetModelName().c_str());
    const dca::Key group = dca::GetKey(model.GetAnimationGroup());
    // A group is added only when it will have content, so a model with one kind of animation gets
    // no empty group of the other kind.
    if (!model.animations.empty())
    {
        Havok::AnimationGroup& animations = animator->EditGroups().emplace_back();
        animations.group = group;
        for (const AnimationDescription& description : model.animations)
        {
            animations.animations.push_back(MakeAnimation(model, description));
        }
    }
    if (!model.discontinuousAnimations.empty())
    {
        Havok::DiscontinuousGroup& definitions = animator->EditDiscontinuousGroups().emplace_back();
        definitions.group = group;
        for (const DiscontinuousDescription& description : model.discontinuousAnimations)
        {
            Havok::DiscontinuousDefinition& definition = definitions.definitions.emplace_back();
            definition.name = dca::GetKey(description.name);
            for (const DiscontinuousDescription::Entry& entry : description.entries)
            {
                definition.entries.push_back({dca::GetKey(entry.animation), entry.start});
            }
        }
    }
    for (const RagdollRecordDescription& record : model.ragdolls)
    {
        animator->SetRagdollRecord(dca::GetKey(record.name), {dca::GetKey(record.ragdoll),
                                                              static_cast<uint8_t>(record.flag)});
    }
    // Sorting comes after all groups, definitions and ragdoll records are in; anything added later
    // would stand outside the sorted order.
    animator->SortTables();
    return animator;
}

std::vector<std::unique_ptr<ra::MatrixAnim>> MakeMatrixAnims(const ModelDescription& model)
{
    std::vector<std::unique_ptr<ra::MatrixAnim>> anims;
    for (const MatrixAnimationDescription& description : model.matrixAnimations)
    {
        auto anim = std::make_unique<ra::MatrixAnim>();
        anim->SetName(description.name.c_str());
        for (const std::string& parameter : description.parameters)
        {
            anim->AddParameter(parameter.c_str());
        }
        for (const MatrixAnimationDescription::Layer& layer : description.layers)
        {
            ra::MatrixAnimLayer entry;
            entry.path = model.GetAnimationPath(layer.animation);
            // Position and extent are parallel lists, and the loop counts by position, so the
            // layer must hold an extent for each position.
            for (size_t i = 0; i < layer.position.size(); ++i)
            {
                entry.position.push_back(layer.position[i]);
                entry.extent.push_back(layer.extent[i]);
            }
            anim->AddLayer(entry);
        }
        anims.push_back(std::move(anim));
    }
    return anims;
}

// MakeCondition and MakeMotionTree turn these enums into the engine's numbers by a plain cast. The
// checks stop the build when one of the named values drifts apart; values not named here must be
// kept in step by hand.
static_assert(static_cast<int32_t>(ConditionTest::Op::Equal) ==
              static_cast<int32_t>(dca::CompareOp::Equal));
static_assert(static_cast<int32_t>(ConditionTest::Op::GreaterEqual) ==
              static_cast<int32_t>(dca::CompareOp::GreaterEqual));
static_assert(static_cast<int32_t>(TransitionDescription::Kind::Anim) == ra::MotionTree::kAnim);
static_assert(static_cast<int32_t>(TransitionDescription::Kind::SmoothStep) ==
              ra::MotionTree::kSmoothStep);

// Serves behaviours, tree nodes, transitions, events and mesh selectors alike. Tests keep their
// order and their group number, and an empty description gives a condition with no tests in it.
dca::ConditionBP MakeCondition(const ConditionDescription& description)
{
    dca::ConditionBP condition;
    for (const ConditionTest& test : description)
    {
        dca::SubCondition sub;
        sub.group = test.group;
        sub.name = dca::GetKey(test.variable);
        // Each kind fills only the fields it needs: a comparison its value and operator, a state
        // the value it is tested against, an event nothing beyond its name. The other fields keep
        // the defaults of SubCondition.
        switch (test.kind)
        {
            case ConditionTest::Kind::Variable:
                sub.type = dca::SubConditionType::VariableCompare;
                sub.value = test.value;
                sub.op = static_cast<int32_t>(test.op);  // ConditionTest::Op follows CompareOp
                break;
            case ConditionTest::Kind::State:
                sub.type = dca::SubConditionType::State;
                sub.stateValue = dca::GetKey(test.stateValue);
                break;
            case ConditionTest::Kind::Event:
                sub.type = dca::SubConditionType::Event;
                break;
        }
        condition.push_back(sub);
    }
    return condition;
}

// The data (events, states, variables), the actions, the start keys and the behaviours of the
// model.
struct DrivingData
{
    dca::DataBP data;
    dca::ActionContainer actions;
    std::vector<dca::Key> startKeys;
    dca::BehaviourBPContainer behaviours;
};

DrivingData MakeDrivingData(const ModelDescription& model)
{
    DrivingData driving;
    for (const std::string& event : model.dcaEvents)
    {
        driving.data.AddEvent(dca::GetKey(event));
    }
    for (const DataStateDescription& state : model.states)
    {
        const dca::Key name = dca::GetKey(state.name);
        for (const std::string& value : state.values)
        {
            driving.data.AddStateValue(name, dca::GetKey(value));
        }
        // The default is set after the state's values have been added under the same name key.
        driving.data.SetStateDefault(name, dca::GetKey(state.defaultValue));
    }
    for (const DataVariableDescription& variable : model.variables)
    {
        const int32_t index = driving.data.AddVariable(dca::GetKey(variable.name));
        // The reference is filled at once and dropped before the next AddVariable, so it does not
        // matter whether adding a variable moves the earlier ones.
        dca::DataBP::Variable& declaration = driving.data.GetVariable(static_cast<size_t>(index));
        declaration.defaultValue = variable.defaultValue;
        declaration.minimum = variable.minimum;
        declaration.maximum = variable.maximum;
        declaration.wraps = variable.wraps;
    }
    for (const ActionDescription& description : model.actions)
    {
        dca::Action action;
        action.name = dca::GetKey(description.name);
        for (const ActionDescription::Command& command : description.commands)
        {
            // The file keeps each argument under its name; the game's reader puts it at its
            // blueprint's position of that name.
            auto bp = std::make_shared<CommandBP>();
            bp->name = command.command;
            dca::ActionCommand& entry = action.commands.emplace_back();
            for (const auto& [name, value] : command.arguments)
            {
                // Parameters and arguments grow together, so the argument at position i always
                // belongs to the parameter name at position i. Adding to one list without the
                // other would shift every later pair.
                CommandParameterBP& parameter = bp->parameters.emplace_back();
                parameter.name = name;
                dca::ActionCommand::Argument& argument = entry.arguments.emplace_back();
                argument.value = dca::GetKey(value);
                // A leading '%' marks a value taken from a variable. For "%speed" the argument's
                // value is the key of the whole text "%speed", and its variable is the key of
                // "speed"; a value without the sign leaves `variable` unset.
                if (!value.empty() && value.front() == '%')
                {
                    argument.variable = dca::GetKey(value.substr(1));
                }
            }
            entry.bp = std::move(bp);
        }
        driving.actions.Add(action);
    }
    for (const std::string& name : model.startActions)
    {
        driving.startKeys.push_back(dca::GetKey(name));
    }
    for (const BehaviourDescription& description : model.behaviours)
    {
        dca::BehaviourBP behaviour;
        behaviour.name = description.name;
        behaviour.condition = MakeCondition(description.when);
        behaviour.enterAction = dca::GetKey(description.enter);
        behaviour.exitAction = dca::GetKey(description.exit);
        driving.behaviours.Add(behaviour);
    }
    return driving;
}

// Calls itself for the children, so the tree takes the shape of the description, with children in
// their listed order. Name, mark, weight and condition are set for every kind of node.
ra::MotionTreeNode MakeMotionNode(const ModelDescription& model,
                                  const MotionNodeDescription& description)
{
    ra::MotionTreeNode node;
    node.name = Key(description.name);
    node.marked = description.marked;
    node.weight = description.weight;
    node.condition = MakeCondition(description.when);
    switch (description.kind)
    {
        case MotionNodeDescription::Kind::Motion:
            node.kind = ra::MotionTreeNode::kMotion;
            node.motion.SetMotionName(model.GetMotionName(description.motion).c_str());
            // The mode is passed on as its number, so the values of MotionNodeDescription::Mode
            // have to agree with the play modes the motion uses.
            node.motion.playMode = static_cast<int32_t>(description.mode);
            node.motion.speed = description.speed;
            break;
        case MotionNodeDescription::Kind::Group:
            node.kind = ra::MotionTreeNode::kGroup;
            break;
        case MotionNodeDescription::Kind::Random:
            node.kind = ra::MotionTreeNode::kRandom;
            break;
    }
    for (const MotionNodeDescription& child : description.children)
    {
        node.AppendChild(MakeMotionNode(model, child));
    }
    return node;
}

std::unique_ptr<ra::MotionTree> MakeMotionTree(const ModelDescription& model)
{
    auto tree = std::make_unique<ra::MotionTree>();
    // The described top-level nodes hang under one root that is made here and gets no name, weight
    // or condition from the description.
    ra::MotionTreeNode root;
    for (const MotionNodeDescription& node : model.motionNodes)
    {
        root.AppendChild(MakeMotionNode(model, node));
    }
    tree->SetHierarchy(root);
    for (const TransitionDescription& description : model.transitions)
    {
        ra::MotionTree::TransitionInfo transition;
        transition.kind = static_cast<int32_t>(description.kind);
        transition.time = description.time;
        transition.secondTime = description.secondTime;
        transition.sync = description.sync;
        // A transition motion is optional; without one, `transition.motion` stays as constructed.
        // When given, it is set to play once.
        if (!description.motion.empty())
        {
            transition.motion.SetMotionName(model.GetMotionName(description.motion).c_str());
            transition.motion.playMode = static_cast<int32_t>(MotionNodeDescription::Mode::Once);
        }
        transition.fromNode = Key(description.from);
        transition.toNode = Key(description.to);
        transition.condition = MakeCondition(description.when);
        tree->AddTransition(transition);
    }
    return tree;
}

ra::AnimEventMap MakeEvents(const ModelDescription& model)
{
    ra::AnimEventMap events;
    for (const EventDescription& description : model.events)
    {
        ra::AnimEvent event;
        // The event is filed under the full motion name from GetMotionName, the same form
        // MakeMotionNode gives its motions, and not under the short name in the description.
        event.name = Key(model.GetMotionName(description.animation));
        event.time = description.time;
        event.action = dca::GetKey(description.action);
        event.condition = MakeCondition(description.when);
        ra::AddAnimEvent(events, event);
    }
    return events;
}

// Each selector lists its nodes: the names of their meshes (mesh model groups), which the main
// mesh group answers as its sub-mesh names.
std::vector<ra::MeshSelectorEntry> MakeMeshSelectors(const ModelDescription& model)
{
    std::vector<ra::MeshSelectorEntry> selectors;
    for (const MeshSelectorDescription& description : model.meshSelectors)
    {
        // The reference is good only until the next emplace_back, which may move the entries, so
        // each entry is filled completely within its own turn.
        ra::MeshSelectorEntry& entry = selectors.emplace_back();
        entry.name = Key(description.name);
        entry.conditions = MakeCondition(description.when);
        entry.meshNames = Keys(description.nodes);
    }
    return selectors;
}

// Needs a checked description, since lookups of groups, shapes and materials are used without a
// test. `bytes` is assigned only at the very end, so a false answer leaves it as it was.
bool Build(const ModelDescription& model, std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<std::unique_ptr<ra::Material>> materials;
    for (const MaterialDescription& description : model.materials)
    {
        std::string why;
        materials.push_back(MakeMaterial(description, why));
        if (materials.back() == nullptr)
        {
            error = "material '" + description.name + "': " + why;
            return false;
        }
    }
    const std::unique_ptr<ra::Skeleton> skeleton =
        model.bones.empty() ? nullptr : MakeSkeleton(model);
    const auto materialNamed = [&](const std::string& name)
    {
        // FindMaterial points into model.materials, and `materials` was filled in the same order,
        // so the distance from the start serves as index: the third description gives 2 and thus
        // the third made material.
        const size_t index = static_cast<size_t>(model.FindMaterial(name) - model.materials.data());
        return materials[index].get();
    };

    // One node of the main mesh group per node name, the model's own first: a mesh model group
    // of the node's parts, one mesh model per detail level that has some.
    ra::MeshGroup mainGroup;
    mainGroup.SetName(model.GetShortName().c_str());
    std::vector<std::unique_ptr<ra::MeshModelGroup>> nodes;
    std::set<std::string> meshNames;
    for (const std::string& node : model.GetNodeNames())
    {
        // An empty node name stands for the model's own node. For a model "crate" its mesh model
        // group is "crate_levels" and its mesh models carry plain group names; a node "lid" gives
        // "lid" and, for the group "high", "lid_high".
        const bool own = node.empty();
        auto levels = std::make_unique<ra::MeshModelGroup>();
        levels->SetName(own ? (model.GetShortName() + "_levels").c_str() : node.c_str());
        // `meshNames` spans all nodes, because mesh model groups, mesh models and meshes share one
        // set of names in the file. A mesh is named from group and shape alone, as in "high_box",
        // so the same shape used twice within one group is a clash even when its two parts sit on
        // different nodes.
        bool unique = meshNames.insert(levels->GetName()).second;
        for (size_t level = 0; level < model.levels.size(); ++level)
        {
            const GroupDescription& group = *model.FindGroup(model.levels[level]);
            auto meshModel = std::make_unique<ra::MeshModel>();
            meshModel->SetName(own ? group.name.c_str() : (node + "_" + group.name).c_str());
            // The detail level is the position in model.levels, counted from 0. A level without
            // parts for this node is left out below, but the others keep their numbers: parts in
            // the first and third level give levels 0 and 2.
            meshModel->SetDetailLevel(static_cast<int32_t>(level));
            for (const PartDescription& part : group.parts)
            {
                if (part.node != node)
                {
                    continue;
                }
                std::string why;
                auto mesh = MakePart(group.name + "_" + part.shape, *model.FindShape(part.shape),
                                     materialNamed(part.material), skeleton.get(), why);
                if (mesh == nullptr)
                {
                    error = "group '" + group.name + "': " + why;
                    return false;
                }
                // The insert stands before the && so that it runs even after a clash was found and
                // every name gets recorded.
                unique = meshNames.insert(mesh->GetName()).second && unique;
                meshModel->AddSubMesh(std::move(mesh));
            }
            if (meshModel->GetPartCount() > 0)
            {
                unique = meshNames.insert(meshModel->GetName()).second && unique;
                levels->AddModel(std::move(meshModel));
            }
        }
        if (!unique)
        {
            error = "node '" + (own ? model.GetShortName() : node) +
                    "': two meshes of the file would have one name";
            return false;
        }
        mainGroup.AddNode(own ? model.GetShortName() : node, levels.get());
        // The main group was given a plain pointer, so `nodes` keeps the object alive until the
        // file is written. Moving the unique_ptr does not change the object's address.
        nodes.push_back(std::move(levels));
    }

    ra::CustomAttributeList attributes;
    for (const AttributeDescription& attribute : model.attributes)
    {
        attributes.push_back(MakeAttribute(attribute));
    }
    // The contents hold only pointers to objects owned by the locals of this function, so each of
    // those must live until WriteModelFile returns. That is why every list below gets its own
    // named local before its address is taken.
    ra::ModelFileContents contents;
    contents.name = model.GetModelName();
    for (const auto& material : materials)
    {
        contents.materials.push_back(material.get());
    }
    contents.mainMesh = &mainGroup;
    contents.attributes = &attributes;
    contents.skeleton = skeleton.get();
    const std::vector<ra::Marker> markers = MakeMarkers(model);
    const std::vector<ra::MarkerGroup> markerGroups = MakeMarkerGroups(model);
    // From here on an empty list is passed as null, so the writer can tell a kind of data the
    // model lacks from one it has.
    contents.markers = markers.empty() ? nullptr : &markers;
    contents.markerGroups = markerGroups.empty() ? nullptr : &markerGroups;
    const bool animated = !model.animations.empty() || !model.discontinuousAnimations.empty();
    const std::unique_ptr<Havok::HavokAnimator> animator = animated ? MakeAnimator(model) : nullptr;
    contents.animationData = animator.get();
    const std::vector<std::unique_ptr<ra::MatrixAnim>> matrixAnims = MakeMatrixAnims(model);
    for (const auto& anim : matrixAnims)
    {
        contents.anims.push_back(anim.get());
    }
    const DrivingData driving = MakeDrivingData(model);
    // Events, states and variables share one container, so its item count decides for all three
    // together.
    contents.data = driving.data.GetItemCount() == 0 ? nullptr : &driving.data;
    contents.actions = model.actions.empty() ? nullptr : &driving.actions;
    contents.behaviours = model.behaviours.empty() ? nullptr : &driving.behaviours;
    contents.startKeys = driving.startKeys.empty() ? nullptr : &driving.startKeys;
    const std::unique_ptr<ra::MotionTree> tree =
        model.motionNodes.empty() ? nullptr : MakeMotionTree(model);
    contents.motionTree = tree.get();
    const ra::AnimEventMap events = MakeEvents(model);
    contents.events = events.empty() ? nullptr : &events;
    const std::vector<ra::MeshSelectorEntry> selectors = MakeMeshSelectors(model);
    contents.meshSelectors = selectors.empty() ? nullptr : &selectors;

    fs::RamStream stream;
    if (!stream.Open(0))
    {
        error = "no memory for the file";
        return false;
    }
    {
        fs::Chunky writer(stream);
        ra::WriteModelFile(writer, contents);
    }
    // The bytes are copied out because the stream's buffer belongs to the stream, which ends with
    // this function.
    bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}
}  // namespace

bool BuildModelFile(const ModelDescription& model, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string why;
    bool built = false;
    try
    {
        built = Build(model, bytes, why);
    }
    catch (const std::exception& failure)
    {
        // An exception from any helper becomes an ordinary false answer with its text as the
        // reason. `built` is still false then, since the throw skips the assignment, so the prefix
        // below is added in both cases: "model 'crate': material 'wood': no shader named 'x'".
        why = failure.what();
    }
    if (!built)
    {
        error = "model '" + model.name + "': " + why;
    }
    return built;
}

bool WriteModel(const std::string& root, const ModelDescription& model, std::string& error)
{
    std::vector<uint8_t> bytes;
    // The whole file is built in memory before the disk is touched, so a faulty description
    // neither creates folders nor disturbs a file written earlier.
    if (!BuildModelFile(model, bytes, error))
    {
        return false;
    }
    const std::filesystem::path target = std::filesystem::path(root) / model.GetFileName();
    std::error_code folderError;
    // The overload with an error code reports failure without throwing, and folders that already
    // exist are no error.
    std::filesystem::create_directories(target.parent_path(), folderError);
    // A view of the bytes without a copy, valid as long as `bytes` is neither changed nor
    // destroyed.
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string writeError;
    // The write is not tried when the folders could not be made. The message then comes from
    // `folderError`, and otherwise from `writeError`.
    if (folderError || !util::WriteFileReplacing(target.string(), data, writeError))
    {
        error = target.string() + ": " + (folderError ? folderError.message() : writeError);
        return false;
    }
    return true;
}
}  // namespace modelmake

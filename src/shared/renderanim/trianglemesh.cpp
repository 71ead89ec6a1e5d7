/*
 * Holds a triangle mesh with its single material, poses it by its bones, answers bounds, ray and
 * sphere queries, and reads and writes it as a chunk. TriangleMeshLoad::Load fills the bone
 * records, and Prepare then turns them into the animation references and blend bindings that
 * posing depends on. Queries pose one bone at a time through PoseBone, while UpdateBlendMatrices
 * writes the whole palette through the nested BlendTable, and SkinPositions reads that palette
 * back to skin vertices on the CPU. Both paths form the same product with BindThen. A mesh without
 * bones is queried through its own bound volume instead.
 */
#include "shared/renderanim/trianglemesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/boxes.h"
#include "engine/math/intersection3.h"
#include "engine/math/scalar.h"
#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/debugrender.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/raypick.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/renderanimkeys.h"

namespace ra
{
namespace
{
// Both the starting value of a nearest-hit search and the mark that nothing was found, which is
// why the queries end with best < kNoHit.
constexpr float kNoHit = std::numeric_limits<float>::max();
constexpr float kSmallValue = 0.000001f;
constexpr float kMinDeterminant = 0.00001f;
constexpr uint32_t kMeshBoxColour = 0xFFFF0000u;
constexpr uint32_t kBoneBoxColour = 0xFF00FF00u;
// The content log's type of material messages.
constexpr int kContentMaterials = 11;

const Dictionary::Key kInvalidKey = Dictionary::Key::INVALID;

const RunTimeStruct::TypeInfo* MatrixType()
{
    return RunTimeStruct::GetTypeInfo_Math_Matrix43f();
}

// inverse bind, then the animated matrix (row vectors).
Math::Matrix43f BindThen(const Math::Matrix43f& inverseBind, const Math::Matrix43f& animated)
{
    Math::Matrix43f out;
    // The matrix that acts first is the second argument; the Matrix43Multiply(world, posed) calls
    // further down follow the same order.
    Math::Matrix43fMultiply(animated, inverseBind, out);
    return out;
}

float Determinant33(const Math::Matrix43f& m)
{
    // The scalar triple product of the three rows. It is negative for a mirroring matrix and near
    // zero for one that flattens space.
    return Math::Dot(m.Row(0), Math::Cross(m.Row(1), m.Row(2)));
}

Math::OBBf Posed(const BoundVolume& volume, const Math::Matrix43f& transform)
{
    Math::OBBf box = volume.GetOBB();
    box.Transform(transform);
    return box;
}

void DrawBox(const Math::OBBf& box, uint32_t colour)
{
    DebugRender::Cube cube;
    box.GetCorners(cube.corners);
    cube.colour = colour;
    DebugRender::Draw(cube, DebugRender::GlobalFrame);
}

// The layout's Math::Matrix43f member of that name; -1 when there is none.
int32_t FindMatrixMember(const RunTimeStruct::Layout* layout, Dictionary::Key name)
{
    if (layout == nullptr)
    {
        return -1;
    }
    const int32_t index = layout->FindMember(name);
    // A member with the right name but another type counts as absent, so callers can copy matrix
    // bytes at its offset without a check of their own.
    return index >= 0 && layout->GetMember(index).type == MatrixType() ? index : -1;
}
}  // namespace

// One bone's palette entry: the bone's matrix member (source) times its inverse bind matrix
// into element `targetElement` of the palette member (target).
struct TriangleMesh::BlendBinding
{
    Dictionary::Key sourceKey;
    Dictionary::Key targetKey;
    Math::Matrix43f inverseBind;
    uint32_t sourceElement = 0;
    uint32_t targetElement = 0;
};

// The copy steps for one pair of layouts. Layouts are told apart by address, so each step keeps
// the member indices it was made from: a step whose members no longer sit where it says (a
// layout freed and another made at its address) makes the list be built again.
struct TriangleMesh::CopyList
{
    struct Step
    {
        uint32_t sourceOffset = 0;
        uint32_t targetOffset = 0;
        // Points into the table's m_bindings, so a list must not outlive a change to that vector.
        const Math::Matrix43f* matrix = nullptr;  // the binding's inverse bind matrix
        int32_t sourceMember = -1;
        int32_t targetMember = -1;
        // The member's own offset, without the element's share that sourceOffset includes.
        // StillHolds compares this one with the layout.
        uint32_t sourceMemberOffset = 0;
        uint32_t targetMemberOffset = 0;
    };

    const RunTimeStruct::Layout* source = nullptr;
    const RunTimeStruct::Layout* target = nullptr;
    std::vector<Step> steps;
};

// Caches, for each pair of animation and palette layouts, the byte offsets the bindings come down
// to, so that a repeated Update needs no lookup by name. Reset comes first, then one Add per bone,
// then any number of Updates. Update changes the cache and takes no lock, so calls on one mesh
// must not overlap.
class TriangleMesh::BlendTable
{
public:
    void Reset(size_t bones)
    {
        m_bindings.clear();
        m_lists.clear();
        m_needsSort = false;
        m_bindings.reserve(bones);
    }
    void Add(const BlendBinding& binding)
    {
        // May move the earlier bindings to new storage, which would leave the matrix pointers of
        // existing steps dangling.
        m_bindings.push_back(binding);
        // The steps point into the bindings.
        m_lists.clear();
        m_needsSort = false;
    }

    // Fills the palette from the animation, reusing the steps when this pair of layouts is known.
    // A null layout has no matrix members, so it yields a list without steps and nothing is
    // copied.
    void Update(const RunTimeStruct::Buffer& animation, RunTimeStruct::Buffer& palette)
    {
        const RunTimeStruct::Layout* source = animation.GetLayout();
        const RunTimeStruct::Layout* target = palette.GetLayout();
        CopyList* list = Find(source, target);
        if (list == nullptr)
        {
            // A buffer set up anew each draw brings a new layout each time: the table keeps a
            // few pairs, not one per draw for ever.
            if (m_lists.size() >= kMaxLists)
            {
                // With 16 lists kept, a 17th pair drops them all and the table starts again with
                // one. The dropped pairs are rebuilt when next met.
                m_lists.clear();
            }
            m_lists.push_back(Build(source, target, palette));
            // The new list goes to the end, where it may break the order. Sorting waits for the
            // next Find, so the pointer taken below stays good for the loop.
            m_needsSort = true;
            list = &m_lists.back();
        }
        else if (!StillHolds(*list))
        {
            *list = Build(source, target, palette);
        }
        for (const CopyList::Step& step : list->steps)
        {
            Math::Matrix43f animated;
            // The buffers are plain bytes, so each matrix passes through a local copy and no
            // alignment of the offset is assumed.
            std::memcpy(&animated, animation.GetData() + step.sourceOffset, sizeof animated);
            const Math::Matrix43f entry = BindThen(*step.matrix, animated);
            std::memcpy(palette.GetData() + step.targetOffset, &entry, sizeof entry);
        }
    }

    size_t GetListCount() const { return m_lists.size(); }

private:
    static constexpr size_t kMaxLists = 16;

    CopyList* Find(const RunTimeStruct::Layout* source, const RunTimeStruct::Layout* target)
    {
        // std::less gives a total order even for pointers into unrelated objects, which the
        // built-in < does not promise.
        const auto order = [](const CopyList& a, const CopyList& b)
        {
            return std::less<>()(a.source, b.source) ||
                   (a.source == b.source && std::less<>()(a.target, b.target));
        };
        if (m_needsSort)
        {
            // unique drops only neighbours, so the sort must come first; being stable, it lets the
            // list added earliest survive among equals.
            std::stable_sort(m_lists.begin(), m_lists.end(), order);
            const auto same = [](const CopyList& a, const CopyList& b)
            { return a.source == b.source && a.target == b.target; };
            m_lists.erase(std::unique(m_lists.begin(), m_lists.end(), same), m_lists.end());
            m_needsSort = false;
        }
        // A list without steps serves as the search key, since the order looks only at the two
        // layout addresses.
        CopyList key;
        key.source = source;
        key.target = target;
        const auto it = std::lower_bound(m_lists.begin(), m_lists.end(), key, order);
        if (it == m_lists.end() || it->source != source || it->target != target)
        {
            return nullptr;
        }
        return &*it;
    }

    // Turns each binding into a step when both layouts have its member and the element lies within
    // that member's count. The palette is passed in for the elements that get no step.
    CopyList Build(const RunTimeStruct::Layout* source, const RunTimeStruct::Layout* target,
                   RunTimeStruct::Buffer& palette) const
    {
        CopyList list;
        list.source = source;
        list.target = target;
        const uint32_t elementSize = MatrixType()->size;
        for (const BlendBinding& binding : m_bindings)
        {
            const int32_t from = FindMatrixMember(source, binding.sourceKey);
            const int32_t to = FindMatrixMember(target, binding.targetKey);
            // The index is tested before GetMember is called, because FindMatrixMember answers -1
            // for a missing member.
            const bool targetFits = to >= 0 && binding.targetElement < target->GetMember(to).count;
            if (from >= 0 && binding.sourceElement < source->GetMember(from).count && targetFits)
            {
                CopyList::Step step;
                step.sourceMember = from;
                step.targetMember = to;
                step.sourceMemberOffset = source->GetMember(from).offset;
                step.targetMemberOffset = target->GetMember(to).offset;
                // With a matrix size of 48 bytes, element 3 lies 144 bytes past the start of its
                // member.
                step.sourceOffset = step.sourceMemberOffset + binding.sourceElement * elementSize;
                step.targetOffset = step.targetMemberOffset + binding.targetElement * elementSize;
                step.matrix = &binding.inverseBind;
                list.steps.push_back(step);
            }
            else if (targetFits && palette.GetSize() != 0)
            {
                // The palette has room for this bone but the animation has no matrix for it. The
                // element is set here, while the list is built, and gets no step.
                const Math::Matrix43f identity;
                std::memcpy(palette.GetData() + target->GetMember(to).offset +
                                binding.targetElement * elementSize,
                            &identity, sizeof identity);
            }
        }
        return list;
    }

    // Find has matched the addresses only. This checks that each member a step was made from still
    // exists, is still a matrix and still has its old offset, before any byte is copied.
    static bool StillHolds(const CopyList& list)
    {
        for (const CopyList::Step& step : list.steps)
        {
            if (!MemberAt(list.source, step.sourceMember, step.sourceMemberOffset) ||
                !MemberAt(list.target, step.targetMember, step.targetMemberOffset))
            {
                return false;
            }
        }
        return true;
    }
    static bool MemberAt(const RunTimeStruct::Layout* layout, int32_t index, uint32_t offset)
    {
        // The index may come from a layout that has since been replaced, so it is checked against
        // the present member count before GetMember uses it.
        return layout != nullptr && index >= 0 &&
               static_cast<size_t>(index) < layout->GetMemberCount() &&
               layout->GetMember(index).type == MatrixType() &&
               layout->GetMember(index).offset == offset;
    }

    std::vector<BlendBinding> m_bindings;
    std::vector<CopyList> m_lists;  // sorted by (source, target) unless m_needsSort
    bool m_needsSort = false;
};

// The table exists from the start, so UpdateBlendMatrices can use it even if Prepare has not run;
// without bindings it copies nothing.
TriangleMesh::TriangleMesh() : m_blend(std::make_unique<BlendTable>()) {}

size_t TriangleMesh::GetCopyListCount() const
{
    return m_blend->GetListCount();
}

// Defined here because destroying the table needs the complete BlendTable type, which only this
// file has.
TriangleMesh::~TriangleMesh() = default;

std::unique_ptr<MeshInstance> TriangleMesh::CreateInstance(int32_t leafIndex,
                                                           const MeshInstance* /*source*/)
{
    return std::make_unique<MeshInstance>(this, leafIndex);
}

// Derives from the bone records what posing needs. It must run after the bones are filled and
// again after their keys or inverse bind matrices change, because the blend table holds copies.
bool TriangleMesh::Prepare()
{
    if (m_bones.empty())
    {
        return true;
    }
    m_blend->Reset(m_bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i)
    {
        BoneRecord& bone = m_bones[i];
        // PoseBone finds the bone's matrix in an animation buffer through this reference. The
        // count of 1 matters: RunTimeStructGetMatrix43f refuses any other.
        bone.animationRef = RunTimeStruct::Ref(bone.matrixKey, 1, MatrixType());
        // The cleaning and the determinant test come before the binding is made, so that queries
        // and the palette work with the same matrix.
        Matrix43fZeroSmallValues(bone.inverseBind, kSmallValue);
        // A uniform scale of 0.1 gives 0.001 and stays; one of 0.01 gives 0.000001 and has its 3x3
        // part replaced by the identity. A mirroring matrix has a negative determinant and is
        // replaced too.
        if (Determinant33(bone.inverseBind) < kMinDeterminant)
        {
            bone.inverseBind.Set33(Math::Matrix33f::Identity());
        }
        BlendBinding binding;
        binding.sourceKey = bone.matrixKey;
        binding.targetKey = keys::kBlendMatrix;
        binding.inverseBind = bone.inverseBind;
        binding.sourceElement = 0;
        // Bone i owns palette element i. SkinPositions relies on this when it uses a vertex's bone
        // index directly as the palette index.
        binding.targetElement = static_cast<uint32_t>(i);
        m_blend->Add(binding);
    }
    return true;
}

const Dictionary::Key& TriangleMesh::GetBoneName(uint32_t index) const
{
    // The result is a reference, so an index out of range is answered with a constant that lives
    // as long as the program, not with a temporary.
    return index < m_bones.size() ? m_bones[index].nameKey : kInvalidKey;
}

Dictionary::Key TriangleMesh::GetBoneMatrixKey(uint32_t index) const
{
    return index < m_bones.size() ? m_bones[index].matrixKey : Dictionary::Key::INVALID;
}

Material* TriangleMesh::GetMaterial(uint32_t index) const
{
    return index == 0 ? m_material : nullptr;
}

void TriangleMesh::SetMaterial(uint32_t index, Material* material)
{
    if (index == 0)
    {
        m_material = material;
    }
}

// Gives the bone's full transform, inverse bind included, so it can be applied to volumes stored
// in the mesh's bind space. False, with out left alone, when the animation has no matrix for the
// bone.
bool TriangleMesh::PoseBone(const RunTimeStruct::Buffer& animation, const BoneRecord& bone,
                            Math::Matrix43f& out) const
{
    Math::Matrix43f animated;
    if (!RunTimeStructGetMatrix43f(animated, bone.animationRef, animation))
    {
        return false;
    }
    out = BindThen(bone.inverseBind, animated);
    return true;
}

// Joins the posed boxes of the bones the animation covers, and falls back to the mesh's own box
// when it covers none. False, with out untouched, only when that volume is invalid as well.
bool TriangleMesh::GetBounds(const RunTimeStruct::Buffer& animation,
                             const MeshInstance* /*instance*/, Math::OBBf& out) const
{
    bool posedAny = false;
    for (const BoneRecord& bone : m_bones)
    {
        Math::Matrix43f posed;
        if (!PoseBone(animation, bone, posed))
        {
            continue;
        }
        const Math::OBBf box = Posed(bone.bounds, posed);
        // The first box is taken as it is, since out holds nothing of this mesh yet and a union
        // with it would stretch the result.
        out = posedAny ? Math::OBBUnionBounds(out, box) : box;
        posedAny = true;
    }
    if (posedAny)
    {
        return true;
    }
    if (!m_bounds.IsValid())
    {
        return false;
    }
    out = m_bounds.GetOBB();
    return true;
}

uint32_t TriangleMesh::GetVertexCount() const
{
    return m_vertices != nullptr ? static_cast<uint32_t>(m_vertices->GetCount()) : 0;
}

void TriangleMesh::GetMemoryUsage(MeshMemoryReport& report) const
{
    Mesh::GetMemoryUsage(report);
    report.name = GetName();
    if (m_vertices != nullptr)
    {
        report.vertexBuffers.insert(m_vertices.get());
    }
    if (m_indices != nullptr)
    {
        report.indexBuffers.insert(m_indices.get());
    }
    // The texture lists are emptied so that they describe this mesh's material alone, whereas the
    // buffers above are added to what the report already holds.
    report.ownTextures.clear();
    report.sharedTextures.clear();
    if (m_material != nullptr)
    {
        m_material->CollectTextures(report.ownTextures, report.sharedTextures);
    }
    // Counts the mesh object and its bone records only; the vertex and index buffers are reported
    // by pointer instead.
    report.bytes = sizeof(TriangleMesh) + sizeof(BoneRecord) * m_bones.size();
}

void TriangleMesh::DebugDraw(const RunTimeStruct::Buffer& animation,
                             const Math::Matrix43f& world) const
{
    DrawBox(Posed(m_bounds, world), kMeshBoxColour);
    for (const BoneRecord& bone : m_bones)
    {
        Math::Matrix43f posed;
        if (bone.bounds.IsValid() && PoseBone(animation, bone, posed))
        {
            // The bone's pose acts first and the world matrix second, so the box follows both the
            // animation and the placement of the model.
            DrawBox(Posed(bone.bounds, Math::Matrix43Multiply(world, posed)), kBoneBoxColour);
        }
    }
}

uint32_t TriangleMesh::GetBoundVolumeCount() const
{
    // A mesh without bones has one volume, its own, which GetBoundVolume returns for index 0. With
    // bones, the indices are bone indices and the mesh's own volume is not among them.
    return m_bones.empty() ? 1u : GetBoneCount();
}

const BoundVolume* TriangleMesh::GetBoundVolume(uint32_t index) const
{
    // Stands in for an index out of range, so callers get a pointer they can follow and need no
    // null test.
    static const BoundVolume empty;
    if (!m_bones.empty())
    {
        return index < m_bones.size() ? &m_bones[index].bounds : &empty;
    }
    if (index == 0)
    {
        return &m_bounds;
    }
    return &empty;
}

// Finds the hit nearest to the ray's origin. The bone boxes act as a filter: without precise the
// nearest box point is the answer, with precise the triangles decide. The value of hit counts only
// when the result is true, as a box test may write it before the triangle test fails.
bool TriangleMesh::IntersectRay(const RunTimeStruct::Buffer& animation,
                                RunTimeStruct::Buffer* palette, const Math::Rayf& ray,
                                Math::Vector3f& hit, bool precise) const
{
    if (m_bones.empty())
    {
        if (!m_bounds.Intersect(ray, hit))
        {
            return false;
        }
        if (!precise)
        {
            return true;
        }
        // The box was hit, but that alone is not enough here: a mesh lacking either buffer has no
        // triangles to test and reports a miss.
        float best = kNoHit;
        return m_vertices != nullptr && m_indices != nullptr &&
               RayMeshBuffers(hit, best, *m_vertices, *m_indices, ray);
    }
    float best = kNoHit;
    for (const BoneRecord& bone : m_bones)
    {
        Math::Matrix43f posed;
        Math::Vector3f boxHit;
        if (!PoseBone(animation, bone, posed) ||
            !Posed(bone.bounds, posed).IntersectRay(ray, boxHit))
        {
            continue;
        }
        const float distanceSq = Math::LengthSq(boxHit - ray.origin);
        // Nothing inside a box can be nearer than the point where the ray meets it, so a box that
        // starts beyond the best hit is passed over.
        if (distanceSq >= best)
        {
            continue;
        }
        if (precise)
        {
            if (m_indices != nullptr)
            {
                // Tests the skinned mesh, not just this bone's part: no bone is passed. A hit
                // found here lowers best, which lets the test above skip later boxes.
                RaySkinnedMesh(hit, best, *this, animation, palette, *m_indices, ray);
            }
        }
        else
        {
            // best holds squared distances, which order the same way as distances and need no
            // square root.
            best = distanceSq;
            hit = boxHit;
        }
    }
    return best < kNoHit;
}

// The posed box decides whether a bone is touched; the reported point is then worked out from the
// bone's bounding sphere, and the point nearest to the query's centre wins.
bool TriangleMesh::IntersectSphere(const RunTimeStruct::Buffer& animation,
                                   const Math::Spheref& sphere, Math::Vector3f& hit) const
{
    if (m_bones.empty())
    {
        return m_bounds.Intersect(sphere, hit);
    }
    float best = kNoHit;
    for (const BoneRecord& bone : m_bones)
    {
        Math::Matrix43f posed;
        if (!PoseBone(animation, bone, posed))
        {
            continue;
        }
        const Math::OBBf box = Posed(bone.bounds, posed);
        if (!Math::OBBIntersectsSphere(box, sphere))
        {
            continue;
        }
        const Math::Vector3f toBox = box.centre - sphere.centre;
        const float lengthSq = Math::LengthSq(toBox);
        const float length = Math::SqrtF(lengthSq);
        // When the centres coincide there is no direction to normalise. The zero vector avoids an
        // inverse root of zero and makes the query's centre itself the candidate.
        const Math::Vector3f direction =
            length <= kSmallValue ? Math::Vector3f{} : toBox * Math::FastInverseSqrt(lengthSq);
        // The point of the bone's sphere that faces the query's centre.
        const Math::Vector3f candidate =
            sphere.centre + direction * (length - bone.bounds.GetSphere().radius);
        const float distanceSq = Math::LengthSq(candidate - sphere.centre);
        if (distanceSq < best)
        {
            best = distanceSq;
            hit = candidate;
        }
    }
    return best < kNoHit;
}

bool TriangleMesh::GetBoneTransform(const RunTimeStruct::Buffer& animation, uint32_t bone,
                                    const Math::Matrix43f& world, Math::Matrix43f& out) const
{
    Math::Matrix43f posed;
    // The range test comes first, so m_bones is not indexed with a bad bone number. On false, out
    // keeps its value.
    if (bone >= m_bones.size() || !PoseBone(animation, m_bones[bone], posed))
    {
        return false;
    }
    out = Math::Matrix43Multiply(world, posed);
    return true;
}

// The const covers the pointer to the table, not the table itself: a call may add, drop or rebuild
// copy lists.
void TriangleMesh::UpdateBlendMatrices(const RunTimeStruct::Buffer& animation,
                                       RunTimeStruct::Buffer& palette) const
{
    m_blend->Update(animation, palette);
}

// Writes the posed position of every vertex to the scratch array from GetPositionScratch. The
// palette is refreshed first, so it may have changed even when the result is false. On true, the
// first GetVertexCount() entries are this mesh's.
bool TriangleMesh::SkinPositions(const RunTimeStruct::Buffer& animation,
                                 RunTimeStruct::Buffer* palette) const
{
    if (palette == nullptr || m_vertices == nullptr)
    {
        return false;
    }
    UpdateBlendMatrices(animation, *palette);
    const RunTimeStruct::Layout* layout = palette->GetLayout();
    const int32_t member = FindMatrixMember(layout, keys::kBlendMatrix);
    if (member < 0)
    {
        return false;
    }
    const RunTimeStruct::Layout::Member& entries = layout->GetMember(member);
    // With 40 bones and a palette of 32 elements, usable is 32 and influences of bones 32 to 39
    // are left out, so no matrix is read past the member's end.
    const uint32_t usable = std::min<uint32_t>(entries.count, GetBoneCount());

    const pm::VertexBuffer& vertices = *m_vertices;
    const int32_t positionAt = vertices.GetElementOffset(pm::kElementPosition, 0);
    // Gives the data type of the first element of a kind, index 0, to match the element the
    // offsets are asked for.
    const auto typeOf = [&vertices](int32_t kind)
    {
        for (const pm::VertexElement& element : vertices.GetElements())
        {
            if (element.kind == kind && element.index == 0)
            {
                return element.dataType;
            }
        }
        return -1;
    };
    // The loop copies a whole Vector3f from each vertex, so any other position format has to be
    // turned away here.
    if (positionAt < 0 || typeOf(pm::kElementPosition) != pm::kDataFloat3)
    {
        return false;
    }
    // Both elements must be present as four bytes each. Otherwise the positions are copied
    // unposed, and the two offsets below are not used.
    const bool blended = typeOf(pm::kElementBlendIndices) == pm::kDataBytes4 &&
                         typeOf(pm::kElementBlendWeights) == pm::kDataBytes4;
    const int32_t indicesAt = vertices.GetElementOffset(pm::kElementBlendIndices, 0);
    const int32_t weightsAt = vertices.GetElementOffset(pm::kElementBlendWeights, 0);

    // The copy is read under the device's resource lock; a set this thread has locked for
    // writing is not read.
    std::lock_guard<std::recursive_mutex> lock(pm::Device::GetResourceMutex());
    // The mutex is recursive and lets in a thread that already holds it, so the lock alone would
    // not stop this thread from reading a set it is still writing.
    if (vertices.IsLocked())
    {
        return false;
    }
    const size_t count = static_cast<size_t>(vertices.GetCount());
    std::vector<Math::Vector3f>& out = GetPositionScratch();
    // The array only grows. After a larger mesh it is longer than count, so readers must go by the
    // vertex count, not by its size.
    if (out.size() < count)
    {
        out.resize(count);
    }
    const uint8_t* bytes = vertices.GetBytes().data();
    const size_t stride = static_cast<size_t>(vertices.GetStride());
    const uint8_t* matrices = palette->GetData() + entries.offset;
    constexpr int kWeightByte[4] = {2, 1, 0, 3};
    for (size_t v = 0; v < count; ++v)
    {
        const uint8_t* vertex = bytes + v * stride;
        Math::Vector3f position;
        std::memcpy(&position, vertex + positionAt, sizeof position);
        if (!blended)
        {
            out[v] = position;
            continue;
        }
        Math::Vector3f skinned;
        for (int j = 0; j < 4; ++j)
        {
            // Weights are packed as a colour (Math::PackWeights255): weight j sits in byte
            // 2, 1, 0, 3 for j = 0 to 3, beside the bone index in byte j.
            const uint8_t weight = vertex[weightsAt + kWeightByte[j]];
            const uint8_t bone = vertex[indicesAt + j];
            // A skipped influence adds nothing and the others are not scaled up to make up for it.
            if (weight == 0 || bone >= usable)
            {
                continue;
            }
            Math::Matrix43f matrix;
            std::memcpy(&matrix, matrices + bone * sizeof matrix, sizeof matrix);
            // Weights of 128 and 127 become about 0.502 and 0.498, which together make 1, so
            // packed weights should add up to 255.
            skinned = skinned + Math::TransformPoint43(position, matrix) *
                                    (static_cast<float>(weight) / 255.0f);
        }
        out[v] = skinned;
    }
    return true;
}

void TriangleMesh::SetVertexSet(std::unique_ptr<pm::VertexBuffer> vertices)
{
    m_vertices = std::move(vertices);
}

void TriangleMesh::SetIndexSet(std::unique_ptr<pm::IndexBuffer> indices)
{
    m_indices = std::move(indices);
}

bool RunTimeStructGetMatrix43f(Math::Matrix43f& out, const RunTimeStruct::Ref& ref,
                               const RunTimeStruct::Buffer& buffer)
{
    // The type and count are checked before the copy, so the bytes taken are exactly one matrix.
    // Each failure leaves out as it was.
    if (ref.GetType() != MatrixType() || ref.GetCount() != 1)
    {
        return false;
    }
    const void* data = buffer.GetVoidPtr(ref);
    if (data == nullptr)
    {
        return false;
    }
    std::memcpy(&out, data, sizeof out);
    return true;
}

void Matrix43fZeroSmallValues(Math::Matrix43f& matrix, float epsilon)
{
    for (auto& row : matrix.m)
    {
        for (float& value : row)
        {
            // Both comparisons are strict: a value of exactly epsilon stays, and so does a NaN,
            // which fails both.
            if (value > -epsilon && value < epsilon)
            {
                value = 0.0f;
            }
        }
    }
}

namespace
{
constexpr fs::ChunkId kTriangleMeshChunk(TriangleMeshLoad::kChunkId);
constexpr fs::ChunkId kDataChunk("DATA");
constexpr fs::ChunkId kMorphChunk("MRFM");
constexpr uint32_t kFirstVersion = 1;
constexpr uint32_t kFirstRawVersion = 5;
constexpr uint32_t kFirstUnflippedVersion = 7;
constexpr uint32_t kFirstWithoutMorphs = 6;
constexpr uint32_t kFirstMorphVersion = 3;
constexpr size_t kNameBuffer = 1024;  // at most 1023 characters
constexpr size_t kMatrixFloats = 12;
// Two matrices and a string's length: the least one bone takes in the file.
constexpr uint64_t kMinBoneBytes = 2 * kMatrixFloats * sizeof(float) + sizeof(uint32_t);

void ReadMatrix(fs::ByteStreamAdapter& in, Math::Matrix43f& matrix)
{
    // Reads straight through all rows from the first float, which relies on the matrix storing its
    // 12 floats without gaps.
    in.ReadArray(&matrix.m[0][0], kMatrixFloats);
}

void WriteMatrix(fs::ByteStreamAdapter& out, const Math::Matrix43f& matrix)
{
    out.WriteArray(&matrix.m[0][0], kMatrixFloats);
}

std::string ReadName(fs::ByteStreamAdapter& in)
{
    char buffer[kNameBuffer];
    const size_t length = in.ReadString(buffer, sizeof buffer);
    // The length returned by ReadString sets the end of the name, not a terminator in the buffer.
    return std::string(buffer, length);
}

const char* KeyText(Dictionary::Key key)
{
    // An invalid or unknown key gives the empty string, not null. Save writes that for a nameless
    // bone, and Load takes it as having no name.
    const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : nullptr;
    return text != nullptr ? text : "";
}
}  // namespace

void MakeBoneKeys(Dictionary::Key name, Dictionary::Key& nameKey, Dictionary::Key& matrixKey)
{
    nameKey = name;
    // A bone named "arm" gets the matrix key "bone:arm", the member name under which its matrix is
    // looked up in animation buffers. An invalid name makes both keys invalid.
    matrixKey =
        name.IsValid() ? FormatDictionaryKey("bone:%s", KeyText(name)) : Dictionary::Key::INVALID;
}

// Reads the parts in the order Save writes them; any change to one must be matched in the other.
// Failures are thrown, and what was read so far is freed by its owners. The bones are returned as
// stored: Prepare is not called here.
std::unique_ptr<TriangleMesh> TriangleMeshLoad::Load(fs::Chunky& reader, ObjectBag& bag)
{
    auto mesh = std::make_unique<TriangleMesh>();
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk(kTriangleMeshChunk, kVersion);
    const uint32_t version = folder.GetVersion();
    if (version < kFirstVersion || version > kVersion)
    {
        throw fs::Chunky::Exception("TRIM chunk of unknown version " + std::to_string(version));
    }
    mesh->SetName(folder.GetName().c_str());

    reader.ReadDataChunk(kDataChunk, version);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    // Version 4 passes false and true, versions 5 and 6 pass true and true, and version 7 passes
    // true and false.
    std::unique_ptr<pm::VertexBuffer> vertices =
        ReadVertexSet(reader, version >= kFirstRawVersion, version < kFirstUnflippedVersion);
    if (vertices == nullptr)
    {
        throw std::runtime_error("Triangle mesh '" + folder.GetName() +
                                 "': its vertex data cannot be held");
    }
    vertices->SetName(folder.GetName());
    // Needs the vertex count, so the vertex set has to be read and checked first.
    std::unique_ptr<pm::IndexBuffer> indices = ReadIndexSet(reader, vertices->GetCount());
    if (indices == nullptr)
    {
        throw std::runtime_error("Triangle mesh '" + folder.GetName() +
                                 "': its index data cannot be held");
    }
    indices->SetName(folder.GetName());

    const std::string materialName = ReadName(in);
    // The writer stores the empty name for a mesh without a material.
    Material* material =
        materialName.empty() ? nullptr : bag.GetMaterials().FindByName(materialName);
    if (material == nullptr && !materialName.empty())
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentMaterials, materialName.c_str(),
                              "Content Missing!");
        throw std::runtime_error("Triangle mesh '" + folder.GetName() + "' names material '" +
                                 materialName + "', which its model does not have");
    }
    // The mesh keeps a plain pointer to the material found in the bag, so the material must stay
    // alive as long as the mesh uses it.
    mesh->SetMaterial(0, material);

    const uint32_t boneCount = reader.ReadCount(kMinBoneBytes, "bone count");
    std::vector<TriangleMesh::BoneRecord>& bones = mesh->GetBones();
    bones.clear();
    bones.reserve(boneCount);
    for (uint32_t i = 0; i < boneCount; ++i)
    {
        TriangleMesh::BoneRecord bone;
        ReadMatrix(in, bone.referenceTransform);
        ReadMatrix(in, bone.inverseBind);
        const std::string name = ReadName(in);
        // A bone without a name keeps the keys a new record starts with.
        if (!name.empty())
        {
            MakeBoneKeys(Dictionary::Instance().GetKey(name), bone.nameKey, bone.matrixKey);
        }
        bones.push_back(std::move(bone));
    }
    // The value has to be read all the same, or the custom attributes after it would be read from
    // the wrong place. Save writes a zero here.
    in.ReadUInt32();  // unused
    // Version 1 has no custom attributes, version 2 has them in a form of its own, and from
    // version 3 on they are read in the form Save writes.
    if (version == 2)
    {
        ReadCustomAttributesV2(reader, mesh->GetCustomAttributes());
    }
    else if (version >= 3)
    {
        ReadCustomAttributes(reader, mesh->GetCustomAttributes());
    }
    reader.PopChunk();

    // The volumes carry no bone name, only their order: the mesh's own first, then one for each
    // bone in the order of the records above.
    BoundVolumeIO::Load(reader, mesh->GetMeshBounds());
    for (TriangleMesh::BoneRecord& bone : bones)
    {
        BoundVolumeIO::Load(reader, bone.bounds);
    }
    // True for versions 3, 4 and 5. The chunk is opened and closed without reading its content,
    // which steps over it.
    if (version >= kFirstMorphVersion && version < kFirstWithoutMorphs)
    {
        reader.ReadDataChunk(kMorphChunk, version);
        reader.PopChunk();
    }
    reader.PopChunk();

    // Until here the buffers belong to the local pointers, so an exception on the way frees them.
    mesh->SetVertexSet(std::move(vertices));
    mesh->SetIndexSet(std::move(indices));
    return mesh;
}

void TriangleMeshLoad::Save(fs::Chunky& writer, const TriangleMesh& mesh)
{
    // Checked before the first chunk is opened, so a mesh that cannot be written leaves nothing
    // half done in the output.
    if (mesh.GetVertexSet() == nullptr || mesh.GetIndexSet() == nullptr)
    {
        throw fs::Chunky::Exception(std::string("Triangle mesh '") + mesh.GetName() +
                                    "' has no vertex or index set to write");
    }
    // The chunk gets the current version whatever version the mesh was loaded from.
    writer.WriteFolderChunkName(kTriangleMeshChunk, kVersion, mesh.GetName());
    writer.WriteDataChunk(kDataChunk, kVersion, fs::Chunky::kAnyReader);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    WriteVertexSet(writer, *mesh.GetVertexSet());
    WriteIndexSet(*mesh.GetIndexSet(), writer);
    const Material* material = mesh.GetMaterial(0);
    out.WriteString(material != nullptr ? material->GetName() : "");
    out.WriteUInt32(mesh.GetBoneCount());
    for (const TriangleMesh::BoneRecord& bone : mesh.GetBones())
    {
        WriteMatrix(out, bone.referenceTransform);
        WriteMatrix(out, bone.inverseBind);
        out.WriteString(KeyText(bone.nameKey));
    }
    out.WriteUInt32(0);
    WriteCustomAttributes(mesh.GetCustomAttributes(), writer);
    // Closes the data chunk before the volumes are written, as Load pops it before reading them;
    // the last PopChunk closes the folder.
    writer.PopChunk();

    BoundVolumeIO::Save(writer, mesh.GetMeshBounds());
    for (const TriangleMesh::BoneRecord& bone : mesh.GetBones())
    {
        BoundVolumeIO::Save(writer, bone.bounds);
    }
    writer.PopChunk();
}

}  // namespace ra

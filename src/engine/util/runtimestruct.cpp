/*
 * Gives named, typed members two placements at once, one at natural alignment for a buffer and one
 * by the std140 rules, and moves values from the first form to the second. Layout::AddMember works
 * out both placements as each member arrives, and Buffer::Setup freezes a copy of the result and
 * sizes zeroed storage from it. Lookups by Ref, whether for a pointer, a block write or a copy
 * between buffers, go through Ref::Resolve, which matches key, type and count. Members must
 * therefore be added before Setup, and a Ref keeps working across layouts that order their members
 * differently.
 */
#include "engine/util/runtimestruct.h"

#include <algorithm>
#include <cstring>

namespace RunTimeStruct
{
namespace
{
// The next multiple of alignment, which must not be zero: 13 with 16 gives 28 / 16 * 16 = 16, and
// 16 stays 16.
constexpr uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

const TypeInfo kInt{"int", 4, 4, Std140Kind::kScalar, 4, 4, 1};
const TypeInfo kFloat{"float", 4, 4, Std140Kind::kScalar, 4, 4, 1};
const TypeInfo kBool{"bool", 1, 1, Std140Kind::kBool, 4, 4, 0};
const TypeInfo kVector2f{"Math::Vector2f", 8, 4, Std140Kind::kScalar, 8, 8, 2};
// Twelve bytes long but aligned to 16 in a block, so a float that follows one at offset 0 lands at
// 12, in the same 16 bytes.
const TypeInfo kVector3f{"Math::Vector3f", 12, 4, Std140Kind::kScalar, 12, 16, 3};
const TypeInfo kVector4f{"Math::Vector4f", 16, 4, Std140Kind::kScalar, 16, 16, 4};
const TypeInfo kMatrix43f{"Math::Matrix43f", 48, 4, Std140Kind::kMatrix43, 64, 16, 0};
const TypeInfo kMatrix4f{"Math::Matrix4f", 64, 4, Std140Kind::kMatrix44, 64, 16, 0};
const TypeInfo kColour{"MathPrim::Colour", 4, 1, Std140Kind::kColour, 16, 16, 0};
// The zero std140 alignment must not reach RoundUp, which divides by it; AddMember tests for kNone
// first.
const TypeInfo kTexture{"pm::Texture", sizeof(void*), alignof(void*), Std140Kind::kNone, 0, 0, 0};

// One element from its buffer form to its uniform block form.
void WriteElement(const TypeInfo& type, const uint8_t* from, uint8_t* to)
{
    switch (type.std140Kind)
    {
        case Std140Kind::kNone:
            break;
        case Std140Kind::kScalar:
            std::memcpy(to, from, type.words * 4u);
            break;
        case Std140Kind::kBool:
        {
            // Any nonzero byte becomes exactly 1.
            const uint32_t word = *from != 0 ? 1u : 0u;
            std::memcpy(to, &word, 4);
            break;
        }
        case Std140Kind::kColour:
        {
            // Bytes blue, green, red, alpha; the vector is red, green, blue, alpha.
            const float rgba[4] = {from[2] / 255.0f, from[1] / 255.0f, from[0] / 255.0f,
                                   from[3] / 255.0f};
            std::memcpy(to, rgba, sizeof(rgba));
            break;
        }
        case Std140Kind::kMatrix43:
            // Row 2 is read at byte 24 and written at byte 32. The last four bytes of each padded
            // row are left alone and keep the zeros WriteStd140 filled in.
            for (uint32_t row = 0; row < 4; ++row)
            {
                std::memcpy(to + row * 16u, from + row * 12u, 12);
            }
            break;
        case Std140Kind::kMatrix44:
            std::memcpy(to, from, 64);
            break;
    }
}
}  // namespace

const TypeInfo* GetTypeInfo_int()
{
    return &kInt;
}
const TypeInfo* GetTypeInfo_float()
{
    return &kFloat;
}
const TypeInfo* GetTypeInfo_bool()
{
    return &kBool;
}
const TypeInfo* GetTypeInfo_Math_Vector2f()
{
    return &kVector2f;
}
const TypeInfo* GetTypeInfo_Math_Vector3f()
{
    return &kVector3f;
}
const TypeInfo* GetTypeInfo_Math_Vector4f()
{
    return &kVector4f;
}
const TypeInfo* GetTypeInfo_Math_Matrix43f()
{
    return &kMatrix43f;
}
const TypeInfo* GetTypeInfo_Math_Matrix4f()
{
    return &kMatrix4f;
}
const TypeInfo* GetTypeInfo_MathPrim_Colour()
{
    return &kColour;
}
const TypeInfo* GetTypeInfo_pm_Texture()
{
    return &kTexture;
}

bool Layout::AddMember(Dictionary::Key name, const TypeInfo* type, uint32_t count)
{
    // FindMember stands last because it scans the members; the cheaper tests go first.
    if (m_finished || !name.IsValid() || type == nullptr || count == 0 || count > kMaxCount ||
        m_members.size() >= kMaxMembers || FindMember(name) >= 0)
    {
        return false;
    }
    // Ends are kept as 64-bit values: kMaxCount elements of the largest type stay far from
    // overflow, and the size limit is checked before anything changes.
    Member member;
    member.name = name;
    member.type = type;
    member.count = count;
    // With m_end at 1 after a bool, a Vector3f goes to offset 4 and ends at 16.
    const uint64_t offset = RoundUp(m_end, type->alignment);
    const uint64_t end = offset + uint64_t{type->size} * count;
    uint64_t std140End = m_std140End;
    if (type->std140Kind != Std140Kind::kNone)
    {
        // Three floats as an array take a stride of 16 and 48 bytes in the block; a single float
        // takes 4 bytes at 4-byte alignment.
        const uint64_t alignment =
            count > 1 ? RoundUp(type->std140Alignment, 16) : type->std140Alignment;
        member.std140Stride =
            count > 1 ? static_cast<uint32_t>(RoundUp(type->std140Size, 16)) : type->std140Size;
        const uint64_t std140Offset = RoundUp(m_std140End, alignment);
        // An array takes whole strides: what follows it starts after its last padding.
        std140End = count > 1 ? std140Offset + uint64_t{member.std140Stride} * count
                              : std140Offset + type->std140Size;
        member.std140Offset = static_cast<uint32_t>(std140Offset);
    }
    // The limit applies to the rounded sizes, since those are what GetSize and GetStd140Size
    // report.
    if (RoundUp(end, 16) > kMaxSize || RoundUp(std140End, 16) > kMaxSize)
    {
        return false;
    }
    member.offset = static_cast<uint32_t>(offset);
    m_members.push_back(member);
    // The ends stay unrounded so that the next member can use the tail: after one bool m_size is
    // 16 but m_end is 1, and a second bool goes to offset 1.
    m_end = static_cast<uint32_t>(end);
    m_std140End = static_cast<uint32_t>(std140End);
    m_size = static_cast<uint32_t>(RoundUp(m_end, 16));
    m_std140Size = static_cast<uint32_t>(RoundUp(m_std140End, 16));
    return true;
}

// A linear search; AddMember refuses duplicate names, so the first match is the only one.
int32_t Layout::FindMember(Dictionary::Key name) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        if (m_members[i].name == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Offsets and sizes follow from the types and counts in order, so they need no comparison. The
// same members in another order make a different layout, and the finished flag does not count.
bool operator==(const Layout& a, const Layout& b)
{
    return std::equal(a.m_members.begin(), a.m_members.end(), b.m_members.begin(),
                      b.m_members.end(),
                      [](const Layout::Member& x, const Layout::Member& y)
                      { return x.name == y.name && x.type == y.type && x.count == y.count; });
}

Ref::Ref(const Layout& layout, size_t memberIndex)
{
    if (memberIndex < layout.GetMemberCount())
    {
        const Layout::Member& member = layout.GetMember(memberIndex);
        m_name = member.name;
        m_count = member.count;
        m_type = member.type;
    }
}

int32_t Ref::Resolve(const Layout& layout) const
{
    if (IsEmpty())
    {
        return -1;
    }
    const int32_t index = layout.FindMember(m_name);
    if (index < 0)
    {
        return -1;
    }
    const Layout::Member& member = layout.GetMember(static_cast<size_t>(index));
    // A Ref to 4 elements resolves against a member of 10, but one to 10 does not resolve against
    // a member of 4. Callers can thus touch m_count elements without passing the member's end.
    return member.type == m_type && m_count <= member.count ? index : -1;
}

// The copy is made before anything is replaced, so the buffer's own current layout may be passed
// in. Later additions to the caller's layout do not reach this buffer, and buffers that share the
// earlier layout keep it.
void Buffer::Setup(const Layout& layout)
{
    auto copy = std::make_shared<Layout>(layout);
    copy->Finish();
    m_data.assign(copy->GetSize(), 0);
    m_layout = std::move(copy);
}

void Buffer::Reset()
{
    m_layout.reset();
    m_data.clear();
}

void* Buffer::GetVoidPtr(const Ref& ref)
{
    // Casting const away is valid because this overload runs on a buffer that is not const.
    return const_cast<void*>(static_cast<const Buffer&>(*this).GetVoidPtr(ref));
}

const void* Buffer::GetVoidPtr(const Ref& ref) const
{
    if (!m_layout)
    {
        return nullptr;
    }
    const int32_t index = ref.Resolve(*m_layout);
    if (index < 0)
    {
        return nullptr;
    }
    // The pointer holds until Setup, Reset or an assignment replaces the data.
    return m_data.data() + m_layout->GetMember(static_cast<size_t>(index)).offset;
}

void Buffer::WriteStd140(std::vector<uint8_t>& out) const
{
    if (!m_layout)
    {
        out.clear();
        return;
    }
    WriteStd140(*m_layout, out);
}

void Buffer::WriteStd140(const Layout& block, std::vector<uint8_t>& out) const
{
    // Zeroing first gives padding and members without a counterpart their value; the loop writes
    // only matched elements.
    out.assign(block.GetStd140Size(), 0);
    for (size_t i = 0; m_layout && i < block.GetMemberCount(); ++i)
    {
        const Layout::Member& member = block.GetMember(i);
        // The Ref carries the block's count, so a member resolves only when this buffer has at
        // least that many elements, and the loop below stays inside both.
        const int32_t own =
            member.type->std140Kind == Std140Kind::kNone ? -1 : Ref(block, i).Resolve(*m_layout);
        if (own < 0)
        {
            continue;
        }
        const uint8_t* from = m_data.data() + m_layout->GetMember(static_cast<size_t>(own)).offset;
        for (uint32_t element = 0; element < member.count; ++element)
        {
            // The two sides advance by different steps: element 2 of a Vector3f array is read 24
            // bytes in and written 32 bytes in.
            WriteElement(*member.type, from + element * member.type->size,
                         out.data() + member.std140Offset + element * member.std140Stride);
        }
    }
}

// Requiring one type for both sides lets Copy use the source's element size for both.
bool Copier::AddRef(const Ref& source, const Ref& target)
{
    if (source.IsEmpty() || target.IsEmpty() || source.GetType() != target.GetType())
    {
        return false;
    }
    m_pairs.emplace_back(source, target);
    return true;
}

size_t Copier::Copy(const Buffer& source, Buffer& target) const
{
    size_t copied = 0;
    for (const auto& [from, to] : m_pairs)
    {
        const void* read = source.GetVoidPtr(from);
        void* write = target.GetVoidPtr(to);
        // Equal pointers mean a member copied onto itself, which is skipped and not counted.
        if (read == nullptr || write == nullptr || read == write)
        {
            continue;
        }
        // References to 8 and 5 elements copy 5; Resolve has already checked each count against
        // its own member.
        const size_t count = std::min(from.GetCount(), to.GetCount());
        std::memmove(write, read, count * from.GetType()->size);
        ++copied;
    }
    return copied;
}
}  // namespace RunTimeStruct

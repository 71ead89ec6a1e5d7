#pragma once

// Run-time structures: records whose members are named and typed while the program runs (the
// shader variables of a material, the bone matrices of a model instance). A Layout lists the
// members; a Buffer holds one record's values for a layout; a Ref names one member by key,
// element count and type and finds its storage in any buffer; a Copier copies a set of members
// from one buffer to another whose layout may differ.
//
// A buffer holds each value as its C++ type (Math::Vector3f as three floats, Math::Matrix43f as
// twelve, a bool as one byte, a texture as a pointer), members at their natural alignment. For
// a GPU uniform block the layout also places every member by the std140 rules (arrays with a
// 16-byte stride, a Matrix43f as four padded rows, booleans as 32-bit words); WriteStd140 turns
// a buffer into that form. Textures have no place in a uniform block.
//
// Keys come from the process-wide Dictionary. Layouts and buffers are plain values: one thread
// at a time; a set-up buffer shares its (immutable) layout with its copies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/util/dictionary.h"

namespace RunTimeStruct
{
// How a type is stored in a uniform block.
enum class Std140Kind : uint8_t
{
    kNone,      // not in the block (textures)
    kScalar,    // 32-bit words copied as they are (int, float, vectors)
    kBool,      // one byte in the buffer, a 32-bit 0 or 1 in the block
    kColour,    // Math::Colour (bytes blue, green, red, alpha) as a vec4 of 0 .. 1
    kMatrix43,  // four rows of three floats, each row padded to 16 bytes (GLSL mat4x3)
    kMatrix44,  // sixteen floats (GLSL mat4, the rows as its columns)
};

// The description of a member type. Types are told apart by the address of their TypeInfo:
// use the GetTypeInfo_* functions, never a copy.
struct TypeInfo
{
    const char* name;
    uint32_t size;       // bytes of one element in a buffer
    uint32_t alignment;  // in a buffer
    Std140Kind std140Kind;
    uint32_t std140Size;       // bytes of one element in a uniform block
    uint32_t std140Alignment;  // of one element outside an array
    uint32_t words;            // 32-bit words of one element (kScalar), 0 otherwise
};

const TypeInfo* GetTypeInfo_int();
const TypeInfo* GetTypeInfo_float();
const TypeInfo* GetTypeInfo_bool();
const TypeInfo* GetTypeInfo_Math_Vector2f();
const TypeInfo* GetTypeInfo_Math_Vector3f();
const TypeInfo* GetTypeInfo_Math_Vector4f();
const TypeInfo* GetTypeInfo_Math_Matrix43f();
const TypeInfo* GetTypeInfo_Math_Matrix4f();
const TypeInfo* GetTypeInfo_MathPrim_Colour();
// A `const pm::Texture*` (no ownership; the owner keeps the texture alive).
const TypeInfo* GetTypeInfo_pm_Texture();

class Layout
{
public:
    static constexpr uint32_t kMaxMembers = 4096;
    static constexpr uint32_t kMaxCount = 65536;     // elements of one member
    static constexpr uint32_t kMaxSize = 16u << 20;  // bytes of a buffer or a block

    struct Member
    {
        Dictionary::Key name;
        const TypeInfo* type = nullptr;
        uint32_t count = 0;
        uint32_t offset = 0;        // in a buffer
        uint32_t std140Offset = 0;  // in a uniform block (0 for kNone types)
        // Bytes from one element to the next in a uniform block: a count above 1 is a GLSL
        // array (elements 16-byte aligned), a count of 1 a plain variable.
        uint32_t std140Stride = 0;
    };

    void Reserve(size_t members) { m_members.reserve(members); }
    // Appends a member after the others. False, and no change, for an invalid key, a name the
    // layout has already, a null type, a count of 0 or above kMaxCount, kMaxMembers reached,
    // sizes beyond kMaxSize, or a finished layout.
    bool AddMember(Dictionary::Key name, const TypeInfo* type, uint32_t count);
    // No more members after this.
    void Finish() { m_finished = true; }
    bool IsFinished() const { return m_finished; }

    size_t GetMemberCount() const { return m_members.size(); }
    const Member& GetMember(size_t index) const { return m_members[index]; }
    const std::vector<Member>& GetMembers() const { return m_members; }
    // The index of the member of that name; -1 when there is none.
    int32_t FindMember(Dictionary::Key name) const;
    // Bytes of a buffer (a multiple of 16; 0 without members).
    uint32_t GetSize() const { return m_size; }
    // Bytes of the uniform block (a multiple of 16; 0 when no member has a place in it).
    uint32_t GetStd140Size() const { return m_std140Size; }

    friend bool operator==(const Layout& a, const Layout& b);

private:
    std::vector<Member> m_members;
    uint32_t m_end = 0;        // of the last member in a buffer
    uint32_t m_std140End = 0;  // of the last member in a uniform block
    uint32_t m_size = 0;
    uint32_t m_std140Size = 0;
    bool m_finished = false;
};

// A member named by key, element count and type. An empty Ref (the default) names nothing.
class Ref
{
public:
    Ref() = default;
    Ref(Dictionary::Key name, uint32_t count, const TypeInfo* type)
        : m_name(name), m_count(count), m_type(type)
    {
    }
    // The layout's member of that index (an empty Ref for an index beyond its members).
    Ref(const Layout& layout, size_t memberIndex);

    Dictionary::Key GetName() const { return m_name; }
    uint32_t GetCount() const { return m_count; }
    const TypeInfo* GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == nullptr || m_count == 0 || !m_name.IsValid(); }

    // The member of a layout that this names: same key, same type and at least as many
    // elements; -1 when there is none.
    int32_t Resolve(const Layout& layout) const;

    friend bool operator==(const Ref&, const Ref&) = default;

private:
    Dictionary::Key m_name;
    uint32_t m_count = 0;
    const TypeInfo* m_type = nullptr;
};

class Buffer
{
public:
    Buffer() = default;
    Buffer(const Buffer& other) = default;
    Buffer& operator=(const Buffer& other) = default;
    Buffer(Buffer&& other) noexcept = default;
    Buffer& operator=(Buffer&& other) noexcept = default;

    // Lays the buffer out for a copy of the layout, every byte zero. Any earlier contents go.
    void Setup(const Layout& layout);
    // Back to the state of a new buffer: no layout, no data.
    void Reset();
    bool IsSetUp() const { return m_layout != nullptr; }
    // Null when not set up.
    const Layout* GetLayout() const { return m_layout.get(); }
    // The same layout as shared with copies of this buffer: it never changes once set up.
    const std::shared_ptr<const Layout>& GetSharedLayout() const { return m_layout; }

    // The storage of the member the reference names (its first element); null when the buffer
    // is not set up or its layout has no such member (Ref::Resolve).
    void* GetVoidPtr(const Ref& ref);
    const void* GetVoidPtr(const Ref& ref) const;
    uint8_t* GetData() { return m_data.data(); }
    const uint8_t* GetData() const { return m_data.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_data.size()); }

    // The uniform block form of the values (GetStd140Size bytes of `out`); empty when not set
    // up.
    void WriteStd140(std::vector<uint8_t>& out) const;
    // The uniform block of another layout (`block`'s GetStd140Size bytes): each of its members
    // that this buffer has (Ref::Resolve) takes this buffer's values, the others are zero.
    void WriteStd140(const Layout& block, std::vector<uint8_t>& out) const;

private:
    std::shared_ptr<const Layout> m_layout;
    std::vector<uint8_t> m_data;
};

// Copies chosen members between buffers: each pair (source reference, target reference) whose
// references share a type copies min(count) elements when both buffers have their member.
class Copier
{
public:
    void Reserve(size_t pairs) { m_pairs.reserve(pairs); }
    // Empty references and pairs of two types are not added (false).
    bool AddRef(const Ref& source, const Ref& target);
    size_t GetCount() const { return m_pairs.size(); }
    void Clear() { m_pairs.clear(); }
    // The number of members copied.
    size_t Copy(const Buffer& source, Buffer& target) const;

private:
    std::vector<std::pair<Ref, Ref>> m_pairs;
};
}  // namespace RunTimeStruct

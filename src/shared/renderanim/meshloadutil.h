#pragma once

// What mesh chunks are built from: the vertex set and index set records, read into device sets
// of the render device and written back, and the attribute lists (named, typed values) that art
// files attach to meshes, models and markers. The byte layouts are in docs/formats/model.md.
//
// Vertex formats: a stored component is an (element code, data type code) pair, element codes
// 0 to 23 (pm::kElement...) unique within a record. The sets made here hold each component as an
// element of index 0, ordered by element code, which is also the order of the components in a
// stored vertex. Two conversions are made on reading: blend weights (element 2) stored as four
// floats are held as four packed bytes, and a packed direction (type 12) as three floats.
//
// Failures: malformed records (a count or size the chunk cannot hold, a stride other than the
// format's, an unknown component type of the per-component form, an index past the vertices, a
// short chunk) throw fs::Chunky::Exception (or the stream's exception) with nothing left
// allocated; records the device cannot hold answer null.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/vector.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"

namespace ra
{
// Vertex sets
// Data type code of a packed direction: one 32-bit word, three signed 10-bit fields.
inline constexpr int32_t kDataPackedDirection = 12;

// Reads a vertex set record into a new set (the device's when one runs). `rawData`: the record
// stores interleaved vertices (else one array per component); `flipTextureV`: the second float
// of every two-float texture coordinate set (elements 8 to 23 of type 3) is negated. Null when
// the set cannot be held: an interleaved record with a packed direction, a format the device
// refuses (no components, an element code outside 0 to 23 or given twice, a type that holds
// nothing) or a vertex count outside 1 to pm::VertexBuffer::kMaxCount.
std::unique_ptr<pm::VertexBuffer> ReadVertexSet(fs::Chunky& chunky, bool rawData,
                                                bool flipTextureV);
// Writes the set's record in the interleaved form. Every element must have index 0 (a set of
// ReadVertexSet's making); others throw fs::Chunky::Exception.
void WriteVertexSet(fs::Chunky& chunky, const pm::VertexBuffer& vertices);

// The three floats of a packed direction: x in bits 0 to 9, y in 10 to 19, z in 20 to 29, each
// a signed 10-bit value over 511 (the lowest, -512, gives -1 as -511 does).
Math::Vector3f DecodePackedDirection(uint32_t packed);

// Index sets
// The words an index set record carries besides its indices, as written; readers ignore them
// (every set holds 16-bit indices).
inline constexpr uint32_t kIndexSetCreationMode = 1;
inline constexpr uint32_t kIndexFormat16 = 16;

// Reads an index set record into a new set (the device's when one runs). The record must store
// as many indices as it counts, each below `vertexCount`, the vertex count of the set they draw.
// Null for an index count outside 1 to pm::IndexBuffer::kMaxCount.
std::unique_ptr<pm::IndexBuffer> ReadIndexSet(fs::Chunky& chunky, int32_t vertexCount);
void WriteIndexSet(const pm::IndexBuffer& indices, fs::Chunky& chunky);

// The key of printf-style text, formatted into 1024 bytes (at most 1023 characters are kept).
Dictionary::Key FormatDictionaryKey(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Attributes
// One named, typed value. The type codes 0, 1, 3, 4, 5 and 10 mean what the shader variable
// types of the same codes mean.
struct CustomAttribute
{
    static constexpr uint32_t kTypeInt = 0;        // int32_t
    static constexpr uint32_t kTypeFloat = 1;      // float
    static constexpr uint32_t kTypeWord = 2;       // uint32_t (12 to 15 hold one word as well)
    static constexpr uint32_t kTypeVector2 = 3;    // two floats
    static constexpr uint32_t kTypeVector3 = 4;    // three floats
    static constexpr uint32_t kTypeVector4 = 5;    // four floats
    static constexpr uint32_t kTypeBool = 10;      // one byte
    static constexpr uint32_t kTypeKey = 11;       // a Dictionary::Key of a text
    static constexpr uint32_t kTypeWordPair = 16;  // two words
    static constexpr uint32_t kTypeNone = 17;      // no value (and every code above)

    // An attribute never set: no value, named "uninitialized data".
    CustomAttribute();

    uint32_t type = kTypeNone;
    Dictionary::Key name;  // of the lower-cased name
    // The value, interpreted by the type code; zero bytes past it.
    alignas(4) std::array<uint8_t, 16> value{};

    // The value read as each kind (whatever the type code says).
    int32_t GetInt() const;
    float GetFloat() const;
    uint32_t GetWord(size_t index = 0) const;  // index 0 to 3
    Math::Vector2f GetVector2() const;
    Math::Vector3f GetVector3() const;
    Math::Vector4f GetVector4() const;
    bool GetBool() const;
    Dictionary::Key GetKey() const;

    // Each sets the type code and the value (the other value bytes become 0).
    void SetInt(int32_t v);
    void SetFloat(float v);
    void SetWord(uint32_t typeCode, uint32_t v);  // type 2 or 12 to 15
    void SetVector2(const Math::Vector2f& v);
    void SetVector3(const Math::Vector3f& v);
    void SetVector4(const Math::Vector4f& v);
    void SetBool(bool v);
    void SetKey(Dictionary::Key v);
    void SetWordPair(uint32_t first, uint32_t second);
    void SetNone();
};

using CustomAttributeList = std::vector<CustomAttribute>;

// The attribute list of a mesh, a model or a marker (a base or a member of theirs).
class CustomAttributeBaseObject
{
public:
    CustomAttributeList& GetCustomAttributes() { return m_customAttributes; }
    const CustomAttributeList& GetCustomAttributes() const { return m_customAttributes; }

private:
    CustomAttributeList m_customAttributes;
};

// Reads an attribute list of the current form; the list becomes the stored one (names up to 255
// characters, lower-cased). On an error the list is unchanged.
void ReadCustomAttributes(fs::Chunky& chunky, CustomAttributeList& list);
// Reads an attribute list of the version-2 form (names up to 511 characters, 16 value bytes
// each) into the list: an attribute replaces the one of its name, others are appended. On an
// error the list is unchanged.
void ReadCustomAttributesV2(fs::Chunky& chunky, CustomAttributeList& list);
// Writes the list in the current form.
void WriteCustomAttributes(const CustomAttributeList& list, fs::Chunky& chunky);
// The first attribute of that name, or the list's end.
CustomAttributeList::const_iterator FindCustomAttribute(const CustomAttributeList& list,
                                                        Dictionary::Key name);
}  // namespace ra

/*
 * Checks the reading and writing of vertex sets, index sets and custom attribute lists stored as
 * values of a data chunk. WriteData builds such a chunk in memory and ReadData opens it again;
 * ReadVertices, ReadIndices and ReadAttributesInto run the loader functions on it. Many records
 * are written field by field, so the stored layout is pinned down apart from the library's own
 * writers. Two kinds of refusal are kept apart: a malformed record throws
 * fs::ByteStream::Exception, while a well-formed set that cannot be held gives null. The last test
 * builds seed chunks from the same helpers.
 */
#include "shared/renderanim/meshloadutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/filesystem/ramstream.h"
#include "shared/renderanim/renderanimkeys.h"
#include "support/fuzzseeds.h"

namespace
{
using fs::Chunky;
using Bytes = std::vector<uint8_t>;
using ra::CustomAttribute;
using ra::CustomAttributeList;

// The values of one data chunk, written and read back through a container.
Bytes WriteData(const std::function<void(Chunky&)>& write,
                int32_t platform = Chunky::kPlatformNative, uint32_t version = 1)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The inner block destroys the Chunky before the buffer is copied, so whatever it still
        // writes at its end is in the stream by then.
        Chunky chunky(stream, platform);
        chunky.WriteDataChunk("DATA", version);
        write(chunky);
        chunky.PopChunk();
    }
    // A copy, because the stream and its buffer end with this function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void ReadData(const Bytes& bytes, const std::function<void(Chunky&)>& read,
              int32_t platform = Chunky::kPlatformNative)
{
    fs::RamStream stream;
    // On failure this leaves only ReadData, not the test; ReadVertices and ReadIndices then return
    // null.
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream, platform);
    // The chunk is not popped afterwards, so values left unread go unnoticed here. Exceptions from
    // `read` pass through to the caller, which the EXPECT_THROW checks depend on.
    chunky.ReadDataChunk("DATA", 1);
    read(chunky);
}

// A vertex set record written field by field: the component list, then the vertices as the
// caller writes them (per-component arrays, or a stride and interleaved bytes).
struct Component
{
    uint32_t element;
    uint32_t type;
};

// Layout: the number of components, three words for each, the vertex count, then whatever
// `vertices` writes. The header takes 4 + 12 * components + 4 bytes, so 44 for three components.
// Nothing is checked, which lets the tests write records that contradict themselves.
void WriteRecord(fs::ByteStreamAdapter& out, const std::vector<Component>& components,
                 uint32_t count, const std::function<void(fs::ByteStreamAdapter&)>& vertices)
{
    out.WriteUInt32(static_cast<uint32_t>(components.size()));
    for (const Component& c : components)
    {
        out.WriteUInt32(c.element);
        // The same in each record written here; no test varies it.
        out.WriteUInt32(4);
        out.WriteUInt32(c.type);
    }
    out.WriteUInt32(count);
    vertices(out);
}

Bytes Record(const std::vector<Component>& components, uint32_t count,
             const std::function<void(fs::ByteStreamAdapter&)>& vertices,
             int32_t platform = Chunky::kPlatformNative)
{
    return WriteData([&](Chunky& chunky)
                     { WriteRecord(chunky.GetAdapter(), components, count, vertices); },
                     platform);
}

// `raw` picks the form the bytes are read as: true for a stride and interleaved vertices, false
// for one array per component. The record does not say which it is, so the caller must match what
// was written.
std::unique_ptr<pm::VertexBuffer> ReadVertices(const Bytes& bytes, bool raw, bool flip,
                                               int32_t platform = Chunky::kPlatformNative)
{
    std::unique_ptr<pm::VertexBuffer> set;
    ReadData(
        bytes, [&](Chunky& chunky) { set = ra::ReadVertexSet(chunky, raw, flip); }, platform);
    return set;
}

// Copies one element of one vertex out of the set's bytes, at vertex * stride + offset. T must
// have the size of the type the set holds, which can differ from the stored one: float weights are
// held as four bytes. The copy avoids reading through a pointer that may not be aligned for T.
template <class T>
T ElementOf(const pm::VertexBuffer& set, int32_t kind, int32_t vertex)
{
    const int32_t offset = set.GetElementOffset(kind, 0);
    EXPECT_GE(offset, 0) << "element " << kind;
    T value{};
    // A missing element has a negative offset. The check above records the failure without leaving
    // the function, so this guard prevents a read outside the set, and the caller gets zeros.
    if (offset >= 0)
    {
        std::memcpy(&value,
                    set.GetBytes().data() + static_cast<size_t>(vertex * set.GetStride() + offset),
                    sizeof(T));
    }
    return value;
}

// Four bytes in memory order, so expected values do not depend on the byte order of a word.
struct Bytes4
{
    uint8_t b[4];
    friend bool operator==(const Bytes4&, const Bytes4&) = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Bytes4. The int
// casts print numbers where the stream would otherwise print characters.
void PrintTo(const Bytes4& v, std::ostream* os)
{
    *os << int{v.b[0]} << ' ' << int{v.b[1]} << ' ' << int{v.b[2]} << ' ' << int{v.b[3]};
}

// Elements in code order with the types held.
std::vector<std::pair<int32_t, int32_t>> FormatOf(const pm::VertexBuffer& set)
{
    std::vector<std::pair<int32_t, int32_t>> format;
    for (const pm::VertexElement& e : set.GetElements())
    {
        format.emplace_back(e.kind, e.dataType);
    }
    return format;
}

// WriteVertexSet writes the interleaved form, so the result has to be read with `raw` true. Its
// exceptions come out of this function.
Bytes WriteVertices(const pm::VertexBuffer& set)
{
    return WriteData([&](Chunky& chunky) { ra::WriteVertexSet(chunky, set); });
}

// Two vertices: blend indices, blend weights as four floats and a position, stored in that
// order, one array per component.
void WriteSkinnedOldForm(fs::ByteStreamAdapter& out)
{
    // The arrays follow the component list: element 2, the weights, takes 32 bytes, element 1, the
    // indices, 8, and element 0, the positions, 24. With the 44-byte header the record is 108
    // bytes long; the truncation cases further down cut into it.
    WriteRecord(out, {{2, 5}, {1, 2}, {0, 4}}, 2,
                [](fs::ByteStreamAdapter& values)
                {
                    const float weights[] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                    values.WriteArray(weights, 8);
                    // 255 marks an unused slot. The second vertex uses none, which goes with its
                    // weights being all zero.
                    const uint8_t indices[] = {3, 255, 255, 7, 255, 255, 255, 255};
                    values.WriteBytes(indices, sizeof(indices));
                    const float positions[] = {1, 2, 3, 4, 5, 6};
                    values.WriteArray(positions, 6);
                });
}

Bytes SkinnedOldForm()
{
    return WriteData([](Chunky& chunky) { WriteSkinnedOldForm(chunky.GetAdapter()); });
}

TEST(MeshLoadUtil, PerComponentFormPacksWeightsAndClearsUnusedIndices)
{
    const auto set = ReadVertices(SkinnedOldForm(), false, false);
    ASSERT_NE(set, nullptr);
    const std::vector<std::pair<int32_t, int32_t>> format = {{0, 4}, {1, 2}, {2, 2}};
    EXPECT_EQ(FormatOf(*set), format);  // by element code; weights held as bytes
    // 12 bytes of position, 4 of indices and 4 of packed weights; weights left as floats would
    // make it 32.
    EXPECT_EQ(set->GetStride(), 20);
    // Bytes hold weights 2, 1, 0, 3: (0.5, 0.5) gives 127 twice, and weight 0 takes the rest.
    EXPECT_EQ(ElementOf<Bytes4>(*set, 2, 0), (Bytes4{{0, 127, 128, 0}}));
    // The other three weights give 0, so weight 0 takes the whole 255, and an unweighted vertex
    // still sums to 255.
    EXPECT_EQ(ElementOf<Bytes4>(*set, 2, 1), (Bytes4{{0, 0, 255, 0}}));  // all zero
    // The 255 entries become 0 while the used indices 3 and 7 stay where they are.
    EXPECT_EQ(ElementOf<Bytes4>(*set, 1, 0), (Bytes4{{3, 0, 0, 7}}));
    EXPECT_EQ(ElementOf<Bytes4>(*set, 1, 1), (Bytes4{{0, 0, 0, 0}}));
    EXPECT_EQ(ElementOf<Math::Vector3f>(*set, 0, 1), (Math::Vector3f{4, 5, 6}));
}

TEST(MeshLoadUtil, PerComponentFormDecodesPackedDirectionsAndWords)
{
    // x = 511, y = -511, z = 0; then x = -512 (also -1), y = 0, z = 256.
    const uint32_t packed[] = {511u | (513u << 10), 512u | (256u << 20)};
    // The packed direction, type 12, is unpacked to three floats, type 4, while types 13 and 16
    // are kept as stored. The components are listed as 3, 20, 4 and held as 3, 4, 20, so each
    // array has to be matched by its place in the record, not in the set.
    const auto set = ReadVertices(Record({{3, 12}, {20, 16}, {4, 13}}, 2,
                                         [&](fs::ByteStreamAdapter& out)
                                         {
                                             out.WriteArray(packed, 2);
                                             const uint32_t pairs[] = {1, 2, 3, 4};
                                             out.WriteArray(pairs, 4);
                                             const uint32_t words[] = {9, 10};
                                             out.WriteArray(words, 2);
                                         }),
                                  false, false);
    ASSERT_NE(set, nullptr);
    const std::vector<std::pair<int32_t, int32_t>> format = {{3, 4}, {4, 13}, {20, 16}};
    EXPECT_EQ(FormatOf(*set), format);
    EXPECT_EQ(ElementOf<Math::Vector3f>(*set, 3, 0), (Math::Vector3f{1, -1, 0}));
    const Math::Vector3f second = ElementOf<Math::Vector3f>(*set, 3, 1);
    // -512 / 511 lies just below -1, so the value is clamped.
    EXPECT_EQ(second.x, -1.0f);
    EXPECT_EQ(second.y, 0.0f);
    EXPECT_FLOAT_EQ(second.z, 256.0f / 511.0f);
    // The second vertex holds the words 3 and 4; the first word is the low half.
    EXPECT_EQ(ElementOf<uint64_t>(*set, 20, 1), 3u | (uint64_t{4} << 32));
    EXPECT_EQ(ElementOf<uint32_t>(*set, 4, 1), 10u);
}

TEST(MeshLoadUtil, FlipNegatesOnlyTwoFloatTextureCoordinates)
{
    // Element 9 (texture set 1) of two floats flips; element 10 of three floats and the
    // position do not. Both forms, flip on and off.
    const std::vector<Component> components = {{0, 3}, {9, 3}, {10, 4}};
    // With a single vertex both forms store the same seven floats in the same order, and the
    // interleaved one just has a stride in front. The position is given two floats as well, so a
    // flip that went by type alone would change it and fail.
    const Bytes oldForm = Record(components, 1,
                                 [](fs::ByteStreamAdapter& out)
                                 {
                                     const float position[] = {1, 2};
                                     const float uv[] = {0.25f, 0.75f};
                                     const float uvw[] = {0.5f, 0.5f, 0.5f};
                                     out.WriteArray(position, 2);
                                     out.WriteArray(uv, 2);
                                     out.WriteArray(uvw, 3);
                                 });
    const Bytes raw = Record(components, 1,
                             [](fs::ByteStreamAdapter& out)
                             {
                                 // 8 + 8 + 12 bytes: two floats, two floats and three floats.
                                 out.WriteUInt32(28);
                                 const float vertex[] = {1, 2, 0.25f, 0.75f, 0.5f, 0.5f, 0.5f};
                                 out.WriteArray(vertex, 7);
                             });
    for (const bool isRaw : {false, true})
    {
        for (const bool flip : {false, true})
        {
            SCOPED_TRACE(std::string(isRaw ? "raw" : "per component") + (flip ? ", flip" : ""));
            const auto set = ReadVertices(isRaw ? raw : oldForm, isRaw, flip);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(ElementOf<Math::Vector2f>(*set, 0, 0), (Math::Vector2f{1, 2}));
            // The flip changes the sign, so 0.75 becomes -0.75 and not 0.25.
            EXPECT_EQ(ElementOf<Math::Vector2f>(*set, 9, 0),
                      (Math::Vector2f{0.25f, flip ? -0.75f : 0.75f}));
            EXPECT_EQ(ElementOf<Math::Vector3f>(*set, 10, 0), (Math::Vector3f{0.5f, 0.5f, 0.5f}));
        }
    }
}

TEST(MeshLoadUtil, InterleavedFormRoundTripsByteForByte)
{
    // Stored out of code order; read back in code order, then written and read again alike.
    const Bytes stored = Record({{16, 2}, {0, 4}, {21, 16}, {5, 15}}, 2,
                                [](fs::ByteStreamAdapter& out)
                                {
                                    // 4 + 12 + 8 + 4 bytes per vertex, 56 for two. The bytes count
                                    // up from 0, so each one tells its own position in the record.
                                    out.WriteUInt32(28);
                                    for (uint8_t i = 0; i < 56; ++i)
                                    {
                                        out.WriteUInt8(i);
                                    }
                                });
    const auto first = ReadVertices(stored, true, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCount(), 2);
    // Compared with the second write rather than with `stored`, whose component list is in another
    // order.
    const Bytes written = WriteVertices(*first);
    const auto second = ReadVertices(written, true, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetBytes(), first->GetBytes());
    EXPECT_EQ(WriteVertices(*second), written);
    // The stored bytes are the set's: elements in code order take the stored offsets.
    EXPECT_EQ(FormatOf(*first),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {5, 15}, {16, 2}, {21, 16}}));
    // Element 5 follows the 12 bytes of element 0, so in vertex 1 it starts at 28 + 12 = 40, or
    // 0x28. The bytes 28 to 2B read as a little-endian word give this value.
    EXPECT_EQ(ElementOf<uint32_t>(*first, 5, 1), 0x2B2A2928u);

    // A set of another element order is written in code order.
    auto shuffled = pm::VertexBuffer::Create(
        {{pm::kElementTexCoord0, pm::kDataFloat2, 0}, {pm::kElementPosition, pm::kDataFloat3, 0}},
        1);
    ASSERT_NE(shuffled, nullptr);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(shuffled->LockAll(lock));
    // In the set's own order: the texture coordinate first, then the position, 20 bytes for its
    // one vertex.
    const float values[] = {0.5f, 0.25f, 1, 2, 3};
    std::memcpy(lock.data, values, sizeof(values));
    shuffled->Unlock();
    const auto ordered = ReadVertices(WriteVertices(*shuffled), true, false);
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ElementOf<Math::Vector3f>(*ordered, 0, 0), (Math::Vector3f{1, 2, 3}));
    EXPECT_EQ(ElementOf<Math::Vector2f>(*ordered, 8, 0), (Math::Vector2f{0.5f, 0.25f}));

    // A second element of one kind has no element code of its own.
    const auto twoSets = pm::VertexBuffer::Create(
        {{pm::kElementTexCoord0, pm::kDataFloat2, 0}, {pm::kElementTexCoord0, pm::kDataFloat2, 1}},
        1);
    ASSERT_NE(twoSets, nullptr);
    // The buffer itself can hold both elements, so the refusal comes from the writer, which throws
    // instead of dropping one of them.
    EXPECT_THROW(WriteVertices(*twoSets), fs::ByteStream::Exception);
}

TEST(MeshLoadUtil, InterleavedWeightsArePackedAndEveryOtherComponentKept)
{
    // Position, float weights and two-word values (a type the packing path keeps too).
    const Bytes stored = Record({{0, 4}, {2, 5}, {20, 16}}, 1,
                                [](fs::ByteStreamAdapter& out)
                                {
                                    // 12 + 16 + 8 bytes. Packing the weights takes 12 away, which
                                    // gives the 24 expected below; the two-word values then move
                                    // from offset 28 to 16 and must arrive unchanged.
                                    out.WriteUInt32(36);
                                    const float head[] = {1, 2, 3, 0.25f, 0.25f, 0.25f, 0.25f};
                                    out.WriteArray(head, 7);
                                    out.WriteUInt32(0xAABBCCDDu);
                                    out.WriteUInt32(0x11223344u);
                                });
    const auto set = ReadVertices(stored, true, false);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetStride(), 24);
    EXPECT_EQ(ElementOf<Math::Vector3f>(*set, 0, 0), (Math::Vector3f{1, 2, 3}));
    // 0.25 * 255 is 63.75, cut to 63. Weight 0, the third byte, takes the rest: 255 - 3 * 63 = 66.
    EXPECT_EQ(ElementOf<Bytes4>(*set, 2, 0), (Bytes4{{63, 63, 66, 63}}));
    EXPECT_EQ(ElementOf<uint64_t>(*set, 20, 0), 0xAABBCCDDu | (uint64_t{0x11223344u} << 32));
}

// These records are complete and consistent, so the answer is null and not an exception; a throw
// would fail the test.
TEST(MeshLoadUtil, SetsTheDeviceCannotHoldAnswerNull)
{
    const struct
    {
        const char* name;
        Bytes record;
        bool raw;
    } cases[] = {
        {"interleaved packed direction",
         Record({{3, 12}}, 1,
                [](fs::ByteStreamAdapter& out)
                {
                    // The stride fits the one packed word, so the record itself is in order. The
                    // per-component form accepts this type because it unpacks it to floats; the
                    // interleaved form does not.
                    out.WriteUInt32(4);
                    out.WriteUInt32(0);
                }),
         true},
        {"interleaved type holding nothing",
         Record({{0, 7}}, 1, [](fs::ByteStreamAdapter& out) { out.WriteUInt32(0); }), true},
        {"element code 24",
         Record({{24, 4}}, 1,
                [](fs::ByteStreamAdapter& out)
                {
                    const float p[3] = {};
                    out.WriteArray(p, 3);
                }),
         false},
        {"element given twice",
         Record({{0, 2}, {0, 2}}, 1, [](fs::ByteStreamAdapter& out) { out.WriteUInt64(0); }),
         false},
        {"no components", Record({}, 5, [](fs::ByteStreamAdapter&) {}), false},
        {"no vertices", Record({{0, 4}}, 0, [](fs::ByteStreamAdapter&) {}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadVertices(c.record, c.raw, false), nullptr);
    }
}

// The same data chunk with only the first `keep` bytes of its values.
Bytes Truncated(const Bytes& written, size_t keep)
{
    constexpr size_t kPayloadStart = 16 + 24;  // container header, unnamed chunk header
    // The values go into a fresh chunk whose header gives the shorter length. The container
    // therefore stays valid, and the reader runs out of values instead of meeting a damaged chunk.
    // `keep` counts value bytes only and must not exceed what `written` holds.
    return WriteData([&](Chunky& chunky)
                     { chunky.GetAdapter().WriteBytes(written.data() + kPayloadStart, keep); });
}

TEST(MeshLoadUtil, MalformedVertexRecordsAreRefused)
{
    struct Case
    {
        std::string name;
        Bytes record;
        bool raw;
    };
    std::vector<Case> cases;
    // Component types the reader does not know. The unknown one comes second, after a valid
    // position, so checking the first component alone would not be enough. Type 0 has to stay
    // first in the list, because the message check at the end reads cases.front().
    for (const uint32_t type : {0u, 1u, 6u, 11u, 17u, 0x80000000u})
    {
        cases.push_back(
            {"per-component type " + std::to_string(type),
             Record({{0, 4}, {6, type}}, 1, [](fs::ByteStreamAdapter& out) { out.WriteUInt64(0); }),
             false});
    }
    cases.push_back({"stride other than the format's",
                     Record({{0, 4}}, 1,
                            [](fs::ByteStreamAdapter& out)
                            {
                                // Three floats need 12 bytes, so the stored stride of 16
                                // contradicts the component list even though 16 bytes do follow.
                                out.WriteUInt32(16);
                                const float p[4] = {};
                                out.WriteArray(p, 4);
                            }),
                     true});
    // 0x10000000 vertices of 12 bytes would be 0xC0000000 bytes, while the chunk holds one vertex.
    // The count has to be checked against the chunk before it is believed.
    cases.push_back({"vertices beyond the chunk",
                     Record({{0, 4}}, 0x10000000u,
                            [](fs::ByteStreamAdapter& out)
                            {
                                out.WriteUInt32(12);
                                const float p[3] = {};
                                out.WriteArray(p, 3);
                            }),
                     true});
    cases.push_back({"component arrays beyond the chunk",
                     Record({{0, 4}, {8, 3}}, 3,
                            [](fs::ByteStreamAdapter& out)
                            {
                                // Three vertices of 3 + 2 floats need 15, so the second array ends
                                // one float short.
                                const float p[14] = {};
                                out.WriteArray(p, 14);  // 15 needed
                            }),
                     false});
    // 0x40000000 components of 12 bytes come to 0x300000000 bytes, whose low 32 bits are zero. A
    // size worked out in 32 bits would seem to fit, so this case needs a wider calculation or a
    // division.
    cases.push_back(
        {"components beyond the chunk",
         WriteData([](Chunky& chunky) { chunky.GetAdapter().WriteUInt32(0x40000000u); }), false});
    const Bytes good = SkinnedOldForm();
    // The cuts fall before the component count, inside the first component, inside the second,
    // just before the vertex count (4 + 3 * 12 = 40), and inside the weights, which run from byte
    // 44 to 76.
    for (const size_t keep : {size_t{0}, size_t{6}, size_t{20}, size_t{40}, size_t{60}})
    {
        cases.push_back({"cut to " + std::to_string(keep), Truncated(good, keep), false});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ReadVertices(c.record, c.raw, false), fs::ByteStream::Exception);
    }
    // The loop above accepts the exception whatever its text; this pins the message, which names
    // the offending type.
    try
    {
        ReadVertices(cases.front().record, false, false);
        ADD_FAILURE() << "type 0 read";
    }
    catch (const fs::ByteStream::Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("Unknown vertex set component type (0)"),
                  std::string::npos)
            << e.what();
    }
}

// The record is written and read through a container of the other byte order, so each word and
// float has to be swapped both ways to compare equal.
TEST(MeshLoadUtil, SwappedContainersKeepTheirValues)
{
    const Bytes stored = Record(
        {{0, 4}, {8, 3}}, 1,
        [](fs::ByteStreamAdapter& out)
        {
            const float p[] = {1, 2, 3, 0.5f, 0.25f};
            out.WriteArray(p, 3);
            out.WriteArray(p + 3, 2);
        },
        Chunky::kPlatformSwapped);
    const auto set = ReadVertices(stored, false, false, Chunky::kPlatformSwapped);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(ElementOf<Math::Vector3f>(*set, 0, 0), (Math::Vector3f{1, 2, 3}));
    EXPECT_EQ(ElementOf<Math::Vector2f>(*set, 8, 0), (Math::Vector2f{0.5f, 0.25f}));
}

// Index sets

std::unique_ptr<pm::IndexBuffer> Indices(const std::vector<uint16_t>& values)
{
    auto set = pm::IndexBuffer::Create(static_cast<int32_t>(values.size()));
    pm::Texture::LockResult lock;
    EXPECT_TRUE(set->Lock(lock));
    // Two bytes per index, as the buffer holds 16-bit indices.
    std::memcpy(lock.data, values.data(), values.size() * 2);
    set->Unlock();
    return set;
}

// `vertexCount` is the limit the loader checks against: each index must be below it.
std::unique_ptr<pm::IndexBuffer> ReadIndices(const Bytes& bytes, int32_t vertexCount,
                                             int32_t platform = Chunky::kPlatformNative)
{
    std::unique_ptr<pm::IndexBuffer> set;
    ReadData(
        bytes, [&](Chunky& chunky) { set = ra::ReadIndexSet(chunky, vertexCount); }, platform);
    return set;
}

// Layout: a word, the index count, another word, the count again as `stored`, then the 16-bit
// values. The two counts are separate parameters so that a test can make them disagree with each
// other or with the number of values.
void WriteIndexRecord(fs::ByteStreamAdapter& out, uint32_t count, uint32_t stored,
                      const std::vector<uint16_t>& values)
{
    out.WriteUInt32(3);
    out.WriteUInt32(count);
    out.WriteUInt32(7);
    out.WriteUInt32(stored);
    for (const uint16_t v : values)
    {
        out.WriteUInt16(v);
    }
}

Bytes IndexRecord(uint32_t count, uint32_t stored, const std::vector<uint16_t>& values)
{
    return WriteData([&](Chunky& chunky)
                     { WriteIndexRecord(chunky.GetAdapter(), count, stored, values); });
}

TEST(MeshLoadUtil, IndexSetsRoundTripOnBothPlatforms)
{
    const std::vector<uint16_t> values = {0, 1, 2, 2, 1, 3, 0xFFFE};
    for (const int32_t platform : {Chunky::kPlatformNative, Chunky::kPlatformSwapped})
    {
        SCOPED_TRACE(platform);
        const Bytes written = WriteData(
            [&](Chunky& chunky) { ra::WriteIndexSet(*Indices(values), chunky); }, platform);
        // With 0xFFFF vertices the largest valid index is 0xFFFE, the last value in the list, so
        // this sits right at the limit.
        const auto set = ReadIndices(written, 0xFFFF, platform);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(std::vector<uint16_t>(set->GetIndices().begin(), set->GetIndices().end()),
                  values);
        EXPECT_EQ(WriteData([&](Chunky& chunky) { ra::WriteIndexSet(*set, chunky); }, platform),
                  written);
    }
    // The creation and format words are not kept: the set holds 16-bit indices.
    const auto other = ReadIndices(IndexRecord(2, 2, {5, 6}), 7);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(other->GetIndices().begin(), other->GetIndices().end()),
              (std::vector<uint16_t>{5, 6}));
    // An empty index set is not malformed: it gives null and does not throw.
    EXPECT_EQ(ReadIndices(IndexRecord(0, 0, {}), 7), nullptr);
}

TEST(MeshLoadUtil, MalformedIndexRecordsAreRefused)
{
    // The two counts must agree, in either direction, and the values must fit the chunk. In the
    // first case 3 equals the vertex count and is one too high. The count of 0x40000000 would need
    // 0x80000000 bytes where 4 are present. The last case ends at byte 10, inside the third of the
    // four header words.
    const struct
    {
        const char* name;
        Bytes record;
        int32_t vertexCount;
    } cases[] = {
        {"index at the vertex count", IndexRecord(3, 3, {0, 1, 3}), 3},
        {"more stored than counted", IndexRecord(2, 3, {0, 1, 2}), 3},
        {"fewer stored than counted", IndexRecord(4, 3, {0, 1, 2}), 3},
        {"stored beyond the chunk", IndexRecord(0x40000000u, 0x40000000u, {0, 1}), 3},
        {"cut in the header", Truncated(IndexRecord(3, 3, {0, 1, 2}), 10), 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ReadIndices(c.record, c.vertexCount), fs::ByteStream::Exception);
    }
}

// Dictionary keys

TEST(MeshLoadUtil, FormatDictionaryKeyKeeps1023Characters)
{
    const std::string name(1100, 'q');
    const std::string formatted = "bone:" + name;
    // The whole text has 1105 characters. The key is made from the first 1023, "bone:" and 1018
    // letters, so names that differ only after that share one key.
    EXPECT_EQ(ra::FormatDictionaryKey("bone:%s", name.c_str()),
              Dictionary::Instance().GetKey(formatted.substr(0, 1023)));
    EXPECT_EQ(ra::FormatDictionaryKey("bone:%s", "arm"), Dictionary::Instance().GetKey("bone:arm"));
}

// Attributes

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The list is passed by reference and stays with the caller, so a test can look at what a failed
// read has left in it. The two versions store values differently, and `v2` must match how the
// chunk was written.
void ReadAttributesInto(const Bytes& bytes, bool v2, CustomAttributeList& list)
{
    ReadData(bytes,
             [&](Chunky& chunky)
             {
                 if (v2)
                 {
                     ra::ReadCustomAttributesV2(chunky, list);
                 }
                 else
                 {
                     ra::ReadCustomAttributes(chunky, list);
                 }
             });
}

TEST(MeshLoadUtil, AttributesOfEveryTypeRoundTrip)
{
    ra::CustomAttributeList list(10);
    list[0].SetInt(-7);
    list[1].SetFloat(2.5f);
    // SetWord takes the type together with the value, so both have to survive the round trip.
    list[2].SetWord(14, 0xDEADBEEFu);
    list[3].SetVector2({1, 2});
    list[4].SetVector3({1, 2, 3});
    list[5].SetVector4({1, 2, 3, 4});
    list[6].SetBool(true);
    list[7].SetKey(Key("Cannon Smoke"));
    list[8].SetWordPair(5, 6);
    list[9].SetNone();
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Lower-case names, because the reader lowers names; a name with capitals would come back
        // as a different key.
        list[i].name = Key(("attr" + std::to_string(i)).c_str());
    }
    for (const int32_t platform : {Chunky::kPlatformNative, Chunky::kPlatformSwapped})
    {
        SCOPED_TRACE(platform);
        const Bytes written =
            WriteData([&](Chunky& chunky) { ra::WriteCustomAttributes(list, chunky); }, platform);
        ra::CustomAttributeList read;
        ReadData(
            written, [&](Chunky& chunky) { ra::ReadCustomAttributes(chunky, read); }, platform);
        ASSERT_EQ(read.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(read[i].name, list[i].name) << i;
            EXPECT_EQ(read[i].type, list[i].type) << i;
            EXPECT_EQ(read[i].value, list[i].value) << i;
        }
        // Names are lowered on reading, but a value of this type is not, so the key must be that
        // of the text as written.
        EXPECT_EQ(read[7].GetKey(), Key("Cannon Smoke"));  // a text value keeps its case
    }
}

TEST(MeshLoadUtil, AttributeNamesAndValuelessTypes)
{
    const std::string longName = "Long" + std::string(300, 'X');
    const Bytes stored = WriteData(
        [&](Chunky& chunky)
        {
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(4);
            out.WriteString("Marker_Muzzle");
            // The next name follows at once. A reader that skipped a value here would take part of
            // that name for data, and the remaining entries would be lost.
            out.WriteUInt32(8);  // no value stored
            out.WriteString(longName);
            out.WriteUInt32(1);
            out.WriteFloat(0.5f);
            out.WriteString("fx");
            // In this version a key is stored as its text; version two stores a fixed block of
            // words instead.
            out.WriteUInt32(11);
            out.WriteString("Smoke");
            out.WriteString("later");
            // An unknown type is taken as having no value and comes back as kTypeNone, without an
            // exception.
            out.WriteUInt32(99);
        });
    ra::CustomAttributeList list(1);
    list[0].SetInt(1);  // replaced, not merged
    ReadAttributesInto(stored, false, list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, Key("marker_muzzle"));
    EXPECT_EQ(list[0].type, CustomAttribute::kTypeNone);
    // The name has 304 characters; the first 255 are kept and lowered, which leaves "long" and 251
    // times "x".
    EXPECT_EQ(list[1].name, Key(base::ToLowerAscii(longName.substr(0, 255)).c_str()));
    EXPECT_EQ(list[1].GetFloat(), 0.5f);
    EXPECT_EQ(list[2].GetKey(), Key("Smoke"));
    EXPECT_EQ(list[3].type, CustomAttribute::kTypeNone);
    EXPECT_EQ(ra::FindCustomAttribute(list, Key("fx")), list.begin() + 2);
    EXPECT_EQ(ra::FindCustomAttribute(list, Key("absent")), list.end());
    EXPECT_EQ(CustomAttribute().name, ra::keys::kUninitializedData);
}

TEST(MeshLoadUtil, VersionTwoAttributesMergeByName)
{
    // A version-two entry has a value of 16 bytes whatever its type, so even an entry without a
    // usable value takes up the same space. The values here need just the first word.
    auto entry = [](fs::ByteStreamAdapter& out, const char* name, uint32_t type, uint32_t word)
    {
        out.WriteString(name);
        out.WriteUInt32(type);
        const uint32_t value[4] = {word, 0, 0, 0};
        out.WriteBytes(value, sizeof(value));
    };
    const Bytes stored = WriteData(
        [&](Chunky& chunky)
        {
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(5);
            entry(out, "Scale", 0, 1);
            entry(out, "scale", 0, 2);  // the same name: the second value stays
            entry(out, "Kept", 2, 40);  // replaces the entry already listed
            entry(out, "text", 11, 12345);
            entry(out, "none", 17, 77);
        });
    // Unlike the first version, this reader adds to the list it is given. The two entries already
    // there keep their places, and new names go behind them in stored order.
    ra::CustomAttributeList list(2);
    list[0].name = Key("first");
    list[0].SetInt(9);
    list[1].name = Key("kept");
    list[1].SetInt(9);
    ReadAttributesInto(stored, true, list);
    // Five entries come in and two were present. "Scale" and "scale" become one, and "Kept"
    // replaces the second of the old ones, which leaves first, kept, scale, text and none.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].GetInt(), 9);
    EXPECT_EQ(list[1].type, 2u);
    EXPECT_EQ(list[1].GetWord(), 40u);
    EXPECT_EQ(list[2].name, Key("scale"));
    EXPECT_EQ(list[2].GetInt(), 2);
    EXPECT_EQ(list[3].GetKey(), Dictionary::Key::INVALID);  // a stored key names nothing here
    // The stored word 77 is dropped, since this type carries no value.
    EXPECT_EQ(list[4].GetWord(), 0u);
}

TEST(MeshLoadUtil, MalformedAttributeListsLeaveTheListAlone)
{
    // The entry that has to be left as it is, in name, type and value, when a read fails.
    ra::CustomAttributeList list(1);
    list[0].name = Key("kept");
    list[0].SetFloat(3.0f);
    const struct
    {
        const char* name;
        Bytes bytes;
        bool v2;
    } cases[] = {
        {"count beyond the chunk",
         WriteData([](Chunky& chunky) { chunky.GetAdapter().WriteUInt32(1000); }), false},
        {"v2 count beyond the chunk",
         WriteData(
             [](Chunky& chunky)
             {
                 // Type and value alone take 20 bytes, so two entries need more than 40 bytes, and
                 // 24 follow. The first entry must not reach the list even if it could be read by
                 // itself.
                 chunky.GetAdapter().WriteUInt32(2);
                 chunky.GetAdapter().WriteUInt64(0);
                 chunky.GetAdapter().WriteUInt64(0);
                 chunky.GetAdapter().WriteUInt64(0);
             }),
         true},
        {"value cut short",
         WriteData(
             [](Chunky& chunky)
             {
                 fs::ByteStreamAdapter& out = chunky.GetAdapter();
                 out.WriteUInt32(1);
                 out.WriteString("v");
                 // This type needs more than the single float that follows.
                 out.WriteUInt32(5);
                 out.WriteFloat(1.0f);
             }),
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that a change made by one failed read cannot affect the
        // next.
        ra::CustomAttributeList copy = list;
        EXPECT_THROW(ReadAttributesInto(c.bytes, c.v2, copy), fs::ByteStream::Exception);
        ASSERT_EQ(copy.size(), 1u);
        EXPECT_EQ(copy[0].GetFloat(), 3.0f);
    }
}

// The fuzz target's seeds: one chunk of each form it reads (the chunk version picks the forms).
TEST(MeshLoadUtil, FuzzSeedsAreTheWritersBytes)
{
    CustomAttributeList attributes(3);
    attributes[0].name = Key("scale");
    attributes[0].SetFloat(1.5f);
    attributes[1].name = Key("effect");
    attributes[1].SetKey(Key("sparks"));
    attributes[2].name = Key("offset");
    attributes[2].SetVector3({0, 1, 0});
    // Reading has already packed the weights, so the first seed stores them as bytes, while the
    // second keeps the float weights of the hand-written record.
    const auto skinned = ReadVertices(SkinnedOldForm(), false, false);
    ASSERT_NE(skinned, nullptr);

    const testsupport::FuzzSeeds seeds = {
        {"interleaved.chunk", WriteData(
                                  [&](Chunky& chunky)
                                  {
                                      // Vertices, indices and attributes follow one another in a
                                      // single chunk without any marker between them, so they must
                                      // be read in this same order. The other two seeds keep it
                                      // too.
                                      ra::WriteVertexSet(chunky, *skinned);
                                      // The skinned set has two vertices, so the indices stay
                                      // below 2; the same holds for the next seed.
                                      ra::WriteIndexSet(*Indices({0, 1, 1}), chunky);
                                      ra::WriteCustomAttributes(attributes, chunky);
                                  },
                                  Chunky::kPlatformNative, 3)},
        {"percomponent.chunk", WriteData(
                                   [&](Chunky& chunky)
                                   {
                                       // Written by hand, because WriteVertexSet produces the
                                       // interleaved form and never this one.
                                       WriteSkinnedOldForm(chunky.GetAdapter());
                                       WriteIndexRecord(chunky.GetAdapter(), 3, 3, {1, 0, 1});
                                       ra::WriteCustomAttributes(attributes, chunky);
                                   },
                                   Chunky::kPlatformNative, 2)},
        {"version2attributes.chunk", WriteData(
                                         [&](Chunky& chunky)
                                         {
                                             fs::ByteStreamAdapter& out = chunky.GetAdapter();
                                             WriteRecord(
                                                 out, {{0, 4}, {8, 3}}, 1,
                                                 [](fs::ByteStreamAdapter& values)
                                                 {
                                                     const float p[] = {1, 2, 3, 0.5f, 0.25f};
                                                     // Three floats of position and two of texture
                                                     // coordinate. With one vertex the two arrays lie
                                                     // side by side, so a single call writes both.
                                                     values.WriteArray(p, 5);
                                                 });
                                             // With a single vertex, 0 is the only valid index.
                                             WriteIndexRecord(out, 3, 3, {0, 0, 0});
                                             out.WriteUInt32(2);
                                             // The names differ only in case, so this seed reaches
                                             // the path where a later entry replaces an earlier
                                             // one of the same name.
                                             for (const char* name : {"Radius", "radius"})
                                             {
                                                 out.WriteString(name);
                                                 out.WriteUInt32(CustomAttribute::kTypeFloat);
                                                 // The value fills its fixed 16 bytes, with the float
                                                 // in front and zeros behind it.
                                                 const float value[4] = {2.0f, 0, 0, 0};
                                                 out.WriteBytes(value, sizeof(value));
                                             }
                                         },
                                         Chunky::kPlatformNative, 1)},
    };
    testsupport::CheckFuzzSeeds("fuzz_meshchunk", seeds);
}
}  // namespace

/*
 * Moves vertex sets, index sets and custom attributes between chunks and memory. Vertices come
 * either interleaved or as one array per component; both end in a set whose elements are ordered
 * by element code, with float blend weights packed to bytes and packed directions widened to
 * floats. Counts are checked before storage is made, and bad data is refused by an exception,
 * while a few cases give a null set instead. Attributes are 16 raw bytes with a type code, and
 * reading and writing must agree on how many bytes each code takes. Sets are filled while locked,
 * and a scope object unlocks them.
 */
#include "shared/renderanim/meshloadutil.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/math/colourpacking.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/renderanimkeys.h"

namespace ra
{
namespace
{
constexpr size_t kAttributeNameBuffer = 256;    // current form: 255 characters
constexpr size_t kAttributeNameBufferV2 = 512;  // version-2 form: 511 characters
constexpr size_t kAttributeStringBuffer = 256;  // a text value: 255 characters
// Three 32-bit words: element code, a word that is skipped, and data type.
constexpr uint64_t kComponentEntryBytes = 12;
constexpr uint64_t kMinAttributeBytes = 8;  // an empty name and a type code
constexpr uint64_t kAttributeBytesV2 = 24;  // an empty name, a type code and 16 value bytes
constexpr int32_t kLastTexCoordElement = 23;

// Marked as not returning, so code after a call may rely on the tested condition.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("mesh data: " + what);
}

// Unlocks a device set when the scope ends (a set must not be deleted while locked).
class SetLock
{
public:
    // Takes over a lock that has already been made; it does not lock. Declare it after the owner
    // of the set: locals are destroyed in reverse order, so an exception unlocks the set before it
    // is deleted.
    explicit SetLock(pm::DeviceSet& set) : m_set(set) {}
    ~SetLock() { m_set.Unlock(); }
    SetLock(const SetLock&) = delete;
    SetLock& operator=(const SetLock&) = delete;

private:
    pm::DeviceSet& m_set;
};

std::unique_ptr<pm::VertexBuffer> NewVertexSet(const std::vector<pm::VertexElement>& elements,
                                               int32_t count)
{
    // Without a device the set is created directly, so mesh data can also be loaded when no device
    // exists.
    pm::Device* device = pm::Device::Instance();
    return device != nullptr ? device->CreateVertexBuffer(elements, count)
                             : pm::VertexBuffer::Create(elements, count);
}

std::unique_ptr<pm::IndexBuffer> NewIndexSet(int32_t count)
{
    pm::Device* device = pm::Device::Instance();
    return device != nullptr ? device->CreateIndexBuffer(count) : pm::IndexBuffer::Create(count);
}

// One stored component: its element code, the type it is stored as and the type the set holds.
struct Component
{
    int32_t element = 0;
    int32_t storedType = 0;
    // Differs from storedType in two cases: float4 blend weights are held as four bytes, and a
    // packed direction is held as three floats.
    int32_t setType = 0;
};

// True for weights that take 16 bytes in the chunk but only 4 in the set, which is why they cannot
// be copied as they are.
bool IsPackedWeights(const Component& c)
{
    return c.element == pm::kElementBlendWeights && c.storedType == pm::kDataFloat4;
}

// Bytes one vertex takes in a per-component array; 0 for the types that form cannot hold.
uint32_t PerComponentSize(int32_t type)
{
    switch (type)
    {
        case pm::kDataBytes4:
        case kDataPackedDirection:
        case 13:
        case 14:
        case 15:
            return 4;
        case pm::kDataFloat2:
        case pm::kDataUInt32Pair:
            return 8;
        case pm::kDataFloat3:
            return 12;
        case pm::kDataFloat4:
            return 16;
        default:
            // ReadVertexSet refuses a component of size 0 in this form, so the array reader never
            // meets one.
            return 0;
    }
}

// The format of the components ordered by element code, with the stored or the held types.
std::vector<pm::VertexElement> FormatOf(const std::vector<Component>& components, bool stored)
{
    std::vector<pm::VertexElement> elements;
    elements.reserve(components.size());
    for (const Component& c : components)
    {
        elements.push_back({c.element, stored ? c.storedType : c.setType, 0});
    }
    // Both formats are sorted by the same key, and the stable sort keeps equal codes in stored
    // order, so entry i of the stored and of the held format is the same component.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const pm::VertexElement& a, const pm::VertexElement& b)
                     { return a.kind < b.kind; });
    return elements;
}

// Offsets of the elements in a vertex laid out in list order, and the stride after them.
std::vector<uint32_t> OffsetsOf(const std::vector<pm::VertexElement>& elements, uint64_t& stride)
{
    // Each offset is the sum of the sizes before it. For float3, four bytes and float2 the offsets
    // are 0, 12 and 16, and the stride is 24. The sum is kept in 64 bits because the number of
    // elements comes from the chunk.
    std::vector<uint32_t> offsets;
    stride = 0;
    for (const pm::VertexElement& e : elements)
    {
        offsets.push_back(static_cast<uint32_t>(stride));
        stride += static_cast<uint32_t>(pm::GetDataTypeSize(e.dataType));
    }
    return offsets;
}

// Shared by the interleaved and the per-component paths, so both store weights in the same byte
// order.
void WritePackedWeights(const float* w, uint8_t* out)
{
    const Math::Colour packed = Math::PackWeights255(w[0], w[1], w[2], w[3]);
    std::memcpy(out, &packed, sizeof(packed));  // bytes: weight 2, 1, 0, 3
}

// Interleaved vertices whose blend weights are stored as floats: each component moves from its
// place in the stored layout to its place in the set, the weights packed on the way.
void CopyPackingWeights(const std::vector<uint8_t>& stored,
                        const std::vector<pm::VertexElement>& storedFormat, uint64_t storedStride,
                        const pm::VertexBuffer& set, uint8_t* out, uint32_t count)
{
    uint64_t unused = 0;
    const std::vector<uint32_t> from = OffsetsOf(storedFormat, unused);
    for (size_t e = 0; e < storedFormat.size(); ++e)
    {
        const pm::VertexElement& element = storedFormat[e];
        // Asked of the set, because everything after the weights moves up when they shrink. With
        // float3, float4 weights and four bytes, the last component is at 28 in the stored vertex
        // and, in a set without gaps, at 16.
        const auto to = static_cast<uint32_t>(set.GetElementOffset(element.kind, 0));
        const auto size = static_cast<size_t>(pm::GetDataTypeSize(element.dataType));
        for (uint32_t v = 0; v < count; ++v)
        {
            const uint8_t* src = stored.data() + v * storedStride + from[e];
            uint8_t* dst = out + static_cast<size_t>(v) * static_cast<size_t>(set.GetStride()) + to;
            if (element.kind == pm::kElementBlendWeights && element.dataType == pm::kDataFloat4)
            {
                float w[4];
                // Copied out first, since the source is a byte array and need not be aligned for
                // floats.
                std::memcpy(w, src, sizeof(w));
                WritePackedWeights(w, dst);
            }
            else
            {
                std::memcpy(dst, src, size);
            }
        }
    }
}

// Reads one per-component array of `count` values and places each value at `offset` of its
// vertex in `out` (vertices of `stride` bytes).
void ReadComponentArray(fs::ByteStreamAdapter& values, const Component& c, uint32_t count,
                        uint8_t* out, size_t stride, size_t offset)
{
    const size_t n = count;
    // Spreads a tight array over the interleaved vertices. With a stride of 24 and an offset of
    // 12, the item of vertex 2 lands at byte 60.
    auto place = [&](const void* items, size_t itemBytes)
    {
        const auto* src = static_cast<const uint8_t*>(items);
        for (size_t v = 0; v < n; ++v)
        {
            std::memcpy(out + v * stride + offset, src + v * itemBytes, itemBytes);
        }
    };
    // Has to come before the switch: the float4 case would write 16 bytes per vertex into a slot
    // of 4.
    if (IsPackedWeights(c))
    {
        std::vector<float> weights(n * 4);
        values.ReadArray(weights.data(), weights.size());
        std::vector<uint8_t> packed(n * 4);
        for (size_t v = 0; v < n; ++v)
        {
            WritePackedWeights(&weights[v * 4], &packed[v * 4]);
        }
        place(packed.data(), 4);
        return;
    }
    switch (c.storedType)
    {
        case pm::kDataBytes4:
        {
            std::vector<uint8_t> bytes(n * 4);
            values.ReadBytes(bytes.data(), bytes.size());
            if (c.element == pm::kElementBlendIndices)
            {
                // 255 marks an unused influence; it draws with bone 0.
                std::replace(bytes.begin(), bytes.end(), uint8_t{255}, uint8_t{0});
            }
            place(bytes.data(), 4);
            return;
        }
        case pm::kDataFloat2:
        case pm::kDataFloat3:
        case pm::kDataFloat4:
        {
            // The size divided by 4 gives 2, 3 or 4 floats per vertex.
            const size_t floats = static_cast<size_t>(pm::GetDataTypeSize(c.storedType)) / 4;
            std::vector<float> items(n * floats);
            values.ReadArray(items.data(), items.size());
            place(items.data(), floats * 4);
            return;
        }
        case kDataPackedDirection:
        {
            std::vector<uint32_t> packed(n);
            values.ReadArray(packed.data(), packed.size());
            std::vector<Math::Vector3f> directions(n);
            for (size_t v = 0; v < n; ++v)
            {
                directions[v] = DecodePackedDirection(packed[v]);
            }
            // Each 4-byte value has become 12 bytes, matching the float3 type chosen for the set.
            place(directions.data(), sizeof(Math::Vector3f));
            return;
        }
        default:  // one or two 32-bit words
        {
            // Gives one word for the 4-byte types and two for the pair; the words are moved
            // without being interpreted.
            const size_t words = PerComponentSize(c.storedType) / 4;
            std::vector<uint32_t> items(n * words);
            values.ReadArray(items.data(), items.size());
            place(items.data(), words * 4);
            return;
        }
    }
}

// Negates V (the second float) of every two-float texture coordinate set.
void FlipTextureV(const pm::VertexBuffer& set, uint8_t* data)
{
    const size_t stride = static_cast<size_t>(set.GetStride());
    for (const pm::VertexElement& e : set.GetElements())
    {
        // Coordinates of any other data type are left alone, because the code below assumes that
        // two floats lie at the offset.
        if (e.kind < pm::kElementTexCoord0 || e.kind > kLastTexCoordElement ||
            e.dataType != pm::kDataFloat2)
        {
            continue;
        }
        const auto offset = static_cast<size_t>(set.GetElementOffset(e.kind, e.index));
        for (int32_t v = 0; v < set.GetCount(); ++v)
        {
            // The extra sizeof(float) steps over U. With a stride of 32 and an offset of 24, V of
            // vertex 1 is at byte 60.
            uint8_t* at = data + static_cast<size_t>(v) * stride + offset + sizeof(float);
            float value = 0.0f;
            std::memcpy(&value, at, sizeof(value));
            value = -value;
            std::memcpy(at, &value, sizeof(value));
        }
    }
}

// Returns with the set still locked, so the caller must declare a SetLock right after it. A failed
// lock throws with nothing to undo.
uint8_t* LockWhole(pm::VertexBuffer& set)
{
    pm::Texture::LockResult lock;
    if (!set.LockAll(lock))
    {
        Refuse("a new vertex set cannot be locked");
    }
    return lock.data;
}

// The value of an attribute of the current form.
void ReadAttributeValue(fs::ByteStreamAdapter& values, uint32_t type, CustomAttribute& a)
{
    // The code decides how many bytes follow. Each case must take exactly what WriteAttributeValue
    // puts out, or the next attribute's name is read from the wrong place.
    switch (type)
    {
        case CustomAttribute::kTypeInt:
            a.SetInt(values.ReadInt32());
            return;
        case CustomAttribute::kTypeFloat:
            a.SetFloat(values.ReadFloat());
            return;
        case CustomAttribute::kTypeWord:
        case 12:
        case 13:
        case 14:
        case 15:
            // The stored code is kept as the type, so that these single-word kinds can be written
            // back under their own codes.
            a.SetWord(type, values.ReadUInt32());
            return;
        case CustomAttribute::kTypeVector2:
        case CustomAttribute::kTypeVector3:
        case CustomAttribute::kTypeVector4:
        {
            float v[4] = {};
            // Turns the code into a float count, 2 for kTypeVector2 up to 4 for kTypeVector4,
            // which relies on the three codes being consecutive. Components that are not read stay
            // zero.
            values.ReadArray(v, type - CustomAttribute::kTypeVector2 + 2);
            std::memcpy(a.value.data(), v, sizeof(v));
            a.type = type;
            return;
        }
        case CustomAttribute::kTypeBool:
            a.SetBool(values.ReadBool());
            return;
        case CustomAttribute::kTypeKey:
        {
            char text[kAttributeStringBuffer];
            values.ReadString(text, sizeof(text));
            // Keys are stored as text and looked up again, because a key's number means something
            // only in the dictionary that made it.
            a.SetKey(Dictionary::Instance().GetKey(text));
            return;
        }
        case CustomAttribute::kTypeWordPair:
        {
            // Read in a statement of its own: C++ does not fix the order in which arguments are
            // evaluated, so two reads in one call could swap the words.
            const uint32_t first = values.ReadUInt32();
            a.SetWordPair(first, values.ReadUInt32());
            return;
        }
        default:  // 6 to 9 and 17 on store nothing
            // The original code is replaced by kTypeNone, so writing the attribute again does not
            // bring it back.
            a.SetNone();
            return;
    }
}

void WriteAttributeValue(fs::ByteStreamAdapter& values, const CustomAttribute& a)
{
    switch (a.type)
    {
        case CustomAttribute::kTypeInt:
            values.WriteInt32(a.GetInt());
            return;
        case CustomAttribute::kTypeFloat:
            values.WriteFloat(a.GetFloat());
            return;
        case CustomAttribute::kTypeWord:
        case 12:
        case 13:
        case 14:
        case 15:
            values.WriteUInt32(a.GetWord());
            return;
        case CustomAttribute::kTypeVector2:
        case CustomAttribute::kTypeVector3:
        case CustomAttribute::kTypeVector4:
        {
            float v[4];
            // Copies all 16 bytes, but only the 2 to 4 floats the type has are written.
            std::memcpy(v, a.value.data(), sizeof(v));
            values.WriteArray(v, a.type - CustomAttribute::kTypeVector2 + 2);
            return;
        }
        case CustomAttribute::kTypeBool:
            values.WriteBool(a.GetBool());
            return;
        case CustomAttribute::kTypeKey:
            values.WriteString(Dictionary::Instance().GetString(a.GetKey()));
            return;
        case CustomAttribute::kTypeWordPair:
            values.WriteUInt32(a.GetWord(0));
            values.WriteUInt32(a.GetWord(1));
            return;
        default:
            // Types without a value write nothing after their code, just as the reader takes
            // nothing for them.
            return;
    }
}

Dictionary::Key AttributeNameKey(const char* name)
{
    // Lower-casing makes names that differ only in ASCII case share one key.
    return Dictionary::Instance().GetKey(base::ToLowerAscii(name));
}
}  // namespace

// Reads the component list, checks the count, creates the set and fills it. Null is returned for
// interleaved data with a packed direction, for a vertex count of zero or above the limit, and
// when no set could be made; the rest of the chunk is then unread. A wrong stride, an unknown
// component type or a failed lock throws.
std::unique_ptr<pm::VertexBuffer> ReadVertexSet(fs::Chunky& chunky, bool rawData, bool flipTextureV)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();

    // The component list
    const uint32_t componentCount = chunky.ReadCount(kComponentEntryBytes, "vertex set component");
    std::vector<Component> components(componentCount);
    bool packsWeights = false;
    bool hasPackedDirection = false;
    for (Component& c : components)
    {
        c.element = static_cast<int32_t>(values.ReadUInt32());
        values.ReadUInt32();  // always 4
        c.storedType = static_cast<int32_t>(values.ReadUInt32());
        c.setType = c.storedType == kDataPackedDirection ? pm::kDataFloat3 : c.storedType;
        if (IsPackedWeights(c))
        {
            c.setType = pm::kDataBytes4;
            packsWeights = true;
        }
        hasPackedDirection = hasPackedDirection || c.storedType == kDataPackedDirection;
        // Only the per-component form is tested here; the interleaved form has its sizes checked
        // through the stride.
        if (!rawData && PerComponentSize(c.storedType) == 0)
        {
            Refuse("Unknown vertex set component type (" + std::to_string(c.storedType) + ")");
        }
    }
    if (rawData && hasPackedDirection)
    {
        return nullptr;  // interleaved data cannot hold a packed direction
    }
    const std::vector<pm::VertexElement> storedFormat = FormatOf(components, true);
    const std::vector<pm::VertexElement> setFormat = FormatOf(components, false);

    // The vertices, bounded by what the chunk holds before anything is made
    const uint32_t count = values.ReadUInt32();
    uint64_t storedStride = 0;
    OffsetsOf(storedFormat, storedStride);
    if (rawData)
    {
        const uint32_t stride = values.ReadUInt32();
        // With float3, float4 weights and float2 the stored stride must be 12 + 16 + 8 = 36, even
        // though the set will hold the weights in 4 bytes.
        if (stride != storedStride)
        {
            Refuse("vertex stride " + std::to_string(stride) + " is not the format's " +
                   std::to_string(storedStride));
        }
        fs::Chunky::CheckCount(count, chunky.GetStream().Remaining(), storedStride, "vertex");
    }
    else
    {
        // Summed from the stored sizes and not from the set's stride: a packed direction takes 4
        // bytes in the chunk but 12 in the set.
        uint64_t perVertex = 0;
        for (const Component& c : components)
        {
            perVertex += PerComponentSize(c.storedType);
        }
        fs::Chunky::CheckCount(count, chunky.GetStream().Remaining(), perVertex, "vertex");
    }
    // Also keeps the conversion of the count to int32_t below in range.
    if (count < 1 || count > static_cast<uint32_t>(pm::VertexBuffer::kMaxCount))
    {
        return nullptr;
    }
    std::unique_ptr<pm::VertexBuffer> set = NewVertexSet(setFormat, static_cast<int32_t>(count));
    if (set == nullptr)
    {
        return nullptr;
    }
    const size_t setBytes = static_cast<size_t>(count) * static_cast<size_t>(set->GetStride());

    if (rawData && !packsWeights)
    {
        // The stored layout is the set's own: straight into it.
        uint8_t* data = LockWhole(*set);
        // Refers to the buffer and not to the pointer `set`, so it still unlocks the right object
        // after `set` has been moved into the return value.
        const SetLock unlock(*set);
        values.ReadBytes(data, setBytes);
        if (flipTextureV)
        {
            FlipTextureV(*set, data);
        }
        return set;
    }

    // The other forms are read into ordinary memory first, so an exception while reading leaves
    // before the set is locked.
    std::vector<uint8_t> stored;
    if (rawData)
    {
        stored.resize(static_cast<size_t>(count * storedStride));
        values.ReadBytes(stored.data(), stored.size());
    }
    else
    {
        stored.resize(setBytes);  // zeroed, then filled component by component
        const auto stride = static_cast<size_t>(set->GetStride());
        // Goes through the components in stored order, not sorted order, because that is how their
        // arrays follow one another in the chunk.
        for (const Component& c : components)
        {
            ReadComponentArray(values, c, count, stored.data(), stride,
                               static_cast<size_t>(set->GetElementOffset(c.element, 0)));
        }
    }
    uint8_t* data = LockWhole(*set);
    const SetLock unlock(*set);
    if (rawData)
    {
        CopyPackingWeights(stored, storedFormat, storedStride, *set, data, count);
    }
    else
    {
        std::memcpy(data, stored.data(), setBytes);
    }
    if (flipTextureV)
    {
        // Done last, when the coordinates are in their final places in the set.
        FlipTextureV(*set, data);
    }
    return set;
}

// Writes the interleaved form with a stride word, which ReadVertexSet takes when rawData is true.
// V is written as the set holds it, so reading it back unchanged needs flipTextureV off.
void WriteVertexSet(fs::Chunky& chunky, const pm::VertexBuffer& vertices)
{
    std::vector<pm::VertexElement> elements = vertices.GetElements();
    for (const pm::VertexElement& e : elements)
    {
        // The format stores only the element code, so a second element of a kind could not be told
        // from the first. Testing before the first write keeps a refused set from leaving a
        // partial record.
        if (e.index != 0)
        {
            Refuse("a vertex set with a second element of kind " + std::to_string(e.kind) +
                   " cannot be written");
        }
    }
    std::stable_sort(elements.begin(), elements.end(),
                     [](const pm::VertexElement& a, const pm::VertexElement& b)
                     { return a.kind < b.kind; });

    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteUInt32(static_cast<uint32_t>(elements.size()));
    for (const pm::VertexElement& e : elements)
    {
        values.WriteUInt32(static_cast<uint32_t>(e.kind));
        values.WriteUInt32(4);
        values.WriteUInt32(static_cast<uint32_t>(e.dataType));
    }
    const auto count = static_cast<size_t>(vertices.GetCount());
    const auto stride = static_cast<size_t>(vertices.GetStride());
    values.WriteUInt32(static_cast<uint32_t>(count));
    values.WriteUInt32(static_cast<uint32_t>(stride));

    // The bytes in element-code order, which is the set's own order when it was read here.
    const std::lock_guard<std::recursive_mutex> guard(pm::Device::GetResourceMutex());
    const std::vector<uint8_t>& bytes = vertices.GetBytes();
    const std::vector<pm::VertexElement>& own = vertices.GetElements();
    // When the order already matches, the bytes go out in one piece; otherwise each vertex is
    // rearranged below.
    if (std::equal(elements.begin(), elements.end(), own.begin(), own.end(),
                   [](const pm::VertexElement& a, const pm::VertexElement& b)
                   { return a.kind == b.kind && a.dataType == b.dataType; }))
    {
        values.WriteBytes(bytes.data(), count * stride);
        return;
    }
    std::vector<uint8_t> ordered(count * stride);
    size_t to = 0;
    for (const pm::VertexElement& e : elements)
    {
        // If the set holds an 8-byte element first and a 12-byte one with a lower code second, the
        // latter moves from offset 8 to 0 and the former from 0 to 12.
        const auto from = static_cast<size_t>(vertices.GetElementOffset(e.kind, 0));
        const auto size = static_cast<size_t>(pm::GetDataTypeSize(e.dataType));
        for (size_t v = 0; v < count; ++v)
        {
            std::memcpy(&ordered[v * stride + to], &bytes[v * stride + from], size);
        }
        to += size;
    }
    values.WriteBytes(ordered.data(), ordered.size());
}

// Unpacks three signed 10-bit fields from bits 0, 10 and 20; the top two bits are ignored. A field
// of 511 gives 1.0 and 1023 gives -1/511. The field 512 stands for -512, which would be slightly
// below -1 and is clamped.
Math::Vector3f DecodePackedDirection(uint32_t packed)
{
    auto field = [packed](int shift)
    {
        auto v = static_cast<int32_t>((packed >> shift) & 0x3FFu);
        if (v >= 512)
        {
            v -= 1024;
        }
        return std::max(static_cast<float>(v) / 511.0f, -1.0f);
    };
    return {field(0), field(10), field(20)};
}

std::unique_ptr<pm::IndexBuffer> ReadIndexSet(fs::Chunky& chunky, int32_t vertexCount)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.ReadUInt32();  // creation mode of the set written
    const uint32_t count = values.ReadUInt32();
    values.ReadUInt32();  // index format: 16-bit indices
    const uint32_t stored = chunky.ReadCount(sizeof(uint16_t), "index");
    // The count is stored twice, once for the set and once ahead of the index array, and the two
    // must agree.
    if (stored != count)
    {
        Refuse(std::to_string(stored) + " indices stored for a set of " + std::to_string(count));
    }
    if (count < 1 || count > static_cast<uint32_t>(pm::IndexBuffer::kMaxCount))
    {
        return nullptr;
    }
    std::unique_ptr<pm::IndexBuffer> set = NewIndexSet(static_cast<int32_t>(count));
    if (set == nullptr)
    {
        return nullptr;
    }
    pm::Texture::LockResult lock;
    if (!set->Lock(lock))
    {
        Refuse("a new index set cannot be locked");
    }
    const SetLock unlock(*set);
    auto* indices = reinterpret_cast<uint16_t*>(lock.data);
    // Without a converter the stored bytes can be taken as they are; with one, each index has to
    // go through ReadUInt16.
    if (chunky.GetConverter() == nullptr)
    {
        values.ReadBytes(indices, count * sizeof(uint16_t));
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            indices[i] = values.ReadUInt16();
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // With 24 vertices the indices 0 to 23 pass. On a refusal the scope object unlocks the set
        // before its owner deletes it.
        if (indices[i] >= vertexCount)
        {
            Refuse("index " + std::to_string(indices[i]) + " is past the " +
                   std::to_string(vertexCount) + " vertices");
        }
    }
    return set;
}

void WriteIndexSet(const pm::IndexBuffer& indices, fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    // Held until the function ends, because `all` is a view of the set's own storage.
    const std::lock_guard<std::recursive_mutex> guard(pm::Device::GetResourceMutex());
    const std::span<const uint16_t> all = indices.GetIndices();
    values.WriteUInt32(kIndexSetCreationMode);
    values.WriteUInt32(static_cast<uint32_t>(all.size()));
    values.WriteUInt32(kIndexFormat16);
    // The second copy of the count, which ReadIndexSet compares with the first.
    values.WriteUInt32(static_cast<uint32_t>(all.size()));
    if (chunky.GetConverter() == nullptr)
    {
        values.WriteBytes(all.data(), all.size_bytes());
        return;
    }
    for (const uint16_t index : all)
    {
        values.WriteUInt16(index);
    }
}

Dictionary::Key FormatDictionaryKey(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters, so texts that differ only after that point give the
    // same key. A negative result is an error, and the key is then that of the empty text.
    const int written = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (written < 0)
    {
        text[0] = '\0';
    }
    return Dictionary::Instance().GetKey(text);
}

// Attributes

CustomAttribute::CustomAttribute() : name(keys::kUninitializedData) {}

// Like the other getters, copies the bytes out without looking at `type`; the caller has to know
// what the attribute holds.
int32_t CustomAttribute::GetInt() const
{
    int32_t v = 0;
    std::memcpy(&v, value.data(), sizeof(v));
    return v;
}

float CustomAttribute::GetFloat() const
{
    float v = 0.0f;
    std::memcpy(&v, value.data(), sizeof(v));
    return v;
}

uint32_t CustomAttribute::GetWord(size_t index) const
{
    uint32_t v = 0;
    // An index above 3 is treated as 3, so the copy never runs past the 16 bytes.
    std::memcpy(&v, value.data() + std::min<size_t>(index, 3) * sizeof(v), sizeof(v));
    return v;
}

Math::Vector2f CustomAttribute::GetVector2() const
{
    Math::Vector2f v;
    std::memcpy(&v, value.data(), sizeof(v));
    return v;
}

Math::Vector3f CustomAttribute::GetVector3() const
{
    Math::Vector3f v;
    std::memcpy(&v, value.data(), sizeof(v));
    return v;
}

Math::Vector4f CustomAttribute::GetVector4() const
{
    Math::Vector4f v;
    std::memcpy(&v, value.data(), sizeof(v));
    return v;
}

bool CustomAttribute::GetBool() const
{
    return value[0] != 0;
}

Dictionary::Key CustomAttribute::GetKey() const
{
    return Dictionary::Key(GetWord());
}

namespace
{
// Clears all 16 bytes before the copy, so a shorter value leaves nothing of a longer one behind:
// after a four-float vector, setting a float leaves bytes 4 to 15 zero.
template <class T>
void SetValue(CustomAttribute& a, uint32_t type, const T& v)
{
    static_assert(sizeof(T) <= 16);
    a.type = type;
    a.value.fill(0);
    std::memcpy(a.value.data(), &v, sizeof(v));
}
}  // namespace

void CustomAttribute::SetInt(int32_t v)
{
    SetValue(*this, kTypeInt, v);
}

void CustomAttribute::SetFloat(float v)
{
    SetValue(*this, kTypeFloat, v);
}

// The code comes from the caller, because several type codes share the single-word layout.
void CustomAttribute::SetWord(uint32_t typeCode, uint32_t v)
{
    SetValue(*this, typeCode, v);
}

void CustomAttribute::SetVector2(const Math::Vector2f& v)
{
    SetValue(*this, kTypeVector2, v);
}

void CustomAttribute::SetVector3(const Math::Vector3f& v)
{
    SetValue(*this, kTypeVector3, v);
}

void CustomAttribute::SetVector4(const Math::Vector4f& v)
{
    SetValue(*this, kTypeVector4, v);
}

void CustomAttribute::SetBool(bool v)
{
    SetValue(*this, kTypeBool, static_cast<uint8_t>(v ? 1 : 0));
}

void CustomAttribute::SetKey(Dictionary::Key v)
{
    SetValue(*this, kTypeKey, v.GetValue());
}

void CustomAttribute::SetWordPair(uint32_t first, uint32_t second)
{
    const uint32_t words[2] = {first, second};
    SetValue(*this, kTypeWordPair, words);
}

void CustomAttribute::SetNone()
{
    type = kTypeNone;
    value.fill(0);
}

void ReadCustomAttributes(fs::Chunky& chunky, CustomAttributeList& list)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kMinAttributeBytes, "attribute");
    // Filled aside and swapped in at the end, so an exception halfway leaves the caller's list as
    // it was. Attributes of the same name are all kept here.
    CustomAttributeList read(count);
    for (CustomAttribute& a : read)
    {
        char name[kAttributeNameBuffer];
        values.ReadString(name, sizeof(name));
        a.name = AttributeNameKey(name);
        // The type code is read as an argument, and so before the function takes the value that
        // follows it.
        ReadAttributeValue(values, values.ReadUInt32(), a);
    }
    list.swap(read);
}

// Unlike the current form, this one adds to what the list already holds, and every value takes 16
// bytes whatever its type. The work is done on a copy, so a failed read changes nothing.
void ReadCustomAttributesV2(fs::Chunky& chunky, CustomAttributeList& list)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kAttributeBytesV2, "attribute");
    CustomAttributeList merged = list;
    for (uint32_t i = 0; i < count; ++i)
    {
        char name[kAttributeNameBufferV2];
        values.ReadString(name, sizeof(name));
        CustomAttribute a;
        a.name = AttributeNameKey(name);
        a.type = values.ReadUInt32();
        std::array<uint8_t, 16> bytes{};
        values.ReadBytes(bytes.data(), bytes.size());
        // For kTypeNone the 16 bytes are still consumed but dropped, and the value stays as
        // constructed.
        if (a.type != CustomAttribute::kTypeNone)
        {
            a.value = bytes;
        }
        if (a.type == CustomAttribute::kTypeKey)
        {
            // A stored key names nothing of this dictionary: the text is not in this form.
            a.SetKey(Dictionary::Key::INVALID);
        }
        const auto same = std::find_if(merged.begin(), merged.end(),
                                       [&](const CustomAttribute& m) { return m.name == a.name; });
        // A repeated name replaces the earlier attribute in its old position, so the last one read
        // wins.
        if (same != merged.end())
        {
            *same = a;
        }
        else
        {
            merged.push_back(a);
        }
    }
    list.swap(merged);
}

void WriteCustomAttributes(const CustomAttributeList& list, fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteUInt32(static_cast<uint32_t>(list.size()));
    for (const CustomAttribute& a : list)
    {
        // The text comes from the dictionary; a name read by this code therefore goes out in lower
        // case.
        values.WriteString(Dictionary::Instance().GetString(a.name));
        values.WriteUInt32(a.type);
        WriteAttributeValue(values, a);
    }
}

// A linear search that gives the first match when a name occurs more than once, and list.end()
// when there is none.
CustomAttributeList::const_iterator FindCustomAttribute(const CustomAttributeList& list,
                                                        Dictionary::Key name)
{
    return std::find_if(list.begin(), list.end(),
                        [name](const CustomAttribute& a) { return a.name == name; });
}
}  // namespace ra

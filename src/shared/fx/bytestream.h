#pragma once

// The binary effect files (".bfx"): a header (tagged mode and tag width, the magic "fxbs", a
// version below 5 and the tables of path segments by depth) and one reflected root object, read
// and written field by field through the classes' field lists.
//
// Reading refuses a malformed file as a whole (null, with a content message): table and name
// counts beyond the bytes left or above 256, an index outside its table, a tag width above 64 or
// beyond the bytes left, a class key no factory knows, a stream that runs short. References by name
// are fetched through the node lookup at most kMaxReferenceDepth deep, and a name already being
// loaded is not loaded again; such a reference stays null.

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "shared/fx/timevarying.h"

class FXBase;
class MemPool;

namespace Reflect
{
class FieldListTable;
}

namespace fx
{
constexpr uint32_t kBinaryEffectMagic = 0x66786273;  // "fxbs" as a little-endian number
constexpr uint32_t kBinaryEffectVersion = 4;         // written; read when below 5
constexpr size_t kMaxTagWidth = 64;
constexpr size_t kMaxSegmentsPerTable = 256;  // indices are bytes
constexpr size_t kMaxTables = 256;            // path lengths are bytes
constexpr size_t kSegmentSize = 256;          // an entry keeps at most 255 characters
constexpr size_t kPathBufferSize = 260;
constexpr int32_t kMaxReferenceDepth = 8;
constexpr size_t kMaxNameSetCount = 256;  // names of one name-set field

// Raised inside a read or a write for a file that cannot be right; the reader turns it into a
// refusal, the writer into its error text.
class BinaryEffectError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One file's adapter: the values in the machine's little-endian order, the tagged mode, the
// segment tables and the version.
class ByteStreamAdapterExt
{
public:
    using Segment = std::array<char, kSegmentSize>;
    using SegmentTable = std::vector<Segment>;

    // For reading: reads and checks the header; IsValid tells whether it was accepted.
    explicit ByteStreamAdapterExt(fs::ByteStream& stream);
    // For writing a body: no header is read; tagWidth applies when tagged.
    ByteStreamAdapterExt(fs::ByteStream& stream, bool tagged, uint32_t tagWidth);

    bool IsValid() const { return m_valid; }
    uint32_t GetVersion() const { return m_version; }
    bool IsTagged() const { return m_tagged; }
    uint32_t GetTagWidth() const { return m_tagWidth; }
    fs::ByteStreamAdapter& Values() { return m_values; }
    const std::vector<SegmentTable>& GetTables() const { return m_tables; }
    std::vector<SegmentTable>& Tables() { return m_tables; }

    // The tag block before a tagged value: written holding the name, read and dropped.
    void WriteFieldTag(std::string_view name);
    void SkipFieldTag();

    // Bytes left to read in the stream.
    uint64_t Remaining() const { return m_stream->Remaining(); }
    // Refuses (throws) when fewer than `bytes` are left.
    void Need(uint64_t count, uint64_t size) const;

    // Writes the whole header: tagged mode, tag width, magic, version 4 and the tables.
    void WriteHeader(fs::ByteStream& out) const;

private:
    void ReadHeader();

    fs::ByteStream* m_stream;
    fs::ByteStreamAdapter m_values;
    bool m_tagged = false;
    uint32_t m_tagWidth = 0;
    bool m_valid = false;
    uint32_t m_version = kBinaryEffectVersion;
    std::vector<SegmentTable> m_tables;
};

// The pool arrays read from files take their room from (the effect types' pool); arrays with
// elements refuse the file while it is null.
void SetBinaryEffectArrayPool(MemPool* pool);

// The root object of a file; null when the header is refused, the root is empty or the file is
// malformed (the last with a content message naming `source`). The caller names and registers
// the object.
FXBase* ReadBinaryEffect(fs::ByteStream& stream, const char* source = "bfx");

// Writes a whole file: the body first while the segment tables are gathered, then the header,
// then the body. False with the reason in `error` when the object cannot be written (a 257th
// segment at one depth, a class without reflection).
bool WriteBinaryEffect(fs::ByteStream& out, FXBase* root, std::string* error = nullptr,
                       bool tagged = false, uint32_t tagWidth = 0);

// An object's fields by its class's list for the version (reading) or the newest list (writing).
void ReadFields(ByteStreamAdapterExt& adapter, void* object, const Reflect::FieldListTable& table,
                uint32_t version);
void WriteFields(ByteStreamAdapterExt& adapter, const void* object,
                 const Reflect::FieldListTable& table, bool writeIdentity);

// The names of a name-set field: a count, then the names, untagged. Reading refuses more than
// kMaxNameSetCount names or more than the bytes left hold, and keeps at most 259 characters of
// each; writing refuses more than kMaxNameSetCount.
void WriteStringVector(ByteStreamAdapterExt& adapter, const std::vector<std::string>& names);
std::vector<std::string> ReadStringVector(ByteStreamAdapterExt& adapter);

// Tagged single values, for the members with a stream form of their own.
void WriteTaggedUInt8(ByteStreamAdapterExt& adapter, std::string_view tag, uint8_t value);
void WriteTaggedUInt32(ByteStreamAdapterExt& adapter, std::string_view tag, uint32_t value);
void WriteTaggedFloat(ByteStreamAdapterExt& adapter, std::string_view tag, float value);
uint8_t ReadTaggedUInt8(ByteStreamAdapterExt& adapter);
uint32_t ReadTaggedUInt32(ByteStreamAdapterExt& adapter);
float ReadTaggedFloat(ByteStreamAdapterExt& adapter);

// A counted reference in the form of reference fields: "Resource" 1 and the name of a shared
// (ownerless) object, or "Resource" 0 and the object in full ("Factory" 0 when empty).
void WriteReference(ByteStreamAdapterExt& adapter, const FXBase* target);
// Reads one into a slot through its getter and setter; a setter that refuses the object read
// refuses the file.
void ReadReference(ByteStreamAdapterExt& adapter, uint32_t version, const std::string& fieldName,
                   const std::function<FXBase*()>& get, const std::function<void(FXBase*)>& set);

// A fixed array of counted references (a combo's slots, a lens flare's components): the tagged
// count, then each slot as a reference. Reading empties every slot first and refuses a count
// above the array's size ("<what> of <count> <unit>"); a slot takes only its element type.
template <class Slots>
void WriteReferenceArray(ByteStreamAdapterExt& adapter, std::string_view tag, const Slots& slots)
{
    WriteTaggedUInt32(adapter, tag, static_cast<uint32_t>(std::size(slots)));
    for (const auto& slot : slots) WriteReference(adapter, slot.Get());
}

template <class Slots>
void ReadReferenceArray(ByteStreamAdapterExt& adapter, uint32_t version, const std::string& tag,
                        Slots& slots, const char* what, const char* unit)
{
    using Element = typename std::remove_reference_t<decltype(slots[0])>::element_type;
    const uint32_t count = ReadTaggedUInt32(adapter);
    if (count > std::size(slots))
        throw BinaryEffectError(std::string(what) + " of " + std::to_string(count) + " " + unit);
    for (auto& slot : slots) slot = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto& slot = slots[i];
        ReadReference(
            adapter, version, tag, [&slot]() -> FXBase* { return slot.Get(); },
            [&slot](FXBase* target) { slot = dynamic_cast<Element*>(target); });
    }
}

// A curve: the "Mode" byte, the times as a tagged count and floats, the values as a tagged count
// and their elements. Reading refuses more than kMaxTimeVaryingKeys keys and differing counts.
void WriteCurve(ByteStreamAdapterExt& adapter, const TimeVaryingFloat& curve);
void WriteCurve(ByteStreamAdapterExt& adapter, const TimeVaryingVector& curve);
void WriteCurve(ByteStreamAdapterExt& adapter, const TimeVaryingColour& curve);
void ReadCurve(ByteStreamAdapterExt& adapter, TimeVaryingFloat& curve);
void ReadCurve(ByteStreamAdapterExt& adapter, TimeVaryingVector& curve);
void ReadCurve(ByteStreamAdapterExt& adapter, TimeVaryingColour& curve);

// Backslash-separated paths as one segment index per depth.
void WriteIndexedPath(ByteStreamAdapterExt& adapter, std::string_view path);
std::string ReadIndexedPath(ByteStreamAdapterExt& adapter);
}  // namespace fx

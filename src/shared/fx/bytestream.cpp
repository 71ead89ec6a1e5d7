/*
 * Saves a tree of effect objects to a binary stream and reads it back, guided by reflected field
 * tables. Reading checks the header, then walks the root's fields; a pointer field makes its
 * object from a class key or fetches it by name, and that object's fields are walked in turn.
 * Writing makes the same walk into a memory buffer first, because indexed paths met on the way
 * fill the segment tables that the header must carry. Values are found by position alone, so
 * reader and writer must agree exactly on their order. Refusals are thrown and end at the two
 * entry points, which give null or false.
 */
#include "shared/fx/bytestream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/debug/content.h"
#include "engine/filesystem/ramstream.h"
#include "shared/fx/fxbase.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"

namespace fx
{
namespace
{
// The content category of effect data problems.
constexpr int kFXContentCategory = 7;
constexpr size_t kMaxNameLength = 1024;

// Handed to Resize for arrays with at least one element. Unlike t_load it is one plain global for
// all threads, so it must not change while another thread is reading.
MemPool* g_arrayPool = nullptr;

// The files being read on this thread, outermost first, and how many references by name are
// being resolved.
struct LoadState
{
    // Holds both the sources ReadBinaryEffect is reading and the names FetchByName is looking up,
    // so one file can appear twice in a row. The last entry is the source named in log messages.
    std::vector<std::string> names;
    // Counts FetchByName lookups only; the outermost file leaves it at 0.
    int32_t depth = 0;
};
// Thread-local because a lookup may start another read on the same thread, and that nested read
// has to see the names already in progress.
thread_local LoadState t_load;

// Throws so that a bad value deep in nested objects unwinds the whole read or write at once;
// callers rely on it not returning and do not test for failure afterwards.
[[noreturn]] void Refuse(const std::string& reason)
{
    throw BinaryEffectError(reason);
}

uint32_t ClassKeyValue(const std::string& className)
{
    return Reflect::ClassFactoryKey(className);
}

// An effect object's fields, its class identity first when asked.
void WriteObject(ByteStreamAdapterExt& adapter, const FXBase& object)
{
    const Reflect::FieldListTable* table = object.GetFieldListTable();
    if (table == nullptr)
        Refuse(std::string("effect object '") + object.GetName() + "' has no reflected fields");
    // Passing true puts the class key into the stream, at the place of the FactoryReg entry.
    // ReadSlot takes the key before any field, so that entry must come first in the class's field
    // list.
    WriteFields(adapter, &object, *table, true);
}

// The fields of an object made for a "Factory" key.
void ReadObject(ByteStreamAdapterExt& adapter, FXBase& object, uint32_t version)
{
    const Reflect::FieldListTable* table = object.GetFieldListTable();
    if (table == nullptr)
        Refuse("an effect class without reflected fields");
    // The key has already been consumed by ReadSlot, and ReadFields reads nothing for a FactoryReg
    // entry, so the stream stands at the first real field here.
    ReadFields(adapter, &object, *table, version);
}

// Never returns null: an unknown key is refused, because without the class there is no telling how
// many bytes its fields take, and nothing after them could be read.
FXBase* CreateForKey(uint32_t key)
{
    FXBase* created = Reflect::CreateByFactoryKey<FXBase>(key);
    if (created == nullptr)
        Refuse("no effect class has the Factory key " + std::to_string(key));
    return created;
}

// A reference by name, through the node lookup, bounded in depth and never re-entering a file.
FXBase* FetchByName(const std::string& name)
{
    // Catches cycles by exact name. If A refers to B and B back to A, the list holds A and B when
    // A is asked for again, so that inner reference becomes null and the rest of B still loads.
    const bool loading =
        std::find(t_load.names.begin(), t_load.names.end(), name) != t_load.names.end();
    const char* source = t_load.names.empty() ? "bfx" : t_load.names.back().c_str();
    if (loading)
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, source,
                              "Effect '%s' refers to itself while it loads", name.c_str());
        return nullptr;
    }
    if (t_load.depth >= kMaxReferenceDepth)
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, source,
                              "Effect '%s' is referenced more than %d deep", name.c_str(),
                              kMaxReferenceDepth);
        return nullptr;
    }
    const FXNodeLookup lookup = GetFXNodeLookup();
    if (lookup == nullptr)
        return nullptr;
    // Both the depth and the name must be taken back on every way out, including an exception from
    // the lookup. A leftover name would make later references to that effect on this thread look
    // like cycles.
    ++t_load.depth;
    t_load.names.push_back(name);
    FXNodeObject* found = nullptr;
    try
    {
        found = lookup(name.c_str());
    }
    catch (...)
    {
        t_load.names.pop_back();
        --t_load.depth;
        throw;
    }
    t_load.names.pop_back();
    --t_load.depth;
    // The cast gives null both for a failed lookup and for a node that is not an FXBase, so the
    // caller sees one kind of failure.
    return dynamic_cast<FXBase*>(found);
}

// Each case must consume exactly what WriteBasic produces for the same type. Numbers and bools
// carry a field tag in tagged mode; strings, and enums stored by name, carry none.
void ReadBasic(ByteStreamAdapterExt& adapter, void* object, const Reflect::DataAccessBasic& field,
               uint32_t version)
{
    fs::ByteStreamAdapter& values = adapter.Values();
    switch (field.GetBasicType())
    {
        case Reflect::BasicType::Bool:
            field.SetBool(object, ReadTaggedUInt8(adapter) != 0);
            break;
        case Reflect::BasicType::Enum:
            // From version 3 an enum with a name list is stored as text, so the list's order may
            // change without breaking files; older files, and enums without names, hold the
            // number. A name not found in the list leaves the field at its present value.
            if (version >= 3 && !field.GetValueNames().empty())
            {
                char name[kPathBufferSize] = {};
                values.ReadString(name, sizeof(name));
                const int32_t index = FindEnumName(field.GetValueNames(), name);
                if (index >= 0)
                    field.SetEnum(object, index);
            }
            else
            {
                field.SetEnum(object, static_cast<int32_t>(ReadTaggedUInt32(adapter)));
            }
            break;
        case Reflect::BasicType::Int:
            // Signed values travel as the unsigned number with the same bits: -1 is written as
            // 4294967295 and cast back to -1 here. The Char case does the same in one byte, with
            // 255.
            field.SetInt(object, static_cast<int32_t>(ReadTaggedUInt32(adapter)));
            break;
        case Reflect::BasicType::Float:
            adapter.SkipFieldTag();
            field.SetFloat(object, values.ReadFloat());
            break;
        case Reflect::BasicType::Char:
            field.SetChar(object, static_cast<int8_t>(ReadTaggedUInt8(adapter)));
            break;
        case Reflect::BasicType::UChar:
            field.SetUChar(object, ReadTaggedUInt8(adapter));
            break;
        case Reflect::BasicType::String:
        {
            std::string text;
            values.ReadString(text);
            field.SetString(object, text);
            break;
        }
    }
}

// The counterpart of ReadBasic. It writes only the newest form, so an enum with a name list goes
// out as text whatever version the object was once read from.
void WriteBasic(ByteStreamAdapterExt& adapter, const void* object,
                const Reflect::DataAccessBasic& field)
{
    fs::ByteStreamAdapter& values = adapter.Values();
    const std::string& tag = field.GetName();
    switch (field.GetBasicType())
    {
        case Reflect::BasicType::Bool:
        {
            bool value = false;
            field.GetBool(object, value);
            WriteTaggedUInt8(adapter, tag, value ? 1 : 0);
            break;
        }
        case Reflect::BasicType::Enum:
        {
            int32_t value = 0;
            field.GetEnum(object, value);
            const auto& names = field.GetValueNames();
            if (!names.empty())
            {
                // With a name list the reader of this version expects a name; an index outside the
                // list is written as an empty name, which leaves the field unchanged on reading.
                const bool inside = value >= 0 && static_cast<size_t>(value) < names.size();
                // With the names "Add" and "Blend", value 1 is written as "Blend", while -1 or 2
                // falls outside and is written as an empty name.
                values.WriteString(inside ? std::string_view(names[static_cast<size_t>(value)])
                                          : std::string_view());
            }
            else
            {
                WriteTaggedUInt32(adapter, tag, static_cast<uint32_t>(value));
            }
            break;
        }
        case Reflect::BasicType::Int:
        {
            int32_t value = 0;
            field.GetInt(object, value);
            WriteTaggedUInt32(adapter, tag, static_cast<uint32_t>(value));
            break;
        }
        case Reflect::BasicType::Float:
        {
            float value = 0.0f;
            field.GetFloat(object, value);
            WriteTaggedFloat(adapter, tag, value);
            break;
        }
        case Reflect::BasicType::Char:
        {
            int8_t value = 0;
            field.GetChar(object, value);
            WriteTaggedUInt8(adapter, tag, static_cast<uint8_t>(value));
            break;
        }
        case Reflect::BasicType::UChar:
        {
            uint8_t value = 0;
            field.GetUChar(object, value);
            WriteTaggedUInt8(adapter, tag, value);
            break;
        }
        case Reflect::BasicType::String:
        {
            std::string value;
            field.GetString(object, value);
            values.WriteString(value);
            break;
        }
    }
}

// A name-set field holds exactly the values named in the file that its names know; values
// outside its names are written as empty names, which reading drops.
void ReadNameSet(ByteStreamAdapterExt& adapter, void* object,
                 const Reflect::DataAccessNameSet& field)
{
    // The old values are copied out before any is removed, so the walk by index does not depend on
    // how Remove rearranges the remaining entries.
    std::vector<int32_t> held;
    int32_t value = 0;
    for (size_t i = 0; field.GetEntry(object, i, value); ++i) held.push_back(value);
    for (const int32_t old : held) field.Remove(object, old);
    for (const std::string& name : ReadStringVector(adapter))
    {
        const int32_t index = FindEnumName(field.GetValueNames(), name);
        if (index >= 0)
            field.Add(object, index);
    }
}

void WriteNameSet(ByteStreamAdapterExt& adapter, const void* object,
                  const Reflect::DataAccessNameSet& field)
{
    const auto& known = field.GetValueNames();
    std::vector<std::string> names;
    int32_t value = 0;
    // GetEntry returning false ends the walk. Every entry yields one name, even one outside the
    // list, so the count written equals the number of entries held.
    for (size_t i = 0; field.GetEntry(object, i, value); ++i)
    {
        const bool inside = value >= 0 && static_cast<size_t>(value) < known.size();
        names.push_back(inside ? known[static_cast<size_t>(value)] : std::string());
    }
    WriteStringVector(adapter, names);
}

// Elements move in 32-bit units when their size allows, else byte by byte, so that the file's
// order holds whatever the machine's, and nothing is copied into memory as a block.
void ReadArray(ByteStreamAdapterExt& adapter, void* object, const Reflect::DataAccessArray& field)
{
    const uint32_t count = ReadTaggedUInt32(adapter);
    const size_t elementSize = field.GetElementSize();
    // Checked before Resize, so a damaged count cannot ask for more memory than the rest of the
    // stream could fill.
    adapter.Need(count, elementSize);
    // The upper limit is tested first because Resize takes a signed count, and a larger value
    // would turn negative in the cast. A negative result from Resize means the array did not take
    // the size.
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        field.Resize(object, static_cast<int32_t>(count), count > 0 ? g_arrayPool : nullptr) < 0)
    {
        Refuse("array '" + field.GetName() + "' of " + std::to_string(count) +
               " elements cannot be held");
    }
    auto* data = static_cast<std::byte*>(field.GetData(object));
    const size_t bytes = static_cast<size_t>(count) * elementSize;
    // Three elements of 12 bytes are 36 bytes and are read as nine units. Three elements of 6
    // bytes are 18 single bytes, since 6 is not a multiple of 4. WriteArray makes the same choice
    // from the same element size, so both must change together.
    if (elementSize % 4 == 0)
    {
        for (size_t at = 0; at < bytes; at += 4)
        {
            const uint32_t unit = adapter.Values().ReadUInt32();
            // memcpy keeps the store valid whatever the element type and alignment of the array's
            // memory.
            std::memcpy(data + at, &unit, sizeof(unit));
        }
    }
    else
    {
        for (size_t at = 0; at < bytes; ++at)
            data[at] = static_cast<std::byte>(adapter.Values().ReadUInt8());
    }
}

void WriteArray(ByteStreamAdapterExt& adapter, const void* object,
                const Reflect::DataAccessArray& field)
{
    // A negative count is written as an empty array, as the stream's count is unsigned.
    const int32_t count = std::max(field.GetCount(object), 0);
    WriteTaggedUInt32(adapter, field.GetName(), static_cast<uint32_t>(count));
    const auto* data = static_cast<const std::byte*>(field.GetData(object));
    const size_t elementSize = field.GetElementSize();
    const size_t bytes = data != nullptr ? static_cast<size_t>(count) * elementSize : 0;
    if (elementSize % 4 == 0)
    {
        for (size_t at = 0; at < bytes; at += 4)
        {
            uint32_t unit = 0;
            std::memcpy(&unit, data + at, sizeof(unit));
            adapter.Values().WriteUInt32(unit);
        }
    }
    else
    {
        for (size_t at = 0; at < bytes; ++at)
            adapter.Values().WriteUInt8(static_cast<uint8_t>(data[at]));
    }
}

// A pointer field's value through the slot's getter and setter (the setter may refuse an object
// of another class; the file is then refused).
void ReadSlot(ByteStreamAdapterExt& adapter, uint32_t version, bool reference,
              const std::string& fieldName, const std::function<FXBase*()>& get,
              const std::function<void(FXBase*)>& set)
{
    // Only reference fields have the leading "Resource" byte, matching WriteReference: 1 is
    // followed by a name, 0 by a class key as in an ordinary pointer field.
    if (reference)
    {
        if (ReadTaggedUInt8(adapter) != 0)
        {
            std::string name;
            // The setter is called even when the name could not be resolved, so a failed reference
            // clears the field instead of keeping an earlier object. No key or fields follow a
            // name in the stream.
            adapter.Values().ReadString(name, kMaxNameLength);
            set(FetchByName(name));
            return;
        }
    }
    // Key 0 stands for no object. Nothing follows it, and the setter is not called, so the field
    // keeps the value it had.
    const uint32_t key = ReadTaggedUInt32(adapter);
    if (key == 0)
        return;
    // An object already in the field is filled in place; a new one is made from the key only when
    // the field is empty.
    FXBase* target = get();
    if (target == nullptr)
    {
        FXBase* created = CreateForKey(key);
        // A referenced object written in full belongs to the object that holds it, and is
        // written in full again.
        if (reference)
            created->SetOwner(1);
        set(created);
        // Asking the getter again is how a refused object is noticed, as the setter returns
        // nothing. The object is attached before its fields are read, so if a later field is
        // refused it is still reachable from its holder.
        target = get();
        if (target == nullptr)
        {
            // The member's class does not take the created object; it goes the way of its family
            // (a type's memory stays with the type pool).
            created->AddReference();
            created->RemoveReference();
            Refuse("field '" + fieldName + "' cannot hold the class of key " + std::to_string(key));
        }
    }
    // Nested objects recurse from here: ReadObject walks the fields, and each pointer among them
    // comes back to ReadSlot.
    ReadObject(adapter, *target, version);
}

void ReadPointer(ByteStreamAdapterExt& adapter, void* object,
                 const Reflect::DataAccessPointer& field, uint32_t version)
{
    ReadSlot(
        adapter, version, field.IsReference(), field.GetName(), [&] { return field.Get(object); },
        [&](FXBase* target) { field.Set(object, target); });
}

void WritePointer(ByteStreamAdapterExt& adapter, const void* object,
                  const Reflect::DataAccessPointer& field)
{
    if (field.IsReference())
    {
        // Field.Get is passed on even when null; WriteReference has its own form for that.
        WriteReference(adapter, field.Get(object));
        return;
    }
    const FXBase* target = field.Get(object);
    if (target == nullptr)
    {
        // The lone zero key is what ReadSlot takes as no object. An object instead starts with its
        // own key, written by WriteObject under the same tag.
        WriteTaggedUInt32(adapter, "Factory", 0);
        return;
    }
    WriteObject(adapter, *target);
}

// The one field of a file's body: the root pointer.
struct RootHolder
{
    // Gives the root an address that a pointer field can work on, so the root takes the same path
    // as any nested object, with the same checks on key and class.
    FXBase* root = nullptr;
};

const Reflect::FieldListTable& RootTable()
{
    // Built at the first call and then shared; the language makes the initialisation of a local
    // static happen once even when threads race to it.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const RootHolder prototype;
        made.CreateFieldList(static_cast<int32_t>(kBinaryEffectVersion))
            .AddPointer("FXBasePtr", prototype, &RootHolder::root);
        return made;
    }();
    return table;
}
}  // namespace

// The three tagged readers skip a fixed-width tag without comparing its text. Tags therefore
// cannot resynchronise a stream, and renaming one does not affect reading.
uint32_t ReadTaggedUInt32(ByteStreamAdapterExt& adapter)
{
    adapter.SkipFieldTag();
    return adapter.Values().ReadUInt32();
}

uint8_t ReadTaggedUInt8(ByteStreamAdapterExt& adapter)
{
    adapter.SkipFieldTag();
    return adapter.Values().ReadUInt8();
}

float ReadTaggedFloat(ByteStreamAdapterExt& adapter)
{
    adapter.SkipFieldTag();
    return adapter.Values().ReadFloat();
}

void WriteTaggedUInt32(ByteStreamAdapterExt& adapter, std::string_view tag, uint32_t value)
{
    adapter.WriteFieldTag(tag);
    adapter.Values().WriteUInt32(value);
}

void WriteTaggedUInt8(ByteStreamAdapterExt& adapter, std::string_view tag, uint8_t value)
{
    adapter.WriteFieldTag(tag);
    adapter.Values().WriteUInt8(value);
}

void WriteTaggedFloat(ByteStreamAdapterExt& adapter, std::string_view tag, float value)
{
    adapter.WriteFieldTag(tag);
    adapter.Values().WriteFloat(value);
}

void WriteReference(ByteStreamAdapterExt& adapter, const FXBase* target)
{
    // Owner 0 marks an object that lives on its own and can be found by name, so only the name is
    // stored. Any other owner means it belongs to its holder and is stored in full, key and
    // fields.
    if (target != nullptr && target->GetOwner() == 0)
    {
        WriteTaggedUInt8(adapter, "Resource", 1);
        adapter.Values().WriteString(target->GetName());
        return;
    }
    WriteTaggedUInt8(adapter, "Resource", 0);
    if (target == nullptr)
    {
        WriteTaggedUInt32(adapter, "Factory", 0);
        return;
    }
    WriteObject(adapter, *target);
}

// Lets code outside the field tables read what WriteReference wrote. The field name is used only
// in the refusal message.
void ReadReference(ByteStreamAdapterExt& adapter, uint32_t version, const std::string& fieldName,
                   const std::function<FXBase*()>& get, const std::function<void(FXBase*)>& set)
{
    ReadSlot(adapter, version, true, fieldName, get, set);
}

namespace
{
// Curve values carry no tags, only the counts before them do. The last branch takes any type with
// x, y and z, in that order.
template <class Value>
void WriteCurveValue(ByteStreamAdapterExt& adapter, const Value& value)
{
    if constexpr (std::is_same_v<Value, float>)
        adapter.Values().WriteFloat(value);
    else if constexpr (std::is_same_v<Value, uint32_t>)
        adapter.Values().WriteUInt32(value);
    else
    {
        adapter.Values().WriteFloat(value.x);
        adapter.Values().WriteFloat(value.y);
        adapter.Values().WriteFloat(value.z);
    }
}

template <class Value>
Value ReadCurveValue(ByteStreamAdapterExt& adapter)
{
    if constexpr (std::is_same_v<Value, float>)
        return adapter.Values().ReadFloat();
    else if constexpr (std::is_same_v<Value, uint32_t>)
        return adapter.Values().ReadUInt32();
    else
    {
        // Filled in separate statements because the order of evaluating function arguments is not
        // fixed in C++, and reading inside a constructor call could swap the components.
        Value value{};
        value.x = adapter.Values().ReadFloat();
        value.y = adapter.Values().ReadFloat();
        value.z = adapter.Values().ReadFloat();
        return value;
    }
}

// Both vectors must have the same length, at most kMaxTimeVaryingKeys, as ReadCurveOf refuses
// anything else; this is not tested while writing.
template <class Value>
void WriteCurveOf(ByteStreamAdapterExt& adapter, const TimeVarying<Value>& curve)
{
    WriteTaggedUInt8(adapter, "Mode", curve.mode);
    WriteTaggedUInt32(adapter, "TimeVector", static_cast<uint32_t>(curve.times.size()));
    for (const float time : curve.times) adapter.Values().WriteFloat(time);
    WriteTaggedUInt32(adapter, "ValueVector", static_cast<uint32_t>(curve.values.size()));
    for (const Value& value : curve.values) WriteCurveValue(adapter, value);
}

template <class Value>
void ReadCurveOf(ByteStreamAdapterExt& adapter, TimeVarying<Value>& curve)
{
    const uint8_t mode = ReadTaggedUInt8(adapter);
    const uint32_t timeCount = ReadTaggedUInt32(adapter);
    // The key limit and the check against the remaining bytes both come before the vector is
    // sized. Four times, for instance, need 16 bytes left in the stream.
    if (timeCount > kMaxTimeVaryingKeys)
        Refuse("a curve of " + std::to_string(timeCount) + " keys");
    adapter.Need(timeCount, sizeof(float));
    std::vector<float> times(timeCount);
    for (float& time : times) time = adapter.Values().ReadFloat();
    const uint32_t valueCount = ReadTaggedUInt32(adapter);
    // Times and values share one count.
    if (valueCount != timeCount)
        Refuse("a curve of " + std::to_string(timeCount) + " times and " +
               std::to_string(valueCount) + " values");
    adapter.Need(valueCount, sizeof(Value));
    std::vector<Value> values(valueCount);
    for (Value& value : values) value = ReadCurveValue<Value>(adapter);
    // The curve is changed only after everything has been read, so a refusal part-way leaves its
    // old mode, times and values together.
    curve.mode = mode;
    curve.times = std::move(times);
    curve.values = std::move(values);
}
}  // namespace

void WriteCurve(ByteStreamAdapterExt& adapter, const TimeVaryingFloat& curve)
{
    WriteCurveOf(adapter, curve);
}
void WriteCurve(ByteStreamAdapterExt& adapter, const TimeVaryingVector& curve)
{
    WriteCurveOf(adapter, curve);
}
void WriteCurve(ByteStreamAdapterExt& adapter, const TimeVaryingColour& curve)
{
    WriteCurveOf(adapter, curve);
}
void ReadCurve(ByteStreamAdapterExt& adapter, TimeVaryingFloat& curve)
{
    ReadCurveOf(adapter, curve);
}
void ReadCurve(ByteStreamAdapterExt& adapter, TimeVaryingVector& curve)
{
    ReadCurveOf(adapter, curve);
}
void ReadCurve(ByteStreamAdapterExt& adapter, TimeVaryingColour& curve)
{
    ReadCurveOf(adapter, curve);
}

// For reading: the header is consumed here, leaving the stream at the body. It throws on damaged
// counts, while a foreign or too new stream only leaves IsValid false.
ByteStreamAdapterExt::ByteStreamAdapterExt(fs::ByteStream& stream)
    : m_stream(&stream), m_values(stream)
{
    ReadHeader();
}

// For writing a body: nothing is read or written here. The tag width is taken as given, so the
// caller checks its range first, as WriteBinaryEffect does.
ByteStreamAdapterExt::ByteStreamAdapterExt(fs::ByteStream& stream, bool tagged, uint32_t tagWidth)
    : m_stream(&stream), m_values(stream), m_tagged(tagged), m_tagWidth(tagWidth), m_valid(true)
{
}

// Divides instead of multiplying, as count times size could overflow. With 18 bytes left and size
// 4, 18 / 4 is 4, so 4 items pass and 5 are refused. A size of 0 passes any count.
void ByteStreamAdapterExt::Need(uint64_t count, uint64_t size) const
{
    if (size != 0 && count > Remaining() / size)
        Refuse(std::to_string(count) + " items of " + std::to_string(size) +
               " bytes are more than the file holds");
}

void ByteStreamAdapterExt::ReadHeader()
{
    // The stream header: tagged mode and tag width.
    m_tagged = m_values.ReadUInt8() != 0;
    // The width is present even in untagged streams, where WriteHeader stores 0, so it has to be
    // read either way. In tagged mode its upper limit is what lets SkipFieldTag use a fixed
    // buffer.
    m_tagWidth = m_values.ReadUInt32();
    if (m_tagged && (m_tagWidth == 0 || m_tagWidth > kMaxTagWidth || m_tagWidth > Remaining()))
        Refuse("tag width " + std::to_string(m_tagWidth) + " cannot be right");
    // A different magic number or a version of 5 and up is not an error: the method returns before
    // m_valid is set, and ReadBinaryEffect then gives null without logging.
    if (m_values.ReadUInt32() != kBinaryEffectMagic)
        return;
    m_version = m_values.ReadUInt32();
    if (m_version >= 5)
        return;
    const uint32_t tableCount = m_values.ReadUInt32();
    if (tableCount > kMaxTables)
        Refuse(std::to_string(tableCount) + " path segment tables");
    // Every table takes at least its own four-byte entry count, so this lower bound is enough to
    // stop an oversized resize. The entries of each table are checked the same way below.
    Need(tableCount, sizeof(uint32_t));
    m_tables.resize(tableCount);
    for (SegmentTable& table : m_tables)
    {
        const uint32_t entries = m_values.ReadUInt32();
        if (entries > kMaxSegmentsPerTable)
            Refuse(std::to_string(entries) + " path segments in one table");
        Need(entries, sizeof(uint32_t));
        table.resize(entries);
        for (Segment& entry : table)
        {
            // Zeroed first so that the unused tail is defined; later code finds a segment's length
            // by looking for the first zero.
            entry.fill('\0');
            m_values.ReadString(entry.data(), entry.size());
        }
    }
    // Reached only when all tables were read, so a valid adapter has its complete path tables.
    m_valid = true;
}

void ByteStreamAdapterExt::WriteFieldTag(std::string_view name)
{
    if (!m_tagged || m_tagWidth == 0)
        return;
    // The block always has the full width and ends in a zero. With width 8, "TimeVector" is cut to
    // "TimeVec" plus one zero; a shorter name is padded with zeros. Width 0 was excluded above, as
    // the subtraction would wrap.
    std::vector<char> block(m_tagWidth, '\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), m_tagWidth - 1), block.begin());
    m_values.WriteBytes(block.data(), block.size());
}

void ByteStreamAdapterExt::SkipFieldTag()
{
    if (!m_tagged)
        return;
    Need(m_tagWidth, 1);
    std::array<char, kMaxTagWidth> block{};
    m_values.ReadBytes(block.data(), m_tagWidth);
}

// Must list its values in the order ReadHeader takes them. It writes to the given stream, not the
// adapter's own, and is called after the body, when the tables are complete.
void ByteStreamAdapterExt::WriteHeader(fs::ByteStream& out) const
{
    fs::ByteStreamAdapter values(out);
    values.WriteUInt8(m_tagged ? 1 : 0);
    values.WriteUInt32(m_tagged ? m_tagWidth : 0);
    values.WriteUInt32(kBinaryEffectMagic);
    values.WriteUInt32(kBinaryEffectVersion);
    values.WriteUInt32(static_cast<uint32_t>(m_tables.size()));
    for (const SegmentTable& table : m_tables)
    {
        values.WriteUInt32(static_cast<uint32_t>(table.size()));
        for (const Segment& entry : table)
            values.WriteString(std::string_view(entry.data(), strnlen(entry.data(), entry.size())));
    }
}

// Uses the field list that fits the file's version, so older layouts still read. Without such a
// list nothing is read and the object stays as it was.
void ReadFields(ByteStreamAdapterExt& adapter, void* object, const Reflect::FieldListTable& table,
                uint32_t version)
{
    const Reflect::FieldList* list = table.FieldListForVersion(static_cast<int32_t>(version));
    if (list == nullptr)
        return;
    for (size_t i = 0; i < list->GetCount(); ++i)
    {
        const Reflect::DataAccess& field = list->Get(i);
        switch (field.GetKind())
        {
            case Reflect::AccessKind::Basic:
                ReadBasic(adapter, object, static_cast<const Reflect::DataAccessBasic&>(field),
                          version);
                break;
            case Reflect::AccessKind::Array:
                ReadArray(adapter, object, static_cast<const Reflect::DataAccessArray&>(field));
                break;
            case Reflect::AccessKind::Pointer:
                ReadPointer(adapter, object, static_cast<const Reflect::DataAccessPointer&>(field),
                            version);
                break;
            case Reflect::AccessKind::ReflectionList:
            {
                const auto& sub = static_cast<const Reflect::DataAccessReflectionList&>(field);
                void* member = sub.GetMember(object);
                // A sub-list's fields lie in the stream directly, with no marker for a missing
                // member, so reading and writing have to skip it under the same conditions.
                if (member != nullptr && sub.GetTable() != nullptr)
                    ReadFields(adapter, member, *sub.GetTable(), version);
                break;
            }
            case Reflect::AccessKind::Wrapped:
                static_cast<const Reflect::DataAccessWrapped&>(field).Read(adapter, object,
                                                                           version);
                break;
            case Reflect::AccessKind::NameSet:
                ReadNameSet(adapter, object, static_cast<const Reflect::DataAccessNameSet&>(field));
                break;
            case Reflect::AccessKind::FactoryReg:
                break;
        }
    }
}

// Always writes the newest field list, in line with the version WriteHeader stores. The kinds must
// produce what ReadFields consumes for them, so a new kind needs a case in both.
void WriteFields(ByteStreamAdapterExt& adapter, const void* object,
                 const Reflect::FieldListTable& table, bool writeIdentity)
{
    const Reflect::FieldList* list = table.NewestFieldList();
    if (list == nullptr)
        return;
    for (size_t i = 0; i < list->GetCount(); ++i)
    {
        const Reflect::DataAccess& field = list->Get(i);
        switch (field.GetKind())
        {
            case Reflect::AccessKind::Basic:
                WriteBasic(adapter, object, static_cast<const Reflect::DataAccessBasic&>(field));
                break;
            case Reflect::AccessKind::Array:
                WriteArray(adapter, object, static_cast<const Reflect::DataAccessArray&>(field));
                break;
            case Reflect::AccessKind::Pointer:
                WritePointer(adapter, object,
                             static_cast<const Reflect::DataAccessPointer&>(field));
                break;
            case Reflect::AccessKind::FactoryReg:
                if (writeIdentity)
                    WriteTaggedUInt32(adapter, "Factory", ClassKeyValue(field.GetName()));
                break;
            case Reflect::AccessKind::ReflectionList:
            {
                const auto& sub = static_cast<const Reflect::DataAccessReflectionList&>(field);
                const void* member = sub.GetMember(object);
                if (member != nullptr && sub.GetTable() != nullptr)
                    WriteFields(adapter, member, *sub.GetTable(), false);
                break;
            }
            case Reflect::AccessKind::Wrapped:
                static_cast<const Reflect::DataAccessWrapped&>(field).Write(adapter, object);
                break;
            case Reflect::AccessKind::NameSet:
                WriteNameSet(adapter, object,
                             static_cast<const Reflect::DataAccessNameSet&>(field));
                break;
        }
    }
}

void WriteStringVector(ByteStreamAdapterExt& adapter, const std::vector<std::string>& names)
{
    // The reader's own limit is applied here too, so a set that could not be read back is refused
    // while saving.
    if (names.size() > kMaxNameSetCount)
        Refuse(std::to_string(names.size()) + " names in one name set");
    adapter.Values().WriteUInt32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) adapter.Values().WriteString(name);
}

std::vector<std::string> ReadStringVector(ByteStreamAdapterExt& adapter)
{
    const uint32_t count = adapter.Values().ReadUInt32();
    if (count > kMaxNameSetCount)
        Refuse(std::to_string(count) + " names in one name set");
    // Takes four bytes as the least a name can occupy, which bounds the reserve below by the size
    // of the stream.
    adapter.Need(count, sizeof(uint32_t));
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        char name[kPathBufferSize] = {};
        adapter.Values().ReadString(name, sizeof(name));
        names.emplace_back(name);
    }
    return names;
}

// Stores a path as one byte per segment, each an index into the table for its depth. If "fx\fire"
// came first, "fx\smoke" finds "fx" at 0 in the first table and adds "smoke" at 1 in the second,
// so it is written as length 2, then 0 and 1. An empty path is one empty segment.
void WriteIndexedPath(ByteStreamAdapterExt& adapter, std::string_view path)
{
    const std::string_view whole = path.substr(0, std::min(path.size(), kPathBufferSize - 1));
    std::vector<uint8_t> indices;
    auto& tables = adapter.Tables();
    size_t start = 0;
    for (size_t depth = 0;; ++depth)
    {
        if (depth >= kMaxTables)
            Refuse("path '" + std::string(whole) + "' has more than 256 segments");
        if (tables.size() < depth + 1)
            tables.resize(depth + 1);
        const size_t slash = whole.find('\\', start);
        const std::string_view segment = whole.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Cut before the search, so the comparison uses what the table can hold, and one byte
        // stays free for the closing zero. Segments that differ only beyond the cut share an
        // entry.
        const std::string_view kept = segment.substr(0, std::min(segment.size(), kSegmentSize - 1));
        auto& table = tables[depth];
        const auto found = std::find_if(
            table.begin(), table.end(),
            [kept](const auto& entry) {
                return std::string_view(entry.data(), strnlen(entry.data(), entry.size())) == kept;
            });
        // For a segment not found this is the table's size, which is the index it gets when
        // appended. A full table therefore still serves the segments it has and refuses only new
        // ones.
        const size_t index = static_cast<size_t>(found - table.begin());
        if (index >= kMaxSegmentsPerTable)
            Refuse("Indexed path can't be constructed! Index is larger than a byte: '" +
                   std::string(whole) + "'");
        if (found == table.end())
        {
            ByteStreamAdapterExt::Segment entry{};
            std::copy(kept.begin(), kept.end(), entry.begin());
            table.push_back(entry);
        }
        indices.push_back(static_cast<uint8_t>(index));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    WriteTaggedUInt8(adapter, "IndexedPathLength", static_cast<uint8_t>(indices.size()));
    for (const uint8_t index : indices) WriteTaggedUInt8(adapter, "PathIndex", index);
}

std::string ReadIndexedPath(ByteStreamAdapterExt& adapter)
{
    const uint8_t count = ReadTaggedUInt8(adapter);
    const auto& tables = adapter.GetTables();
    // The segment at depth i is looked up in table i, so a path may not be deeper than the tables
    // of the header. Checking here keeps the loop's table access in range.
    if (count > tables.size())
        Refuse("a path of " + std::to_string(count) + " segments over " +
               std::to_string(tables.size()) + " tables");
    std::string path;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t index = ReadTaggedUInt8(adapter);
        if (index >= tables[i].size())
            Refuse("path segment " + std::to_string(index) + " outside its table at depth " +
                   std::to_string(i));
        if (i > 0)
            path += '\\';
        const auto& entry = tables[i][index];
        path.append(entry.data(), strnlen(entry.data(), entry.size()));
    }
    // Brings the joined path within the same length limit that WriteIndexedPath applies.
    if (path.size() > kPathBufferSize - 1)
        path.resize(kPathBufferSize - 1);
    return path;
}

void SetBinaryEffectArrayPool(MemPool* pool)
{
    g_arrayPool = pool;
}

// Gives null for a refused file, for a header that is not valid and for a file without a root. A
// null source is treated as an empty name.
FXBase* ReadBinaryEffect(fs::ByteStream& stream, const char* source)
{
    const std::string name = source != nullptr ? source : "";
    t_load.names.push_back(name);
    // Declared outside the try block so that the handler can still reach a root that was attached
    // before a later field was refused.
    RootHolder holder;
    try
    {
        ByteStreamAdapterExt adapter(stream);
        if (adapter.IsValid())
            ReadFields(adapter, &holder, RootTable(), adapter.GetVersion());
    }
    catch (const std::exception& error)
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, name.c_str(),
                              "Effect file refused: %s", error.what());
        // A half-read root that nobody references is released by taking its count from 0 to 1 and
        // back to 0. With a count above 0 somebody else holds it, so it is only dropped from the
        // result.
        if (holder.root != nullptr && holder.root->GetReferenceCount() == 0)
        {
            holder.root->AddReference();
            holder.root->RemoveReference();
        }
        holder.root = nullptr;
    }
    t_load.names.pop_back();
    return holder.root;
}

// Returns false with the reason in error, if given. A refusal while the body is being gathered
// leaves out untouched, since nothing goes there before the header. A null root is written as key
// 0 and reads back as null.
bool WriteBinaryEffect(fs::ByteStream& out, FXBase* root, std::string* error, bool tagged,
                       uint32_t tagWidth)
{
    try
    {
        // Tested before the adapter is made, because that constructor does not check the width and
        // a reader would refuse the header.
        if (tagged && (tagWidth == 0 || tagWidth > kMaxTagWidth))
            Refuse("tag width " + std::to_string(tagWidth) + " cannot be right");
        // The body first: writing it gathers the segment tables the header carries.
        fs::RamStream body;
        if (!body.Open(4096))
            Refuse("no room for the body");
        ByteStreamAdapterExt adapter(body, tagged, tagWidth);
        RootHolder holder{root};
        WriteFields(adapter, &holder, RootTable(), false);
        // The header goes out only now but stands before the body, so a reader has all the tables
        // before it meets the first path index.
        adapter.WriteHeader(out);
        out.WriteExact(body.GetBuffer(), body.GetBufferLength());
        return true;
    }
    catch (const std::exception& failure)
    {
        if (error != nullptr)
            *error = failure.what();
        return false;
    }
}
}  // namespace fx

#pragma once

// Reflection of the effect classes: per class a table of field lists by format version, each a
// list of typed accessors of the class's members, and the object factories by class name that
// the binary effect reader creates objects through. The accessors read and write members at
// their offset in an object of the class; an accessor whose member lay outside the object
// (offset -1) writes nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/crc.h"
#include "engine/util/dictionary.h"

class MemPool;
class FXBase;
namespace fx
{
class ByteStreamAdapterExt;
}

namespace Reflect
{

enum class AccessKind : int32_t
{
    Basic = 0,
    NameSet = 1,
    Array = 2,
    Pointer = 3,
    FactoryReg = 4,
    ReflectionList = 6,
    Wrapped = 7,  // a member with a stream form of its own (names, blend keys, curves, slots)
};

// The accessor of one field: its offset in the object (-1 when outside), the per-kind data (the
// value names of an enum) and its names, the first being the field name.
class DataAccess
{
public:
    static constexpr int32_t kNoOffset = -1;

    DataAccess(std::string name, int32_t offset);
    virtual ~DataAccess() = default;
    DataAccess(const DataAccess&) = delete;
    DataAccess& operator=(const DataAccess&) = delete;

    virtual AccessKind GetKind() const = 0;
    virtual void Hook() {}

    const std::string& GetName() const { return m_names.front(); }
    const std::vector<std::string>& GetNames() const { return m_names; }
    int32_t GetOffset() const { return m_offset; }
    const std::vector<std::string>& GetValueNames() const { return m_valueNames; }

protected:
    void SetValueNames(std::vector<std::string> names) { m_valueNames = std::move(names); }

private:
    int32_t m_offset;
    std::vector<std::string> m_valueNames;
    std::vector<std::string> m_names;
};

// The offset of a member measured on a prototype object of its class; kNoOffset when the member
// does not lie inside the object.
template <class T, class M>
int32_t MeasureOffset(const T& prototype, const M T::*member)
{
    const auto* base = reinterpret_cast<const std::byte*>(&prototype);
    const auto* field = reinterpret_cast<const std::byte*>(&(prototype.*member));
    const std::ptrdiff_t offset = field - base;
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(M) > sizeof(T))
    {
        return DataAccess::kNoOffset;
    }
    return static_cast<int32_t>(offset);
}

enum class BasicType : int32_t
{
    Bool = 0,    // 1 byte
    Enum = 1,    // 32-bit index into the value names
    Int = 2,     // 32-bit
    Float = 3,   // 32-bit
    Char = 4,    // 1 byte
    UChar = 5,   // 1 byte (the mode byte of the time-varying values)
    String = 6,  // std::string
};

// A plain member. Getters and setters work only for the member's own basic type (the byte ones
// for Bool, Char and UChar); they return false, and touch nothing, for another type or when the
// offset is kNoOffset.
class DataAccessBasic : public DataAccess
{
public:
    DataAccessBasic(std::string name, BasicType type, int32_t offset,
                    std::vector<std::string> enumNames = {});

    AccessKind GetKind() const override { return AccessKind::Basic; }
    BasicType GetBasicType() const { return m_type; }

    bool GetString(const void* object, std::string& out) const;
    bool GetUChar(const void* object, uint8_t& out) const;
    bool GetChar(const void* object, int8_t& out) const;
    bool GetInt(const void* object, int32_t& out) const;
    bool GetFloat(const void* object, float& out) const;
    bool GetBool(const void* object, bool& out) const;
    bool GetEnum(const void* object, int32_t& out) const;

    bool SetString(void* object, const std::string& value) const;
    bool SetUChar(void* object, uint8_t value) const;
    bool SetChar(void* object, int8_t value) const;
    bool SetInt(void* object, int32_t value) const;
    bool SetFloat(void* object, float value) const;
    bool SetBool(void* object, bool value) const;
    bool SetEnum(void* object, int32_t value) const;

private:
    bool Readable(BasicType type) const { return m_type == type && GetOffset() != kNoOffset; }
    template <class V>
    bool Read(const void* object, BasicType type, V& out) const;
    template <class V>
    bool Write(void* object, BasicType type, const V& value) const;

    BasicType m_type;
};

// The basic type a member type is registered with (enum members say Enum themselves).
template <class M>
constexpr BasicType BasicTypeOf()
{
    if constexpr (std::is_same_v<M, bool>)
        return BasicType::Bool;
    else if constexpr (std::is_same_v<M, int32_t>)
        return BasicType::Int;
    else if constexpr (std::is_same_v<M, float>)
        return BasicType::Float;
    else if constexpr (std::is_same_v<M, char> || std::is_same_v<M, int8_t>)
        return BasicType::Char;
    else if constexpr (std::is_same_v<M, uint8_t>)
        return BasicType::UChar;
    else
    {
        static_assert(std::is_same_v<M, std::string>, "no basic type for this member");
        return BasicType::String;
    }
}

// An array member: a data pointer and a 32-bit element count, both inside the object.
class DataAccessArray : public DataAccess
{
public:
    DataAccessArray(std::string name, int32_t dataOffset, size_t elementSize, int32_t countOffset);

    AccessKind GetKind() const override { return AccessKind::Array; }
    size_t GetElementSize() const { return m_elementSize; }
    int32_t GetCountOffset() const { return m_countOffset; }

    // Gives the member room for count elements from the pool (the effect type pool, cleared as
    // a whole; the previous block is not freed) and stores the count. Returns count, or -1 and
    // changes nothing when an offset is kNoOffset, count is negative or too large, or the pool
    // is null or refuses. A count of 0 keeps the data pointer.
    int32_t Resize(void* object, int32_t count, MemPool* pool) const;
    // The stored count and data pointer; 0 and null when an offset is kNoOffset.
    int32_t GetCount(const void* object) const;
    void* GetData(const void* object) const;

private:
    size_t m_elementSize;
    int32_t m_countOffset;
};

// Object factories: create a default-constructed object of one class.
template <class Base>
class DataAccessInstance
{
public:
    virtual ~DataAccessInstance() = default;
    virtual Base* Create() const = 0;
};

template <class T, class Base>
class DataAccessObjectFactory : public DataAccessInstance<Base>
{
public:
    Base* Create() const override { return new T(); }
};

// The "Factory" value of a class in effect files: the CRC-32 of its class name, the same in
// every process (an interning index would depend on the order names were met in); never 0,
// which means "no object".
inline uint32_t ClassFactoryKey(std::string_view className)
{
    const uint32_t crc = CRC32Update(0, className.data(), className.size());
    return crc != 0 ? crc : 1;
}

// The factories by their class's factory key (made on first use).
template <class Base>
std::map<uint32_t, const DataAccessInstance<Base>*>& ObjectFactories()
{
    static std::map<uint32_t, const DataAccessInstance<Base>*> factories;
    return factories;
}

// Files the factory under the class name; the first registration of a name stays. True when
// filed.
template <class Base>
bool RegisterObjectFactory(const char* className, const DataAccessInstance<Base>* factory)
{
    if (className == nullptr || className[0] == '\0' || factory == nullptr)
    {
        return false;
    }
    return ObjectFactories<Base>().emplace(ClassFactoryKey(className), factory).second;
}

// A new object of the class with that factory key; null for 0 and unknown values.
template <class Base>
Base* CreateByFactoryKey(uint32_t keyValue)
{
    if (keyValue == 0)
    {
        return nullptr;
    }
    const auto& factories = ObjectFactories<Base>();
    const auto found = factories.find(keyValue);
    return found != factories.end() ? found->second->Create() : nullptr;
}

// The first entry of every field list: its name is the class name; constructing it files the
// class's factory.
template <class Base>
class DataAccessFactoryReg : public DataAccess
{
public:
    DataAccessFactoryReg(const char* className, const DataAccessInstance<Base>* factory)
        : DataAccess(className, kNoOffset)
    {
        RegisterObjectFactory<Base>(className, factory);
    }
    AccessKind GetKind() const override { return AccessKind::FactoryReg; }
};

// A pointer member to another effect object: either owned (the object belongs to this one) or
// a counted reference, which may name a shared effect object. Reads and writes go through the
// getter and setter made for the member; both do nothing on an object whose member lies outside.
class DataAccessPointer : public DataAccess
{
public:
    using Getter = std::function<FXBase*(const void* object)>;
    using Setter = std::function<void(void* object, FXBase* target)>;

    DataAccessPointer(std::string name, int32_t offset, bool reference, Getter get, Setter set)
        : DataAccess(std::move(name), offset),
          m_reference(reference),
          m_get(std::move(get)),
          m_set(std::move(set))
    {
    }

    AccessKind GetKind() const override { return AccessKind::Pointer; }
    bool IsReference() const { return m_reference; }
    FXBase* Get(const void* object) const
    {
        return GetOffset() != kNoOffset ? m_get(object) : nullptr;
    }
    void Set(void* object, FXBase* target) const
    {
        if (GetOffset() != kNoOffset)
            m_set(object, target);
    }

private:
    bool m_reference;
    Getter m_get;
    Setter m_set;
};

// A member written and read by the functions made for it; both get the whole object (the member
// lies inside it) and use the adapter's tagged value helpers (bytestream.h).
class DataAccessWrapped : public DataAccess
{
public:
    using Writer = std::function<void(fx::ByteStreamAdapterExt& adapter, const void* object)>;
    using Reader =
        std::function<void(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t version)>;

    DataAccessWrapped(std::string name, Writer write, Reader read)
        : DataAccess(std::move(name), 0), m_write(std::move(write)), m_read(std::move(read))
    {
    }

    AccessKind GetKind() const override { return AccessKind::Wrapped; }
    void Write(fx::ByteStreamAdapterExt& adapter, const void* object) const
    {
        m_write(adapter, object);
    }
    void Read(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t version) const
    {
        m_read(adapter, object, version);
    }

private:
    Writer m_write;
    Reader m_read;
};

class FieldListTable;

// A member that is a reflected object of its own class (not an effect object): its fields are
// read and written with that class's field lists, at the member's offset.
class DataAccessReflectionList : public DataAccess
{
public:
    DataAccessReflectionList(std::string name, int32_t offset, const FieldListTable* table)
        : DataAccess(std::move(name), offset), m_table(table)
    {
    }

    AccessKind GetKind() const override { return AccessKind::ReflectionList; }
    const FieldListTable* GetTable() const { return m_table; }
    // The member inside the object; null when it lies outside.
    void* GetMember(void* object) const
    {
        return GetOffset() != kNoOffset ? static_cast<std::byte*>(object) + GetOffset() : nullptr;
    }
    const void* GetMember(const void* object) const
    {
        return GetOffset() != kNoOffset ? static_cast<const std::byte*>(object) + GetOffset()
                                        : nullptr;
    }

private:
    const FieldListTable* m_table;
};

// The accessors of one class for one version, in the order they are written and read.
class FieldList
{
public:
    void Add(std::unique_ptr<DataAccess> access) { m_fields.push_back(std::move(access)); }
    size_t GetCount() const { return m_fields.size(); }
    const DataAccess& Get(size_t index) const { return *m_fields[index]; }

    // A basic accessor of a member, its offset measured on the prototype.
    template <class T, class M>
    DataAccessBasic& AddBasic(const char* name, const T& prototype, const M T::*member)
    {
        return AddBasicAs(name, BasicTypeOf<M>(), prototype, member);
    }
    template <class T, class M>
    DataAccessBasic& AddBasicAs(const char* name, BasicType type, const T& prototype,
                                const M T::*member, std::vector<std::string> enumNames = {})
    {
        auto access = std::make_unique<DataAccessBasic>(
            name, type, MeasureOffset(prototype, member), std::move(enumNames));
        DataAccessBasic& added = *access;
        m_fields.push_back(std::move(access));
        return added;
    }

    // An array accessor of a data pointer member and its count member.
    template <class T, class E>
    DataAccessArray& AddArray(const char* name, const T& prototype, E* T::*data, int32_t T::*count)
    {
        auto access = std::make_unique<DataAccessArray>(name, MeasureOffset(prototype, data),
                                                        sizeof(E), MeasureOffset(prototype, count));
        DataAccessArray& added = *access;
        m_fields.push_back(std::move(access));
        return added;
    }

    // An owned pointer member (a raw pointer the object deletes) or a counted reference member
    // (an FXPtr); P is the member's type.
    template <class T, class P>
    DataAccessPointer& AddPointer(const char* name, const T& prototype, P T::*member)
    {
        constexpr bool kReference = !std::is_pointer_v<P>;
        DataAccessPointer::Getter get = [member](const void* object) -> FXBase*
        {
            const P& value = static_cast<const T*>(object)->*member;
            if constexpr (kReference)
                return value.Get();
            else
                return value;
        };
        DataAccessPointer::Setter set = [member](void* object, FXBase* target)
        {
            P& value = static_cast<T*>(object)->*member;
            using Target = std::remove_pointer_t<decltype(Pointee(value))>;
            value = dynamic_cast<Target*>(target);
        };
        auto access = std::make_unique<DataAccessPointer>(name, MeasureOffset(prototype, member),
                                                          kReference, get, set);
        DataAccessPointer& added = *access;
        m_fields.push_back(std::move(access));
        return added;
    }

    // The part of a base class B, reflected with B's field lists (measured on a prototype of B),
    // at the offset of that part in the prototype of T.
    template <class B, class T>
    DataAccessReflectionList& AddBaseList(const char* name, const T& prototype,
                                          const FieldListTable& table)
    {
        static_assert(std::is_base_of_v<B, T>);
        const auto* whole = reinterpret_cast<const std::byte*>(&prototype);
        const auto* part = reinterpret_cast<const std::byte*>(static_cast<const B*>(&prototype));
        auto access = std::make_unique<DataAccessReflectionList>(
            name, static_cast<int32_t>(part - whole), &table);
        DataAccessReflectionList& added = *access;
        m_fields.push_back(std::move(access));
        return added;
    }

    // A member reflected with its own class's field lists.
    template <class T, class M>
    DataAccessReflectionList& AddReflectionList(const char* name, const T& prototype,
                                                const M T::*member, const FieldListTable& table)
    {
        auto access = std::make_unique<DataAccessReflectionList>(
            name, MeasureOffset(prototype, member), &table);
        DataAccessReflectionList& added = *access;
        m_fields.push_back(std::move(access));
        return added;
    }

private:
    template <class X>
    static X* Pointee(X* value)
    {
        return value;
    }
    template <class P>
    static auto Pointee(const P& value) -> decltype(value.Get())
    {
        return value.Get();
    }

    std::vector<std::unique_ptr<DataAccess>> m_fields;
};

// A class's field lists by version, newest first.
class FieldListTable
{
public:
    // A new empty list for that version, kept in descending version order.
    FieldList& CreateFieldList(int32_t version);

    // The list a stream of version v is read with: scanning from the second list, the list
    // before the first whose version is below v; the oldest when none is. Null when empty.
    const FieldList* FieldListForVersion(int32_t version) const;
    // The newest list, which writers use; null when empty.
    const FieldList* NewestFieldList() const;

    size_t GetCount() const { return m_lists.size(); }
    int32_t GetVersion(size_t index) const { return m_lists[index].first; }

private:
    std::vector<std::pair<int32_t, std::unique_ptr<FieldList>>> m_lists;
};

}  // namespace Reflect

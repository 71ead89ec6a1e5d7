/*
 * Moves typed values between objects and callers by member offset, and picks the field list that
 * fits a stream's version. The typed getters and setters all go through Read and Write, which
 * check type, offset and object before touching memory. The array accessor handles two separate
 * members, a data pointer and a count, and takes its storage from a pool. The version table keeps
 * its lists in descending order, and both of its lookups depend on that.
 */
#include "shared/fx/fxreflect.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/memory/mempool.h"

namespace Reflect
{

DataAccess::DataAccess(std::string name, int32_t offset) : m_offset(offset)
{
    m_names.push_back(std::move(name));
}

DataAccessBasic::DataAccessBasic(std::string name, BasicType type, int32_t offset,
                                 std::vector<std::string> enumNames)
    : DataAccess(std::move(name), offset), m_type(type)
{
    SetValueNames(std::move(enumNames));
}

template <class V>
bool DataAccessBasic::Read(const void* object, BasicType type, V& out) const
{
    if (!Readable(type) || object == nullptr)
    {
        return false;
    }
    const auto* at = static_cast<const std::byte*>(object) + GetOffset();
    if constexpr (std::is_same_v<V, std::string>)
    {
        out = *reinterpret_cast<const std::string*>(at);
    }
    else
    {
        // Copies raw bytes, so V must be exactly as wide as the member: four bytes for Int, Float
        // and Enum, one for Bool, Char and UChar.
        std::memcpy(&out, at, sizeof(V));
    }
    return true;
}

// For a String the object must already hold a constructed std::string at the offset, because the
// value is assigned to it rather than built in place.
template <class V>
bool DataAccessBasic::Write(void* object, BasicType type, const V& value) const
{
    if (!Readable(type) || object == nullptr)
    {
        return false;
    }
    auto* at = static_cast<std::byte*>(object) + GetOffset();
    if constexpr (std::is_same_v<V, std::string>)
    {
        *reinterpret_cast<std::string*>(at) = value;
    }
    else
    {
        std::memcpy(at, &value, sizeof(V));
    }
    return true;
}

bool DataAccessBasic::GetString(const void* object, std::string& out) const
{
    return Read(object, BasicType::String, out);
}

// The type match is exact: a Char or Bool member is refused here although it is one byte wide too.
bool DataAccessBasic::GetUChar(const void* object, uint8_t& out) const
{
    return Read(object, BasicType::UChar, out);
}

bool DataAccessBasic::GetChar(const void* object, int8_t& out) const
{
    return Read(object, BasicType::Char, out);
}

bool DataAccessBasic::GetInt(const void* object, int32_t& out) const
{
    return Read(object, BasicType::Int, out);
}

bool DataAccessBasic::GetFloat(const void* object, float& out) const
{
    return Read(object, BasicType::Float, out);
}

bool DataAccessBasic::GetBool(const void* object, bool& out) const
{
    uint8_t byte = 0;
    if (!Read(object, BasicType::Bool, byte))
    {
        return false;
    }
    // Any non-zero byte is true; the byte is never read as a bool directly.
    out = byte != 0;
    return true;
}

bool DataAccessBasic::GetEnum(const void* object, int32_t& out) const
{
    return Read(object, BasicType::Enum, out);
}

bool DataAccessBasic::SetString(void* object, const std::string& value) const
{
    return Write(object, BasicType::String, value);
}

bool DataAccessBasic::SetUChar(void* object, uint8_t value) const
{
    return Write(object, BasicType::UChar, value);
}

bool DataAccessBasic::SetChar(void* object, int8_t value) const
{
    return Write(object, BasicType::Char, value);
}

bool DataAccessBasic::SetInt(void* object, int32_t value) const
{
    return Write(object, BasicType::Int, value);
}

bool DataAccessBasic::SetFloat(void* object, float value) const
{
    return Write(object, BasicType::Float, value);
}

bool DataAccessBasic::SetBool(void* object, bool value) const
{
    // Stored as the byte 0 or 1, so the member always holds a valid bool.
    return Write(object, BasicType::Bool, static_cast<uint8_t>(value ? 1 : 0));
}

// The index is stored without a check against GetValueNames, so the caller must keep it in range.
bool DataAccessBasic::SetEnum(void* object, int32_t value) const
{
    return Write(object, BasicType::Enum, value);
}

DataAccessArray::DataAccessArray(std::string name, int32_t dataOffset, size_t elementSize,
                                 int32_t countOffset)
    : DataAccess(std::move(name), dataOffset),
      m_elementSize(elementSize),
      m_countOffset(countOffset)
{
}

int32_t DataAccessArray::Resize(void* object, int32_t count, MemPool* pool) const
{
    if (object == nullptr || GetOffset() == kNoOffset || m_countOffset == kNoOffset || count < 0)
    {
        return -1;
    }
    auto* base = static_cast<std::byte*>(object);
    if (count > 0)
    {
        // A zero element size is tested first because the overflow check divides by it. The pool
        // is needed only for a positive count, so Resize(object, 0, nullptr) succeeds.
        if (pool == nullptr ||
            (m_elementSize != 0 &&
             static_cast<size_t>(count) > std::numeric_limits<size_t>::max() / m_elementSize))
        {
            return -1;
        }
        void* block = MemPoolAlloc(pool, static_cast<size_t>(count) * m_elementSize);
        if (block == nullptr)
        {
            return -1;
        }
        // Reached only once the block exists, so a failed call leaves the old pointer and count
        // paired. Old elements are not carried over, and none are constructed here.
        std::memcpy(base + GetOffset(), &block, sizeof(block));
    }
    std::memcpy(base + m_countOffset, &count, sizeof(count));
    return count;
}

int32_t DataAccessArray::GetCount(const void* object) const
{
    int32_t count = 0;
    if (object != nullptr && m_countOffset != kNoOffset)
    {
        std::memcpy(&count, static_cast<const std::byte*>(object) + m_countOffset, sizeof(count));
    }
    return count;
}

void* DataAccessArray::GetData(const void* object) const
{
    void* data = nullptr;
    if (object != nullptr && GetOffset() != kNoOffset)
    {
        std::memcpy(&data, static_cast<const std::byte*>(object) + GetOffset(), sizeof(data));
    }
    return data;
}

// Inserts before the first lower version: adding 4 to 5, 3 gives 5, 4, 3. A repeated version lands
// after its equal. The returned reference survives later insertions, since the vector moves only
// the owning pointers.
FieldList& FieldListTable::CreateFieldList(int32_t version)
{
    const auto at = std::find_if(m_lists.begin(), m_lists.end(),
                                 [version](const auto& entry) { return entry.first < version; });
    return *m_lists.emplace(at, version, std::make_unique<FieldList>())->second;
}

// With lists 5, 3, 1, a version 4 stream stops at 3 and gets list 5, and a version 3 stream stops
// at 1 and gets list 3. Version 9 gets list 5, and version 0 falls through to list 1.
const FieldList* FieldListTable::FieldListForVersion(int32_t version) const
{
    if (m_lists.empty())
    {
        return nullptr;
    }
    for (size_t i = 1; i < m_lists.size(); ++i)
    {
        if (m_lists[i].first < version)
        {
            return m_lists[i - 1].second.get();
        }
    }
    return m_lists.back().second.get();
}

const FieldList* FieldListTable::NewestFieldList() const
{
    return m_lists.empty() ? nullptr : m_lists.front().second.get();
}

}  // namespace Reflect

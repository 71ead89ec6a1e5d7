#pragma once

// Value entries of a sync token: a named value whose bytes are folded into the block's
// checksum. Each value type has its own pool of cells (blocks of 100), so after warm-up making
// and destroying entries allocates nothing.
//
// Bytes folded by value type: 32-bit integers and floats 4 (a float by its IEEE-754 bit
// pattern, so 0.0 and -0.0 differ), bool and unsigned char 1, unsigned short 2, other
// trivially copyable types their size as they lie in memory; strings none (logged only).

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/base/crc.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/fixedsizeobjallocator.h"

// A name logged beside the values, interned in keyedCRCEntry::s_dictionary: unlike a string
// value it takes no heap memory per entry. Folds nothing.
struct CRCName
{
    Dictionary::Key key;
};

// Writes " = " and the value (no line break); one overload per value type.
void valueCRCEntryPrint(LogFile& log, uint32_t value);
void valueCRCEntryPrint(LogFile& log, int32_t value);
void valueCRCEntryPrint(LogFile& log, float value);
void valueCRCEntryPrint(LogFile& log, bool value);
void valueCRCEntryPrint(LogFile& log, unsigned char value);
void valueCRCEntryPrint(LogFile& log, unsigned short value);
void valueCRCEntryPrint(LogFile& log, const std::string& value);
void valueCRCEntryPrint(LogFile& log, CRCName value);

// The number of bytes of a T that enter the checksum.
template <class T>
struct CRCFoldWidth : std::integral_constant<size_t, sizeof(T)>
{
    static_assert(std::is_trivially_copyable_v<T>, "give the fold width of this type");
};
template <>
struct CRCFoldWidth<std::string> : std::integral_constant<size_t, 0>
{
};

template <>
struct CRCFoldWidth<CRCName> : std::integral_constant<size_t, 0>
{
};

// Adds the value's bytes to those the block folds (none for a string or a name). The bytes
// are those of CRC::AddUInt32 for 4 bytes, CRC::AddUInt16 for 2 and CRC::AddUInt8 for 1: CRC-32
// folds bytes in order, so folding them in bulk later gives the same checksum.
template <class T>
void FoldCRCValue(CRCBlock& block, const T& value)
{
    constexpr size_t kWidth = CRCFoldWidth<T>::value;
    if constexpr (kWidth > 0)
    {
        block.FoldValueBytes(&value, kWidth);
    }
}

template <class T>
class valueCRCEntry final : public keyedCRCEntry
{
public:
    using Allocator = FixedSizeObjAllocator<valueCRCEntry<T>, 100, FixedSizeSingleThreaded>;
    // A value that owns nothing (not a string) may live in a block's arena (crcblock.h).
    static constexpr bool kEndsWithItsBlock = std::is_trivially_destructible_v<T>;

    valueCRCEntry(Dictionary::Key key, const T& value) : keyedCRCEntry(key), m_value(value) {}
    ~valueCRCEntry() override = default;
    // The name, then the value.
    void Print(LogFile& log) const override
    {
        keyedCRCEntry::Print(log);
        valueCRCEntryPrint(log, m_value);
    }

    const T& GetValue() const { return m_value; }

    // The pool of this value type; never destroyed, since entries may be destroyed late.
    static Allocator& GetAllocator()
    {
        static Allocator* const allocator = new Allocator(CRCEntry::GetMemoryPool());
        return *allocator;
    }
    // A cell of the type's pool; null when the pool yields none (the new-expression then gives
    // null and constructs nothing). A constructor that throws gives its cell back.
    static void* operator new(size_t) noexcept { return GetAllocator().Allocate(); }
    static void operator delete(void* cell) noexcept { GetAllocator().Free(cell); }

private:
    T m_value;
};

// The entry named `key` holding a copy of *value; null when the pool yields no cell or
// `value` is null.
template <class T>
valueCRCEntry<T>* MakeValueCRCEntry(Dictionary::Key key, const T* value)
{
    if (value == nullptr)
    {
        return nullptr;
    }
    return new valueCRCEntry<T>(key, *value);
}

// The makers of the writers, by value type (the Windows long and unsigned long are 32-bit).
inline valueCRCEntry<uint32_t>* CreateULongCRCEntry(Dictionary::Key key, const uint32_t* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<unsigned int>* CreateUIntCRCEntry(Dictionary::Key key,
                                                       const unsigned int* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<int>* CreateIntCRCEntry(Dictionary::Key key, const int* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<int32_t>* NewLongCRCEntry(Dictionary::Key key, const int32_t* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<float>* CreateFloatCRCEntry(Dictionary::Key key, const float* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<bool>* CreateBoolCRCEntry(Dictionary::Key key, const bool* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<unsigned short>* CreateUShortCRCEntry(Dictionary::Key key,
                                                           const unsigned short* value)
{
    return MakeValueCRCEntry(key, value);
}
inline valueCRCEntry<unsigned char>* CreateUCharCRCEntry(Dictionary::Key key,
                                                         const unsigned char* value)
{
    return MakeValueCRCEntry(key, value);
}

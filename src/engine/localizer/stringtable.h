#pragma once

// One compiled string table: UTF-16 texts keyed by 32-bit string ids (format in
// docs/formats/stringtable.md). The writer and the reader sit side by side; the reader
// checks every count, offset and length and leaves the table unchanged when it fails.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loc
{
struct StringTableEntry
{
    uint32_t id = 0;
    std::u16string text;
};

class StringTable
{
public:
    static constexpr uint32_t kTag = 0x4254534C;  // "LSTB" in file order
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderBytes = 16;
    static constexpr uint32_t kMaxEntries = 1u << 20;
    static constexpr uint32_t kMaxTextUnits = 1u << 24;
    static constexpr size_t kMaxFileBytes =
        kHeaderBytes + size_t{kMaxEntries} * 12 + size_t{kMaxTextUnits} * 2;

    // Writer: entries in any order; ids must be unique and above 0, texts free of NUL units
    // and lone surrogates.
    static bool Write(const std::vector<StringTableEntry>& entries, std::vector<uint8_t>& bytes,
                      std::string* error);

    // Reader
    bool Load(std::span<const uint8_t> bytes, std::string* error);
    bool Find(uint32_t id, std::u16string_view& text) const;

    size_t GetCount() const { return m_ids.size(); }
    uint32_t GetIDAt(size_t index) const { return m_ids[index]; }

private:
    std::vector<uint32_t> m_ids;                         // ascending
    std::vector<std::pair<uint32_t, uint32_t>> m_spans;  // offset, length in m_text
    std::u16string m_text;
};

// True when the text holds no NUL unit and every surrogate is part of a pair.
bool IsStorableText(std::u16string_view text);
}  // namespace loc

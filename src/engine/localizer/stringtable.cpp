/*
 * Turns lists of id and text pairs into one compact binary table, and reads such a table back for
 * lookup by id. The layout is a header of four 32-bit values, then the ids, then an offset and
 * length per string, then all texts joined without separators. Writing sorts the ids and loading
 * insists on that order, since lookup is a binary search over them. Both directions apply the same
 * text rule and limits, so whatever is written passes the checks on loading.
 */
#include "engine/localizer/stringtable.h"

#include <algorithm>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/format.h"

namespace loc
{
namespace
{
void SetError(std::string* error, std::string text)
{
    if (error != nullptr)
    {
        *error = std::move(text);
    }
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
}  // namespace

// Accepts text without NULs in which each high surrogate is directly followed by a low one. Empty
// text passes.
bool IsStorableText(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == 0 || IsLowSurrogate(c))
        {
            return false;
        }
        if (IsHighSurrogate(c))
        {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]))
            {
                return false;
            }
            // Step over the low half, which the next round would otherwise reject as a lone
            // surrogate.
            ++i;
        }
    }
    return true;
}

bool StringTable::Write(const std::vector<StringTableEntry>& entries, std::vector<uint8_t>& bytes,
                        std::string* error)
{
    if (entries.size() > kMaxEntries)
    {
        SetError(error,
                 db::Format("too many strings (%zu, at most %u)", entries.size(), kMaxEntries));
        return false;
    }
    // Sorting pointers leaves the caller's list in its order and copies no texts.
    std::vector<const StringTableEntry*> sorted;
    sorted.reserve(entries.size());
    size_t textUnits = 0;
    for (const StringTableEntry& entry : entries)
    {
        if (entry.id == 0)
        {
            SetError(error, "string id 0 is reserved for the empty text");
            return false;
        }
        if (!IsStorableText(entry.text))
        {
            SetError(error, db::Format("string %u holds a NUL or a lone surrogate", entry.id));
            return false;
        }
        // Checking the running total inside the loop keeps it within the limit, so the 32-bit
        // casts of sizes and offsets below lose nothing.
        textUnits += entry.text.size();
        if (textUnits > kMaxTextUnits)
        {
            SetError(error,
                     db::Format("texts too long (more than %u UTF-16 units)", kMaxTextUnits));
            return false;
        }
        sorted.push_back(&entry);
    }
    // Sorting also brings equal ids together, so comparing neighbours is enough to find
    // duplicates.
    std::sort(sorted.begin(), sorted.end(),
              [](const StringTableEntry* a, const StringTableEntry* b) { return a->id < b->id; });
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        if (sorted[i]->id == sorted[i - 1]->id)
        {
            SetError(error, db::Format("string id %u appears twice", sorted[i]->id));
            return false;
        }
    }

    const size_t count = sorted.size();
    std::vector<uint8_t> out;
    // Each string costs 12 bytes for id, offset and length, and each text unit 2. Two strings of 3
    // and 5 units take 24 + 16 = 40 bytes after the header.
    out.reserve(kHeaderBytes + count * 12 + textUnits * 2);
    base::ByteWriter writer(out);
    writer.WriteU32(kTag);
    writer.WriteU32(kVersion);
    writer.WriteU32(static_cast<uint32_t>(count));
    writer.WriteU32(static_cast<uint32_t>(textUnits));
    for (const StringTableEntry* entry : sorted)
    {
        writer.WriteU32(entry->id);
    }
    // Offsets count UTF-16 units, not bytes: lengths 3 and 5 give offsets 0 and 3.
    uint32_t offset = 0;
    for (const StringTableEntry* entry : sorted)
    {
        writer.WriteU32(offset);
        writer.WriteU32(static_cast<uint32_t>(entry->text.size()));
        offset += static_cast<uint32_t>(entry->text.size());
    }
    for (const StringTableEntry* entry : sorted)
    {
        writer.WriteUtf16Units(entry->text);
    }
    // The output is replaced only here, so a failed write leaves the caller's bytes as they were.
    bytes = std::move(out);
    return true;
}

bool StringTable::Load(std::span<const uint8_t> bytes, std::string* error)
{
    base::ByteReader reader(bytes);
    uint32_t tag = 0;
    uint32_t version = 0;
    uint32_t count = 0;
    uint32_t textUnits = 0;
    if (!reader.ReadU32(tag) || !reader.ReadU32(version) || !reader.ReadU32(count) ||
        !reader.ReadU32(textUnits))
    {
        SetError(error, db::Format("truncated header (%zu bytes)", bytes.size()));
        return false;
    }
    if (tag != kTag)
    {
        SetError(error, "not a string table (bad tag)");
        return false;
    }
    if (version != kVersion)
    {
        SetError(error, db::Format("unknown version %u (this build reads %u)", version, kVersion));
        return false;
    }
    // Bounding the counts first keeps a damaged header from causing huge allocations below.
    if (count > kMaxEntries || textUnits > kMaxTextUnits)
    {
        SetError(error,
                 db::Format("counts out of range (%u strings, %u text units)", count, textUnits));
        return false;
    }
    const size_t expected = kHeaderBytes + size_t{count} * 12 + size_t{textUnits} * 2;
    if (bytes.size() != expected)
    {
        SetError(error, db::Format("size %zu does not match the %zu bytes the header gives",
                                   bytes.size(), expected));
        return false;
    }

    // The size holds every block, so none of these reads can fail.
    std::vector<uint32_t> ids(count);
    std::vector<std::pair<uint32_t, uint32_t>> spans(count);
    std::u16string text;
    for (uint32_t& id : ids)
    {
        reader.ReadU32(id);
    }
    for (auto& [offset, length] : spans)
    {
        reader.ReadU32(offset);
        reader.ReadU32(length);
    }
    reader.ReadUtf16Units(textUnits, text);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t id = ids[i];
        const auto [offset, length] = spans[i];
        // Strictly rising ids rule out duplicates as well as disorder.
        if (id == 0 || (i > 0 && id <= ids[i - 1]))
        {
            SetError(error, db::Format("string id %u at entry %zu is zero or out of order", id, i));
            return false;
        }
        // Subtracting avoids 32-bit wraparound: with a block of 20, offset 10 and length
        // 4294967295 would add up to 9 and seem to fit. The first test keeps the subtraction from
        // going below zero.
        if (offset > textUnits || length > textUnits - offset)
        {
            SetError(error, db::Format("string %u lies outside the text block (offset %u, "
                                       "length %u, block %u)",
                                       id, offset, length, textUnits));
            return false;
        }
        // Checking each string by itself also catches a span that cuts a surrogate pair in half.
        if (!IsStorableText(std::u16string_view(text).substr(offset, length)))
        {
            SetError(error, db::Format("string %u holds a NUL or a lone surrogate", id));
            return false;
        }
    }
    // The members change only after every check has passed, so a failed load keeps the previous
    // table.
    m_ids = std::move(ids);
    m_spans = std::move(spans);
    m_text = std::move(text);
    return true;
}

bool StringTable::Find(uint32_t id, std::u16string_view& text) const
{
    // The search gives the first id not below the wanted one, hence the equality test: among 3, 7
    // and 9, looking for 8 lands on 9.
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end() || *it != id)
    {
        return false;
    }
    const auto& span = m_spans[static_cast<size_t>(it - m_ids.begin())];
    // The result views this table's own text, so it must not be used after the table is reloaded
    // or destroyed.
    text = std::u16string_view(m_text).substr(span.first, span.second);
    return true;
}
}  // namespace loc

#pragma once

// Entries of a sync token (CRCBlock): the log from which the checksum of the simulation state
// is formed. Value entries (valuecrcentry.h) carry the folded values; the entries here only
// structure and annotate the log and fold nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/memory/mempool.h"
#include "engine/util/dictionary.h"
#include "engine/util/linkedlistbase.h"

class LogFile;

class CRCEntry : public linked_list_base<CRCEntry>
{
public:
    virtual ~CRCEntry();
    // Writes the entry's text (without line break) to the log.
    virtual void Print(LogFile& log) const = 0;

    // The block's running checksum right after this entry, once the block's log is read
    // (CRCBlock::GetEntryList); before that, the block's count of folded bytes then.
    uint32_t GetCRC() const { return m_crc; }
    void SetCRC(uint32_t crc) { m_crc = crc; }

    // The memory pool the entry pools take their blocks from (created on first use, kept until
    // the process ends).
    static MemPool* GetMemoryPool();

protected:
    CRCEntry() = default;

private:
    uint32_t m_crc = 0;
};

// An entry with a name interned in s_dictionary.
class keyedCRCEntry : public CRCEntry
{
public:
    // The names of all keyed entries. Writers intern a name once, on the first run of the
    // writing site (not from static initialisers), and keep its key.
    static Dictionary s_dictionary;

    explicit keyedCRCEntry(Dictionary::Key key) : m_key(key) {}
    ~keyedCRCEntry() override;
    // Writes the name.
    void Print(LogFile& log) const override;

    Dictionary::Key GetKey() const { return m_key; }
    const char* GetName() const { return s_dictionary.GetString(m_key); }

private:
    Dictionary::Key m_key;
};

// Opens a named section; sections nest. Cells come from the class's own pool.
class pushCRCEntry final : public keyedCRCEntry
{
public:
    // Owns nothing, so it may live in a block's arena (crcblock.h).
    static constexpr bool kEndsWithItsBlock = true;

    explicit pushCRCEntry(Dictionary::Key key) : keyedCRCEntry(key) {}
    ~pushCRCEntry() override;
    void Print(LogFile& log) const override;

    // Null when the pool yields no cell.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* cell) noexcept;
};

// Closes the section opened by the last unclosed pushCRCEntry. Cells come from the class's
// own pool.
class popCRCEntry final : public CRCEntry
{
public:
    static constexpr bool kEndsWithItsBlock = true;

    popCRCEntry() = default;
    ~popCRCEntry() override;
    void Print(LogFile& log) const override;

    // Null when the pool yields no cell.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* cell) noexcept;
};

// A text remark for the reader of the log (general heap).
class commentCRCEntry final : public CRCEntry
{
public:
    // A null text is an empty comment.
    explicit commentCRCEntry(const char* text) : m_text(text != nullptr ? text : "") {}
    ~commentCRCEntry() override;
    void Print(LogFile& log) const override;

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

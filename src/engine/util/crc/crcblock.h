#pragma once

// One sync token: the ordered log of entries (crcentry.h, valuecrcentry.h) from which one
// 32-bit checksum of the simulation state is formed. Writers append entries to the list and
// fold their values into the block's CRC state (synccheck.h does both in one call); the
// checksum is the state's `crc` after the last entry. The block owns its entries.
//
// Entries come from single-threaded pools: a block is built and destroyed on one thread.

#include <cstdint>

#include "engine/base/crc.h"
#include "engine/util/crc/crcentry.h"

class LogFile;

class CRCBlock
{
public:
    using EntryList = linked_list_base<CRCEntry>::List;

    CRCBlock();
    // Destroys every entry, which gives every cell back to its pool.
    ~CRCBlock();
    CRCBlock(const CRCBlock&) = delete;
    CRCBlock& operator=(const CRCBlock&) = delete;

    // Entries in append order; writers append with CRCEntry::LinkAtTail.
    EntryList& GetEntryList() { return m_entries; }
    const EntryList& GetEntryList() const { return m_entries; }
    // The running state writers fold values into; {0, 0} for a new block.
    CRC& GetCRC() { return m_crc; }
    const CRC& GetCRC() const { return m_crc; }
    // The block's checksum.
    uint32_t GetCRCValue() const { return m_crc.crc; }

    // Writes the log to a new log file named after `label` in the log folder (date-stamped,
    // so an earlier dump is never replaced). False when the file could not be created.
    bool Print(const char* label) const;
    // Writes the log to an open log (without automatic line breaks): a heading with the label
    // and the checksum, then one line per entry with the running checksum after it, sections
    // indented.
    void Print(LogFile& log, const char* label) const;

private:
    EntryList m_entries;
    CRC m_crc;
};

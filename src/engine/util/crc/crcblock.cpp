#include "engine/util/crc/crcblock.h"

#include "engine/util/logfile.h"

CRCBlock::CRCBlock() = default;

CRCBlock::~CRCBlock()
{
    while (CRCEntry* entry = m_entries.PopFirst())
    {
        delete entry;
    }
}

bool CRCBlock::Print(const char* label) const
{
    LogFile log;
    if (!log.CreateLog(label, "txt", LogFile::kDateStamp))
    {
        return false;
    }
    Print(log, label);
    log.Close();
    return true;
}

void CRCBlock::Print(LogFile& log, const char* label) const
{
    log.printf("Sync token \"%s\": checksum 0x%08X, %u bytes folded\n",
               label != nullptr ? label : "", m_crc.crc, m_crc.byteCount);
    // Entries that fold nothing show the checksum as it stood before them, so every line of
    // two dumps can be compared.
    uint32_t running = 0;
    int depth = 0;
    for (const CRCEntry* entry = m_entries.GetFirst(); entry != nullptr; entry = entry->GetNext())
    {
        const bool opens = dynamic_cast<const pushCRCEntry*>(entry) != nullptr;
        const bool closes = dynamic_cast<const popCRCEntry*>(entry) != nullptr;
        if (!opens && !closes && dynamic_cast<const commentCRCEntry*>(entry) == nullptr)
        {
            running = entry->GetCRC();
        }
        if (closes && depth > 0)
        {
            --depth;
        }
        log.printf("%08X %*s", running, depth * 2, "");
        entry->Print(log);
        log.puts("\n");
        if (opens)
        {
            ++depth;
        }
    }
}

/*
 * Formats the values of a sync token's log: the overload matching a value's type appends " = " and
 * the value to the line that valueCRCEntry<T>::Print has begun with the entry's name.
 */
#include "engine/util/crc/valuecrcentry.h"

#include <cstring>

#include "engine/util/logfile.h"

void valueCRCEntryPrint(LogFile& log, uint32_t value)
{
    log.printf(" = %u (0x%08X)", value, value);
}

void valueCRCEntryPrint(LogFile& log, int32_t value)
{
    log.printf(" = %d", value);
}

// The bit pattern too: it is what the checksum folds, and it tells -0 and NaNs apart.
void valueCRCEntryPrint(LogFile& log, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Nine significant digits tell any two different finite floats apart; 1.0f prints as "1
    // (0x3F800000)".
    log.printf(" = %.9g (0x%08X)", static_cast<double>(value), bits);
}

void valueCRCEntryPrint(LogFile& log, bool value)
{
    log.puts(value ? " = true" : " = false");
}

void valueCRCEntryPrint(LogFile& log, unsigned char value)
{
    log.printf(" = %u", static_cast<unsigned>(value));
}

void valueCRCEntryPrint(LogFile& log, unsigned short value)
{
    log.printf(" = %u", static_cast<unsigned>(value));
}

void valueCRCEntryPrint(LogFile& log, const std::string& value)
{
    log.printf(" = \"%s\"", value.c_str());
}

void valueCRCEntryPrint(LogFile& log, CRCName value)
{
    // The entry holds only the key, so the name's text is looked up here, at printing.
    log.printf(" = \"%s\"", keyedCRCEntry::s_dictionary.GetString(value.key));
}

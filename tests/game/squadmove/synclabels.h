#pragma once

// The labels a sync token writes, joined by spaces: sections and values by name, the end of a
// section as "/", comments left out.

#include <string>

#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"

namespace squadmovetest
{
template <typename Writer>
std::string JoinedLabels(const Writer& writer)
{
    CRCBlock block;
    writer.GetSyncToken(block);
    std::string labels = " ";
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            labels += keyed->GetName();
            labels += ' ';
        }
        else if (dynamic_cast<const popCRCEntry*>(entry) != nullptr)
        {
            labels += "/ ";
        }
    }
    return labels;
}

// Whether the labels appear in this order (not necessarily next to each other).
inline bool HasInOrder(const std::string& labels, std::initializer_list<const char*> order)
{
    size_t at = 0;
    for (const char* label : order)
    {
        const size_t found = labels.find(std::string(" ") + label + " ", at);
        if (found == std::string::npos)
        {
            return false;
        }
        at = found + 1;
    }
    return true;
}
}  // namespace squadmovetest

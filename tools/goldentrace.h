#pragma once

// What the trace tools (weapontrace, squadtrace) share: a tick's line and the comparison of
// their lines with the golden trace file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/util/fourletterid.h"

namespace goldentrace
{
// A draw's four-letter id.
inline std::string Tag(uint32_t id)
{
    return FourLetterID(id).ToString();
}

// "tick <tick> checksum <checksum> draws <count>", with ":" and the draws' ids in the order drawn
// when `withIds` (and there were draws).
inline std::string TickLine(uint32_t tick, uint32_t checksum, const std::vector<uint32_t>& draws,
                            bool withIds)
{
    char head[96];
    std::snprintf(head, sizeof(head), "tick %u checksum %08X draws %zu", tick, checksum,
                  draws.size());
    std::string line = head;
    if (withIds && !draws.empty())
    {
        line += ":";
        for (uint32_t id : draws)
        {
            line += " " + Tag(id);
        }
    }
    return line;
}

// Prints "<name>: equal (N lines)" and gives 0, else the first line that differs and 1; 2 when
// the file cannot be read.
inline int Compare(const std::vector<std::string>& lines, const char* path, const char* name)
{
    std::ifstream in(path);
    if (!in)
    {
        std::printf("%s: the golden trace %s cannot be read (make golden writes it)\n", name, path);
        return 2;
    }
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
    {
        golden.push_back(line);
    }
    for (size_t i = 0; i < lines.size() || i < golden.size(); ++i)
    {
        const std::string* got = i < lines.size() ? &lines[i] : nullptr;
        const std::string* want = i < golden.size() ? &golden[i] : nullptr;
        if (got == nullptr || want == nullptr || *got != *want)
        {
            std::printf("%s: differs first at line %zu\n  this build: %s\n  golden:     %s\n", name,
                        i + 1, got != nullptr ? got->c_str() : "(the trace has ended)",
                        want != nullptr ? want->c_str() : "(the golden trace has ended)");
            return 1;
        }
    }
    std::printf("%s: equal (%zu lines)\n", name, lines.size());
    return 0;
}
}  // namespace goldentrace

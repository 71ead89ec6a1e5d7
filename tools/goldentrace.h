#pragma once

// The comparison of a trace tool's lines with its golden trace file (weapontrace, squadtrace).

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace goldentrace
{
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

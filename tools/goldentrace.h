#pragma once

// What the trace tools (weapontrace, squadtrace, productiontrace) share: their main, the ticks'
// lines with the draws of each tick, the draws of a run by id, and the comparison of their lines
// with the golden trace file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/simmanager.h"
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

// Steps a match `ticks` times with the world's draws tallied into `tally` and traced: after
// each tick a TickLine with the world's tick, the checksum `step` (i from 0) answers and the ids
// of the tick's draws for the first `tracedTicks`; then `afterTick` (i) may add lines of its own.
template <class Step, class AfterTick>
void TraceTicks(const SimManager& world, int ticks, int tracedTicks, RandomDrawTally& tally,
                std::vector<std::string>& lines, Step step, AfterTick afterTick)
{
    RandomDrawTrace trace;
    SetRandomDrawTally(world, &tally);
    SetRandomDrawTrace(world, &trace);
    for (int i = 0; i < ticks; ++i)
    {
        trace.clear();
        const uint32_t checksum = step(i);
        lines.push_back(TickLine(world.GetTick(), checksum, trace, i < tracedTicks));
        afterTick(i);
    }
    SetRandomDrawTrace(world, nullptr);
    SetRandomDrawTally(world, nullptr);
}

// The same without lines of its own after the ticks'.
template <class Step>
void TraceTicks(const SimManager& world, int ticks, int tracedTicks, RandomDrawTally& tally,
                std::vector<std::string>& lines, Step step)
{
    TraceTicks(world, ticks, tracedTicks, tally, lines, step, [](int) {});
}

// `head` followed by " <id> <count>" for every id of the tally, in the order of the ids.
inline std::string DrawsByID(std::string head, const RandomDrawTally& tally)
{
    for (const auto& [id, count] : tally)
    {
        head += " " + Tag(id) + " " + std::to_string(count);
    }
    return head;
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

// A trace tool's main: `<tool>` prints the lines `play` makes, `<tool> --compare <file>`
// compares them with the file (Compare, under `name`). Exit code 2 with a usage line for other
// arguments, and with "<tool>: <what> could not be set up" when `play` answers false.
template <class Play>
int Main(int argc, char** argv, const char* tool, const char* name, const char* what, Play play)
{
    const bool compare = argc == 3 && std::strcmp(argv[1], "--compare") == 0;
    if (!compare && argc != 1)
    {
        std::fprintf(stderr, "usage: %s [--compare <golden trace>]\n", tool);
        return 2;
    }
    std::vector<std::string> lines;
    if (!play(lines))
    {
        std::fprintf(stderr, "%s: %s could not be set up\n", tool, what);
        return 2;
    }
    if (compare)
    {
        return Compare(lines, argv[2], name);
    }
    for (const std::string& line : lines)
    {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
}  // namespace goldentrace

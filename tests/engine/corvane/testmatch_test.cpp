#include "engine/corvane/testmatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/tracecapture.h"
#include "engine/util/crc/crcblock.h"

namespace
{
using corvanetest::MatchOptions;
using corvanetest::RunTestMatch;

// The stream a match program prints, one hexadecimal checksum a line.
std::vector<uint32_t> ReadProgram(const char* path)
{
    std::vector<uint32_t> checksums;
    FILE* pipe = popen(path, "r");
    if (pipe == nullptr)
    {
        return checksums;
    }
    unsigned int value = 0;
    while (std::fscanf(pipe, "%x", &value) == 1)
    {
        checksums.push_back(value);
    }
    pclose(pipe);
    return checksums;
}

// Two runs, a run with the step on a job worker, and the -O0 and -O2 builds all give the same
// checksum stream; another seed gives another.
TEST(TestMatchTest, RunsGiveIdenticalChecksumStreams)
{
    std::vector<uint32_t> expected;
    for (const bool sloped : {false, true})
    {
        MatchOptions options;
        options.sloped = sloped;
        const std::vector<uint32_t> first = RunTestMatch(options);
        ASSERT_EQ(first.size(), 301u);
        EXPECT_EQ(RunTestMatch(options), first);
        options.stepOnWorker = true;
        EXPECT_EQ(RunTestMatch(options), first);
        options.stepOnWorker = false;
        options.seed = 8;
        EXPECT_NE(RunTestMatch(options), first);
        expected.insert(expected.end(), first.begin(), first.end());
    }
    EXPECT_EQ(ReadProgram(CORVANE_MATCH_O0), expected) << "-O0 build";
    EXPECT_EQ(ReadProgram(CORVANE_MATCH_O2), expected) << "-O2 build";
}

// A move command with a hostile record is refused with a trace and changes nothing; a sound
// one starts the move.
TEST(TestMatchTest, AHostileRecordIsRefusedAndLeavesTheWorldUnchanged)
{
    const std::vector<uint8_t> hostile[] = {
        {},
        {9, 0, 1, 0, 0, 0},
        {Target::TK_Position, 0, 0, 0},
        {Target::TK_Position, 0, 0, 0, 0x80, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0},
        {Target::TK_Position, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE},
    };
    for (const std::vector<uint8_t>& bytes : hostile)
    {
        corvanetest::TraceCapture trace;
        const auto [before, after] = corvanetest::ChecksumsAroundMoveCommand(
            CustomDataKindByte(CustomDataKind::SingleTargetData), bytes);
        EXPECT_EQ(before, after) << bytes.size();
        EXPECT_GE(trace.Count("Refused the single target data of command 60"), 1u) << bytes.size();
    }
    const std::vector<uint8_t> sound = {
        Target::TK_Position, 0, 0, 0, 0x20, 0x41, 0, 0, 0, 0, 0, 0, 0x20, 0x41};
    const auto [before, after] = corvanetest::ChecksumsAroundMoveCommand(
        CustomDataKindByte(CustomDataKind::SingleTargetData), sound);
    EXPECT_NE(before, after);
}
}  // namespace

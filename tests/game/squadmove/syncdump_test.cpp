// After a divergence each machine writes the sync token of the diverged frame as a text log, and
// the two logs are compared line by line: the first line that differs must name the value that
// went wrong. The squad match is played twice to the same frame; in the second run one value is
// changed just before the token is taken (a member's health, an extra draw of the random stream,
// a member's position). The dumps are written the way a diverged station writes them (the block
// manager's block of the frame, dumped under its name) and must first differ at that value,
// inside the section of the object it belongs to, with every line before it equal.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/corvane/crcblockmanager.h"
#include "engine/util/logfile.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "squadmatch.h"
#include "support/tempfolder.h"

namespace
{
using namespace squadmatch;

constexpr int kDumpTick = 120;

struct Dump
{
    std::vector<std::string> lines;
    uint32_t entityId = 0;  // the member the change was made to
};

// Plays the match to kDumpTick, applies `change` to the standing squad's second member, and
// returns the lines of the frame's dump.
Dump PlayAndDump(const std::function<void(SquadMatch&, Entity&)>& change)
{
    testsupport::TempFolder folder;
    const std::string previousFolder = LogFile::GetLogFolder();
    LogFile::SetLogFolder(folder.Path());
    CRCBlockManager::Initialize();

    Dump dump;
    {
        SquadMatch match;
        for (int tick = 0; tick < kDumpTick; ++tick)
        {
            match.Step();
        }
        Entity* member = match.sim.world.GetEntityFromID(match.Standing().GetMemberIDs().at(1));
        dump.entityId = member->GetID();
        if (change)
        {
            change(match, *member);
        }
        CRCBlockManager* blocks = CRCBlockManager::Instance();
        blocks->CreateCRCBlock(match.sim.world);
        const uint32_t frame = match.sim.world.GetTick();
        EXPECT_TRUE(blocks->DumpCRCBlock(frame, "SyncError"));
        blocks->ReleaseCRCBlock(frame);
    }
    for (const auto& file : std::filesystem::directory_iterator(folder.Path()))
    {
        std::istringstream text(testsupport::ReadFile(file.path().string()));
        for (std::string line; std::getline(text, line);)
        {
            dump.lines.push_back(line);
        }
    }
    CRCBlockManager::Shutdown();
    LogFile::SetLogFolder(previousFolder);
    return dump;
}

// A dump line without its running checksum and indentation.
std::string Text(const std::string& line)
{
    const size_t at = line.find_first_not_of(' ', line.find(' '));
    return at == std::string::npos ? std::string() : line.substr(at);
}

TEST(SyncDumpTest, TheFirstDifferingLineNamesTheChangedValueInItsObjectsSection)
{
    const Dump reference = PlayAndDump(nullptr);
    ASSERT_GT(reference.lines.size(), 100u);

    struct Case
    {
        const char* what;
        std::function<void(SquadMatch&, Entity&)> change;
        const char* label;  // the value's name at the head of the first differing line
        bool inEntity;      // whether that line lies inside the changed member's section
    };
    const Case cases[] = {
        {"health",
         [](SquadMatch&, Entity& member)
         {
             HealthExt* health = QueryEntityExt0(&member);
             ASSERT_NE(health, nullptr);
             health->SetHealth(health->GetHealth() - 7.0f);
         },
         "Health", true},
        {"random stream",
         [](SquadMatch& match, Entity&)
         { match.sim.world.SetRandomDrawCount(match.sim.world.GetRandomDrawCount() + 1); },
         "RandomDrawCount", false},
        {"position",
         [](SquadMatch&, Entity& member)
         {
             Math::Vector3f position = member.GetPosition();
             position.x += 0.25f;
             member.SetPosition(position);
         },
         "PositionX", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Dump diverged = PlayAndDump(c.change);
        ASSERT_EQ(diverged.entityId, reference.entityId);
        // The heading line carries the checksum; the entries follow.
        EXPECT_NE(diverged.lines.at(0), reference.lines.at(0));
        size_t first = 1;
        while (first < reference.lines.size() && first < diverged.lines.size() &&
               reference.lines[first] == diverged.lines[first])
        {
            ++first;
        }
        ASSERT_LT(first, diverged.lines.size());
        ASSERT_LT(first, reference.lines.size());
        const std::string text = Text(diverged.lines[first]);
        EXPECT_EQ(text.rfind(std::string(c.label) + " = ", 0), 0u)
            << "first differing line " << first << ": " << diverged.lines[first];
        // The line stands where the reference has the same value, only its value differs.
        EXPECT_EQ(Text(reference.lines[first]).rfind(std::string(c.label) + " = ", 0), 0u)
            << reference.lines[first];

        // The sections still open at that line, each entity section with the id it names
        // first: the innermost entity section must be the changed member's.
        std::vector<std::string> open;
        for (size_t i = 1; i < first; ++i)
        {
            const std::string entry = Text(diverged.lines[i]);
            if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, " {") == 0)
            {
                open.push_back(entry.substr(0, entry.size() - 2));
            }
            else if (entry == "}" && !open.empty())
            {
                open.pop_back();
            }
            else if (!open.empty() && open.back() == "Entity" && entry.rfind("ID = ", 0) == 0)
            {
                open.back() += " " + entry.substr(5, entry.find(' ', 5) - 5);
            }
        }
        std::string sections;
        bool inEntity = false;
        for (const std::string& section : open)
        {
            sections += section + " / ";
            if (section.rfind("Entity ", 0) == 0)
            {
                inEntity = section == "Entity " + std::to_string(diverged.entityId);
            }
        }
        EXPECT_EQ(inEntity, c.inEntity) << sections;
    }
}
}  // namespace

/*
 * Keeps one process-wide list of per-player match records and one set of scenario counters, both
 * reached through accessor functions. Record keeps the list sorted by player id, and the frame and
 * tactic queries scan it afresh on each call, so no cached total can go stale. Reset clears the
 * list and the counters together.
 */
#include "game/gamemod/ai/aihosttally.h"

#include <algorithm>
#include <cstdio>

namespace
{
std::vector<AIHostRecord>& Records()
{
    static std::vector<AIHostRecord> records;
    return records;
}

AIHostTally::ScenarioControl& Control()
{
    static AIHostTally::ScenarioControl control;
    return control;
}

// The member pointer lets both first-frame queries share one scan. kNoFrame is -1 and would win a
// plain minimum, so it is skipped: frames -1, 900 and 400 give 400.
int32_t EarliestFrame(int32_t AIHostRecord::*frame)
{
    int32_t earliest = AIHostRecord::kNoFrame;
    for (const AIHostRecord& record : Records())
    {
        const int32_t at = record.*frame;
        if (at != AIHostRecord::kNoFrame && (earliest == AIHostRecord::kNoFrame || at < earliest))
        {
            earliest = at;
        }
    }
    return earliest;
}
}  // namespace

namespace AIHostTally
{
void Reset()
{
    Records().clear();
    Control() = {};
}

void Record(const AIHostRecord& record)
{
    std::vector<AIHostRecord>& records = Records();
    // The binary search needs the ascending id order that inserting at its result preserves: with
    // ids 1 and 4, id 3 goes between them.
    const auto at =
        std::lower_bound(records.begin(), records.end(), record.playerId,
                         [](const AIHostRecord& r, int32_t id) { return r.playerId < id; });
    if (at != records.end() && at->playerId == record.playerId)
    {
        *at = record;
    }
    else
    {
        records.insert(at, record);
    }
}

const std::vector<AIHostRecord>& GetRecords()
{
    return Records();
}

int32_t GetFirstCaptureFrame()
{
    return EarliestFrame(&AIHostRecord::firstCaptureFrame);
}

int32_t GetFirstAttackFrame()
{
    return EarliestFrame(&AIHostRecord::firstAttackFrame);
}

uint32_t GetTacticsStarted(int32_t type)
{
    uint32_t total = 0;
    for (const AIHostRecord& record : Records())
    {
        for (size_t kind = 0; kind < AIHostRecord::kTacticTypes; ++kind)
        {
            // A type of 8 or more matches no slot and yields 0.
            total +=
                type < 0 || static_cast<size_t>(type) == kind ? record.tacticsStarted[kind] : 0u;
        }
    }
    return total;
}

// Scenario control

void CountForceAttack(int32_t frame, uint32_t tasksRemoved)
{
    ScenarioControl& control = Control();
    // The post-increment tests the old count, so only the first forced attack since Reset sets the
    // frame, while removed tasks add up over all of them.
    if (control.forceAttacks++ == 0)
    {
        control.forceAttackFrame = frame;
    }
    control.tasksRemoved += tasksRemoved;
}

void CountSquadLocked()
{
    ++Control().squadsLocked;
}

const ScenarioControl& GetScenarioControl()
{
    return Control();
}

std::string FormatScenarioControl()
{
    const ScenarioControl& control = Control();
    // The longest text, with every number at full width, is 88 characters, so it fits.
    char text[160];
    if (control.forceAttacks == 0)
    {
        std::snprintf(text, sizeof text, "no forced attack, %u squad%s locked",
                      control.squadsLocked, control.squadsLocked == 1 ? "" : "s");
    }
    else
    {
        std::snprintf(
            text, sizeof text, "AI_ForceAttack at frame %d (%u task%s removed), %u squad%s locked",
            control.forceAttackFrame, control.tasksRemoved, control.tasksRemoved == 1 ? "" : "s",
            control.squadsLocked, control.squadsLocked == 1 ? "" : "s");
    }
    return text;
}
}  // namespace AIHostTally

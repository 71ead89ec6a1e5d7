#pragma once

// Departures planned at seeded moments in a whole match on the hub, and what must hold after
// them: every station still in it removed the same stations at the same frames, ran each
// departed station's commands exactly up to two frames before its removal, and kept a frame
// log identical to the others'.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gameobj/p2ptestsupport.h"

namespace p2ptest
{
// Seeded choices; the seed goes into every failure message.
class Dice
{
public:
    explicit Dice(uint64_t seed) : m_engine(seed) {}
    // 0 .. count - 1
    uint32_t Pick(uint32_t count) { return static_cast<uint32_t>(m_engine() % count); }
    int Between(int low, int high) { return low + static_cast<int>(Pick(high - low + 1)); }

private:
    std::mt19937_64 m_engine;
};

inline std::vector<uint8_t> SyncBody(uint32_t frame)
{
    SynchronizationStrategyMessage message;
    SyncCommand command;
    command.frame = frame;
    command.checksum = 1;
    command.items.push_back({0, {0x55}});
    EXPECT_TRUE(message.WriteSyncCmd(command));
    return message.GetBody();
}

// How a planned departure happens.
enum class Way
{
    kQuitNotice,
    kDropEvent,
    kQuitNoticeAndDrop,
    kPartitionThenDrop,     // some survivors stop hearing it first; then its links time out
    kPartitionThenQuit,     // its clean quit reaches those survivors only once the partition lifts
    kStallThenQuit,         // its last frames and its quit arrive late
    kQuitThenForgedFrames,  // after it left, frames in its name keep arriving
};

inline const char* WayName(Way way)
{
    switch (way)
    {
        case Way::kQuitNotice:
            return "quit notice";
        case Way::kDropEvent:
            return "drop event";
        case Way::kQuitNoticeAndDrop:
            return "quit notice and drop";
        case Way::kPartitionThenDrop:
            return "partition, then drop";
        case Way::kPartitionThenQuit:
            return "partition, then quit";
        case Way::kStallThenQuit:
            return "stall, then quit";
        case Way::kQuitThenForgedFrames:
            return "quit, then forged frames";
    }
    return "?";
}

// Schedules the departure of `index` in `way` from step `at` on.
inline void PlanDeparture(HubMatch& match, size_t index, Way way, int at, Dice& dice,
                          std::vector<std::function<void(int)>>& actions)
{
    MatchStation* leaving = match.stations[index].get();
    const uint64_t station = leaving->station;
    std::vector<uint64_t> cut;  // survivors that stop hearing it
    for (const uint64_t other : match.ids)
    {
        if (other != station && dice.Pick(2) == 0)
        {
            cut.push_back(other);
        }
    }
    const int lead = dice.Between(1, 30);  // steps between the first fault and the departure
    const int lift = dice.Between(1, 60);  // steps from the departure to the partition's end
    StationHub* hub = &match.hub;
    HubMatch* whole = &match;
    switch (way)
    {
        case Way::kQuitNotice:
        case Way::kDropEvent:
        case Way::kQuitNoticeAndDrop:
        {
            const Departure how = way == Way::kQuitNotice  ? Departure::kQuitNotice
                                  : way == Way::kDropEvent ? Departure::kDropEvent
                                                           : Departure::kQuitNoticeAndDrop;
            actions.push_back(
                [leaving, hub, how, at](int step)
                {
                    if (step == at)
                    {
                        leaving->Leave(how, *hub);
                    }
                });
            break;
        }
        case Way::kPartitionThenDrop:
        case Way::kPartitionThenQuit:
            actions.push_back(
                [leaving, hub, cut, at, lead, lift, way, station](int step)
                {
                    for (const uint64_t other : cut)
                    {
                        if (step == at)
                        {
                            hub->SetPartition(station, other, true);
                        }
                        if (step == at + lead + lift)
                        {
                            hub->SetPartition(station, other, false);
                        }
                    }
                    if (step == at + lead)
                    {
                        leaving->Leave(way == Way::kPartitionThenDrop
                                           ? Departure::kDropEvent
                                           : Departure::kQuitNoticeAndDrop,
                                       *hub);
                    }
                });
            break;
        case Way::kStallThenQuit:
            actions.push_back(
                [leaving, hub, whole, at, lead](int step)
                {
                    if (step == at)
                    {
                        hub->Stall(leaving->station,
                                   hub->GetNow() + static_cast<uint64_t>(lead + 10) *
                                                       whole->settings.stepMicros);
                    }
                    if (step == at + lead)
                    {
                        leaving->Leave(Departure::kQuitNoticeAndDrop, *hub);
                    }
                });
            break;
        case Way::kQuitThenForgedFrames:
            actions.push_back(
                [leaving, hub, whole, at, lead](int step)
                {
                    if (step == at)
                    {
                        leaving->Leave(Departure::kQuitNotice, *hub);
                    }
                    if (step > at && step <= at + lead + 40 && step % 3 == 0)
                    {
                        // Frames it never sent, near and past the frames the others run.
                        for (const MatchStation* survivor : whole->Present())
                        {
                            hub->Inject(leaving->station, survivor->station, kSyncChannel,
                                        SyncBody(survivor->GetTick() + 1 +
                                                 static_cast<uint32_t>(step % 7)));
                        }
                    }
                });
            break;
    }
}

// The last frame of the log that carries a command of `station`; 0 when none does.
inline uint32_t LastFrameOf(const FrameLog& log, uint64_t station)
{
    uint32_t last = 0;
    for (const FrameLogEntry& entry : log.entries)
    {
        for (const StationCommands& item : entry.items)
        {
            if (item.station == station)
            {
                last = entry.frame;
            }
        }
    }
    return last;
}

// Checks the survivors after `departed` left; `frames`: how far every survivor must have run
// the same match.
inline void ExpectSurvivorsAgree(const HubMatch& match, const std::set<uint64_t>& departed,
                                 uint32_t frames, bool inSync = true)
{
    const std::vector<MatchStation*> survivors = match.Present();
    ASSERT_FALSE(survivors.empty());
    const MatchStation& reference = *survivors[0];
    std::vector<RemovedPeer> removed = reference.session.removed;
    std::sort(removed.begin(), removed.end(),
              [](const RemovedPeer& a, const RemovedPeer& b) { return a.station < b.station; });
    std::set<uint64_t> removedStations;
    for (const RemovedPeer& peer : removed)
    {
        removedStations.insert(peer.station);
    }
    EXPECT_EQ(removedStations, departed);
    EXPECT_EQ(removed.size(), departed.size()) << "a station was removed twice";
    for (const MatchStation* survivor : survivors)
    {
        SCOPED_TRACE(testing::Message() << "survivor " << std::hex << survivor->station);
        std::vector<RemovedPeer> own = survivor->session.removed;
        std::sort(own.begin(), own.end(),
                  [](const RemovedPeer& a, const RemovedPeer& b) { return a.station < b.station; });
        ASSERT_EQ(own.size(), removed.size());
        for (size_t i = 0; i < own.size(); ++i)
        {
            EXPECT_EQ(own[i].station, removed[i].station);
            EXPECT_EQ(own[i].frame, removed[i].frame) << "removal frame of " << own[i].station;
            // The departed station's commands stop at the agreed frame exactly.
            ASSERT_GE(own[i].frame, 2u);
            EXPECT_EQ(LastFrameOf(survivor->log, own[i].station), own[i].frame - 2);
        }
        EXPECT_EQ(survivor->session.syncErrors.empty(), inSync);
        EXPECT_TRUE(survivor->sync->GetConsolidations().empty());
        EXPECT_EQ(survivor->sync->GetPeerCount(), survivors.size());
        ASSERT_GE(survivor->log.entries.size(), frames);
        for (uint32_t f = 0; f < frames; ++f)
        {
            ASSERT_EQ(survivor->log.entries[f], reference.log.entries[f]) << "frame " << f + 1;
        }
    }
}
}  // namespace p2ptest

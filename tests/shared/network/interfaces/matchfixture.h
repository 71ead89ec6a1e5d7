#pragma once

// Machines of a network match in one process (matchmachine.h), stepped together on the hub's
// virtual clock, with host and join helpers.
//
// Each machine's events go to the recorder through the machine's own sink, filed under its
// index.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/listener.h"
#include "shared/network/interfaces/matchmachine.h"
#include "shared/network/internal/interfaces/match/matchevents.h"

namespace matchtest
{
// Every match and chat event, filed under the machine that raised it (-1: none).
class EventRecorder final
{
public:
    struct Entry
    {
        int machine = -1;
        int32_t type = -1;
        uint64_t user = 0;         // the added or removed player
        int32_t reasonKind = 0;    // of a removal
        uint32_t reasonCode = 0;   // of a removal
        int32_t changeNumber = 0;  // of an update or an acknowledgement
        uint64_t station = 0;      // of an acknowledgement; the new host of a migration
        std::u16string text;       // of a chat line
    };

    void Record(int machine, const Net::Event& event)
    {
        current = machine;
        if (const auto* chat = Net::EventAs<Net::ChatEvent>(event))
        {
            OnChatEvent(*chat);
        }
        else if (const auto* match = Net::EventAs<Net::MatchEvent>(event))
        {
            OnMatchEvent(*match);
        }
        current = -1;
    }
    void OnMatchEvent(const Net::MatchEvent& event)
    {
        Entry entry;
        entry.machine = current;
        entry.type = event.kindType;
        if (const auto* added = Net::EventAs<Net::AddPlayerEvent>(event))
        {
            entry.user = added->player.userID;
        }
        else if (const auto* removed = Net::EventAs<Net::RemovePlayerEvent>(event))
        {
            entry.user = removed->departure.userID;
            entry.reasonKind = removed->departure.reasonKind;
            entry.reasonCode = removed->departure.reasonCode;
        }
        else if (const auto* updated = Net::EventAs<Net::MatchInfoUpdatedEvent>(event))
        {
            entry.changeNumber = updated->matchInfo.changeNumber;
        }
        else if (const auto* ack = Net::EventAs<Net::MatchInfoAckEvent>(event))
        {
            entry.changeNumber = ack->changeNumber;
            entry.station = ack->stationID;
        }
        else if (const auto* migrated = Net::EventAs<Net::HostMigrationEvent>(event))
        {
            entry.station = migrated->newHostStationID;
        }
        entries.push_back(entry);
    }
    void OnChatEvent(const Net::ChatEvent& event)
    {
        if (const auto* chat = Net::EventAs<Net::SessionChatMessageEvent>(event))
        {
            Entry entry;
            entry.machine = current;
            entry.type = 100 + chat->kindType;
            entry.user = chat->chat.senderUserID;
            entry.text = chat->chat.text;
            entries.push_back(entry);
        }
    }

    std::vector<Entry> Of(int machine, int32_t type) const
    {
        std::vector<Entry> found;
        for (const Entry& entry : entries)
        {
            if (entry.machine == machine && entry.type == type)
            {
                found.push_back(entry);
            }
        }
        return found;
    }

    int current = -1;
    std::vector<Entry> entries;
};

class MatchFixture : public ::testing::Test
{
protected:
    MatchFixture() : hub(clock, 23), netClock(clock) { Net::NetworkClock::Install(&netClock); }
    ~MatchFixture() override
    {
        machines.clear();
        Net::NetworkClock::Install(nullptr);
    }

    Machine& AddMachine(uint64_t userID, Net::InvitationInternal* invitations = nullptr)
    {
        const int index = static_cast<int>(machines.size());
        machines.push_back(std::make_unique<Machine>(
            hub, userID, [this, index](const Net::Event& event) { events.Record(index, event); },
            invitations));
        return *machines.back();
    }
    int IndexOf(const Machine& machine) const
    {
        for (size_t index = 0; index < machines.size(); ++index)
        {
            if (machines[index].get() == &machine)
            {
                return static_cast<int>(index);
            }
        }
        return -1;
    }

    void StepMachine(Machine& machine) { matchtest::StepMachine(machine); }
    void Step(uint32_t ms = 20)
    {
        clock.Advance(ms);
        for (auto& machine : machines)
        {
            if (!machine->paused)
            {
                StepMachine(*machine);
            }
        }
    }
    void Run(uint32_t totalMs)
    {
        for (uint32_t done = 0; done < totalMs; done += 20)
        {
            Step();
        }
    }
    template <class Predicate>
    bool RunUntil(Predicate done, uint32_t limitMs = 20'000)
    {
        for (uint32_t spent = 0; spent < limitMs; spent += 20)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        return done();
    }

    // A local-network match of `slots` open slots hosted by `host`.
    void Host(Machine& host, uint32_t slots = 4, uint32_t serviceType = 1)
    {
        ASSERT_TRUE(host.StartHost(slots, serviceType));
        ASSERT_TRUE(RunUntil([&] { return host.match->IsConnected(); }));
        Run(200);
    }
    // Each joiner connects and is in the host's description and holds the host's.
    void Join(Machine& host, const std::vector<Machine*>& joiners)
    {
        for (Machine* joiner : joiners)
        {
            ASSERT_TRUE(joiner->StartJoin(host));
            ASSERT_TRUE(RunUntil(
                [&]
                {
                    const Net::MatchInfo* own = joiner->match->GetMatchInfo();
                    const Net::MatchInfo* hosts = host.match->GetMatchInfo();
                    return joiner->match->IsConnected() && own != nullptr && hosts != nullptr &&
                           own->changeNumber == hosts->changeNumber &&
                           own->stations.size() == hosts->stations.size();
                }));
        }
        Run(500);
    }
    // Every machine still in the match holds the host's description, change number included.
    bool Settled(Machine& host)
    {
        const Net::MatchInfo* hosts = host.match->GetMatchInfo();
        for (auto& machine : machines)
        {
            const Net::MatchInfo* own = machine->match->GetMatchInfo();
            // Machines that left hold nothing to compare.
            if (machine->paused || machine.get() == &host || !machine->match->IsConnected())
            {
                continue;
            }
            if (own == nullptr || hosts == nullptr || own->changeNumber != hosts->changeNumber)
            {
                return false;
            }
        }
        return true;
    }

    // A 'GSTP' message from station `sender` as the session would hand it to `machine`.
    void Deliver(Machine& machine, uint64_t sender, const std::vector<uint8_t>& message)
    {
        machine.match->Dispatch(sender, message);
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    EventRecorder events;
    std::vector<std::unique_ptr<Machine>> machines;
};
}  // namespace matchtest

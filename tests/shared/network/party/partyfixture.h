/*
 * Steps several simulated machines in one process on a single virtual clock and collects the party
 * events they raise. Time moves only when Step advances the clock; every machine that is not
 * paused is then stepped in the order it was added. A machine's position in the list is the index
 * its events are filed under, so IndexOf leads from a Machine to its entries. Tests add machines,
 * let one host, let the others join, and then wait for conditions with RunUntil or for a fixed
 * span with Run.
 */
#pragma once

// Machines of a party (partymachine.h) stepped together on the hub's virtual clock, with host
// and join helpers; each machine's party events are filed under its index.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "shared/network/party/partymachine.h"

namespace partytest
{
// Every party event, filed under the machine that raised it.
class EventRecorder final
{
public:
    // A flat copy of whatever the event carried. Fields the event's kind does not fill keep their
    // defaults, so a zero there says nothing about the event.
    struct Entry
    {
        int machine = -1;
        int32_t type = -1;
        bool succeeded = false;
        uint64_t user = 0;         // the added or removed member, the chat's sender
        int32_t reasonKind = 0;    // of a removal
        uint32_t reasonCode = 0;   // of a removal
        bool isLocal = false;      // of a removal
        int32_t changeNumber = 0;  // of an update or an acknowledgement
        uint64_t station = 0;      // of an acknowledgement; the new host of a migration
        std::u16string text;       // of a chat line; the sender's name of chat data
        std::vector<uint8_t> data;
    };

    void Record(int machine, const Net::Event& event)
    {
        const auto* party = Net::EventAs<Net::PartyEventBase>(event);
        if (party == nullptr)
        {
            return;
        }
        // Recording comes before reacting: a listener that causes further events re-enters Record,
        // and their entries then follow this one in the order they were raised.
        Keep(machine, *party, event);
        if (react)
        {
            react(machine, *party);
        }
    }
    // What a listener does on hearing the event (after it is recorded).
    std::function<void(int machine, const Net::PartyEventBase& event)> react;

    void Keep(int machine, const Net::PartyEventBase& party, const Net::Event& event)
    {
        Entry entry;
        entry.machine = machine;
        entry.type = party.kindType;
        entry.succeeded = party.succeeded != 0;
        // A kind with no branch here, such as the hosting result, is still kept with its type and
        // success flag.
        if (const auto* added = Net::EventAs<Net::PartyMemberAddedEvent>(event))
        {
            entry.user = added->member.userID;
        }
        else if (const auto* removed = Net::EventAs<Net::PartyMemberRemovedEvent>(event))
        {
            entry.user = removed->member.userID;
            entry.reasonKind = removed->member.reasonKind;
            entry.reasonCode = removed->member.reasonCode;
            entry.isLocal = removed->member.isLocal;
        }
        else if (const auto* text = Net::EventAs<Net::ReceivedPartyTextEvent>(event))
        {
            entry.user = text->senderID;
            entry.text = text->text;
        }
        else if (const auto* data = Net::EventAs<Net::ReceivedPartyDataEvent>(event))
        {
            entry.user = data->senderID;
            entry.text = data->senderName;
            entry.data = data->data;
        }
        else if (const auto* updated = Net::EventAs<Net::PartyInfoUpdatedEvent>(event))
        {
            entry.changeNumber = static_cast<int32_t>(updated->info.changeNumber);
        }
        else if (const auto* ack = Net::EventAs<Net::PartyInfoAckEvent>(event))
        {
            entry.changeNumber = ack->changeNumber;
            entry.station = ack->stationID;
        }
        else if (const auto* migrated = Net::EventAs<Net::PartyHostMigrationEvent>(event))
        {
            entry.station = migrated->newHostStationID;
        }
        entries.push_back(entry);
    }

    // Returns copies in the order of recording, so a result stays valid while later steps add
    // entries.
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
    // One user per event with duplicates kept, so a member reported twice shows up twice.
    std::vector<uint64_t> UsersOf(int machine, int32_t type) const
    {
        std::vector<uint64_t> users;
        for (const Entry& entry : Of(machine, type))
        {
            users.push_back(entry.user);
        }
        return users;
    }

    std::vector<Entry> entries;
};

class PartyFixture : public ::testing::Test
{
protected:
    // Install takes the address of a member, so the destructor has to uninstall it before that
    // member goes.
    PartyFixture() : hub(clock, 29), netClock(clock) { Net::NetworkClock::Install(&netClock); }
    ~PartyFixture() override
    {
        // The machines go while the network clock is still installed. Left to the implicit member
        // destruction, they would be torn down after the line below had removed it.
        machines.clear();
        Net::NetworkClock::Install(nullptr);
    }

    // The reference stays valid as more machines are added, because the vector holds pointers and
    // the machines themselves do not move.
    Machine& AddMachine(uint64_t userID, bool pumpSession = false)
    {
        const int index = static_cast<int>(machines.size());
        // The callback captures the index, since the machine has no address yet. The index stays
        // right because machines are only appended until the destructor clears them all.
        machines.push_back(std::make_unique<Machine>(
            hub, userID, [this, index](const Net::Event& event) { events.Record(index, event); },
            pumpSession));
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

    // The qualified call reaches the free function; an unqualified one would find this member
    // again and recurse without end.
    static void StepMachine(Machine& machine) { partytest::StepMachine(machine); }
    // The clock advances once per round, so all machines see the same time. For a paused machine
    // time passes too, but it does no work.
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
    // Rounds up to whole steps of 20 ms: Run(500) makes 25 steps, and Run(30) makes 2, which is 40
    // ms.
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
        // The condition is tested before each step, so one that already holds costs no time. The
        // default limit allows 1000 steps of virtual time, and the test after the loop covers the
        // last of them.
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

    // Every connected member holds the host's record (change number and stations).
    bool Settled(const Machine& host) const
    {
        const Net::PartyInfo* hosts = host.Info();
        for (const auto& machine : machines)
        {
            // Paused and unconnected machines are passed over, so with no connected member the
            // answer is true. Callers that wait for a join must therefore test the joiner's
            // connection themselves.
            if (machine.get() == &host || machine->paused || !machine->party->IsConnected(kParty))
            {
                continue;
            }
            const Net::PartyInfo* own = machine->Info();
            if (own == nullptr || hosts == nullptr || own->changeNumber != hosts->changeNumber ||
                own->stations.size() != hosts->stations.size())
            {
                return false;
            }
        }
        return true;
    }

    void Host(Machine& host, uint32_t slots = 4)
    {
        ASSERT_TRUE(host.StartHost(slots));
        ASSERT_TRUE(RunUntil([&] { return host.party->IsConnected(kParty); }));
        Run(200);
    }
    void Join(Machine& host, const std::vector<Machine*>& joiners)
    {
        // Joiners enter one at a time, each settled before the next starts, which gives tests a
        // fixed order of arrival.
        for (Machine* joiner : joiners)
        {
            ASSERT_TRUE(joiner->StartJoin(host));
            ASSERT_TRUE(RunUntil(
                [&]
                {
                    // The order matters: Info() is tested before it is dereferenced, and Settled
                    // fails for a connected joiner when the host has no record. The minimum of two
                    // stations keeps a pair of one-station records from passing as a join.
                    return joiner->party->IsConnected(kParty) && joiner->Info() != nullptr &&
                           Settled(host) &&
                           joiner->Info()->stations.size() == host.Info()->stations.size() &&
                           host.Info()->stations.size() >= 2;
                }));
        }
        Run(500);
    }

    // Through the party's own jobs: the host's lobby and session, a joiner's lobby entry and
    // connection.
    void HostByJob(Machine& host, uint32_t slots = 4)
    {
        ASSERT_TRUE(host.party->HostParty(kParty, slots, false));
        ASSERT_TRUE(RunUntil([&] { return host.party->IsConnected(kParty); }));
        Run(200);
    }
    void JoinByJob(Machine& host, Machine& joiner)
    {
        Net::PartyInfo info;
        ASSERT_TRUE(host.party->GetPartyInfo(kParty, info));
        // The joiner gets nothing but the advertisement out of the host's record; the job does the
        // rest during the steps below.
        joiner.party->JoinParty(info.advertisement);
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return joiner.party->IsConnected(kParty) && joiner.Info() != nullptr &&
                       Settled(host) &&
                       joiner.Info()->stations.size() == host.Info()->stations.size();
            }));
        Run(500);
    }

    // A 'PRTY' message from station `sender` as `machine`'s session would hand it on.
    static void Deliver(Machine& machine, uint64_t sender, const std::vector<uint8_t>& message)
    {
        // Goes straight to Dispatch without the hub, so it takes effect without a step and the
        // sender can be any ID the test picks.
        machine.party->Dispatch(sender, message, &machine.Session());
    }
    static std::vector<uint8_t> Message(uint32_t type,
                                        const std::function<void(MessageBuffer&)>& write = {})
    {
        return Net::PartyInternal::BuildMessage(type, kParty, write);
    }

    // Declaration order is construction order: the hub and the network clock are built from this
    // clock, and the machines use the hub and report to the recorder.
    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    EventRecorder events;
    std::vector<std::unique_ptr<Machine>> machines;
};
}  // namespace partytest

#pragma once

// One machine's match stack over the datagram hub, installed as the program's for the set-up
// scripts while it lives (a network game set up by a script goes with it).

#include "game/game/src/app/networkmatchsetup.h"
#include "shared/network/interfaces/advertisementmachine.h"

class TestNetworkStack
{
public:
    TestNetworkStack() : m_hub(m_clock, 43), machine(m_hub, 1)
    {
        m_stack = {&machine.ads, machine.match.get(), &machine.messages, &machine.account, {}, {}};
        NetworkMatchSetup::SetProgramStackForTests(&m_stack);
    }
    ~TestNetworkStack()
    {
        NetworkMatchSetup::Remove();
        NetworkMatchSetup::SetProgramStackForTests(nullptr);
    }
    TestNetworkStack(const TestNetworkStack&) = delete;
    TestNetworkStack& operator=(const TestNetworkStack&) = delete;

private:
    SteamKit::VirtualDatagramClock m_clock;
    SteamKit::DatagramHub m_hub;
    NetworkMatchSetup::Stack m_stack;

public:
    advertisementtest::AdvMachine machine;
};

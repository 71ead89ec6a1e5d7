#pragma once

// What the HUD reads of the running match session that the game mod's own data does not
// hold: which users are members of the network match, the ping to each, the observers
// watching it and whether the push-to-talk key is held. The game session installs its
// implementation while its in-game UI lives; without one there is no network match (nobody is
// a member, no observers, no pings) and the key is up. The lobby's member list takes this
// place once it exists. Main thread.

#include <cstdint>
#include <string>
#include <vector>

struct HUDMatchObserver
{
    uint64_t userId = 0;
    std::u16string name;
    uint32_t pingMs = 0;  // 0: not measured
};

class HUDMatchSession
{
public:
    virtual ~HUDMatchSession() = default;

    // User 0 is never a member.
    virtual bool IsMember(uint64_t userId) const = 0;
    // The round trip to the member's machine in milliseconds; 0 for this machine, a user who
    // is no member, or where the link measures none.
    virtual uint32_t GetPingMs(uint64_t userId) const = 0;
    // The connected observers, in slot order.
    virtual std::vector<HUDMatchObserver> GetObservers() const = 0;
    virtual bool IsPushToTalkHeld() const = 0;

    // The installed session, or null (not owned).
    static HUDMatchSession* Instance();
    static void SetInstance(HUDMatchSession* session);
};

#pragma once

// The listener interfaces and event records of the online services that the game session and
// the match set-up listen through, beside those of the network core: match events,
// advertisement (hosted-match) and party events (the leaderboard listener is the statistics
// service's), answered invitations and the match service's slot-filling behaviour. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchListener : public Listener
{
public:
    MatchListener() : Listener(kListenerMatch) {}
    void OnEvent(const Event& event) override { OnMatchEvent(event); }
    virtual void OnMatchEvent(const Event& event) = 0;
};

class AdvertisementListener : public Listener
{
public:
    AdvertisementListener() : Listener(kListenerAdvertisement) {}
    void OnEvent(const Event& event) override { OnAdvertisementEvent(event); }
    virtual void OnAdvertisementEvent(const Event& event) = 0;
};

class PartyListener : public Listener
{
public:
    PartyListener() : Listener(kListenerParty) {}
    void OnEvent(const Event& event) override { OnPartyEvent(event); }
    virtual void OnPartyEvent(const Event& event) = 0;
};

// Invitation events of type 3: an invitation the local user answered. Their sources always
// deliver them as this type, so a listener may read the event as one (AsInvitationAnswer).
struct InvitationAnswerEvent : Event
{
    static constexpr int32_t kType = 3;

    InvitationAnswerEvent()
    {
        listenerKind = kListenerInvitation;
        type = kType;
    }

    bool answered = false;
    int32_t invitationKind = 0;
    uint64_t invitationId = 0;
    std::u16string inviterName;
};

inline const InvitationAnswerEvent* AsInvitationAnswer(const Event& event)
{
    return event.listenerKind == kListenerInvitation && event.type == InvitationAnswerEvent::kType
               ? static_cast<const InvitationAnswerEvent*>(&event)
               : nullptr;
}

// The slot record of the match service as a peer moving into a slot fills it.
struct SlotRecord
{
    uint64_t userId = 0;
    int32_t slotValue = 0;
    int32_t colourValue = 0;
    // The team byte, then the two flag bytes that follow it; the third is the race id.
    uint8_t selection[3] = {255, 255, 255};
    std::vector<uint8_t> metaData;
};

// The peer's record the match service fills from a slot.
struct PeerSlotRecord
{
    uint8_t selection[3] = {255, 255, 255};  // the third is the race id
    std::vector<uint8_t> metaData;
};

// How the match service fills a peer's record when the peer moves into a slot; the default
// clears every selection byte and the metadata.
class MoveSlotBehavior
{
public:
    virtual ~MoveSlotBehavior() = default;
    virtual void FillFromSlot(PeerSlotRecord& record, const SlotRecord& slot) const = 0;
};
}  // namespace Net

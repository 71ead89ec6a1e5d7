#pragma once

// The cues about players of the match: a player dropped, was kicked, killed, conceded,
// cheated, was taken over by the AI or shamed by a ping, the host migrated, a teammate
// answered a concede vote, resources were donated. Their texts name the player; most of them
// show a message through the event-cue display as they are made.

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemodui/eventcues/uieventcue.h"

class Player;

// A player's name; empty for none.
LocString CuePlayerName(const Player* player);

// Cue type 4, or 41 when the player was kicked (drop reason 2). Takes the player-killed event
// of the same player that follows within 30 ticks, so that the one departure shows once.
class UICuePlayerDropped : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 4;
    static constexpr int32_t kKickedCueType = 41;
    static constexpr int32_t kKickedReason = 2;
    static constexpr uint32_t kKillWindow = 30;  // ticks

    UICuePlayerDropped(const Player* player, int32_t reason, CueContext& context,
                       const ModWorld* world);
    bool AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick) override;

private:
    uint32_t m_playerID;
};

// Cue types 5, 7 and 12: a message with the record's texts formatted with the player's name
// (ping of shame, player killed, AI take-over).
class UICuePlayerNamed : public UIEventCue
{
public:
    UICuePlayerNamed(int32_t cueType, const Player* player, CueContext& context,
                     const ModWorld* world);
};

class UICuePlayerPingOfShame : public UICuePlayerNamed
{
public:
    static constexpr int32_t kCueType = 5;
    UICuePlayerPingOfShame(const Player* player, CueContext& context, const ModWorld* world)
        : UICuePlayerNamed(kCueType, player, context, world)
    {
    }
};

class UICuePlayerKilled : public UICuePlayerNamed
{
public:
    static constexpr int32_t kCueType = 7;
    UICuePlayerKilled(const Player* player, CueContext& context, const ModWorld* world)
        : UICuePlayerNamed(kCueType, player, context, world)
    {
    }
};

class UICueAITakeOver : public UICuePlayerNamed
{
public:
    static constexpr int32_t kCueType = 12;
    UICueAITakeOver(const Player* player, CueContext& context, const ModWorld* world)
        : UICuePlayerNamed(kCueType, player, context, world)
    {
    }
};

// Cue type 6: a message with the record's texts as they are.
class UICuePlayerPingOfShameLocal : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 6;
    UICuePlayerPingOfShameLocal(CueContext& context, const ModWorld* world);
};

// Cue type 8: a message whose alert text names the player.
class UICuePlayerConceded : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 8;
    UICuePlayerConceded(const Player* player, CueContext& context, const ModWorld* world);
};

// Cue type 9: the cue's texts name the player, with the record's sound; takes a further cheat
// event of the same player up to 2 ticks later.
class UICuePlayerCheated : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 9;
    static constexpr uint32_t kRepeatWindow = 2;  // ticks

    UICuePlayerCheated(const Player* player, CueContext& context, const ModWorld* world);
    bool AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick) override;

private:
    uint32_t m_playerID;
};

// Cue type 19: the cue's texts name the new host, with the record's sound.
class UICueHostMigrated : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 19;
    UICueHostMigrated(const Player* host, CueContext& context, const ModWorld* world);
};

// Cue type 11: a message from the record of the answer (44 yes, 45 no) whose alert text names
// the teammate.
class UICueTeammateAnswerToConcede : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 11;
    static constexpr int32_t kYesRecord = 44;
    static constexpr int32_t kNoRecord = 45;
    UICueTeammateAnswerToConcede(const Player* teammate, bool agreed, CueContext& context,
                                 const ModWorld* world);
};

// Cue type 14: resources given or received by the local player. Further donations between the
// same two players in the same tick add to this cue.
class UICueReceivedDonation : public UIEventCue
{
public:
    static constexpr int32_t kCueType = 14;
    static constexpr uint32_t kReceivedText = 42766;
    static constexpr uint32_t kGivenText = 42767;

    UICueReceivedDonation(const Player* donor, const Player* recipient,
                          const ResourceAmount& amount, bool received, CueContext& context,
                          const ModWorld* world);
    bool AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick) override;

    const ResourceAmount& GetAmount() const { return m_amount; }
    bool IsReceived() const { return m_received; }
    uint32_t GetDonorID() const { return m_donorID; }
    uint32_t GetRecipientID() const { return m_recipientID; }

private:
    uint32_t m_donorID;
    uint32_t m_recipientID;
    ResourceAmount m_amount;
    bool m_received;
};

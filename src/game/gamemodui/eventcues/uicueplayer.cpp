/*
 * Builds the cues about players and lets some of them absorb follow-up events. The constructors
 * turn the player into a name for the texts and, where later events must be matched, into a stored
 * id, so no player pointer is kept. AbsorbEvent then compares an event's code or type, its players
 * and its tick with the stored state; true means the cue has taken the event, false leaves it to
 * the caller.
 */
#include "game/gamemodui/eventcues/uicueplayer.h"

#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemodui/eventcues/cuecontext.h"

namespace
{
// A missing player becomes InvalidID, so the cues can store and compare ids without a null check.
uint32_t IdOf(const Player* player)
{
    return player != nullptr ? player->GetID() : Player::InvalidID;
}

// A null player matches nothing, not even a cue that stored InvalidID because it was made without
// a player.
bool IsSamePlayer(const Player* player, uint32_t id)
{
    return player != nullptr && player->GetID() == id;
}
}  // namespace

LocString CuePlayerName(const Player* player)
{
    return player != nullptr ? player->GetName() : LocString();
}

// ---- UICuePlayerDropped ----

UICuePlayerDropped::UICuePlayerDropped(const Player* player, int32_t reason, CueContext& context,
                                       const ModWorld* world)
    : UIEventCue(reason == kKickedReason ? kKickedCueType : kCueType, {}, context, world),
      m_playerID(IdOf(player))
{
    ShowMessage(FormatRecord(GetRecord(), CuePlayerName(player)));
}

bool UICuePlayerDropped::AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick)
{
    if (event.code != GameEventSys::GE_PlayerKilled || !IsSamePlayer(event.player, m_playerID))
    {
        return false;
    }
    // A tick before the creation (a replay rewound) counts as within the window.
    const uint32_t created = GetCreationTick();
    // The window includes its end: a cue created at tick 100 takes the event up to tick 130, but
    // not at 131. Adding to the creation tick also avoids an unsigned subtraction, where 90 - 100
    // would wrap to a huge value.
    if (currentTick <= created + kKillWindow)
    {
        return true;
    }
    dbTracef(
        "UICuePlayerDropped::OnEvent() didn't reject GE_PlayerKilled event because delta "
        "gameticks was : %d",
        static_cast<int>(currentTick - created));
    return false;
}

// ---- UICuePlayerNamed and the plain messages ----

UICuePlayerNamed::UICuePlayerNamed(int32_t cueType, const Player* player, CueContext& context,
                                   const ModWorld* world)
    : UIEventCue(cueType, {}, context, world)
{
    ShowMessage(FormatRecord(GetRecord(), CuePlayerName(player)));
}

UICuePlayerPingOfShameLocal::UICuePlayerPingOfShameLocal(CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world)
{
    ShowMessage(GetRecord());
}

UICuePlayerConceded::UICuePlayerConceded(const Player* player, CueContext& context,
                                         const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world)
{
    ShowMessage(FormatRecord(GetRecord(), CuePlayerName(player), true));
}

// ---- UICuePlayerCheated ----

UICuePlayerCheated::UICuePlayerCheated(const Player* player, CueContext& context,
                                       const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world), m_playerID(IdOf(player))
{
    TakeRecordTexts(GetRecord(), CuePlayerName(player));
}

bool UICuePlayerCheated::AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick)
{
    // A cue created at tick 100 absorbs repeats through tick 102. The window is not extended by an
    // absorbed event, because the creation tick stays the reference.
    return event.code == GameEventSys::GE_PlayerCheat && IsSamePlayer(event.player, m_playerID) &&
           currentTick <= GetCreationTick() + kRepeatWindow;
}

// ---- UICueHostMigrated ----

UICueHostMigrated::UICueHostMigrated(const Player* host, CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world)
{
    TakeRecordTexts(GetRecord(), CuePlayerName(host));
}

// ---- UICueTeammateAnswerToConcede ----

UICueTeammateAnswerToConcede::UICueTeammateAnswerToConcede(const Player* teammate, bool agreed,
                                                           CueContext& context,
                                                           const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world)
{
    // The texts come from a record chosen by the answer, 44 for yes and 45 for no, and not from
    // the record of the cue's own type 11.
    const ModTuning::UIInfo::EventCueInfo& answer =
        FindRecord(context, agreed ? kYesRecord : kNoRecord);
    ShowMessage(FormatRecord(answer, CuePlayerName(teammate), true));
}

// ---- UICueReceivedDonation ----

UICueReceivedDonation::UICueReceivedDonation(const Player* donor, const Player* recipient,
                                             const ResourceAmount& amount, bool received,
                                             CueContext& context, const ModWorld* world)
    : UIEventCue(kCueType, {}, context, world),
      m_donorID(IdOf(donor)),
      m_recipientID(IdOf(recipient)),
      m_amount(amount),
      m_received(received)
{
    // The text depends only on the direction of the gift and holds no amount, so it stays correct
    // when later donations are added.
    SetTexts(Localizer::GetString(received ? kReceivedText : kGivenText), LocString(), LocString());
    SetSoundName("Donation_received");
}

bool UICueReceivedDonation::AbsorbEvent(const GameEventSys::Event& event, uint32_t currentTick)
{
    const auto* donation = dynamic_cast<const PlayerDonationEvent*>(&event);
    // Direction matters: a gift from A to B does not merge with one from B to A. Ids are compared
    // through IdOf, so a missing donor matches a cue that was also made without one.
    if (donation == nullptr || currentTick != GetCreationTick() ||
        IdOf(donation->donor) != m_donorID || IdOf(donation->player) != m_recipientID)
    {
        return false;
    }
    // Only the stored total changes: a gift of 100 followed by 50 of the same resource in that
    // tick leaves 150, shown by one cue instead of two.
    m_amount += donation->gift;
    return true;
}

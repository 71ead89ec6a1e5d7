#pragma once

// What invitations ask of the rest of the network layer: the current match (whether it runs,
// its description, whether an invitation into it holds, leaving it, joining another one by
// invitation), the automatch's check of a party invitation, and the parties (leaving them,
// joining one). NetworkInvitationContext reaches the running network manager's objects; a
// test gives the invitation object its own. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Net
{
class AdvertisementInfo;
class AdvertisementInternal;
class AutomatchInternal;
class MatchInfo;
class MatchInterface;
class NetworkManagerInternal;
class PartyInfo;
class PartyInterface;

class InvitationContext
{
public:
    virtual ~InvitationContext() = default;

    // The match
    virtual bool IsMatchConnected() const = 0;
    // Resets `out`; false without a match description.
    virtual bool CopyMatchInfo(MatchInfo& out) const = 0;
    // Whether `userID` may be invited into the current match `matchID` with that password.
    virtual bool ValidateMatchInvitation(uint64_t matchID, uint64_t userID,
                                         const std::u16string& password) const = 0;
    // Connecting, connected or leaving a match.
    virtual bool IsInMatch() const = 0;
    // Starts leaving the current match.
    virtual void LeaveMatch() = 0;
    // Starts joining the advertised match as one invited; false when no join started.
    virtual bool JoinMatchByInvitation(const AdvertisementInfo& advertisement) = 0;

    // The automatch: whether its party may be invited to.
    virtual bool ValidateExtendAutomatchInvitation(uint64_t partyID) const = 0;

    // Parties
    // Starts leaving every party the local user is in; false when he is in none.
    virtual bool LeaveParties() = 0;
    // No party is connecting, connected or leaving.
    virtual bool ArePartiesLeft() const = 0;
    // Starts joining the party; false when no join started.
    virtual bool JoinParty(const PartyInfo& party) = 0;
    // Starts joining the chat channel with that id; false when no join started.
    virtual bool JoinChatChannel(uint64_t channelID) = 0;
};

// The network manager's match, parties and advertisement object (looked up at each call: the
// manager builds some of them after the invitation object).
std::unique_ptr<InvitationContext> MakeNetworkInvitationContext(NetworkManagerInternal& manager);
// The same over what the getters answer (any may answer null).
struct InvitationObjects
{
    std::function<MatchInterface*()> match;
    std::function<PartyInterface*()> parties;
    std::function<AdvertisementInternal*()> advertisement;
    std::function<AutomatchInternal*()> automatch;
};
std::unique_ptr<InvitationContext> MakeInvitationContext(InvitationObjects objects);
}  // namespace Net

/*
 * Answers the questions invitations ask about matches, parties and the automatch by passing them
 * on to the network objects behind four getters. Each call fetches its object afresh through a
 * getter and keeps no pointer, so objects may appear, change or go between calls. A missing object
 * gives a plain answer: no match, no join, nothing left to leave. Leaving and joining are only
 * started here; callers see the end of leaving through IsInMatch and ArePartiesLeft.
 */
#include "shared/network/core/invitationcontext.h"

#include <utility>
#include <vector>

#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
namespace
{
// The match is reached through its interface: the match object sits in a library above this
// one.
class NetworkInvitationContext : public InvitationContext
{
public:
    explicit NetworkInvitationContext(InvitationObjects objects) : m_objects(std::move(objects)) {}

    bool IsMatchConnected() const override
    {
        const MatchInterface* match = Match();
        return match != nullptr && match->IsConnected();
    }
    bool CopyMatchInfo(MatchInfo& out) const override
    {
        // Reset comes first, so without a match the caller is not left with an earlier
        // description.
        out.Reset();
        const MatchInterface* match = Match();
        return match != nullptr && match->CopyMatchInfo(out);
    }
    // The match's own rule: a description of that id, the user none of its players, and the
    // password exactly the description's.
    bool ValidateMatchInvitation(uint64_t matchID, uint64_t userID,
                                 const std::u16string& password) const override
    {
        const MatchInterface* match = Match();
        const MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
        // FindStationOfUser answers all ones for a user who has no station in the match, so a user
        // already playing fails the test.
        return info != nullptr && info->matchID == matchID &&
               info->FindStationOfUser(userID) == ~uint64_t{0} && info->password == password;
    }
    bool IsInMatch() const override
    {
        const MatchInterface* match = Match();
        // Wider than IsMatchConnected: a match still connecting or leaving is not idle and counts
        // too.
        return match != nullptr && !match->IsIdle();
    }
    void LeaveMatch() override
    {
        if (MatchInterface* match = Match())
        {
            // Only starts the leaving; IsInMatch stays true until the match is idle.
            match->DisconnectAsync();
        }
    }
    bool JoinMatchByInvitation(const AdvertisementInfo& advertisement) override
    {
        // The getter itself may be empty, and calling an empty std::function throws, so it is
        // tested before its answer is.
        AdvertisementInternal* advertisements =
            m_objects.advertisement ? m_objects.advertisement() : nullptr;
        if (advertisements == nullptr)
        {
            return false;
        }
        // The outcome of the join is not known here; true says only that it was handed on.
        advertisements->JoinByInvitation(advertisement);
        return true;
    }

    // Into the automatch's party, or into the lobby of a connected party this machine hosts.
    bool ValidateExtendAutomatchInvitation(uint64_t partyID) const override
    {
        // Hosted lobbies are tried first; the automatch is asked only when none of them matches.
        if (HostsPartyLobby(partyID))
        {
            return true;
        }
        const AutomatchInternal* automatch = m_objects.automatch ? m_objects.automatch() : nullptr;
        return automatch != nullptr && automatch->ValidateExtendAutomatchInvitation(partyID);
    }
    // `lobbyID` is compared with the id of each party's advertisement, not with the party's own
    // id, which serves only to look the party up.
    bool HostsPartyLobby(uint64_t lobbyID) const
    {
        PartyInterface* parties = Parties();
        // All ones stands for no lobby; without this test a party whose advertisement carries that
        // value would match it.
        if (parties == nullptr || lobbyID == ~uint64_t{0})
        {
            return false;
        }
        std::vector<uint64_t> ids;
        parties->GetPartyIDs(ids);
        for (const uint64_t id : ids)
        {
            PartyInfo info;
            if (parties->IsConnected(id) && parties->IsHost(id) &&
                parties->GetPartyInfo(id, info) && info.advertisement.advertisementID == lobbyID)
            {
                return true;
            }
        }
        return false;
    }

    bool LeaveParties() override
    {
        PartyInterface* party = Parties();
        if (party == nullptr)
        {
            return false;
        }
        // The ids are fetched only to learn whether there is a party at all: false tells the
        // caller that no leaving was started, true that ArePartiesLeft will show its end.
        std::vector<uint64_t> parties;
        party->GetPartyIDs(parties);
        if (parties.empty())
        {
            return false;
        }
        party->LeaveAllParties();
        return true;
    }
    bool ArePartiesLeft() const override
    {
        const PartyInterface* party = Parties();
        // Without a party object there is nothing to wait for, so a caller that polls this is not
        // held up.
        return party == nullptr || party->AllPartiesIdle();
    }
    bool JoinParty(const PartyInfo& party) override
    {
        PartyInterface* parties = Parties();
        if (parties == nullptr)
        {
            return false;
        }
        parties->JoinParty(party.advertisement);
        return true;
    }
    // The chat joins no channel by id yet.
    bool JoinChatChannel(uint64_t) override { return false; }

private:
    // Null covers both an empty getter and one that has no object at the moment; callers test for
    // it once.
    MatchInterface* Match() const { return m_objects.match ? m_objects.match() : nullptr; }
    PartyInterface* Parties() const { return m_objects.parties ? m_objects.parties() : nullptr; }

    InvitationObjects m_objects;
};
}  // namespace

std::unique_ptr<InvitationContext> MakeInvitationContext(InvitationObjects objects)
{
    return std::make_unique<NetworkInvitationContext>(std::move(objects));
}

std::unique_ptr<InvitationContext> MakeNetworkInvitationContext(NetworkManagerInternal& manager)
{
    // The getters hold a reference to the manager, so it must outlive the context. Their order is
    // that of the InvitationObjects fields: match, parties, advertisement, automatch.
    return MakeInvitationContext({[&manager] { return manager.GetMatchInterface(); },
                                  [&manager] { return manager.GetPartyInterface(); },
                                  [&manager] { return manager.GetAdvertisement(); },
                                  [&manager] { return manager.GetAutomatch(); }});
}
}  // namespace Net

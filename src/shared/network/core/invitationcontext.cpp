#include "shared/network/core/invitationcontext.h"

#include "shared/network/core/matchinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/partyinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace Net
{
namespace
{
class NetworkInvitationContext : public InvitationContext
{
public:
    explicit NetworkInvitationContext(NetworkManagerInternal& manager) : m_manager(manager) {}

    bool IsMatchConnected() const override
    {
        const MatchInternal* match = m_manager.GetMatch();
        return match != nullptr && match->IsConnected();
    }
    bool CopyMatchInfo(MatchInfo& out) const override
    {
        out.Reset();
        const MatchInternal* match = m_manager.GetMatch();
        return match != nullptr && match->GetMatchInfo(out);
    }
    bool ValidateMatchInvitation(uint64_t matchID, uint64_t userID,
                                 const std::u16string& password) const override
    {
        MatchInfo match;
        return CopyMatchInfo(match) && match.matchID == matchID &&
               match.FindStationOfUser(userID) == ~uint64_t{0} && match.password == password;
    }
    bool IsInMatch() const override
    {
        const MatchInternal* match = m_manager.GetMatch();
        return match != nullptr && !match->IsIdle();
    }
    void LeaveMatch() override
    {
        if (MatchInternal* match = m_manager.GetMatch())
        {
            match->Disconnect();
        }
    }
    // Joining by invitation belongs to the advertisement service, which has no join yet.
    bool JoinMatchByInvitation(const AdvertisementInfo&) override { return false; }

    // The automatch builds no party yet, so none of its parties takes invitations.
    bool ValidateExtendAutomatchInvitation(uint64_t) const override { return false; }

    bool LeaveParties() override
    {
        PartyInternal* party = m_manager.GetParty();
        if (party == nullptr)
        {
            return false;
        }
        std::vector<uint64_t> parties;
        party->GetParties(parties);
        if (parties.empty())
        {
            return false;
        }
        party->LeaveAllParties();
        return true;
    }
    bool ArePartiesLeft() const override
    {
        const PartyInternal* party = m_manager.GetParty();
        return party == nullptr || party->AllPartiesIdle();
    }
    // No party service can join a party yet, nor the chat a channel by id.
    bool JoinParty(const PartyInfo&) override { return false; }
    bool JoinChatChannel(uint64_t) override { return false; }

private:
    NetworkManagerInternal& m_manager;
};
}  // namespace

std::unique_ptr<InvitationContext> MakeNetworkInvitationContext(NetworkManagerInternal& manager)
{
    return std::make_unique<NetworkInvitationContext>(manager);
}
}  // namespace Net

/*
 * Gives the quick match a way to a party's session: the install call registers a look-up that goes
 * from the network manager to its party object and on to the context of the asked party id.
 */
#include "shared/network/internal/interfaces/party/partyquickmatchlink.h"

#include <cstdint>

#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/quickmatchneighbours.h"

namespace Net
{
namespace
{
bool LookUpPartySession(uint64_t partyID, PartySessionView& out)
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    const PartyInternal* party = manager != nullptr ? manager->GetParty() : nullptr;
    const PartyContext* context = party != nullptr ? party->FindContext(partyID) : nullptr;
    // Both the session and its link must exist; on false, out is left untouched.
    if (context == nullptr || context->session == nullptr || context->link == nullptr)
    {
        return false;
    }
    out.link = context->link.get();
    // The origin the party's session gives the messages it carries.
    out.session = context->session;
    return true;
}
}  // namespace

void InstallPartyQuickMatchLink()
{
    SetPartySessionLookup(&LookUpPartySession);
}
}  // namespace Net

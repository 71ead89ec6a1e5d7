#include "shared/network/internal/interfaces/party/partyinternal.h"

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/messageevent.h"

namespace Net
{
void PartyInternal::Post(const Event& event) const
{
    if (m_services.sink)
    {
        m_services.sink(event);
    }
    else
    {
        ListenerRegistry::Dispatch(event);
    }
}

std::vector<uint8_t> PartyInternal::BuildMessage(uint32_t type, uint64_t partyID,
                                                 const std::function<void(MessageBuffer&)>& write)
{
    MessageBuffer out;
    out.WriteUInt32(type);
    out.WriteUInt64(partyID);
    if (write)
    {
        write(out);
    }
    std::vector<uint8_t> bytes;
    out.CopyBytes(bytes);
    return bytes;
}

void PartyInternal::OnMessageEvent(const MessageEvent& event)
{
    if (event.channel != kPartyChannel)
    {
        return;
    }
    Dispatch(event.sender, event.body, event.origin);
}

void PartyInternal::Dispatch(uint64_t, const std::vector<uint8_t>&, const void*) {}

void PartyInternal::SendPartyText(uint64_t, const std::u16string&) {}

void PartyInternal::SendPartyData(uint64_t, const std::vector<uint8_t>&) {}

void PartyInternal::SendPartyInfo(PartyContext&) {}

void PartyInternal::AcknowledgePartyInfo(PartyContext&) {}

void PartyInternal::AnnounceAddedMembers(PartyContext&) {}

void PartyInternal::SendToAll(PartyContext&, const std::vector<uint8_t>&) {}

void PartyInternal::SendToStation(PartyContext&, uint64_t, const std::vector<uint8_t>&) {}

void PartyInternal::SendToHost(PartyContext&, const std::vector<uint8_t>&) {}
}  // namespace Net

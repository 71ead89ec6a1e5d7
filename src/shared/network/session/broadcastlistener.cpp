/*
 * Sorts each connectionless packet by its first byte into a seek mark or a found-session event and
 * holds both until the session takes them. A packet that matches neither, or fails to parse, is
 * dropped without a trace. The two Take methods hand over what has gathered and reset it, so
 * nothing is reported twice.
 */
#include "shared/network/session/broadcastlistener.h"

#include "shared/network/core/networkclock.h"
#include "shared/network/session/sessionmessage.h"

namespace Net
{
namespace SM = SessionMessage;

std::vector<SessionEventPtr> BroadcastListener::TakeFoundEvents()
{
    std::vector<SessionEventPtr> out;
    // Swapping with an empty vector leaves m_found empty for the next round.
    out.swap(m_found);
    return out;
}

bool BroadcastListener::TakeSeekSeen()
{
    const bool seen = m_seekSeen;
    m_seekSeen = false;
    return seen;
}

void BroadcastListener::OnUnconnectedPacket(const Transport::UnconnectedPacket& packet)
{
    const Address* local = m_transport.GetLocalLanAddress();
    // If GetLocalLanAddress gives null, no packet is filtered by its source.
    if (local && m_transport.AddressesEqual(packet.source, *local))
    {
        return;
    }
    const Transport::Buffer& bytes = packet.payload;
    if (bytes.empty())
    {
        return;
    }
    if (bytes[0] == SM::kSeek)
    {
        SM::SeekMessage seek;
        seek.Read(bytes.data(), bytes.size());
        if (seek.IsValid())
        {
            m_seekSeen = true;
        }
        return;
    }
    if (bytes[0] != SM::kCompressedSeekResponseMarker)
    {
        return;
    }
    SM::SeekResponseMessage response;
    if (!SM::ReadCompressedSeekResponse(bytes.data(), bytes.size(), response))
    {
        return;
    }
    std::unique_ptr<Address> host = m_transport.CreateAddress(response.hostAddress);
    if (!host)
    {
        return;
    }
    SessionEventPtr found(new SessionFoundEvent(std::move(host), std::move(response.sessionData),
                                                NetworkClock::CalendarNow()));
    if (found)
    {
        m_found.push_back(std::move(found));
    }
}
}  // namespace Net

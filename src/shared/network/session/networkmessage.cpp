/*
 * Holds the destructor of the network message base class.
 */
#include "shared/network/session/networkmessage.h"

namespace Net
{
NetworkMessage::~NetworkMessage() = default;
}  // namespace Net

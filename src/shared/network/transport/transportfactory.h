#pragma once

// The factory the session manager builds its transport with. The platform's transport (the
// Steam one) lives above the network core, so the program installs its factory before the
// network manager is built; without one the session manager has no transport.

#include <functional>
#include <memory>
#include <string>

#include "shared/network/transport/transport.h"

namespace Net
{
// A new transport that reports to `handler`, logging as "-transportlog" says; null when the
// platform cannot give one.
using TransportFactory = std::function<std::unique_ptr<Transport>(Transport::EventHandler* handler,
                                                                  const std::string& transportLog)>;

// Empty: no factory (the default).
void SetTransportFactory(TransportFactory factory);
// The installed factory's transport; null without a factory.
std::unique_ptr<Transport> CreateTransport(Transport::EventHandler* handler,
                                           const std::string& transportLog);
}  // namespace Net

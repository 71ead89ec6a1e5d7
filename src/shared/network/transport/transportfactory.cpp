/*
 * Holds one program-wide factory, which SetTransportFactory replaces and CreateTransport calls,
 * answering null while it is empty.
 */
#include "shared/network/transport/transportfactory.h"

#include <utility>

namespace Net
{
namespace
{
TransportFactory& Factory()
{
    // Built on first use, so installing from another file's static initialiser works.
    static TransportFactory factory;
    return factory;
}
}  // namespace

void SetTransportFactory(TransportFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<Transport> CreateTransport(Transport::EventHandler* handler,
                                           const std::string& transportLog)
{
    const TransportFactory& factory = Factory();
    return factory ? factory(handler, transportLog) : nullptr;
}
}  // namespace Net

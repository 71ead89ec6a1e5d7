#pragma once

// A peer's address as the transports name it. Each transport has its own concrete form; the
// session layer only writes addresses as text, compares them, asks for the identifier behind
// them and whether one is a local-network address.

#include <cstdint>
#include <string>

namespace Net
{
class Address
{
public:
    virtual ~Address() = default;

    // The text form; empty for an address that names nothing.
    virtual std::string ToString() const = 0;
    // Whether both name the same peer (each transport has its own rules).
    virtual bool Equals(const Address& other) const = 0;
    // The account id of a peer-to-peer address, the IP address of a local-network one; equal
    // addresses answer alike.
    virtual uint32_t GetIdentifier() const = 0;
    // True for a local-network (socket) address.
    virtual bool IsLocalNetwork() const = 0;

protected:
    Address() = default;
    Address(const Address&) = default;
    Address& operator=(const Address&) = default;
};
}  // namespace Net

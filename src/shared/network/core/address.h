#pragma once

// A peer's address as the transports name it. Each transport has its own concrete form; the
// session layer only writes addresses as text, compares them, hashes them and asks whether one
// is a plain socket address.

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
    // Equal addresses hash alike.
    virtual uint32_t GetHashValue() const = 0;
    virtual bool IsSocketAddress() const = 0;

protected:
    Address() = default;
    Address(const Address&) = default;
    Address& operator=(const Address&) = default;
};
}  // namespace Net

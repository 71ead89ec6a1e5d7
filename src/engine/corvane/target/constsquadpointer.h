#pragma once

// A weak reference to a squad: its id, resolved through the world; reads null once the squad
// is gone.

#include <cstdint>

class Squad;

namespace base
{
class ByteReader;
class ByteWriter;
}  // namespace base

class ConstSquadPointer
{
public:
    ConstSquadPointer() = default;
    explicit ConstSquadPointer(const Squad* squad);

    const Squad* Get() const;
    uint32_t GetID() const { return m_id; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    uint32_t m_id = 0;
};

// The packed squad reference of command custom data: the 32-bit id, Squad::InvalidID for none.
void PackSquad(base::ByteWriter& writer, const ConstSquadPointer& squad);
// False (and `squad` unchanged) when the record ends first. An id the world does not know
// reads as none, so a squad made later under that id is never named by it.
bool UnpackSquad(base::ByteReader& reader, ConstSquadPointer& squad);

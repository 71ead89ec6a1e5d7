#pragma once

// A weak reference to an entity: its id, resolved through the world; reads null once the
// entity is gone.

#include <cstdint>

class Entity;

namespace base
{
class ByteReader;
class ByteWriter;
}  // namespace base

class ConstEntityPointer
{
public:
    ConstEntityPointer() = default;
    explicit ConstEntityPointer(const Entity* entity);
    // The entity a saved game names by id; the reference resolves when read, so the entity
    // may be loaded after it.
    static ConstEntityPointer FromSavedID(uint32_t id);

    const Entity* Get() const;
    uint32_t GetID() const { return m_id; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    uint32_t m_id = 0;
};

// The packed entity reference of command custom data: the 32-bit id, Entity::InvalidID for
// none.
void PackEntity(base::ByteWriter& writer, const ConstEntityPointer& entity);
// False (and `entity` unchanged) when the record ends first. An id the world does not know
// reads as none, so an entity made later under that id is never named by it.
bool UnpackEntity(base::ByteReader& reader, ConstEntityPointer& entity);

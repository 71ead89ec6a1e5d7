#pragma once

// A weak reference to an entity: its id, resolved through the world; reads null once the
// entity is gone.

#include <cstdint>

class Entity;

class ConstEntityPointer
{
public:
    ConstEntityPointer() = default;
    explicit ConstEntityPointer(const Entity* entity);

    const Entity* Get() const;
    uint32_t GetID() const { return m_id; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    uint32_t m_id = 0;
};

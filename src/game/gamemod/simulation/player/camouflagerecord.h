#pragma once

// What the visibility tests read of an entity's camouflage: its camouflage state (3 while
// camouflaged). The camouflage extension implements it; an entity whose extension of that id
// does not (none yet, or a stand-in) is not camouflaged.

#include <cstdint>

class Entity;

class CamouflageRecord
{
public:
    static constexpr int32_t kCamouflaged = 3;

    virtual ~CamouflageRecord() = default;
    virtual int32_t GetCamouflageState() const;

    // The record of the entity's camouflage extension, else null.
    static const CamouflageRecord* Of(const Entity& entity);
};

// False for null, an entity without controller or without a camouflage record.
bool IsEntityCamouflaged(const Entity* entity);

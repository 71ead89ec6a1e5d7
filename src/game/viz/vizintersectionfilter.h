#pragma once

// What the visualisation manager's picking and volume queries ask of their caller: whether an
// object may be answered at all, and its priority (among equally good answers the higher wins).

#include <cstdint>

namespace Viz
{
class Object;

class IntersectionFilter
{
public:
    virtual ~IntersectionFilter() = default;
    virtual bool Accept(const Object& object) const = 0;
    virtual int32_t GetPriority(const Object& object) const = 0;
};
}  // namespace Viz

#pragma once

// What the visual manager's picking and volume queries ask of their caller: whether an object
// may be answered at all, and its priority (among equally good answers the higher one wins).

namespace Viz
{
class Object;

class IntersectionFilter
{
public:
    virtual ~IntersectionFilter() = default;
    virtual bool Accept(const Object& object) const = 0;
    virtual float GetPriority(const Object& object) const = 0;
};
}  // namespace Viz

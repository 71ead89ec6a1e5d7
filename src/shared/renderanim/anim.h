#pragma once

// The animation resource of the render-animation layer: every animation family (matrix
// animations and those built on them) derives from it. A named resource, deleted through its
// virtual destructor by whoever owns it (an object bag, a model).

#include "engine/util/resource/namedresource.h"

namespace ra
{
class Anim : public Inv::NamedResource
{
public:
    using Inv::NamedResource::NamedResource;
    ~Anim() override = default;
};
}  // namespace ra

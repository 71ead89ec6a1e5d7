#pragma once

// The mesh interface of the render-animation layer: every mesh family (triangle meshes, mesh
// groups, mesh models and their groups) derives from it. A named resource, deleted through its
// virtual destructor by whoever owns it (an object bag, a model).

#include "engine/util/resource/namedresource.h"

namespace ra
{
class Mesh : public Inv::NamedResource
{
public:
    using Inv::NamedResource::NamedResource;
    ~Mesh() override = default;
};
}  // namespace ra

/*
 * Hands the mesh registry a newly made loader for each mesh family, passing ownership with the
 * call; the loaders hold no data, so the chunk id and object class of the family tell them apart.
 */
#include "shared/renderanim/stubmeshloader.h"

#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/trianglemesh.h"

namespace ra
{
void RegisterMeshLoaders()
{
    MeshLoaderRegistry& registry = MeshLoaderRegistry::Instance();
    registry.Register(std::make_unique<StubMeshLoader<TriangleMeshLoad>>());
    registry.Register(std::make_unique<StubMeshLoader<MeshGroupLoad>>());
    registry.Register(std::make_unique<StubMeshLoader<MeshModelLoad>>());
    registry.Register(std::make_unique<StubMeshLoader<MeshModelGroupLoad>>());
}
}  // namespace ra

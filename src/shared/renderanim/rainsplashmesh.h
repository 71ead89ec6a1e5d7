#pragma once

// The mesh objects' side of the rain splashes: once a frame a visible object near enough to the
// camera registers a receiver for each of its meshes, gives it sample points on the mesh's
// upward surfaces, takes the pending splashes under its box onto them and, while it carries
// fewer than it should, adds probes from which new splashes are born on it. Main thread,
// between the splash maker's PrepareFrame and Render.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "shared/renderanim/rainsplashesintersectioninterface.h"

namespace ra
{
// One mesh of a visible object as the splashes see it.
struct MeshSplashRequest
{
    Dictionary::Key meshResource;  // the key of the mesh resource's name
    SplashReceiverKey visualKey{};
    int32_t meshIndex = 0;
    Dictionary::Key material;  // the mesh's surface material
    // Sub-meshes of each mesh of the model, sampled when the samples are (re)built.
    std::vector<std::vector<const TriangleMesh*>> subMeshes;
    Math::Matrix43f world;
    const RunTimeStruct::Buffer* skinning = nullptr;  // null: not skinned
    Math::AABBf worldBox;
    float cameraDistance = 0.0f;
};

// The per-object state the protocol keeps between frames.
struct MeshSplashState
{
    int32_t countdown = 0;  // frames without new probes
};

// Runs the protocol for one mesh; returns the number of pending splashes placed on it. Nothing
// while object splashes are off or the object is farther than the object splash distance.
int32_t PlaceRainSplashesOnMesh(RainSplashesIntersectionInterface& splashes,
                                const MeshSplashRequest& request, MeshSplashState& state);
}  // namespace ra

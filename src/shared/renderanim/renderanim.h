#pragma once

// The render-animation module: start-up and shutdown of the layer's process-wide state (the
// data root, the shared position scratch array, the cube map rendering object, the mesh and
// animation loader registries and the shared objects of its services), and the path helper
// that places names under the data root. Main thread (the start-up thread).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/genericregisterloader.h"
#include "shared/renderanim/mesh.h"
#include "shared/renderanim/objectbag.h"

namespace ra
{
class CubeRenderObject;

// The data root keeps at most this many characters (longer texts are cut).
inline constexpr size_t kMaxDataRootLength = 259;
// Entries of the shared position scratch array after start-up.
inline constexpr size_t kPositionScratchSize = 65535;

using MeshLoaderRegistry = GenericRegisterLoader<Mesh, ObjectBag, fs::ChunkId("MESH").Value()>;
using AnimLoaderRegistry = GenericRegisterLoader<Anim, ObjectBag, fs::ChunkId("ANIM").Value()>;

// Sets the data root and makes the module's state. False when the layer already runs (its
// light manager exists) or the cube map rendering object cannot be set up; what was made
// stays for Shutdown.
bool Startup(const char* dataRoot);
// Destroys what Startup made (each absent part is skipped) and empties both registries.
void Shutdown();

// The path alias under which all render data lies ("Data:"); empty while not started.
const std::string& GetDataRoot();
// Transformed vertex positions, shared by the mesh code and the ray tests.
std::vector<Math::Vector3f>& GetPositionScratch();
// Null while not started.
CubeRenderObject* GetCubeRenderObject();

// `name` placed under the data root, without its extension and canonicalised; a name with an
// alias of its own is re-rooted under the data root. False (and `out` empty) when the name
// cannot be split into a path, has a ".." part (it would leave the data root) or would be
// longer than kMaxDataRootLength characters (cut short it would name another file).
bool ResolveDataPath(std::string& out, std::string_view name);
}  // namespace ra

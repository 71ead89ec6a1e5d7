/*
 * Keeps the layer's process-wide state in file-level variables and brings its services up and
 * down. Startup stores the data root first, since the texture configuration is created from it,
 * then works step by step and returns false at the first failure without undoing the earlier
 * steps. Shutdown takes the services down in roughly the reverse order. In between,
 * ResolveDataPath builds file paths from the stored root, and the getters hand out the variables
 * themselves rather than copies.
 */
#include "shared/renderanim/renderanim.h"

#include <memory>

#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/cuberenderobject.h"
#include "shared/renderanim/framehooks.h"
#include "shared/renderanim/framestatisticschannels.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/shaderparamblock.h"
#include "shared/renderanim/shadowmapsettings.h"
#include "shared/renderanim/stubmeshloader.h"
#include "shared/renderanim/textureconfig.h"

namespace ra
{
namespace
{
std::string g_dataRoot;
std::vector<Math::Vector3f> g_positionScratch;
std::unique_ptr<CubeRenderObject> g_cubeRenderObject;

std::string CutToLimit(std::string_view text)
{
    return std::string(text.substr(0, kMaxDataRootLength));
}

// Whether any part of the path is "..": such a name would leave the data root.
bool ClimbsOut(std::string_view path)
{
    return !fs::ForEachPathPart(path, [](std::string_view part) { return part != ".."; });
}
}  // namespace

bool Startup(const char* dataRoot)
{
    g_dataRoot = CutToLimit(dataRoot != nullptr ? dataRoot : "");

    ShaderParamRegistry::Create();
    CreateTextureConfig(g_dataRoot.c_str());

    if (!LightManager::Create())
    {
        return false;
    }

    RegisterMeshLoaders();
    AnimLoaderRegistry::Instance().Register(std::make_unique<MatrixAnimLoad>());
    // The render-model kind and lock exist before the first model is asked for.
    RenderModelTypeInfo::Instance();
    GetRenderModelLock();

    g_cubeRenderObject = std::make_unique<CubeRenderObject>();
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        dbTracef("RMU:Cube -- Could not create vertex buffer.");
        return false;
    }
    if (!g_cubeRenderObject->Setup(*device))
    {
        return false;
    }

    // Reached only once the cube object is set up, so after a failed start the array is still
    // empty. RaySkinnedMesh does not rely on this size: it grows the array for larger meshes.
    g_positionScratch.resize(kPositionScratchSize);

    FrameStatisticsChannels::Create();
    CreateFrameHookRegistry();
    ShadowMapSettings::Create();
    return true;
}

void Shutdown()
{
    ShadowMapSettings::Destroy();
    DestroyFrameHookRegistry();
    FrameStatisticsChannels::Destroy();
    g_positionScratch.clear();
    g_dataRoot.clear();
    g_cubeRenderObject.reset();
    MeshLoaderRegistry::Instance().Clear();
    AnimLoaderRegistry::Instance().Clear();
    LightManager::Destroy();
    DestroyTextureConfig();
    ShaderParamRegistry::Destroy();
}

const std::string& GetDataRoot()
{
    return g_dataRoot;
}

std::vector<Math::Vector3f>& GetPositionScratch()
{
    return g_positionScratch;
}

CubeRenderObject* GetCubeRenderObject()
{
    return g_cubeRenderObject.get();
}

bool ResolveDataPath(std::string& out, std::string_view name)
{
    out.clear();
    // A name too long for the limit is refused: cut short it would name another file.
    const std::string joined =
        fs::HasAlias(name) ? std::string(name) : g_dataRoot + std::string(name);
    std::string folder;
    std::string file;
    // Folder and file are tested together so that a ".." standing as the file part is refused too.
    if (joined.size() > kMaxDataRootLength ||
        !fs::SplitPath(joined, nullptr, &folder, &file, nullptr) || ClimbsOut(folder + file))
    {
        return false;
    }
    std::string path = fs::MakePath(g_dataRoot, folder, file, "");
    // Tested again because the data root may be longer than the alias it replaces: a 258-character
    // path without an extension whose two-character alias "A:" gives way to "Data:" comes to 261.
    if (path.size() > kMaxDataRootLength)
    {
        return false;
    }
    fs::Canonicalize(path);
    out = std::move(path);
    return true;
}
}  // namespace ra

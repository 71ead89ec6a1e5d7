#pragma once

// What the render-animation fuzz targets share: the null device started with the shaders a
// target names and the render-animation layer over it, once per process.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shadermanifest.h"
#include "shared/renderanim/renderanim.h"

namespace fuzzsupport
{
// A shader of one default technique with the variables given.
inline pm::ShaderManifest::Entry ShaderEntry(const char* name,
                                             std::vector<pm::ShaderManifest::Variable> variables)
{
    pm::ShaderManifest::Entry entry;
    entry.name = name;
    entry.script = name;
    entry.techniques.push_back({"default", "colour.vert", "colour.frag", {}});
    entry.variables = std::move(variables);
    return entry;
}

// A shader of the sample models' materials: the world matrix, a diffuse texture and colour.
inline pm::ShaderManifest::Entry ModelShaderEntry(const char* name)
{
    return ShaderEntry(name,
                       {{"World", 8, 1, 1}, {"diffuseTex", 9, 0, 1}, {"diffuseColour", 5, 0, 1}});
}

// Mounts the sample data under "DATA", starts the null device with the shaders (and the one
// the layer's start draws its cube with), then the layer; aborts when any step fails.
inline void StartRenderLayer(std::vector<pm::ShaderManifest::Entry> shaders)
{
    fs::FilePath::AddAlias("DATA", "fuzz-sample-data", AFL2_SAMPLE_DATA, 0);
    std::string reason;
    if (!pm::StartOffscreenDevice(false, 64, 64, reason))
    {
        std::abort();
    }
    pm::ShaderManifest manifest;
    manifest.shaders.push_back(ShaderEntry("rendersimple_notex", {}));
    for (auto& shader : shaders)
    {
        manifest.shaders.push_back(std::move(shader));
    }
    pm::ShaderDatabase::Instance().Assign(manifest, pm::Device::Instance()->GetShaderFolder());
    if (!ra::Startup("Data:"))
    {
        std::abort();
    }
}
}  // namespace fuzzsupport

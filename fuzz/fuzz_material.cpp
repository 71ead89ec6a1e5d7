// Fuzz target: the material chunk reader over arbitrary bytes, on the null device with shaders
// of every variable type and the sample data as the data root. Bad input may only raise the
// runtime errors the reader names; a material it accepts has its blocks and hands out
// parameter sets for its own and another script.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/util/resource/warehouse.h"
#include "fuzzcheck.h"
#include "renderlayerstart.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

// The device, the layer and the shaders, started once.
struct Run
{
    Run()
    {
        fuzzsupport::StartRenderLayer({
            fuzzsupport::ShaderEntry("lit", {{"count", 0, 0, 1},
                                             {"gloss", 1, 0, 1},
                                             {"raw", 2, 0, 1},
                                             {"uv", 3, 0, 1},
                                             {"dir", 4, 0, 1},
                                             {"tint", 5, 0, 1},
                                             {"xform", 8, 0, 1},
                                             {"diffuse", 9, 0, 1},
                                             {"flag", 10, 0, 1},
                                             {"weights", 1, 0, 256},
                                             {"fade", 1, 1, 1},
                                             {"World", 8, 1, 1},
                                             {"mask", 9, 1, 1}}),
            fuzzsupport::ShaderEntry("shadow", {{"tint", 5, 0, 1}, {"World", 8, 1, 1}}),
        });
    }
};

void Exercise(ra::Material& material)
{
    const Dictionary::Key own = material.GetScriptKey();
    const Dictionary::Key shadow = Dictionary::Instance().GetKey("shadow");
    ShaderParamBlock* main = material.GetShaderParamBlock(own);
    Check(main != nullptr && main->buffer != nullptr && main->buffer->IsSetUp());
    ShaderParamBlock* other = material.GetShaderParamBlock(shadow);
    Check(other != nullptr && material.GetShaderParamBlock(shadow) == other);
    const ra::MaterialInstanceParams params = material.CreateInstanceParams(shadow, {});
    Check(params.block != nullptr && params.block->buffer->IsSetUp());
    ra::TextureRefSet ownTextures, sharedTextures;
    material.CollectTextures(ownTextures, sharedTextures);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Run run;
    {
        fs::RamStream stream;
        if (!stream.Attach(data, size))
        {
            return 0;
        }
        ra::ObjectBag bag;
        try
        {
            fs::Chunky chunky(stream);
            std::unique_ptr<ra::Material> material = ra::LoadMaterialChunk(chunky, bag);
            Check(material != nullptr);
            Exercise(*material);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    Inv::Warehouse::Instance().Flush();
    return 0;
}

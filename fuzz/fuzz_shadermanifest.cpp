// Fuzz target: the shader manifest reader over arbitrary Lua text (our manifest and a few small
// files are the seeds). A refused text leaves the manifest as it was and names a reason; an
// accepted one keeps every bound, names only plain program files, and lays out as a shader
// database without a variable being dropped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "engine/prismel/shader.h"
#include "engine/prismel/shadermanifest.h"
#include "fuzzcheck.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pm::ShaderManifest;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ShaderManifest manifest;
    std::string key;
    std::string error;
    if (!ShaderManifest::Parse(text, "=fuzz", manifest, key, error))
    {
        Check(manifest.shaders.empty() && !error.empty());
        return 0;
    }
    Check(!manifest.shaders.empty() && manifest.shaders.size() <= ShaderManifest::kMaxShaders);
    std::set<std::string> names;
    for (const ShaderManifest::Entry& entry : manifest.shaders)
    {
        Check(names.insert(entry.name).second);
        Check(!entry.techniques.empty() &&
              entry.techniques.size() <= ShaderManifest::kMaxTechniques);
        Check(entry.variables.size() <= ShaderManifest::kMaxVariables);
        for (const ShaderManifest::Technique& technique : entry.techniques)
        {
            Check(ShaderManifest::IsValidFileName(technique.vertexFile));
            Check(ShaderManifest::IsValidFileName(technique.fragmentFile));
        }
        for (const ShaderManifest::Variable& variable : entry.variables)
        {
            Check(pm::ShaderDatabase::TypeInfoOfCode(variable.typeCode) != nullptr);
            Check(variable.mode == 0 || variable.mode == 1);
            Check(variable.count >= 1 && variable.count <= ShaderManifest::kMaxVariableCount);
        }
    }
    pm::ShaderDatabase database;
    database.Assign(manifest, "fuzz");
    for (const ShaderManifest::Entry& entry : manifest.shaders)
    {
        const pm::Shader* shader = database.FindShader(Dictionary::Instance().GetKey(entry.name));
        Check(shader != nullptr && shader->GetVariables().GetCount() == entry.variables.size());
    }
    return 0;
}

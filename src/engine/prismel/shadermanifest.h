#pragma once

// The shader manifest, "<shader folder>/shaders.lua" (docs/formats/shaders.md): a Lua table
// file read in data mode that lists every shader with its script key, its techniques (program
// files and draw state) and its variables. The file is outside input: its size, the counts of
// shaders, techniques and variables and every name are bounded, program files are plain names
// inside the shader folder, and a bad file gives no manifest and one error naming the key at
// fault.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prismel/shader.h"

namespace pm
{
struct ShaderManifest
{
    static constexpr size_t kMaxFileBytes = size_t{1} << 20;
    static constexpr size_t kMaxShaders = 1024;
    static constexpr size_t kMaxTechniques = 32;        // of one shader
    static constexpr size_t kMaxVariables = 256;        // of one shader
    static constexpr size_t kMaxNameLength = 64;        // shader, script, technique, variable names
    static constexpr size_t kMaxFileLength = 128;       // program file names
    static constexpr int32_t kMaxVariableCount = 1024;  // elements of one variable
    static constexpr size_t kMaxDefines = 8;            // of one technique

    struct Variable
    {
        std::string name;
        int32_t typeCode = 0;
        int32_t mode = 0;
        int32_t count = 1;
        // The value of every element (ShaderDatabase::ComponentsOfCode numbers); empty: zero.
        std::vector<float> defaultValue{};
    };
    struct Technique
    {
        std::string name;
        std::string vertexFile;
        std::string fragmentFile;
        TechniqueState state;
        std::vector<std::string> defines{};  // identifiers, at most kMaxDefines
    };
    struct Entry
    {
        std::string name;
        std::string script;  // the name when the file gives none
        std::vector<Technique> techniques;
        std::vector<Variable> variables;
    };

    std::vector<Entry> shaders;  // in file order; names unique

    // Reads a manifest from the file's text; false with the key at fault ("" for the file as a
    // whole, else e.g. "shaders[2].techniques[1].vertex") and the reason, `out` untouched.
    static bool Parse(std::string_view text, const char* chunkName, ShaderManifest& out,
                      std::string& key, std::string& error);
    // Reads "<folder>/shaders.lua"; false with a trace naming the file, the key and the reason.
    static bool Load(std::string_view shaderFolder, ShaderManifest& out);

    // A program file name: 1 .. kMaxFileLength letters, digits, '_', '-' and '.', not starting
    // with '.' (no folder, no alias, nothing outside the shader folder).
    static bool IsValidFileName(std::string_view name);

    // Program files may include shared files of the shader folder with lines
    // `#include "name"` (a plain file name as above). Each file is expanded once (a later
    // include of it, or of the file being expanded, is dropped), nested at most
    // kMaxIncludeDepth deep. `read` gives a file's text by name. False with the reason for a
    // malformed include line, a name that is not a plain file name, a file `read` does not give,
    // or includes nested too deep.
    static constexpr int32_t kMaxIncludeDepth = 4;
    using SourceReader =
        std::function<bool(const std::string& name, std::string& text, std::string& error)>;
    static bool ExpandIncludes(std::string_view fileName, std::string_view source,
                               const SourceReader& read, std::string& out, std::string& error);
};
}  // namespace pm

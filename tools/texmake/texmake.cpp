// texmake: paints the textures that Lua descriptions ask for into an output folder
// (docs/formats/texmake.md).
//
//   texmake [--stamp <file>] <output folder> <description.lua>...
//
// Each file is written beside its old copy and renamed over it. With --stamp the file is
// written (empty) once every texture of every description is made, for the build's rule.
// Exits 0 on success, 1 on a usage error, 2 when a description or a texture failed.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/wholefile.h"
#include "textureencoder.h"
#include "texturepainter.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: texmake [--stamp <file>] <output folder> <description.lua>...\n");
    return 1;
}

bool MakeTexture(const std::filesystem::path& root, const TextureDescription& description)
{
    const std::unique_ptr<Image_RGBA32> picture = TexturePainter::Paint(description);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!TextureEncoder::Encode(description, *picture, bytes, error))
    {
        std::fprintf(stderr, "texmake: %s: %s\n", description.file.c_str(), error.c_str());
        return false;
    }
    const std::filesystem::path target = root / description.file;
    std::error_code folderError;
    std::filesystem::create_directories(target.parent_path(), folderError);
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (folderError || !util::WriteFileReplacing(target.string(), data, error))
    {
        std::fprintf(stderr, "texmake: %s: %s\n", target.string().c_str(),
                     folderError ? folderError.message().c_str() : error.c_str());
        return false;
    }
    std::printf("texmake: %s %d x %d %s%s, %zu bytes\n", description.file.c_str(),
                description.width, description.height,
                TextureEncoder::Describe(description.encoding),
                description.mips ? ", full mips" : "", bytes.size());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string stamp;
    if (arguments.size() >= 2 && arguments[0] == "--stamp")
    {
        stamp = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() < 2)
    {
        return Usage();
    }
    const std::filesystem::path root = arguments[0];
    bool good = true;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        std::vector<TextureDescription> descriptions;
        std::string error;
        if (!TextureDescription::ReadFile(arguments[i], descriptions, error))
        {
            std::fprintf(stderr, "texmake: %s\n", error.c_str());
            good = false;
            continue;
        }
        for (const TextureDescription& description : descriptions)
        {
            good = MakeTexture(root, description) && good;
        }
    }
    if (!good)
    {
        return 2;
    }
    std::string error;
    std::error_code folderError;
    const std::filesystem::path stampFolder = std::filesystem::path(stamp).parent_path();
    if (!stamp.empty() && !stampFolder.empty())
    {
        std::filesystem::create_directories(stampFolder, folderError);
    }
    if (!stamp.empty() && (folderError || !util::WriteFileReplacing(stamp, "", error)))
    {
        std::fprintf(stderr, "texmake: %s: %s\n", stamp.c_str(), error.c_str());
        return 2;
    }
    return 0;
}

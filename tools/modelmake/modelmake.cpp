// modelmake: builds the model files that Lua descriptions ask for into an output folder
// (docs/formats/modelmake.md).
//
//   modelmake [--stamp <file>] [--data <folder>]... <output folder> <description.lua>...
//
// The --data folders are mounted under "DATA", in the order given: the shader manifest and
// the textures the materials name are found there. Each file is written beside its old copy
// and renamed over it. With --stamp the file is written (empty) once every model of every
// description is made, for the build's rule. Exits 0 on success, 1 on a usage error or when
// the render device does not start, 2 when a description or a model failed.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/wholefile.h"
#include "modelbuilder.h"
#include "modeldescription.h"
#include "shared/renderanim/renderanim.h"

namespace
{
constexpr const char* kAliasSource = "modelmake";

int Usage()
{
    std::fprintf(stderr,
                 "usage: modelmake [--stamp <file>] [--data <folder>]... <output folder> "
                 "<description.lua>...\n");
    return 1;
}

bool WriteStamp(const std::string& stamp)
{
    std::string error;
    std::error_code folderError;
    const std::filesystem::path folder = std::filesystem::path(stamp).parent_path();
    if (!folder.empty())
    {
        std::filesystem::create_directories(folder, folderError);
    }
    if (folderError || !util::WriteFileReplacing(stamp, "", error))
    {
        std::fprintf(stderr, "modelmake: %s: %s\n", stamp.c_str(),
                     folderError ? folderError.message().c_str() : error.c_str());
        return false;
    }
    return true;
}

int MakeModels(const std::string& root, const std::vector<std::string>& descriptions)
{
    bool good = true;
    for (const std::string& path : descriptions)
    {
        std::vector<modelmake::ModelDescription> models;
        std::string error;
        if (!modelmake::ModelDescription::ReadFile(path, models, error))
        {
            std::fprintf(stderr, "modelmake: %s\n", error.c_str());
            good = false;
            continue;
        }
        for (const modelmake::ModelDescription& model : models)
        {
            if (!modelmake::WriteModel(root, model, error))
            {
                std::fprintf(stderr, "modelmake: %s: %s\n", path.c_str(), error.c_str());
                good = false;
                continue;
            }
            std::printf("modelmake: %s, %zu materials, %zu detail levels\n",
                        model.GetFileName().c_str(), model.materials.size(), model.levels.size());
        }
    }
    return good ? 0 : 2;
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string stamp;
    std::vector<std::string> dataFolders;
    while (arguments.size() >= 2 && (arguments[0] == "--stamp" || arguments[0] == "--data"))
    {
        (arguments[0] == "--stamp" ? stamp : dataFolders.emplace_back()) = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() < 2)
    {
        return Usage();
    }
    for (size_t i = 0; i < dataFolders.size(); ++i)
    {
        const std::string source = std::string(kAliasSource) + "-" + std::to_string(i);
        if (!fs::FilePath::AddAlias("DATA", source, dataFolders[i], static_cast<int>(i)))
        {
            std::fprintf(stderr, "modelmake: %s cannot be mounted\n", dataFolders[i].c_str());
            return 1;
        }
    }
    std::string reason;
    if (!pm::StartOffscreenDevice(false, 64, 64, reason) || !ra::Startup("Data:"))
    {
        std::fprintf(stderr, "modelmake: the render device did not start: %s\n", reason.c_str());
        pm::Device::Shutdown();
        return 1;
    }
    const std::vector<std::string> descriptions(arguments.begin() + 1, arguments.end());
    int result = MakeModels(arguments[0], descriptions);
    Inv::Warehouse::Instance().Flush();
    ra::Shutdown();
    pm::Device::Shutdown();
    if (result == 0 && !stamp.empty() && !WriteStamp(stamp))
    {
        result = 2;
    }
    return result;
}

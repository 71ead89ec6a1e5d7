// fxmake: makes binary effect files (".bfx") of Lua effect sources, and reads them back
// (docs/formats/effects.md).
//
//   fxmake <source.lua> <out.bfx>      one effect
//   fxmake <folder> <out folder>       every "*.lua" of the folder, each to "<name>.bfx"
//   fxmake --check <folder>            reads every "*.bfx" of the folder back
//
// An effect naming another by reference finds it beside itself (its source when making, its
// file when checking). The effects folder is "<data>/art/fx": the effect manager runs over
// <data> as the game runs it, so that the textures shaders name are found (and kept in the
// files) and a missing one is an error. Each file is written beside its old copy and renamed over
// it. Exits 0 on success, 1 on a usage error, 2 when a source could not be made or a file was
// refused.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "effectworkshop.h"
#include "engine/util/wholefile.h"
#include "shared/fx/fxbase.h"

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: fxmake <source.lua> <out.bfx>\n"
                 "       fxmake <folder> <out folder>\n"
                 "       fxmake --check <folder>\n");
    return 1;
}

bool MakeOne(fxmake::EffectWorkshop& workshop, const std::filesystem::path& source,
             const std::filesystem::path& out)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!workshop.Make(source, bytes, error))
    {
        std::fprintf(stderr, "fxmake: %s: %s\n", source.string().c_str(), error.c_str());
        return false;
    }
    const std::string data(bytes.begin(), bytes.end());
    if (!util::WriteFileReplacing(out.string(), data, error))
    {
        std::fprintf(stderr, "fxmake: %s: %s\n", out.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

int Make(const std::filesystem::path& source, const std::filesystem::path& out)
{
    std::error_code error;
    const bool one = std::filesystem::is_regular_file(source, error);
    fxmake::EffectWorkshop workshop(
        fxmake::EffectWorkshop::DataFolderOf(one ? source.parent_path() : source));
    if (one)
        return MakeOne(workshop, source, out) ? 0 : 2;
    if (!std::filesystem::is_directory(source, error))
    {
        std::fprintf(stderr, "fxmake: %s: no such file or folder\n", source.string().c_str());
        return 2;
    }
    std::filesystem::create_directories(out, error);
    if (error)
    {
        std::fprintf(stderr, "fxmake: %s: %s\n", out.string().c_str(), error.message().c_str());
        return 2;
    }
    const auto sources = fxmake::EffectWorkshop::ListFolder(source, ".lua");
    int made = 0;
    for (const auto& path : sources)
    {
        if (MakeOne(workshop, path, out / (path.stem().string() + ".bfx")))
            ++made;
    }
    std::printf("fxmake: %d of %zu effect sources made\n", made, sources.size());
    return made == static_cast<int>(sources.size()) ? 0 : 2;
}

int Check(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
    {
        std::fprintf(stderr, "fxmake: %s: no such folder\n", folder.string().c_str());
        return 2;
    }
    fxmake::EffectWorkshop workshop(fxmake::EffectWorkshop::DataFolderOf(folder));
    const auto files = fxmake::EffectWorkshop::ListFolder(folder, ".bfx");
    int typesAndShaders = 0;
    int refused = 0;
    for (const auto& file : files)
    {
        const fxmake::CheckedEffect found = workshop.Check(file);
        if (found.refused)
        {
            ++refused;
            std::printf("  %s: refused\n", found.name.c_str());
            continue;
        }
        if (found.typeId == kFXCategoryType || found.typeId == kFXCategoryShader)
            ++typesAndShaders;
        std::printf("  %s: %s\n", found.name.c_str(), found.className.c_str());
    }
    std::printf("effects: %zu effect files read (%d types and shaders, %d refused)\n", files.size(),
                typesAndShaders, refused);
    return refused == 0 ? 0 : 2;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "--check")
        return Check(arguments[1]);
    if (arguments.size() == 2 && arguments[0].rfind("--", 0) != 0)
        return Make(arguments[0], arguments[1]);
    return Usage();
}

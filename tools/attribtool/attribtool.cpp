// attribtool: checks, compiles and prints blueprint folders and files (docs/formats/attrib.md).
//
//   attribtool check [--data <root>] <folder>
//                                       load every blueprint through the game's readers; print
//                                       the content messages and the keys nothing read
//   attribtool compile [--data <root>] <folder> <out>
//                                       write each ".attr" below the folder as ".attrb" below
//                                       <out>, then print the compiled folder's checksum
//
// Blueprints read files of the art too (a model's marker file) through "DATA:"; its root is
// <root>, by default the folder two above <folder> (the blueprints lie in
// <data root>/Simulation/Attrib).
//   attribtool dump <file>              print the canonical text of a ".attr" or ".attrb"
//
// Exit code 0 on success, 1 when check finds errors or compile or dump cannot read or write a
// file (any file-system error), 2 for bad arguments.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/tracehandlers.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "keyreport.h"

namespace
{
namespace stdfs = std::filesystem;

constexpr const char* kAlias = "AttribTool";
constexpr const char* kBase = "AttribTool:";
constexpr const char* kDataAlias = "DATA";
constexpr const char* kDataSource = "attribtool";

int Usage()
{
    std::fprintf(stderr,
                 "usage: attribtool check [--data <root>] <folder>\n"
                 "       attribtool compile [--data <root>] <folder> <out>\n"
                 "       attribtool dump <file>\n");
    return 2;
}

bool ReadFile(const stdfs::path& path, std::vector<uint8_t>& bytes)
{
    std::error_code error;
    const auto size = stdfs::file_size(path, error);
    if (error || size > AttributeTree::kMaxFileBytes)
    {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(size);
}

bool ReadTree(const stdfs::path& path, AttributeTree& tree)
{
    std::vector<uint8_t> bytes;
    AttrReadError error;
    if (!ReadFile(path, bytes))
    {
        error.message = "the file does not read (or is larger than 16 MiB)";
    }
    else if (AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, error))
    {
        return true;
    }
    std::fprintf(stderr, "%s\n", error.Describe(path.string()).c_str());
    return false;
}

// The database over `folder`, loaded; content messages are printed as they come.
struct LoadedFolder
{
    // The global database, so that blueprints resolve their references to others as they load.
    PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
    size_t errors = 0;
    size_t notes = 0;
    bool loaded = false;

    LoadedFolder() = default;
    LoadedFolder(const LoadedFolder&) = delete;
    LoadedFolder& operator=(const LoadedFolder&) = delete;
    ~LoadedFolder()
    {
        PropertyBagGroupManager::Destroy();
        ModifierManager::Destroy();
    }
};

// The default root of "DATA:" for a blueprint folder: two folders above it.
std::string DefaultDataRoot(const std::string& folder)
{
    return (stdfs::absolute(folder).lexically_normal() / ".." / "..").lexically_normal().string();
}

void LoadFolder(const std::string& folder, const std::string& dataRoot, bool keepTrees,
                bool printMessages, LoadedFolder& out)
{
    const int handler = dbTrace::AddHandler(
        [&out, printMessages](const char* line)
        {
            const char* content = std::strstr(line, "CONTENT -- ");
            if (content == nullptr)
            {
                return;
            }
            if (std::strstr(content, "CONTENT -- ERROR") == content)
            {
                ++out.errors;
            }
            else
            {
                ++out.notes;
            }
            if (printMessages)
            {
                std::printf("%s\n", content + 11);
            }
        });
    fs::FilePath::RemoveAlias(kAlias);
    fs::FilePath::AddAlias(kAlias, "folder", folder, 0);
    fs::FilePath::RemoveAlias(kDataAlias, kDataSource);
    fs::FilePath::AddAlias(kDataAlias, kDataSource, dataRoot, 0);
    GameBlueprints::RegisterGameBagKinds();
    // The effect actions live with the extensions they change; the mod registers them too.
    GameActions::RegisterEffectActionCreators();
    // As the mod start-up does: the modifier records that blueprints name are made as they load.
    ModifierManager::Create();
    const bool families = FamilyManager::Create(kBase);
    GameBlueprints::SetUpDatabase(out.manager, kBase);
    out.manager.SetKeepTrees(keepTrees);
    out.loaded = out.manager.LoadAll() && families;
    dbTrace::RemoveHandler(handler);
}

int Check(const std::string& folder, const std::string& dataRoot)
{
    LoadedFolder loaded;
    LoadFolder(folder, dataRoot, true, true, loaded);
    const KeyReport keys = ReportKeys(loaded.manager);
    for (const std::string& key : keys.unused)
    {
        std::printf("unused: %s\n", key.c_str());
    }
    std::printf("attribtool: %zu groups, blueprint checksum %08X\n", loaded.manager.GetGroupCount(),
                loaded.manager.ComputeSyncChecksum());
    std::printf("attribtool: %zu errors, %zu warnings, %zu unused keys, %zu keys read later\n",
                loaded.errors, loaded.notes, keys.unused.size(), keys.readLater);
    FamilyManager::Destroy();
    return loaded.errors == 0 && loaded.loaded ? 0 : 1;
}

int Compile(const std::string& folder, const std::string& out, const std::string& dataRoot)
{
    std::vector<stdfs::path> files;
    std::error_code error;
    stdfs::recursive_directory_iterator entry(folder, error);
    for (; !error && entry != stdfs::recursive_directory_iterator(); entry.increment(error))
    {
        // A link that leads nowhere or to itself is an error of the folder, not a crash.
        std::error_code typeError;
        const bool regular = entry->is_regular_file(typeError);
        if (typeError)
        {
            std::fprintf(stderr, "attribtool: cannot read '%s': %s\n",
                         entry->path().string().c_str(), typeError.message().c_str());
            return 1;
        }
        if (regular && entry->path().extension() == ".attr")
        {
            files.push_back(entry->path());
        }
    }
    if (error)
    {
        std::fprintf(stderr, "attribtool: cannot list '%s': %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const stdfs::path& file : files)
    {
        AttributeTree tree;
        if (!ReadTree(file, tree))
        {
            return 1;
        }
        const stdfs::path relative = stdfs::relative(file, folder);
        stdfs::path target = stdfs::path(out) / relative;
        target.replace_extension(".attrb");
        stdfs::create_directories(target.parent_path());
        const std::vector<uint8_t> bytes = AttrBinary::Write(tree, relative.generic_string());
        std::ofstream written(target, std::ios::binary | std::ios::trunc);
        written.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        if (!written)
        {
            std::fprintf(stderr, "attribtool: cannot write '%s'\n", target.string().c_str());
            return 1;
        }
    }
    LoadedFolder loaded;
    LoadFolder(out, dataRoot, false, true, loaded);
    std::printf("attribtool: compiled %zu files; %zu groups, blueprint checksum %08X\n",
                files.size(), loaded.manager.GetGroupCount(), loaded.manager.ComputeSyncChecksum());
    FamilyManager::Destroy();
    return 0;
}

int Dump(const std::string& file)
{
    AttributeTree tree;
    if (!ReadTree(file, tree))
    {
        return 1;
    }
    const std::string text = AttrText::Write(tree);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int Run(std::vector<std::string> args)
{
    std::string dataRoot;
    if (args.size() >= 3 && args[1] == "--data")
    {
        dataRoot = args[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() == 2 && args[0] == "check")
    {
        return Check(args[1], dataRoot.empty() ? DefaultDataRoot(args[1]) : dataRoot);
    }
    if (args.size() == 3 && args[0] == "compile")
    {
        return Compile(args[1], args[2], dataRoot.empty() ? DefaultDataRoot(args[1]) : dataRoot);
    }
    if (args.size() == 2 && args[0] == "dump")
    {
        return Dump(args[1]);
    }
    return Usage();
}
}  // namespace

int main(int argc, char** argv)
{
    // Every file-system error (a folder that cannot be made, a path that does not resolve)
    // ends the tool with its message and the error exit.
    try
    {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "attribtool: %s\n", error.what());
        return 1;
    }
}

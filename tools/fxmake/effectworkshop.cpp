/*
 * Turns Lua effect sources into binary effect bytes and reads binary effects back, with references
 * between effects resolved inside one folder. Make, Check and Rewrite each call Begin to reset the
 * per-run state, then Find for the effect named by the file's stem. Find goes through BuildFromLua
 * or ReadFile depending on the mode, and the node lookup installed by the constructor leads a
 * reference back into Find, so loading is recursive. Problems met at any depth collect in one
 * list, and a run succeeds when the root effect exists and that list is empty.
 */
#include "effectworkshop.h"

#include <algorithm>
#include <system_error>

#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcomponent.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxshader.h"

namespace fxmake
{
namespace
{
// 1 MiB for a Lua source, and 16 MiB for a binary effect below.
constexpr size_t kMaxSourceBytes = size_t{1} << 20;
constexpr size_t kMaxEffectBytes = size_t{16} << 20;
constexpr size_t kMaxClassNameLength = 256;
constexpr const char* kDataAlias = "DATA";
constexpr const char* kAliasSource = "fxmake";
// Where the game's start-up finds its effects.
constexpr const char* kEffectsRoot = "Data:ART\\FX\\";
// The null device's back buffer (nothing is drawn).
constexpr int32_t kDeviceSide = 64;

// The node lookup is a plain function without a context argument, so it reaches the workshop
// through this pointer.
EffectWorkshop* g_workshop = nullptr;

// Two problems "a" and "b" become "a; b"; an empty list gives an empty string.
std::string JoinProblems(const std::vector<std::string>& problems)
{
    std::string joined;
    for (const std::string& problem : problems)
    {
        if (!joined.empty())
            joined += "; ";
        joined += problem;
    }
    return joined;
}

const char* ClassNameOf(const FXBase& object)
{
    const FXClassInfo* info = object.GetClassInfo();
    const char* name = info != nullptr && info->nameKey.IsValid()
                           ? Dictionary::Instance().GetString(info->nameKey)
                           : nullptr;
    return name != nullptr ? name : "?";
}
}  // namespace

// The classes are registered before the manager starts, and g_workshop is set before the lookup
// that reads it is installed. An empty data folder skips the manager, which leaves texture checks
// off.
EffectWorkshop::EffectWorkshop(const std::filesystem::path& dataFolder)
{
    RegisterFXClasses();
    if (!dataFolder.empty())
        StartManager(dataFolder);
    // After the manager's start, which publishes its own pool and lookup.
    FXTypeMemory::Publish(&m_types);
    g_workshop = this;
    SetFXNodeLookup(&EffectWorkshop::Lookup);
}

// The lookup goes first, so that no reference can call into a workshop being torn down. The held
// effects are released while their type pool is still published and their classes are still
// registered. The ownership flags keep a device, manager or alias set up elsewhere untouched.
EffectWorkshop::~EffectWorkshop()
{
    SetFXNodeLookup(nullptr);
    g_workshop = nullptr;
    m_loaded.clear();
    FXTypeMemory::Publish(nullptr);
    if (m_ownsManager)
        FXManager::Shutdown();
    if (m_ownsDevice)
        pm::Device::Shutdown();
    if (m_ownsAlias)
        fs::FilePath::RemoveAlias(kDataAlias, kAliasSource);
    UnregisterFXClasses();
}

// Gives up silently at the first step that fails. What was set up by then keeps its ownership
// flag, so the destructor undoes it; m_ownsManager stays false and textures are not looked up.
void EffectWorkshop::StartManager(const std::filesystem::path& dataFolder)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(dataFolder, error);
    if (error || !std::filesystem::is_directory(absolute, error) ||
        FXManager::Instance() != nullptr)
        return;
    m_ownsAlias = fs::FilePath::AddAlias(kDataAlias, kAliasSource, absolute.string(), 0);
    if (!m_ownsAlias)
        return;
    // A device that already runs is used as it is and not shut down later.
    if (pm::Device::Instance() == nullptr)
    {
        std::string reason;
        if (!pm::StartOffscreenDevice(false, kDeviceSide, kDeviceSide, reason))
        {
            pm::Device::Shutdown();
            return;
        }
        m_ownsDevice = true;
    }
    m_ownsManager = FXManager::Startup(kEffectsRoot, false, false, nullptr);
}

// For "/game/art/fx" the first parent is "/game/art" and the second "/game". An error gives an
// empty path, which the constructor takes as no data folder.
std::filesystem::path EffectWorkshop::DataFolderOf(const std::filesystem::path& effectsFolder)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(effectsFolder, error);
    return error ? std::filesystem::path() : absolute.parent_path().parent_path();
}

void EffectWorkshop::NoteMissingTextures(const std::string& file, const FXBase* made)
{
    FXManager* manager = m_ownsManager ? FXManager::Instance() : nullptr;
    if (manager == nullptr)
        return;
    // The pending flag belongs to the manager, not to one effect, so it is taken after each effect
    // to tie it to the right file.
    if (manager->TakeMissingTexturePending())
        m_problems.push_back(file + ": a texture it names is not under " + kEffectsRoot);
    // The pack stands its default fragment in for a texture it cannot load, so the file of a
    // texture a type or a flare component names for its own shader is looked for here.
    const FXShader* shader = nullptr;
    if (const auto* type = dynamic_cast<const FXRenderType*>(made))
        shader = type->GetShader();
    else if (const auto* component = dynamic_cast<const FXLensFlareComponent*>(made))
        shader = component->GetShader();
    if (shader == nullptr || shader->GetOwner() != FXShader::kHeldByItsUser ||
        shader->GetTextureHandle() < 0)
        return;
    // ConvertFromAlias rewrites its argument, hence the copy; the message below keeps the
    // texture's name as the shader gives it.
    std::string path = shader->GetTexture();
    std::error_code error;
    if (!fs::FilePath::ConvertFromAlias(path) || !std::filesystem::is_regular_file(path, error))
        m_problems.push_back(file + ": no texture " + shader->GetTexture());
}

// Subfolders are not entered and the extension must match exactly, so ".LUA" is not ".lua". A
// folder that cannot be opened gives an empty list.
std::vector<std::filesystem::path> EffectWorkshop::ListFolder(const std::filesystem::path& folder,
                                                              const char* extension)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (entry.is_regular_file(error) && entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

FXNodeObject* EffectWorkshop::Lookup(const char* name)
{
    return g_workshop != nullptr && name != nullptr ? g_workshop->Find(name) : nullptr;
}

void EffectWorkshop::Begin(Mode mode, const std::filesystem::path& folder)
{
    // Every effect is made afresh from its folder, so a source edited or failed before leaves
    // nothing behind.
    m_loaded.clear();
    m_mode = mode;
    m_folder = folder;
    m_problems.clear();
    // Drops a missing texture left pending by earlier work, which would otherwise be charged to
    // this run's first effect.
    if (FXManager* manager = m_ownsManager ? FXManager::Instance() : nullptr)
        manager->TakeMissingTexturePending();
}

// The pointer returned is owned by m_loaded and stays valid until the next Begin or the
// destructor. A failure is not cached: a second reference to the same bad effect tries again and
// reports again.
FXBase* EffectWorkshop::Find(const std::string& name)
{
    const auto cached = m_loaded.find(name);
    if (cached != m_loaded.end())
        return cached->second.Get();
    // If a refers to b and b back to a, the second request for a arrives while a is still in
    // m_building and ends here instead of recursing without end.
    if (m_building.count(name) != 0)
    {
        m_problems.push_back("'" + name + "' refers to itself through its references");
        return nullptr;
    }
    const bool building = m_mode == Mode::Build;
    const std::filesystem::path file = m_folder / (name + (building ? ".lua" : ".bfx"));
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing))
    {
        m_problems.push_back("no file " + file.string() + " for the effect '" + name + "'");
        return nullptr;
    }
    m_building.insert(name);
    std::string error;
    FXPtr<FXBase> made = building ? BuildFromLua(file, error) : ReadFile(file, error);
    // Erased on failure too, so that a later reference to the name is not mistaken for a cycle.
    m_building.erase(name);
    NoteMissingTextures(file.string(), made.Get());
    if (!made)
    {
        m_problems.push_back(file.string() + ": " + error);
        return nullptr;
    }
    m_loaded[name] = made;
    return made.Get();
}

FXPtr<FXBase> EffectWorkshop::BuildFromLua(const std::filesystem::path& source, std::string& error)
{
    std::string text;
    if (util::ReadWholeFile(source.string(), kMaxSourceBytes, text, error) != util::ReadResult::kOk)
        return nullptr;
    // The text is handed on as a C string, which would end at the first NUL and silently drop the
    // rest.
    if (text.find('\0') != std::string::npos)
    {
        error = "the source holds a NUL byte";
        return nullptr;
    }
    Velloc state("fxmake");
    if (!EnterFXLuaTable(state, text.c_str(), "effect"))
    {
        error = "no table 'effect' (" + state.GetLastError() + ")";
        return nullptr;
    }
    char className[kMaxClassNameLength] = {};
    if (!state.GetString("class", className, sizeof(className)) || className[0] == '\0')
    {
        error = "the table 'effect' names no \"class\"";
        return nullptr;
    }
    const FXRepository* repository = FXRepository::Instance();
    const FXClassInfo* record = repository != nullptr
                                    ? repository->Find(Dictionary::Instance().GetKey(className))
                                    : nullptr;
    if (record == nullptr || record->create == nullptr)
    {
        error = std::string("no effect class '") + className + "'";
        return nullptr;
    }
    const std::string name = source.stem().string();
    const Dictionary::Key nameKey = Dictionary::Instance().GetKey(name);
    FXPtr<FXBase> made = record->create(nameKey, nullptr);
    if (!made)
    {
        error = std::string("the class '") + className + "' made no object";
        return nullptr;
    }
    // An object that did not keep the key it was created with could not be matched to its file's
    // name.
    if (made->GetNameKey() != nameKey)
    {
        error = "the name '" + name + "' is refused";
        return nullptr;
    }
    made->LoadFromLua(state.GetState());
    made->PostLoad();
    return made;
}

FXPtr<FXBase> EffectWorkshop::ReadFile(const std::filesystem::path& file, std::string& error)
{
    std::string bytes;
    if (util::ReadWholeFile(file.string(), kMaxEffectBytes, bytes, error) != util::ReadResult::kOk)
        return nullptr;
    fs::RamStream stream;
    if (!stream.Attach(bytes.data(), bytes.size()))
    {
        error = "cannot be opened";
        return nullptr;
    }
    const std::string name = file.stem().string();
    FXPtr<FXBase> read = fx::ReadBinaryEffect(stream, name.c_str());
    if (!read)
    {
        error = "refused";
        return nullptr;
    }
    // A file that carries no name of its own takes its stem, as a built effect does.
    if (read->GetName()[0] == '\0')
        read->SetName(Dictionary::Instance().GetKey(name));
    return read;
}

bool EffectWorkshop::Make(const std::filesystem::path& source, std::vector<uint8_t>& bytes,
                          std::string& error)
{
    Begin(Mode::Build, source.parent_path());
    FXBase* made = Find(source.stem().string());
    // An effect can be made although one of its references failed, so a non-null result alone is
    // not success.
    if (made == nullptr || !m_problems.empty())
    {
        error = JoinProblems(m_problems);
        return false;
    }
    fs::RamStream stream;
    if (!stream.Open(4096) || !fx::WriteBinaryEffect(stream, made, &error))
        return false;
    // The bytes are copied out because the stream and its buffer end with this function.
    bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}

CheckedEffect EffectWorkshop::Check(const std::filesystem::path& file)
{
    Begin(Mode::Read, file.parent_path());
    CheckedEffect checked;
    checked.name = file.stem().string();
    const FXBase* read = Find(checked.name);
    // The result starts as refused, so returning here reports the refusal with the name filled in
    // and the class name empty.
    if (read == nullptr || !m_problems.empty())
        return checked;
    checked.className = ClassNameOf(*read);
    checked.typeId = read->GetTypeId();
    checked.refused = false;
    return checked;
}

// The same path as Make, but in Read mode: the root and its references come from ".bfx" files.
bool EffectWorkshop::Rewrite(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                             std::string& error)
{
    Begin(Mode::Read, file.parent_path());
    FXBase* read = Find(file.stem().string());
    if (read == nullptr || !m_problems.empty())
    {
        error = JoinProblems(m_problems);
        return false;
    }
    fs::RamStream stream;
    if (!stream.Open(4096) || !fx::WriteBinaryEffect(stream, read, &error))
        return false;
    bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}
}  // namespace fxmake

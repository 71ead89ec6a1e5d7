/*
 * Loads per-directory mip drop rules from a Lua data file and answers how many top mip levels a
 * named texture should lose. CreateTextureConfig reads the rules into one module-wide
 * configuration, then a settings callback picks the current detail level, clamped to the levels
 * the file declares. MipDropForName takes the override first, then the first rule whose directory
 * occurs in the normalised name, and reads the drop at the current level and texture type. Without
 * a configuration or a matching rule the drop is 0.
 */
#include "shared/renderanim/textureconfig.h"

#include <algorithm>
#include <memory>

#include "engine/filesystem/pathutil.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace ra
{
namespace
{
constexpr const char* kDetailKey = "textureDetail";

// Follows "textureDetail" for the configuration it was made for.
class configChangeCB : public SystemConfig::Callback
{
public:
    // Keeps a raw pointer, so the configuration must outlive this object.
    explicit configChangeCB(TextureConfig* config) : m_config(config) {}

    // Ignores its arguments and reads the setting again, which lets CreateTextureConfig call it
    // directly with dummy values. Without an initialised SystemConfig it passes -1, which selects
    // the default detail.
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t) override
    {
        int32_t setting = -1;
        if (SystemConfig::IsInitialized())
        {
            setting =
                SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(kDetailKey));
        }
        m_config->ApplyDetailSetting(setting);
    }

private:
    TextureConfig* m_config;
};

// Members are destroyed in reverse order, so the callback goes before the configuration it points
// to.
struct ModuleConfig
{
    std::unique_ptr<TextureConfig> config;
    std::unique_ptr<configChangeCB> callback;
    // -1 means nothing is registered, so there is nothing to unregister.
    int callbackId = -1;
};

ModuleConfig g_module;

// The drop of one "maxDropLevels" value, within 0..kMaxDrop; 0 for anything but a number.
int32_t DropOfValue(const Velloc& state, const Velloc::Iterator& entry)
{
    if (entry.GetType() != LUA_TNUMBER)
    {
        return 0;
    }
    // The pushed value is popped again below, so the Lua stack is balanced when the caller's
    // iteration goes on.
    entry.PushValue();
    const double value = lua_tonumber(state.GetState(), -1);
    lua_pop(state.GetState(), 1);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up
    // here.
    if (!(value >= 1.0))
    {
        return 0;  // below 1 (or not a number at all)
    }
    // Limiting before the cast keeps huge values from overflowing int32_t. Fractions are cut off:
    // 2.7 gives 2.
    if (value > TextureConfig::kMaxDrop)
    {
        return TextureConfig::kMaxDrop;
    }
    return static_cast<int32_t>(value);
}

// One entry of "MipLevels" (the current table); false when it names no directory.
bool ReadDirectoryEntry(Velloc& state, int32_t levelCount, TextureConfig::DirectoryEntry& out)
{
    char directory[TextureConfig::kMaxDirectoryLength + 1] = {};
    if (!state.GetString("directory", directory, sizeof directory))
    {
        return false;
    }
    out.directory = NormaliseTexturePath(directory);
    // One zeroed row per detail level, so whatever the file omits means no drop.
    out.drops.assign(static_cast<size_t>(levelCount), TextureConfig::DropRow{});
    if (!state.PushTable("maxDropLevels"))
    {
        return true;
    }
    // The file groups drops by type and then level, while memory holds level and then type: the
    // third value of the first type's table lands in drops[2][0]. Lua tables count from 1, hence
    // type + 1.
    for (int32_t type = 0; type < TextureConfig::kTypeCount; ++type)
    {
        if (!state.PushTable(type + 1))
        {
            continue;
        }
        int32_t level = 0;
        // Stops at levelCount, so surplus values cannot write past the rows. A value that is not a
        // number still uses up its level.
        for (auto it = state.IterateBegin(); it != state.IterateEnd() && level < levelCount;
             ++it, ++level)
        {
            out.drops[static_cast<size_t>(level)][static_cast<size_t>(type)] =
                DropOfValue(state, it);
        }
        state.PopTable();
    }
    state.PopTable();
    return true;
}
}  // namespace

bool TextureConfig::ReadFile(const std::string& path)
{
    Velloc state("textureconfig");
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        entries.clear();
        currentLevel = levelCount - 1;
        return false;
    }
    entries.clear();
    int count = 0;
    if (!VellocGetInt(state, "MipLevels_NumConfig", count))
    {
        return false;
    }
    // Checked before the count is stored, because it later sizes every entry's rows.
    if (count < 0 || count > kMaxLevelCount)
    {
        // Not a level count we can hold: read as if it were missing.
        return false;
    }
    levelCount = count;
    if (state.PushTable("MipLevels"))
    {
        for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
        {
            if (!state.PushTable(it))
            {
                continue;
            }
            DirectoryEntry entry;
            if (ReadDirectoryEntry(state, levelCount, entry))
            {
                // File order is kept, and it decides which rule wins in FindRule.
                entries.push_back(std::move(entry));
            }
            state.PopTable();
        }
        state.PopTable();
    }
    currentLevel = levelCount - 1;
    return true;
}

// The upper limit is applied before the lower one, so the result is never negative even with no
// levels: with levelCount 3, setting 5 gives 2; with levelCount 0, -1 is raised to 0 and
// MipDropForName's size check then returns 0.
void TextureConfig::ApplyDetailSetting(int32_t setting)
{
    int32_t level = setting == -1 ? kDefaultDetail : setting;
    if (level > levelCount - 1)
    {
        level = levelCount - 1;
    }
    if (level < 0)
    {
        level = 0;
    }
    currentLevel = level;
}

const TextureConfig::DirectoryEntry* TextureConfig::FindRule(std::string_view normalisedName) const
{
    for (const DirectoryEntry& entry : entries)
    {
        // Matches the directory anywhere in the name, not just at the start. The first hit wins,
        // so a narrower directory must be listed before a broader one that contains it.
        if (normalisedName.find(entry.directory) != std::string_view::npos)
        {
            return &entry;
        }
    }
    return nullptr;
}

void CreateTextureConfig(const char* dataRoot)
{
    DestroyTextureConfig();
    auto config = std::make_unique<TextureConfig>();
    const std::string root = dataRoot != nullptr ? dataRoot : "";
    // Joined so that an alias-only root gives "Data:config\textureConfig.lua".
    config->ReadFile(fs::AppendPath(root, "config\\textureConfig.lua"));
    auto callback = std::make_unique<configChangeCB>(config.get());
    if (SystemConfig::IsInitialized())
    {
        g_module.callbackId = SystemConfig::Instance().RegisterCallback(
            callback.get(), {Dictionary::Instance().GetKey(kDetailKey)});
    }
    // Applies the present setting at once, replacing the last level that ReadFile selected.
    callback->OnSettingChanged(Dictionary::Key(), -1, -1);
    // Moving the unique_ptr leaves the object at the same address, so the callback's raw pointer
    // stays valid.
    g_module.config = std::move(config);
    g_module.callback = std::move(callback);
}

void DestroyTextureConfig()
{
    // Unregisters before the callback is freed, so SystemConfig is not left holding a dead
    // callback. Calling this with nothing created does no harm.
    if (g_module.callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(g_module.callbackId);
    }
    g_module.callbackId = -1;
    g_module.callback.reset();
    g_module.config.reset();
}

TextureConfig* GetTextureConfig()
{
    return g_module.config.get();
}

void SetMipDropOverride(int32_t value)
{
    if (g_module.config != nullptr)
    {
        g_module.config->mipDropOverride = value;
    }
}

// Applied to rule directories and looked-up names alike, since FindRule compares them as plain
// text.
std::string NormaliseTexturePath(std::string_view path)
{
    std::string normalised = fs::ToLowerAscii(path);
    fs::BracketConvert(normalised);
    return normalised;
}

int32_t TextureTypeForName(std::string_view name)
{
    // The position in this list is the type number, and so the column in a drop row; reordering it
    // would select other drops.
    static constexpr const char* kSuffixes[TextureConfig::kTypeOther] = {"dif", "emi", "nrm",
                                                                         "spc", "ocl", "tem"};
    if (name.size() >= 5)
    {
        const std::string_view tail = name.substr(name.size() - 3);
        for (int32_t type = 0; type < TextureConfig::kTypeOther; ++type)
        {
            if (tail == kSuffixes[type])
            {
                return type;
            }
        }
    }
    return TextureConfig::kTypeOther;
}

int32_t MipDropForName(std::string_view name, int32_t textureType, const TextureConfig* config)
{
    if (config == nullptr)
    {
        return 0;
    }
    // Any negative override means none is set; 0 is a real override that turns dropping off
    // whatever the rules say.
    if (config->mipDropOverride >= 0)
    {
        return config->mipDropOverride;
    }
    // An out-of-range type asks for detection from the suffix. It uses the full name, as the cut
    // below could remove the ending.
    if (textureType < 0 || textureType >= TextureConfig::kTypeCount)
    {
        textureType = TextureTypeForName(name);
    }
    const std::string normalised =
        NormaliseTexturePath(name.substr(0, std::min(name.size(), TextureConfig::kMaxNameLength)));
    const TextureConfig::DirectoryEntry* entry = config->FindRule(normalised);
    // The level is checked against this entry's own rows, which also covers a file that declares
    // zero levels.
    if (entry == nullptr || config->currentLevel < 0 ||
        static_cast<size_t>(config->currentLevel) >= entry->drops.size())
    {
        return 0;
    }
    return entry
        ->drops[static_cast<size_t>(config->currentLevel)][static_cast<size_t>(textureType)];
}
}  // namespace ra

#pragma once

// The texture configuration: how many top mip levels to drop from a texture, by the
// directory its name lies in, its type (from the name's suffix) and the texture-detail level
// in use. Read from "<data root>/config/textureConfig.lua" (format in
// docs/formats/textureconfig.md) when the render-animation module starts; the level follows
// the setting "textureDetail"; the front end forces every drop to 0 while it is loaded.
// Main thread; no lock.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ra
{
class TextureConfig
{
public:
    // Texture types by name suffix; kTypeOther for a name with none of them.
    enum TextureType : int32_t
    {
        kTypeDiffuse = 0,    // "_dif"
        kTypeEmissive = 1,   // "_emi"
        kTypeNormal = 2,     // "_nrm"
        kTypeSpecular = 3,   // "_spc"
        kTypeOcclusion = 4,  // "_ocl"
        kTypeTeam = 5,       // "_tem"
        kTypeOther = 6,
    };
    static constexpr int32_t kTypeCount = 7;
    static constexpr int32_t kMaxDrop = 12;  // a drop this large means "never load"
    static constexpr size_t kMaxDirectoryLength = 259;
    static constexpr size_t kMaxNameLength = 1023;  // of a name matched against directories
    static constexpr int32_t kMaxLevelCount = 64;   // level counts above are refused
    static constexpr int32_t kDefaultDetail = 3;    // the detail level when none is set

    using DropRow = std::array<int32_t, kTypeCount>;  // drop by texture type
    struct DirectoryEntry
    {
        std::string directory;       // lower-cased and bracket-converted
        std::vector<DropRow> drops;  // one row per level
    };

    // Reads the configuration file (replacing the entries); see the format notes. A missing
    // file or level count leaves no entries. Returns whether the level count was read.
    bool ReadFile(const std::string& path);
    // Selects the level for a "textureDetail" value (-1: unset), within 0..levelCount - 1.
    void ApplyDetailSetting(int32_t setting);
    // The first entry whose directory occurs in the normalised name; null when none does.
    const DirectoryEntry* FindRule(std::string_view normalisedName) const;

    int32_t mipDropOverride = -1;  // 0 or more: the drop of every texture
    int32_t currentLevel = 0;
    int32_t levelCount = 0;
    std::vector<DirectoryEntry> entries;
};

// The module's configuration: CreateTextureConfig makes a new one for the data root (reading
// its file, following "textureDetail" when the settings store runs) and destroys the old one;
// DestroyTextureConfig removes it. Null when none exists.
void CreateTextureConfig(const char* dataRoot);
void DestroyTextureConfig();
TextureConfig* GetTextureConfig();
// The front end sets 0 while it is loaded and -1 when it unloads; nothing without a
// configuration.
void SetMipDropOverride(int32_t value);

// The lower-casing, separator-normalising conversion applied to directories and names.
std::string NormaliseTexturePath(std::string_view path);
// The type of a name by its suffix (the underscore is not compared).
int32_t TextureTypeForName(std::string_view name);
// The drop for a name: the override when set, else the first matching directory's drop for the
// current level and the type (-1: from the name's suffix); 0 without a configuration or match.
int32_t MipDropForName(std::string_view name, int32_t textureType, const TextureConfig* config);
}  // namespace ra

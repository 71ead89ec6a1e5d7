#pragma once

// What fxmake works with: the effect classes registered, a type pool published, and the effects
// of one folder by name, so that an effect naming another by reference finds it there. Sources
// are Lua files defining the global table "effect": its "class" names the effect class, its list
// entries are the property tables of that class; the effect is named after its file. One
// workshop per process (the reference lookup is process-wide).
//
// Given a data folder (the folder whose "art/fx" holds the effects), the workshop runs the
// effect manager over it as the game does (the null render device, the effects root
// "Data:ART\FX\", the texture pack), so that the textures shaders name are found there and
// their paths kept in the files; a texture that is not there is an error. Without one (or
// when the manager does not start there) textures are not looked up.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/fx/fxbase.h"
#include "shared/fx/fxtype.h"

namespace fxmake
{
// What reading one effect file found.
struct CheckedEffect
{
    std::string name;       // the file's stem
    std::string className;  // "" when refused
    int32_t typeId = 0;
    bool refused = true;
};

class EffectWorkshop
{
public:
    explicit EffectWorkshop(const std::filesystem::path& dataFolder = {});
    ~EffectWorkshop();
    EffectWorkshop(const EffectWorkshop&) = delete;
    EffectWorkshop& operator=(const EffectWorkshop&) = delete;

    // The bytes of the ".bfx" file made of a Lua source (references are built from the sources
    // beside it); false with the reason in error.
    bool Make(const std::filesystem::path& source, std::vector<uint8_t>& bytes, std::string& error);
    // Reads an effect file back (references are read from the files beside it).
    CheckedEffect Check(const std::filesystem::path& file);
    // Reads an effect file and writes it again; false when it is refused.
    bool Rewrite(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                 std::string& error);

    // Whether the effect manager runs, so that textures are looked up.
    bool FindsTextures() const { return m_ownsManager; }
    // The data folder of an effects folder "<data>/art/fx" (its grandparent).
    static std::filesystem::path DataFolderOf(const std::filesystem::path& effectsFolder);

    // The files of a folder with the extension (".lua", ".bfx"), sorted by name.
    static std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& folder,
                                                         const char* extension);

private:
    enum class Mode
    {
        Build,
        Read,
    };
    static FXNodeObject* Lookup(const char* name);
    FXBase* Find(const std::string& name);
    FXPtr<FXBase> BuildFromLua(const std::filesystem::path& source, std::string& error);
    FXPtr<FXBase> ReadFile(const std::filesystem::path& file, std::string& error);
    void Begin(Mode mode, const std::filesystem::path& folder);
    void StartManager(const std::filesystem::path& dataFolder);
    // A texture named by what was just made or read is missing: a problem.
    void NoteMissingTextures(const std::string& file, const FXBase* made);

    FXTypeMemory m_types;
    Mode m_mode = Mode::Build;
    std::filesystem::path m_folder;
    std::map<std::string, FXPtr<FXBase>> m_loaded;
    std::set<std::string> m_building;
    std::vector<std::string> m_problems;
    bool m_ownsDevice = false;
    bool m_ownsManager = false;
    bool m_ownsAlias = false;
};
}  // namespace fxmake

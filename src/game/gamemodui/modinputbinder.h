#pragma once

// The key bindings of the in-game UI: binding names (the HUD's "retreat", "select_all", ...)
// mapped to key combinations read from a Lua file, and a second table of grid keys used in
// place of the first while the "GridKeys" setting is on. The user's file
// "settings:keydefaults.lua" wins over the shipped "data:config/TaskBar/keydefaults.lua"; a
// user file older than the shipped one is set aside as a backup so the new defaults apply.
// The file format is described in docs/formats/keybindings.md.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/platform/input.h"
#include "engine/platform/time.h"

class ModInputBinder
{
public:
    static constexpr const char* kUserFile = "settings:keydefaults.lua";
    static constexpr const char* kDefaultsFile = "data:config/TaskBar/keydefaults.lua";
    static constexpr const char* kReferenceFile = "settings:_keydefaults.lua";
    static constexpr size_t kMaxComboNameLength = 127;    // a combination name longer is cut
    static constexpr size_t kMaxDisplayNameLength = 256;  // wide characters of a display name
    static constexpr int32_t kMaxBackupTries = 100;

    // One binding: its combination (an empty one, key count 0, when unbound) and the name
    // shown for it.
    struct KeyBinding
    {
        Plat::Input::ComboKey combo = EmptyCombo();
        std::u16string displayName;

        bool IsBound() const { return combo.keyCount > 0 && !combo.IsEmpty(); }
    };
    using KeyTable = std::unordered_map<std::string, KeyBinding>;

    ModInputBinder() = default;

    // Sets an outdated user file aside, refreshes the reference copy of the shipped file, then
    // reads the user's file or, when that is missing or unusable, the shipped one. True when
    // one of them was read; otherwise no binding is known.
    bool LoadKeyBindings();

    // Reads one key file (Lua in data mode) in place of the current tables. A file that does
    // not load, has no "bindings" table or binds nothing usable leaves the tables as they were
    // and returns false.
    bool LoadKeyFile(const std::string& path);
    // The same for text in memory; `chunkName` names it in errors.
    bool LoadKeyText(std::string_view text, const char* chunkName);

    // The binding of a name: the grid table first while grid keys are on, then the main table.
    // A null or empty name leaves `out` as it was; otherwise `out` is reset first and filled on
    // a hit.
    bool FindKey(const char* name, KeyBinding& out) const;

    void SetGridKeys(bool on) { m_gridKeys = on; }
    bool GetGridKeys() const { return m_gridKeys; }

    const KeyTable& GetKeys() const { return m_keys; }
    const KeyTable& GetGridTable() const { return m_gridTable; }

    // The binding name of a grid slot: key type 0 "AB_key_<n>" (7), 1 "UU_key_<n>" (4),
    // 2 "HU_Row<r>_Col<c>" (4 rows of 3), 3 "UC_Row<r>_Col<c>" (3 rows of 6). Null, with a
    // trace naming `traceValue` and the index, for an index or key type outside those.
    static const char* GetGridKeyName(int32_t index, int32_t keyType, int32_t traceValue);

    static Plat::Input::ComboKey EmptyCombo();

    // Copies a file through the file system's streams. The target is written as a temporary
    // file beside it and renamed over it only when the whole copy succeeded.
    static bool CopyKeyFile(const std::string& from, const std::string& to);
    // The backup name for `file` at `when`; when that is taken, the first free one with a
    // number "-01".."-99" before ".lua". Empty, with a trace, when all of them are taken.
    static std::string MakeBackupName(const std::string& file, const Plat::Time::DateTime& when);
    // A file's modification time as a count; 0 for a missing file or one inside an archive.
    static int64_t GetFileTime(const std::string& path);

private:
    bool LoadFromState(class Velloc& state, const char* source);

    KeyTable m_keys;
    KeyTable m_gridTable;
    bool m_gridKeys = false;
};

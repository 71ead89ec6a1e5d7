#pragma once

// The settings store: integer settings by Dictionary::Key, with change callbacks. An unset
// setting reads as -1, and storing -1 unsets it.
//
// Callbacks are registered for a list of keys or for every key. A callback runs only when a
// value really changes (not when the same value is stored again), with the key, the old and
// the new value. The store's lock is held while callbacks run, so a callback may read and
// store settings and register or unregister callbacks (itself included) on the same thread;
// a callback removed during a notification is not called afterwards, one added during a
// notification is first called for the next change. Notifications nested deeper than
// kMaxNotifyDepth (a callback that keeps changing settings) are dropped with a trace.
//
// Settings file ("settings:configuration.lua"): a Lua table assignment, read back by a strict
// parser for exactly this shape (no Lua is run):
//
//   -- comments start with two dashes and run to the end of the line
//   Settings =
//   {
//       MasterVolume = 200,
//       ["Name that is no identifier"] = -3,
//   }
//
// Names are Lua identifiers (not keywords) or double-quoted strings in brackets with the
// escapes \\ and \"; values are decimal 32-bit integers; entries are separated by ',' or ';'
// (one after the last entry is allowed). Save writes the set settings sorted by name.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/util/dictionary.h"

class SystemConfig
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) = 0;
    };

    struct Setting
    {
        Dictionary::Key key;
        int32_t value = -1;
    };

    static constexpr int32_t kUnset = -1;
    static constexpr int kMaxNotifyDepth = 16;
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxFileEntries = 16384;
    static constexpr size_t kMaxNameLength = 255;

    // The process-wide store.
    static void Initialize();
    static void Shutdown();
    static bool IsInitialized();
    static SystemConfig& Instance();  // fatal stop before Initialize

    SystemConfig();
    ~SystemConfig();
    SystemConfig(const SystemConfig&) = delete;
    SystemConfig& operator=(const SystemConfig&) = delete;

    // Settings. Storing to the invalid key does nothing and returns false.
    int32_t GetSetting(Dictionary::Key key) const;
    bool SetSetting(Dictionary::Key key, int32_t value);
    // Stores the whole list first, then notifies each changed key once, in list order, with
    // its value before the call and after it (for a key listed twice the last value counts).
    void SetSetting(std::span<const Setting> settings);
    void SetSetting(std::initializer_list<Setting> settings);
    // Every set setting, sorted by name.
    std::vector<Setting> GetAllSettings() const;

    // Callbacks (not owned). Ids are positive; -1 for a null callback.
    int RegisterCallback(Callback* callback, std::span<const Dictionary::Key> keys);
    int RegisterCallback(Callback* callback, std::initializer_list<Dictionary::Key> keys);
    int RegisterGlobalCallback(Callback* callback);
    bool UnregisterCallback(int id);

    // The settings file. Load stores the file's settings (as one SetSetting list; settings
    // the file does not name keep their values) and returns true; a missing or malformed file
    // changes nothing and returns false, with the reason in GetLastError.
    bool Load(const std::string& path);
    bool LoadFromText(std::string_view text, const char* sourceName);
    bool Save(const std::string& path);
    std::string ToText() const;
    std::string GetLastError() const;

private:
    struct Registration
    {
        int id = 0;
        Callback* callback = nullptr;
        bool global = false;
        std::vector<Dictionary::Key> keys;
    };

    void Notify(Dictionary::Key key, int32_t oldValue, int32_t newValue);

    // Guards everything below; recursive so that callbacks may call back in.
    mutable Plat::RecursiveMutex m_mutex;
    std::unordered_map<Dictionary::Key, int32_t> m_values;
    std::vector<Registration> m_registrations;
    int m_nextId = 1;
    int m_notifyDepth = 0;
    std::string m_lastError;
};

#pragma once

// The global actions: every ".action" file under the action folder ("DATA:Art\Actions\"),
// named by its path relative to the folder, lower-cased, without extension. One database at a
// time (Create/Instance/Destroy); made by the start-up step "Command DB" after the command
// blueprint database. Lookups may come from several threads (shared lock, upgraded by release
// and exclusive retake); Load, Reload and ReloadOne take it exclusive. A name asked for and not
// found is remembered and logged "Content Missing!" once. Headless there is no file-change
// notification: Reload runs from the console.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tessar/rwlock.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"

namespace dca
{
class Context;
class Data;

class ActionDatabase
{
public:
    // Creates the database for the folder and loads it; false (nothing made) when one exists
    // or loading failed. `watch` registers for file-change notification where the platform has
    // one (headless: none).
    static bool Create(const char* folder, bool watch);
    // Null outside Create and Destroy.
    static ActionDatabase* Instance();
    // Traces "ActionDatabase : [%d] global actions, [%d] failed actions." and deletes it.
    static void Destroy();

    // Every ".action" of the folder (recursive); an unreadable file is logged as missing
    // content and skipped. True.
    bool Load();
    // Empties the actions and loads again.
    bool Reload();
    // Reloads one file whose action exists; false for new files and failed loads.
    bool ReloadOne(const char* path);
    // The file-change callback: ReloadOne, traced on failure.
    void OnFileChanged(const char* path);

    bool StartAction(Key name, Context& context, Data* data, float startDelay);
    // PrecacheAll with the source "ActionDatabase::Instance()".
    bool Precache();

    const std::string& GetFolder() const { return m_folder; }
    size_t GetActionCount() const;
    // The files Load read (the presentation line's "from N files").
    size_t GetFileCount() const;
    size_t GetFailedCount() const;
    // Whether the name is held (shared lock).
    bool HasAction(Key name) const;

private:
    explicit ActionDatabase(std::string folder);
    ~ActionDatabase();
    // The action name of a path below the folder; false when it is not below it.
    bool NameOfPath(const char* path, Key& out) const;
    enum class FileResult
    {
        Read,
        Missing,     // did not open
        Unreadable,  // opened, but is no action
    };
    FileResult LoadActionFile(const std::string& path, Action& out) const;
    // Load's work, under the exclusive lock: the folder's actions into `into`.
    void LoadLocked(ActionContainer& into);

    std::string m_folder;
    ActionContainer m_actions;
    // Actions replaced by Reload (when changed) and ReloadOne: running instances may still
    // point at them.
    std::vector<std::unique_ptr<Action>> m_retired;
    std::vector<Key> m_failed;  // by KeyTextLess, unique
    size_t m_fileCount = 0;
    mutable Tessar::RWLock m_lock;
};
}  // namespace dca

/*
 * Loads a folder's action files into one container and starts actions from it by name, behind a
 * readers-writer lock. A file's path gives its action's name, worked out by NameOfPath for the
 * bulk load and the single reload alike. StartAction looks the action up under the shared lock,
 * takes the lock exclusively only after a miss, and starts the instance with no lock held. That
 * works because a reload moves replaced actions to m_retired, where they stay until the database
 * is deleted.
 */
#include "shared/dataconditionaction/dcaactiondatabase.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "shared/dataconditionaction/dcaactionchunk.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/dataconditionaction/dcadata.h"

namespace dca
{
namespace
{
constexpr int kContentActions = 6;
constexpr size_t kMaxPathLength = 260;

std::atomic<ActionDatabase*> g_instance{nullptr};
std::mutex g_instanceMutex;  // guards Create and Destroy

// Needs the list sorted by KeyTextLess, which StartAction keeps up by inserting at the lower
// bound.
bool IsFailed(const std::vector<Key>& failed, Key name)
{
    return std::binary_search(failed.begin(), failed.end(), name, KeyTextLess);
}

// Action names are the files' paths in lower case: a name asked in any case finds its action.
int32_t FindAnyCase(const ActionContainer& actions, Key name)
{
    // The spelling as given is tried first, which spares a name already in lower case the string
    // copy. "Fx\Boom" misses here, folds to "fx\boom" and is searched again; a missing "fx\boom"
    // does not change in folding, so the second search is left out.
    const int32_t index = actions.Find(name);
    if (index >= 0)
    {
        return index;
    }
    std::string lower = GetString(name);
    bool changed = false;
    for (char& c : lower)
    {
        const char folded = fs::ToLowerAscii(c);
        changed = changed || folded != c;
        c = folded;
    }
    return changed ? actions.Find(GetKey(lower)) : -1;
}
}  // namespace

bool ActionDatabase::Create(const char* folder, bool /*watch*/)
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_instance.load() != nullptr || folder == nullptr)
    {
        return false;
    }
    // There is no file-change notification headless: `watch` is accepted and Reload runs
    // from the console instead.
    auto* database = new ActionDatabase(folder);
    // Loading comes before the store below, so Instance never hands out a database whose first
    // load is still running.
    if (!database->Load())
    {
        delete database;
        return false;
    }
    g_instance.store(database);
    return true;
}

ActionDatabase* ActionDatabase::Instance()
{
    return g_instance.load();
}

void ActionDatabase::Destroy()
{
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    // Cleared before the delete, so that later Instance calls get null. Callers must be finished
    // with a pointer fetched earlier, as g_instanceMutex does not cover its use.
    ActionDatabase* database = g_instance.exchange(nullptr);
    if (database == nullptr)
    {
        return;
    }
    dbTracef("ActionDatabase : [%d] global actions, [%d] failed actions.",
             static_cast<int32_t>(database->m_actions.GetCount()),
             static_cast<int32_t>(database->m_failed.size()));
    delete database;
}

ActionDatabase::ActionDatabase(std::string folder) : m_folder(std::move(folder)) {}

ActionDatabase::~ActionDatabase() = default;

// Strips the folder and the extension and lower-cases the rest: with the folder
// "DATA:Art\Actions\", the path "DATA:Art\Actions\Fx\Boom.action" leaves "fx\boom" for
// BracketConvert. `out` is written only on success.
bool ActionDatabase::NameOfPath(const char* path, Key& out) const
{
    if (path == nullptr)
    {
        return false;
    }
    std::string folder = m_folder;
    std::string name = path;
    fs::Canonicalize(folder);
    fs::Canonicalize(name);
    // The folder is matched without regard to case. A path no longer than the folder is turned
    // away first, since nothing would be left of it for a name.
    if (name.size() <= folder.size() ||
        !fs::EqualsNoCase(std::string_view(name).substr(0, folder.size()), folder))
    {
        return false;
    }
    name.erase(0, folder.size());
    fs::SetExtension(name, nullptr);
    if (name.empty() || name.size() >= kMaxPathLength)
    {
        return false;
    }
    for (char& c : name)
    {
        c = fs::ToLowerAscii(c);
    }
    fs::BracketConvert(name);
    out = GetKey(name);
    return true;
}

ActionDatabase::FileResult ActionDatabase::LoadActionFile(const std::string& path,
                                                          Action& out) const
{
    Key name;
    if (!NameOfPath(path.c_str(), name))
    {
        return FileResult::Missing;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        return FileResult::Missing;
    }
    try
    {
        fs::Chunky chunky(stream);
        Action action;
        ReadActionChunk(chunky, action);
        // The path decides the name: whatever the file stores is overwritten, so a copied or
        // renamed file is found under its new path.
        action.name = name;
        out = std::move(action);
        return FileResult::Read;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return FileResult::Unreadable;
    }
}

// The caller must hold m_lock exclusively, since m_fileCount is rewritten here. A file that fails
// is logged and costs only its own action; the count covers just the files that were read.
void ActionDatabase::LoadLocked(ActionContainer& into)
{
    m_fileCount = 0;
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(m_folder + "*.action", true);
    for (const std::string& path : files.GetFullPaths())
    {
        Action action;
        switch (LoadActionFile(path, action))
        {
            case FileResult::Read:
                into.m_actions.push_back(std::make_unique<Action>(std::move(action)));
                ++m_fileCount;
                break;
            case FileResult::Missing:
                dbContent::LogMessage(dbContent::MT_Note, kContentActions, path.c_str(),
                                      "Content Missing!");
                break;
            case FileResult::Unreadable:
                dbContent::LogMessage(dbContent::MT_Note, kContentActions, path.c_str(),
                                      "Action file [%s] could not be read.", path.c_str());
                break;
        }
    }
}

bool ActionDatabase::Load()
{
    Tessar::RWLock::WriteGuard guard(m_lock);
    LoadLocked(m_actions);
    return true;
}

bool ActionDatabase::Reload()
{
    Tessar::RWLock::WriteGuard guard(m_lock);
    // The new set is built apart from the old one, so that the two can be compared action by
    // action.
    ActionContainer fresh;
    LoadLocked(fresh);
    // An action that reads back the same keeps its object; the others are retired, since
    // running instances may still point at them.
    for (std::unique_ptr<Action>& action : fresh.m_actions)
    {
        // Say the old set is A, B, D and the folder now gives A unchanged, B edited and C. A's old
        // object moves into the fresh list, C comes in new, and the old B and D are left over for
        // m_retired.
        const int32_t index = m_actions.Find(action->name);
        if (index >= 0 && *m_actions.m_actions[static_cast<size_t>(index)] == *action)
        {
            action = std::move(m_actions.m_actions[static_cast<size_t>(index)]);
            // The emptied slot has to go at once: a null left in the list would be dereferenced by
            // the next Find.
            m_actions.m_actions.erase(m_actions.m_actions.begin() + index);
        }
    }
    for (std::unique_ptr<Action>& action : m_actions.m_actions)
    {
        m_retired.push_back(std::move(action));
    }
    m_actions = std::move(fresh);
    return true;
}

bool ActionDatabase::ReloadOne(const char* path)
{
    Tessar::RWLock::WriteGuard guard(m_lock);
    Key name;
    if (!NameOfPath(path, name))
    {
        return false;
    }
    // The exact search is enough here, as NameOfPath has already lower-cased the name.
    const int32_t index = m_actions.Find(name);
    if (index < 0)
    {
        return false;  // a new file: only existing actions are reloaded
    }
    auto action = std::make_unique<Action>();
    if (LoadActionFile(path, *action) != FileResult::Read)
    {
        return false;
    }
    // The result does not decide anything: the new action takes the slot even when one of its
    // commands fails to precache.
    PrecacheAction(*action, path);
    std::unique_ptr<Action>& slot = m_actions.m_actions[static_cast<size_t>(index)];
    // Retired before the slot is overwritten; assigning directly would delete the old action under
    // instances still running it.
    m_retired.push_back(std::move(slot));
    slot = std::move(action);
    dbTracef("dca::ActionDatabase -- Action '%s' Automatically Reloaded.", path);
    return true;
}

void ActionDatabase::OnFileChanged(const char* path)
{
    if (!ReloadOne(path))
    {
        dbTracef("dca::ActionDatabase -- Failed to  Automatically Reload Action '%s'.",
                 path != nullptr ? path : "");
    }
}

bool ActionDatabase::StartAction(Key name, Context& context, Data* data, float startDelay)
{
    if (!name.IsValid())
    {
        return false;
    }
    const Action* action = nullptr;
    m_lock.ReadLock();
    // A name already known to be missing ends here, without the linear search or the exclusive
    // lock.
    if (IsFailed(m_failed, name))
    {
        m_lock.ReadUnlock();
        return false;
    }
    int32_t index = FindAnyCase(m_actions, name);
    if (index >= 0)
    {
        action = &m_actions.Get(index);
    }
    m_lock.ReadUnlock();
    if (action == nullptr)
    {
        // Not there: look again under the exclusive lock, and remember the name as missing.
        Tessar::RWLock::WriteGuard guard(m_lock);
        // Searched afresh, because a reload on another thread may have changed the list between
        // the two locks.
        index = FindAnyCase(m_actions, name);
        if (index >= 0)
        {
            action = &m_actions.Get(index);
        }
        else
        {
            const auto at = std::lower_bound(m_failed.begin(), m_failed.end(), name, KeyTextLess);
            // Another thread may have recorded the same miss between the two locks. Returning here
            // keeps m_failed unique and the message to one per name.
            if (at != m_failed.end() && !KeyTextLess(name, *at))
            {
                return false;
            }
            m_failed.insert(at, name);
            const std::string file = m_folder + GetString(name) + ".action";
            dbContent::LogMessage(dbContent::MT_Note, kContentActions, file.c_str(),
                                  "Content Missing!");
            return false;
        }
    }
    // Started outside the lock; a reload keeps the replaced action alive.
    context.StartActionInstance(*action, data, startDelay);
    return true;
}

// The shared lock is held for the whole pass, so reloads wait until every action is done.
bool ActionDatabase::Precache()
{
    Tessar::RWLock::ReadGuard guard(m_lock);
    return m_actions.PrecacheAll("ActionDatabase::Instance()");
}

size_t ActionDatabase::GetActionCount() const
{
    Tessar::RWLock::ReadGuard guard(m_lock);
    return m_actions.GetCount();
}

size_t ActionDatabase::GetFileCount() const
{
    Tessar::RWLock::ReadGuard guard(m_lock);
    return m_fileCount;
}

size_t ActionDatabase::GetFailedCount() const
{
    Tessar::RWLock::ReadGuard guard(m_lock);
    return m_failed.size();
}

// A miss is not recorded here: asking neither logs nor adds to m_failed, unlike StartAction.
bool ActionDatabase::HasAction(Key name) const
{
    Tessar::RWLock::ReadGuard guard(m_lock);
    return FindAnyCase(m_actions, name) >= 0;
}
}  // namespace dca

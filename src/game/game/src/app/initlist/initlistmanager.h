#pragma once

// A named, ordered list of initialisation steps. Entries load in registration order, one
// Load call per step (or all at once), and unload in reverse order. The first entry that
// fails ends the list's loading: later entries are not loaded, and the list reports Failed
// until it is unloaded. Progress is the loaded share of the entries' weights.
//
// Unload undoes every entry that loaded, and the entry that was part-way (Pending) when the
// list stopped; the entry that failed cleaned up after itself and is not unloaded. A list can
// be loaded again after Unload.
//
// Not thread-safe: one thread at a time owns the list (a loader thread while it steps it).

#include <memory>
#include <string>
#include <vector>

#include "game/game/src/app/initlist/initlistentry.h"

namespace InitList
{
class Manager
{
public:
    enum State : int
    {
        kStateUnloaded = 0,
        kStateLoading = 1,  // part-way through loading
        kStateLoaded = 2,
        kStateFailed = 3,
    };

    explicit Manager(std::string name);
    // Destroys the entries without unloading them: unload the list first.
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Registration. Takes ownership. Refused (false) for a null entry, a weight that is
    // negative or not finite, or while the list is not unloaded.
    bool Register(std::unique_ptr<Entry> entry, const std::string& name, float weight);
    // Unloads the list when needed, then destroys its entries.
    void ClearRegister();

    // Loading and unloading
    void PreLoad();
    LoadResult Load();
    bool LoadAll();
    void Unload();

    // State and progress
    State GetState() const { return m_state; }
    float LoadProgress() const;
    const std::string& GetName() const { return m_name; }
    // Name of the entry that failed, "" when none did.
    const std::string& GetFailedEntryName() const;

    // The registered entries
    size_t GetEntryCount() const { return m_entries.size(); }
    const std::string& GetEntryName(size_t index) const { return m_entries[index].name; }
    float GetEntryWeight(size_t index) const { return m_entries[index].weight; }

private:
    enum class EntryState
    {
        kUnloaded,
        kPending,
        kLoaded,
        kFailed,
    };
    struct Registered
    {
        std::unique_ptr<Entry> entry;
        std::string name;
        float weight = 0.0f;
        EntryState state = EntryState::kUnloaded;
    };

    std::string m_name;
    std::vector<Registered> m_entries;
    size_t m_next = 0;  // the entry the next Load step works on
    State m_state = kStateUnloaded;
};
}  // namespace InitList

#pragma once

// The user interface's current selection as presentation code reads it, and the squad of the
// local player it names first. Presentation only: the selection differs from machine to
// machine, so simulation code never reads it (debug builds stop when it is read inside a
// simulation step). Main thread, but for the observers (below).

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class Squad;

// Told when the selection was replaced. It may be told on any thread that changes the
// selection, so it does no more than note the change (the speech manager sets a flag).
class Visual;

class INewSelectionObserver
{
public:
    // A visual entered (left) the selection or its active part; main thread only.
    virtual void OnVisualSelected(const Visual* /*visual*/) {}
    virtual void OnVisualDeselected(const Visual* /*visual*/) {}
    // The whole selection was replaced; `nonEmpty`: it holds something.
    virtual void OnSelectionReplaced(bool /*nonEmpty*/) {}
    // The active part of the selection was replaced; `nonEmpty`: it holds something.
    virtual void OnSelectionChanged(bool nonEmpty) = 0;
    virtual ~INewSelectionObserver() = default;
};

class LocalSelection
{
public:
    LocalSelection() = default;
    virtual ~LocalSelection() = default;
    LocalSelection(const LocalSelection&) = delete;
    LocalSelection& operator=(const LocalSelection&) = delete;

    // The selected squads' ids, first selected first; none by default (a headless match).
    virtual std::vector<uint32_t> GetSelectedSquadIDs() const { return {}; }
    // The selected entities' ids, and the number of selected units; none by default.
    virtual std::vector<uint32_t> GetSelectedEntityIDs() const { return {}; }
    virtual int32_t GetSelectedUnitCount() const { return 0; }

    // Observers, each with the value it attached with (the speech manager's is 'SPCM'). An
    // observer attached again keeps one place with the new value. An observer detaches before
    // it or the selection goes.
    void Attach(INewSelectionObserver* observer, uint32_t value);
    void Detach(INewSelectionObserver* observer);
    size_t GetObserverCount() const;
    // A selection calls this whenever its content is replaced: every observer is told, in the
    // order they attached.
    void NotifySelectionChanged(bool nonEmpty);

    static LocalSelection& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(LocalSelection* selection);

private:
    mutable std::mutex m_observersMutex;  // observers are told under it: they take no lock
    std::vector<std::pair<INewSelectionObserver*, uint32_t>> m_observers;
};

// The local player's squad whose id is the selection's first; null when the selection is
// empty, there is no local player, or the first id names no squad of the local player.
const Squad* GetFirstSelectedLocalSquad();

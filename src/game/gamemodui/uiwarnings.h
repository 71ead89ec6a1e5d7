#pragma once

// The named warnings scenario scripts raise while a match runs: victory-condition tickers,
// reminders and short general messages. Records are kept newest first; names compare without
// case and several records may share one (the general warnings, with the empty name, always
// do). Every change is recorded and reaches the observers at the start of the next Update, on
// the main thread, so the HUD's bindings learn of each creation, change and end one frame
// later.
//
// Threads: the scripts' calls come from the simulation's thread, Update and the observers'
// registration run on the main thread. Three recursive locks guard the warnings, the changes
// still to deliver and the observers; the warnings' lock is taken before the changes' one, and
// the observers are told under their own lock alone.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/platform/recursivemutex.h"

class UIWarnings
{
public:
    // How long a general warning stays, in seconds.
    static constexpr float kGeneralSeconds = 3.0f;

    struct Warning
    {
        std::string name;  // the empty name is the general warning
        LocString text;
        int32_t number = 0;
        float remaining = 0.0f;  // seconds; 0 stays until removed
    };

    // Told every change: the warning's new state; a record of empty text and number 0 whose
    // name is no longer in the set says the warning of that name is gone.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void OnWarningChanged(const Warning& warning) = 0;
    };

    UIWarnings() = default;
    UIWarnings(const UIWarnings&) = delete;
    UIWarnings& operator=(const UIWarnings&) = delete;

    // A copy goes to the front, and its change is recorded. The name is not checked: a script
    // asks Exists first.
    void Add(const Warning& warning);
    // A general warning of the text that ends after kGeneralSeconds.
    void ShowGeneral(const LocString& text);
    // Takes out the newest untimed record of the name (a timed one is left to run out); then the
    // change is the newest record left of that name, or the name's end. Nothing for a name that
    // has no untimed record.
    void Remove(std::string_view name);
    bool Exists(std::string_view name) const;
    // The newest record of the name; false when there is none.
    bool Find(std::string_view name, Warning& out) const;
    // The newest record of the name (timed or not) changes and its change is recorded; nothing
    // for an unknown name.
    void SetText(std::string_view name, const LocString& text);
    void SetTextAndNumber(std::string_view name, const LocString& text, int32_t number);

    // Registration order is delivery order; one observer registered twice is told twice.
    // Removing takes out its first entry.
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);

    // Once a frame on the main thread: delivers the changes recorded since the last call, then
    // ages the timed records by `seconds` (one that has no more time than that ends) and records
    // the change of each name that ended.
    void Update(float seconds);

    // For the HUD and tests: the records, newest first, and the changes waiting.
    std::vector<Warning> GetWarnings() const;
    size_t GetPendingChangeCount() const;

private:
    // The newest record of the name; end() when none. The warnings' lock is held.
    std::list<Warning>::iterator FindLocked(std::string_view name);
    std::list<Warning>::const_iterator FindLocked(std::string_view name) const;
    // Appends a copy to the changes (the warnings' lock is held by the callers that change).
    void RecordChange(const Warning& warning);
    // The newest record of the name, or the record of its end.
    Warning CurrentOrEnd(std::string_view name) const;

    mutable Plat::RecursiveMutex m_warningsLock;
    std::list<Warning> m_warnings;  // newest first
    mutable Plat::RecursiveMutex m_changesLock;
    std::list<Warning> m_changes;  // in recorded order
    mutable Plat::RecursiveMutex m_observersLock;
    std::list<Observer*> m_observers;  // registration order, not owned
};

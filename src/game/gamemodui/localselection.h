#pragma once

// The user interface's current selection as presentation code reads it, and the squad of the
// local player it names first. Presentation only: the selection differs from machine to
// machine, so simulation code never reads it (debug builds stop when it is read inside a
// simulation step). Main thread.

#include <cstdint>
#include <vector>

class Squad;

class LocalSelection
{
public:
    virtual ~LocalSelection() = default;
    // The selected squads' ids, first selected first; none by default (a headless match).
    virtual std::vector<uint32_t> GetSelectedSquadIDs() const { return {}; }

    static LocalSelection& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(LocalSelection* selection);
};

// The local player's squad whose id is the selection's first; null when the selection is
// empty, there is no local player, or the first id names no squad of the local player.
const Squad* GetFirstSelectedLocalSquad();

#pragma once

// Draws of a world's synchronised random stream counted by their four-letter id, for tests and
// tools that compare two runs tag by tag. While a tally is installed for a manager, every draw
// that manager's stream gives is counted under its id (draws refused while the stream is locked
// are not). One manager is tallied at a time; the tally is the caller's, and it is neither saved
// nor checksummed, so it never changes what the simulation computes.

#include <cstdint>
#include <map>
#include <vector>

class SimManager;

using RandomDrawTally = std::map<uint32_t, uint32_t>;

// Installs the tally for the manager (null: none); it replaces any tally installed before.
void SetRandomDrawTally(const SimManager& manager, RandomDrawTally* tally);

// The draws in the order they are made, each by its id, for a trace of a world's steps; installed
// and kept out of the simulation as the tally is, independently of it.
using RandomDrawTrace = std::vector<uint32_t>;

// Installs the trace for the manager (null: none); it replaces any trace installed before.
void SetRandomDrawTrace(const SimManager& manager, RandomDrawTrace* trace);

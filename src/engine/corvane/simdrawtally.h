#pragma once

// The draws of the synchronised random stream counted by their four-letter tag, for tests and
// tools that compare two runs draw kind by draw kind (the control log folds the tags in order
// into one checksum; this says which kinds differ). Nothing is counted unless a tally is
// installed; one at a time, installed and removed on the thread that steps the simulation.
// Refused draws (the stream locked) are not counted.

#include <cstdint>
#include <map>

class SimDrawTally
{
public:
    SimDrawTally() { s_installed = this; }
    ~SimDrawTally() { s_installed = nullptr; }
    SimDrawTally(const SimDrawTally&) = delete;
    SimDrawTally& operator=(const SimDrawTally&) = delete;

    static SimDrawTally* Installed() { return s_installed; }
    void Count(uint32_t tag) { ++m_counts[tag]; }
    // Draws by tag value, in tag order.
    const std::map<uint32_t, uint32_t>& GetCounts() const { return m_counts; }

private:
    static inline SimDrawTally* s_installed = nullptr;
    std::map<uint32_t, uint32_t> m_counts;
};

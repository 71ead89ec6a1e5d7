#pragma once

// One link of a unit's driver chain: it changes the drive state's speed, heading or position
// along the path and answers how the step goes on. The chain keeps the modules run once per step
// and those run in passes until the step's time is spent; the dynamics factory builds it from
// the blueprint.

#include <cstdint>
#include <memory>
#include <vector>

struct DriveState;

class DriverModule
{
public:
    // Drive results
    static constexpr int32_t kContinue = 1;
    static constexpr int32_t kPathEnd = 2;  // the path is finished (or the pass limit hit)
    static constexpr int32_t kBlocked = 3;  // no progress, or the way is barred
    static constexpr int32_t kTimeUsed = 4;

    virtual ~DriverModule() = default;
    virtual int32_t Drive(DriveState& state) = 0;
};

struct DriverModuleChain
{
    std::vector<std::shared_ptr<DriverModule>> start;
    std::vector<std::shared_ptr<DriverModule>> repeat;
};

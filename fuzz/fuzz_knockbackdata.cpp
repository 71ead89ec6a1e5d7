// Fuzz target: the knock-back order's custom data (the first byte the kind, the rest the
// record) read through the bounded reader and made fit for the knock-back state. A record that
// reads holds only what its bytes hold (no size is taken from them); once made fit every number
// is finite, no count is negative and both targets lie inside the world; packed again it reads
// back the same.
// Seeds: a good record, a short one, one a byte over, one with a NaN loft and one of another
// kind.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateknockback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr float kHalfWorld = 32.0f;

bool Inside(const Target& target)
{
    if (target.GetKind() != Target::TK_Position)
    {
        return true;
    }
    const Math::Vector3f p = target.GetPosition();
    return std::isfinite(p.y) && std::fabs(p.x) <= kHalfWorld && std::fabs(p.z) <= kHalfWorld;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > WorldCommand::kMaxCustomDataSize + 1)
    {
        return 0;
    }
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(2.0f * kHalfWorld, 2.0f * kHalfWorld);
    WorldCommand command(CMD_Knockback, WorldCommand::PT_Immediate, simtest::kPlayerA);
    if (!command.SetCustomDataRaw(data[0], data + 1, size - 1))
    {
        return 0;
    }
    KnockbackData read;
    if (!UnpackCustomData(command, read) || !StateKnockback::SanitiseKnockbackData(read))
    {
        return 0;
    }
    if (!std::isfinite(read.levitateAngle) || !std::isfinite(read.loft) || read.loft < 0.0f ||
        !std::isfinite(read.dominoStrength) || read.levitateTicks < 0 || read.flyTicks < 0 ||
        read.slideTicks < 0 || read.extraRagdollTicks < 0 || !Inside(read.flyTarget) ||
        !Inside(read.slideTarget))
    {
        __builtin_trap();
    }
    WorldCommand again(CMD_Knockback, WorldCommand::PT_Immediate, simtest::kPlayerA);
    KnockbackData reread;
    if (!PackCustomData(again, read) || !UnpackCustomData(again, reread) ||
        reread.flyTicks != read.flyTicks || reread.slideTicks != read.slideTicks ||
        reread.keepTargets != read.keepTargets ||
        reread.findPassableLanding != read.findPassableLanding ||
        reread.overridingPassType != read.overridingPassType)
    {
        __builtin_trap();
    }
    return 0;
}

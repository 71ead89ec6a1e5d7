/*
 * Reads, writes and compares the two floating-point control registers of the calling thread
 * through inline assembly. CheckAndRestore masks the current and the wanted values, compares them,
 * and rewrites both registers if either differs. The registers belong to a thread, so each thread
 * has to make the call for itself.
 */
#include "engine/platform/fpu.h"

#if !defined(__x86_64__)
#error "The floating-point state check supports x86-64 only"
#endif

namespace Plat::Fpu
{
namespace
{
constexpr uint32_t kWantedMxcsr = 0x1F80;
constexpr uint16_t kWantedX87Control = 0x007F;

constexpr uint32_t kMxcsrStatusFlags = 0x003F;  // IE DE ZE OE UE PE, sticky
// Leaves out the sticky flags: 0x1FA0, with PE raised, still compares equal to 0x1F80.
constexpr uint32_t kMxcsrCompared = 0xFFC0;     // DAZ, masks, rounding, FTZ
// A control word of 0x037F masks to 0x033F against the wanted 0x003F, so changed precision bits
// are noticed.
constexpr uint16_t kX87Compared = 0x0F3F;       // rounding, precision, masks

uint32_t ReadMxcsr()
{
    uint32_t value = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value));
    return value;
}

void WriteMxcsr(uint32_t value)
{
    __asm__ __volatile__("ldmxcsr %0" : : "m"(value));
}

uint16_t ReadX87Control()
{
    uint16_t value = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(value));
    return value;
}

void WriteX87Control(uint16_t value)
{
    __asm__ __volatile__("fldcw %0" : : "m"(value));
}
}  // namespace

State Read()
{
    State state;
    state.mxcsr = ReadMxcsr();
    state.x87Control = ReadX87Control();
    return state;
}

void Write(const State& state)
{
    WriteMxcsr(state.mxcsr);
    WriteX87Control(state.x87Control);
}

State Wanted()
{
    State state;
    state.mxcsr = kWantedMxcsr;
    state.x87Control = kWantedX87Control;
    return state;
}

void ClearStatus()
{
    // Masks and rounding are written back as they were read.
    WriteMxcsr(ReadMxcsr() & ~kMxcsrStatusFlags);
    __asm__ __volatile__("fnclex");
}

bool CheckAndRestore()
{
    const State current = Read();
    const State wanted = Wanted();
    const bool differs = (current.mxcsr & kMxcsrCompared) != (wanted.mxcsr & kMxcsrCompared) ||
                         (current.x87Control & kX87Compared) != (wanted.x87Control & kX87Compared);
    if (differs)
    {
        // This loads MXCSR whole, so its sticky flags are cleared too.
        Write(wanted);
    }
    return differs;
}
}  // namespace Plat::Fpu

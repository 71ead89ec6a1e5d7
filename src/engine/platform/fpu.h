#pragma once

// The floating-point state of the calling thread. The program wants:
//   MXCSR 0x1F80: round to nearest, every exception masked, no flush-to-zero, no
//                 denormals-are-zero;
//   x87 control word 0x007F: 24-bit precision, round to nearest, every exception masked.
// Compilers, drivers and libraries may change either behind the program's back, so the
// outer loop and the worker threads check and restore it. Nothing here traces.

#include <cstdint>

namespace Plat::Fpu
{
struct State
{
    uint32_t mxcsr = 0;
    uint16_t x87Control = 0;
};

State Read();
void Write(const State& state);
State Wanted();

// Clears the sticky exception flags of MXCSR and the x87 status word.
void ClearStatus();

// True, after restoring the wanted state, when rounding, flush-to-zero, denormals-are-zero,
// an exception mask or the x87 precision or rounding differed from it; false when the state
// was right. The sticky exception flags are not compared.
bool CheckAndRestore();
}  // namespace Plat::Fpu

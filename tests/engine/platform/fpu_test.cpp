/*
 * Checks that changes to the thread's SSE and x87 control state are noticed and undone. Each test
 * writes a state, calls CheckAndRestore, which returns true only if it had to repair something,
 * and reads the registers back.
 */
#include "engine/platform/fpu.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Puts the test thread's own state back whatever a test did to it.
class Fpu : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = Plat::Fpu::Read(); }
    void TearDown() override { Plat::Fpu::Write(m_saved); }

private:
    Plat::Fpu::State m_saved;
};

TEST_F(Fpu, WantedStateIsAlreadyRight)
{
    Plat::Fpu::Write(Plat::Fpu::Wanted());
    EXPECT_FALSE(Plat::Fpu::CheckAndRestore());
    const Plat::Fpu::State state = Plat::Fpu::Read();
    // The mask leaves out the six sticky exception flags in the low bits. What remains says all
    // exceptions masked, round to nearest, and denormals kept.
    EXPECT_EQ(state.mxcsr & 0xFFC0u, 0x1F80u);
    // Compares the exception masks, precision and rounding fields only: all masked, 24-bit
    // precision, round to nearest.
    EXPECT_EQ(state.x87Control & 0x0F3Fu, 0x003Fu);
}

TEST_F(Fpu, ChangedStateIsRestoredOnce)
{
    struct Case
    {
        const char* what;
        uint32_t mxcsr;
        uint16_t x87Control;
    };
    const Case cases[] = {
        {"x87 53-bit precision", 0x1F80, 0x027F}, {"x87 64-bit precision", 0x1F80, 0x037F},
        {"x87 round down", 0x1F80, 0x047F},       {"x87 zero-divide unmasked", 0x1F80, 0x007B},
        {"flush to zero", 0x9F80, 0x007F},        {"denormals are zero", 0x1FC0, 0x007F},
        {"round toward zero", 0x7F80, 0x007F},    {"invalid unmasked", 0x1F00, 0x007F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Plat::Fpu::Write({c.mxcsr, c.x87Control});
        EXPECT_TRUE(Plat::Fpu::CheckAndRestore());
        const Plat::Fpu::State state = Plat::Fpu::Read();
        EXPECT_EQ(state.mxcsr, 0x1F80u);
        EXPECT_EQ(state.x87Control & 0x0F3Fu, 0x003Fu);
        // The first call repaired the state, so a second one finds nothing to do.
        EXPECT_FALSE(Plat::Fpu::CheckAndRestore());
    }
}

TEST_F(Fpu, StickyFlagsAreNotAChangeAndClearStatusClearsThem)
{
    Plat::Fpu::Write(Plat::Fpu::Wanted());
    // Volatile keeps the division at run time; a folded constant would raise no flag.
    volatile float one = 1.0f;
    volatile float three = 3.0f;
    volatile float third = one / three;  // inexact
    (void)third;
    EXPECT_NE(Plat::Fpu::Read().mxcsr & 0x3Fu, 0u);
    EXPECT_FALSE(Plat::Fpu::CheckAndRestore());

    Plat::Fpu::ClearStatus();
    EXPECT_EQ(Plat::Fpu::Read().mxcsr & 0x3Fu, 0u);
    EXPECT_EQ(Plat::Fpu::Read().mxcsr & 0xFFC0u, 0x1F80u);
}
}  // namespace

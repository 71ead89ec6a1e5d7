#pragma once

// The scenario state's math: scenario scripts run inside the simulation on every machine, so
// what they compute must be the same bits everywhere. The C library's double functions are not
// correctly rounded and pick their variant by processor, and its rand() and the addresses that
// tostring shows differ between machines and between a run and its resume.
//
// The functions below use only + - * / and sqrt (which IEEE rounds exactly), a fixed argument
// reduction and fixed series, so they give the same bits on every machine; they are accurate
// to a few units in the last place for ordinary arguments (trigonometric ones lose accuracy
// beyond |x| of about a million, but stay deterministic).
//
// InstallScenarioMath puts them in place of the math library's functions (sin, cos, tan, asin,
// acos, atan, atan2, exp, log, log10, pow, sinh, cosh, tanh; the exact ones stay), replaces
// math.random and math.randomseed by draws from a VeskRandom, and tostring by one that shows
// a table, function, userdata or thread by its type only. The `^` operator of the Lua
// virtual machine is not reached by this and stays the C library's pow.

#include <cstdint>
#include <functional>

#include <lua.hpp>

#include "engine/util/random.h"

namespace VeskMath
{
double Sin(double x);
double Cos(double x);
double Tan(double x);
double Asin(double x);
double Acos(double x);
double Atan(double x);
double Atan2(double y, double x);
double Exp(double x);
double Log(double x);
double Log10(double x);
double Pow(double x, double y);
double Sinh(double x);
double Cosh(double x);
double Tanh(double x);
}  // namespace VeskMath

// The scenario scripts' random generator: seeded at its first draw from the match's seed (the
// world's random seed, read through `seedSource`), or by math.randomseed. Its whole state
// (seeded, seed, draw count) is saved with the scenario's rules.
class VeskRandom
{
public:
    explicit VeskRandom(std::function<uint32_t()> seedSource);

    // One draw of 32 bits.
    uint32_t Draw();
    void Seed(uint32_t seed);

    bool IsSeeded() const { return m_seeded; }
    uint32_t GetSeed() const { return m_generator.GetSeed(); }
    uint32_t GetIndex() const { return m_generator.GetIndex(); }
    // The saved state; `seeded` false leaves the generator to seed itself at its next draw.
    void Restore(bool seeded, uint32_t seed, uint32_t index);

private:
    std::function<uint32_t()> m_seedSource;
    Random m_generator{0};
    bool m_seeded = false;
};

// The scenario state's math table and tostring as above; `random` outlives the state.
void InstallScenarioMath(lua_State* state, VeskRandom& random);

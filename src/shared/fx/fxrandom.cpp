/*
 * Hands every caller the same function-local static, so draws advance one sequence.
 */
#include "shared/fx/fxrandom.h"

Random& FXRandom()
{
    static Random generator(kFXRandomSeed);
    return generator;
}

#pragma once

// ActionScript calls that return a number.

#include <cstdint>

class SFMovie;

// Calls the movie's function `name` with the arguments that `format` describes and returns
// its result as an integer: a number truncated towards zero, a boolean as 0 or 1. 0 when the
// call fails, the result is of another kind, or a number is not finite or beyond the int32
// range (traced).
int32_t SFMovieInvokeNumber(SFMovie& movie, const char* name, const char* format, ...);

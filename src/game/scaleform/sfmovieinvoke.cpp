/*
 * Packs its variable arguments for the movie's InvokeWithFormat and narrows the typed result to an
 * int32. A returned 0 can be a real result or a failure, so callers cannot tell the two apart.
 */
#include "game/scaleform/sfmovieinvoke.h"

#include <cmath>
#include <cstdarg>

#include "engine/debug/trace.h"
#include "game/scaleform/sfmovie.h"

int32_t SFMovieInvokeNumber(SFMovie& movie, const char* name, const char* format, ...)
{
    SFValue result;
    va_list args;
    va_start(args, format);
    const bool invoked = movie.InvokeWithFormat(name, result, format, args);
    va_end(args);
    if (!invoked)
    {
        return 0;
    }
    if (result.kind == SFValue::Kind::Boolean)
    {
        return result.boolean ? 1 : 0;
    }
    if (result.kind != SFValue::Kind::Number)
    {
        return 0;
    }
    const double n = result.number;
    // The bounds are exclusive and one beyond int32 because the cast truncates: 2147483647.9
    // passes and gives 2147483647, while 2147483648.0, whose cast would be undefined, is refused.
    if (!(std::isfinite(n) && n > -2147483649.0 && n < 2147483648.0))
    {
        dbTracef(
            "SFMovieInvokeNumber - warning, %s of movie %s returned %g, beyond the integer "
            "range",
            name, movie.GetName().c_str(), n);
        return 0;
    }
    return static_cast<int32_t>(n);
}

/*
 * Keeps one function-local static, so the first call constructs it.
 */
#include "game/nis/nisdictionary.h"

namespace NIS
{
Dictionary& NISDictionary()
{
    static Dictionary dictionary;
    return dictionary;
}
}  // namespace NIS

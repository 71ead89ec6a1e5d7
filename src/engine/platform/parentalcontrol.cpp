/*
 * Answers both questions with constants; the path given to VerifyAccess is unused.
 */
#include "engine/platform/parentalcontrol.h"

namespace Plat::ParentalControl
{
bool HasRatingService()
{
    return false;
}

bool VerifyAccess(const char* /*executablePath*/)
{
    return true;
}
}  // namespace Plat::ParentalControl

#pragma once

// The parental-control rating check. This platform has no rating service (no Games
// Explorer): there is nothing to ask, and access is always granted.

namespace Plat::ParentalControl
{
// Whether a rating service exists to ask: never here.
bool HasRatingService();
// Whether the current user may run the executable: always here.
bool VerifyAccess(const char* executablePath);
}  // namespace Plat::ParentalControl

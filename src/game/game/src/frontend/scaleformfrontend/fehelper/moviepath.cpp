/*
 * Joins folder, name and suffix in the caller's string; neither view may point into it.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/moviepath.h"

namespace FEHelpers
{
std::string& MakeFrontEndMoviePath(std::string& out, std::string_view name, std::string_view suffix)
{
    out = kFrontEndMovieFolder;
    out.append(name);
    out.append(suffix);
    return out;
}
}  // namespace FEHelpers

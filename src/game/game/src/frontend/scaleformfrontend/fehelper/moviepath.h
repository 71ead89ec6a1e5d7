#pragma once

// The paths of the front end's movie files.

#include <string>
#include <string_view>

namespace FEHelpers
{
constexpr const char* kFrontEndMovieFolder = "ui\\movies\\front_end\\";
// Sets `out` to "ui\movies\front_end\" followed by the name and the suffix; returns it.
std::string& MakeFrontEndMoviePath(std::string& out, std::string_view name,
                                   std::string_view suffix);
}  // namespace FEHelpers

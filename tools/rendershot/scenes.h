#pragma once

// What rendershot's scenes share.

#include <string>

#include "engine/prismel/devicetypes.h"

namespace rendershot
{
// Looking down on the ground: x to the columns, z down the rows, the height to the depth.
pm::View GroundView();

// Draws the "text" scene on the running GL device (the render-animation module started),
// writes it as the screenshot `screenName` and prints its line; the program's exit code.
int RunTextScene(const std::string& screenName);
// Draws the "model" scene (modelscene.h) the same way; also picks its rays and samples the
// block's splash points, printing a line for each.
int RunModelScene(const std::string& screenName);
}  // namespace rendershot

#pragma once

// What rendershot's scenes share.

#include <string>

#include "engine/math/quaternion.h"
#include "engine/prismel/devicetypes.h"
#include "rendershot/scenecamera.h"

namespace rendershot
{
// Looking down on the ground: x to the columns, z down the rows, the height to the depth.
pm::View GroundView();
// The view and projection of a scene camera (row vectors, depth 0 near to 1 far).
pm::View CameraView(const SceneCamera& camera);
// The rotation that turns (0, 0, 1) into the direction (the light manager's sun shines along
// its orientation's turn of (0, 0, 1)).
Math::Quaternionf TurnFromZ(const Math::Vector3f& direction);

// Draws the "text" scene on the running GL device (the render-animation module started),
// writes it as the screenshot `screenName` and prints its line; the program's exit code.
int RunTextScene(const std::string& screenName);
// Draws the "model" scene (modelscene.h) the same way; also picks its rays and samples the
// block's splash points, printing a line for each.
int RunModelScene(const std::string& screenName);
// Draws the "anim" scene (animscene.h): the soldier walking, written as three screenshots
// "SCREEN:render_anim_fNN.png"; checks its bone matrices against the model description and
// prints its line.
int RunAnimScene();
// Draws the "occlusion" scene (occlusionscene.h): raiders behind the sample bunker in their
// occlusion classes' colours, written as `screenName`; checks the colours at their places and
// prints its line.
int RunOcclusionScene(const std::string& screenName);
// Draws the "teamcolour" scene (occlusionscene.h): raiders recoloured by set_team_colour,
// written as `screenName`; checks their hues and prints its line.
int RunTeamColourScene(const std::string& screenName);
}  // namespace rendershot

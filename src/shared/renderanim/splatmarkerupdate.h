#pragma once

// Splats placed by marker: where a splat command puts its splat and how it turns (from the
// command's arguments and the calling context's markers), and the binding that times and fades
// a splat attached to an action. The splat commands and the binding's per-frame operations are
// the terrain's; what is here is the placement, the binding's fields, its constructor and its
// fade. Presentation only: random rotations come from a presentation generator.

#include <cstdint>

#include "engine/util/dcakey.h"
#include "engine/util/random.h"
#include "shared/assist/handlelist.h"
#include "shared/dataconditionaction/dcacontext.h"

struct SplatPlacement
{
    float angle = 0.0f;          // radians
    int32_t positionMarker = 0;  // marker index in the calling context
    int32_t orientationMarker = 0;
};

// The five splat-command arguments the placement reads ("position", "orientation",
// "rotation", "rotation delta", "random rotation"; argument indices 4 to 8).
constexpr int32_t kSplatPositionArgument = 4;
constexpr int32_t kSplatOrientationArgument = 5;
constexpr int32_t kSplatRotationArgument = 6;
constexpr int32_t kSplatRotationDeltaArgument = 7;
constexpr int32_t kSplatRandomRotationArgument = 8;

struct SplatArguments
{
    dca::Key position;
    dca::Key orientation;
    dca::Key rotation;        // degrees
    dca::Key rotationDelta;   // degrees, the largest random addition
    dca::Key randomRotation;  // "yes" for a random angle
};

// The angle (a random one when "random rotation" is "yes", else "rotation"), plus a random
// share of "rotation delta" between none and all; the markers by name (the context's not-found
// index is kept as it is). A random angle draws two values, a given one one.
SplatPlacement ReadSplatPlacement(const SplatArguments& arguments, const dca::Context& context,
                                  Random& random);
// The same, with the five arguments of a splat command's call (dca::GetArgumentKey).
SplatPlacement ReadSplatPlacement(const dca::CommandCall& call, const dca::Context& context,
                                  Random& random);

// Position: the position marker's translation (x, z). Angle: the orientation marker's x axis
// in the ground plane, measured from the world x axis (+x 0, -z pi/2, -x pi, +z 3pi/2), plus
// the placement's angle; an axis without horizontal part gives the placement's angle. Always
// true.
bool ResolveSplatPlacement(dca::Context& context, const SplatPlacement& placement,
                           float position[2], float& angle);

class SplatMarkerUpdate : public dca::Context::UpdateBinding
{
public:
    using Handle = ast::HandleListHandle;

    // Duration 0: no time limit. Gives the splat its first colour at once: the fade colour
    // when a fade time exceeds 0.000001 and the time is limited, else opaque white. The
    // compositor must exist.
    SplatMarkerUpdate(const Handle& splat, const SplatPlacement& placement, float duration,
                      float fadeInTime, float fadeOutTime);

    // Sends white with the fade alpha for the remaining time to the splat; false (and nothing
    // sent) when neither fade time exceeds 0.000001 or no time limit runs.
    bool ApplyFade();

    const Handle& GetSplat() const { return m_splat; }
    const SplatPlacement& GetPlacement() const { return m_placement; }

protected:
    Handle m_splat;
    SplatPlacement m_placement;
    float m_remaining;  // seconds of life left; 0: no limit
    float m_fadeInTime;
    float m_fadeInEnd;  // the remaining time at which the fade-in is over
    float m_fadeOutTime;
    bool m_stopping = false;
    bool m_visible = true;
};

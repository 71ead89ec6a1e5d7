#pragma once

// What an effect object's Render is given: the view it draws into and the pass it draws for.
// An object draws only when its type's render-pass mask holds the pass bit.

#include <cstdint>

#include "engine/math/vector.h"

namespace Math
{
class Camera;
struct Frustum;
}  // namespace Math

// Render pass bits of a type's mask and of the context.
enum FXRenderPass : int32_t
{
    kFXRenderPassMain = 1,
    kFXRenderPassSecond = 2,
    kFXRenderPassThird = 4,
};

struct FXRenderContext
{
    const Math::Camera* camera = nullptr;
    const Math::Frustum* frustum = nullptr;
    float scale = 1.0f;
    int32_t passBit = kFXRenderPassMain;
    // The object's position where the manager keeps it (zero from the default manager).
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
};

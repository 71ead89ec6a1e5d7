#pragma once

// The earlier name of the shadow-map owner; ShadowMapManager took its place (see
// docs/design/rendering.md).

#include "shared/renderanim/shadowmapmanager.h"

using ShadowMapSettings = ShadowMapManager;

// The one shadow-map settings object: the step "Reset Shadow Settings" resets it and the
// shadow-map console commands change it. Made on first use when the render-animation module has
// not made it yet. Main thread.
inline ShadowMapSettings* GetShadowMapSettings()
{
    ShadowMapManager::Create();
    return ShadowMapManager::Instance();
}

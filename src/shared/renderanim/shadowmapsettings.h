#pragma once

// The earlier name of the shadow-map owner; ShadowMapManager took its place (see
// docs/design/rendering.md).

#include "shared/renderanim/shadowmapmanager.h"

using ShadowMapSettings = ShadowMapManager;

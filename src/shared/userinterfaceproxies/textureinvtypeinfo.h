#pragma once

// The resource kind of UI textures (RenderProxy::RPTexture, type id 14). UI textures load at
// once, have no default and are not reloaded in place (texture packs handle reloading).

#include <cstdint>

#include "engine/util/resource/resourcetypeinfo.h"

namespace RenderProxy
{
inline constexpr uint32_t kTextureTypeId = 14;
// The one descriptor under which UI textures are stored.
Inv::ResourceTypeInfo& GetTextureTypeInfo();
}  // namespace RenderProxy

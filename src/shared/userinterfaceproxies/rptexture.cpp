/*
 * Defines the destructor, which frees the owned device texture.
 */
#include "shared/userinterfaceproxies/rptexture.h"

namespace RenderProxy
{
RPTexture::~RPTexture() = default;
}  // namespace RenderProxy

#pragma once

// A UI texture: a resource of the warehouse under its full name that owns its device texture.

#include <memory>

#include "engine/prismel/texture.h"
#include "engine/util/resource/namedresource.h"

namespace RenderProxy
{
// The device texture is null when loading failed; the resource exists all the same.
class RPTexture : public Inv::NamedResource
{
public:
    RPTexture() = default;
    ~RPTexture() override;

    pm::Texture* GetTexture() const { return m_texture.get(); }
    void SetTexture(std::unique_ptr<pm::Texture> texture) { m_texture = std::move(texture); }

private:
    std::unique_ptr<pm::Texture> m_texture;
};
}  // namespace RenderProxy

#pragma once

// Texture loading: device textures from texture files (".dds", ".tga", ".png") with the
// configured mip drop, texture sets (a named warehouse resource owning one device texture)
// with their type descriptor, writing device textures back to files, and the check that a
// texture name taken from a data file stays under the data root. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/prismel/texture.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resourcetypeinfo.h"

namespace ra
{
class TextureSet : public Inv::NamedResource
{
public:
    TextureSet(std::unique_ptr<pm::Texture> texture, std::string fileName);
    ~TextureSet() override;

    pm::Texture* GetTexture() const { return m_texture.get(); }
    // The file it was loaded from ("" when made from a device texture).
    const std::string& GetFileName() const { return m_fileName; }
    // Replaces the owned texture (the old one is destroyed).
    void SetTexture(std::unique_ptr<pm::Texture> texture);

private:
    std::unique_ptr<pm::Texture> m_texture;
    std::string m_fileName;
};

// The warehouse kind of texture sets (type id 13). The default is an 8 x 8 opaque magenta
// texture; loads go through LoadTextureSet, reloads replace the set's texture in place.
class TextureSetTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 13;
    static TextureSetTypeInfo& Instance();

    uint32_t GetTypeId() const override;
    bool QueryTypeFlag() const override;
    bool CanDeferLoading() const override;
    Inv::NamedResource* GetDefaultResource(const char* name) override;
    void DestroyResource(Inv::NamedResource* resource) override;
    void PrepareToLoad(const char* name) override;
    Inv::NamedResource* LoadResource(const char* name) override;
    Inv::NamedResource* ReloadResource(Inv::NamedResource* resource) override;
};

// A texture from the first of the path's candidate files the device loads, dropping the
// configured top mip levels; a path without alias lies under the data root. A path without
// extension is tried with ".dds", ".tga", ".png" in that order; one with such an extension
// only as it is. Null when the drop is 12 or more or no candidate loads. `flags` go to the
// device's loader.
std::unique_ptr<pm::Texture> LoadDeviceTexture(const char* path, int32_t flags);
// Writes a ".dds" path through the device, any other extension through an image read back
// from the texture (TGA, JPG or PNG by extension). Throws std::runtime_error("Unable to convert
// texture to an image!") when the texture cannot be read back; false when nothing was written.
bool SaveTextureToFile(pm::Texture& texture, const char* path);

// New texture sets owning the texture: without file name or resource name; loaded from the
// name (null when nothing loads); with the name as file name.
std::unique_ptr<TextureSet> MakeTextureSet(std::unique_ptr<pm::Texture> texture);
std::unique_ptr<TextureSet> LoadTextureSet(const char* name);
std::unique_ptr<TextureSet> MakeNamedTextureSet(const char* name,
                                                std::unique_ptr<pm::Texture> texture);

// Whether a texture name taken from a data file may be loaded: a relative path under the data
// root (no alias other than the data root's, no leading separator, no ".." part, no control
// character), non-empty and at most 259 bytes. Callers refuse other names with
// ReportUnsafeTextureName and use their default.
bool IsSafeTextureName(std::string_view name);
// The content message for a refused name (`source`: the data file or object naming it).
void ReportUnsafeTextureName(std::string_view name, const char* source);
}  // namespace ra

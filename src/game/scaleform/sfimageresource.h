#pragma once

// Pictures of the UI in the resource warehouse: the resource (one reference to a kit GImage)
// and its kind, which reads DDS and PNG files through the file system. A picture that cannot
// be read is reported ("Scaleform texture missing") and stands in as the kind's default, an
// 8 x 8 opaque magenta picture, so that it shows plainly.

#include <cstdint>
#include <string>

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "kits/gfx/gfx.h"

class GImageNamedResource : public Inv::NamedResource
{
public:
    GImageNamedResource() = default;
    // Takes a reference of its own to `image` (which may be null).
    GImageNamedResource(const char* name, GImage* image);

    // No reference added; null when the resource holds no picture.
    GImage* GetImage() const { return m_image.Get(); }
    // Holds `image` instead (a reference of its own) and lets go of the one before.
    void SetImage(GImage* image);

private:
    GFxPtr<GImage> m_image;
};

class GImageInvTypeInfo : public Inv::ResourceTypeInfo
{
public:
    // 'SFIM': the ids 13 and 14 belong to the render textures already.
    static constexpr uint32_t kTypeId = 0x5346494Du;
    // Picture files larger than this are not read.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;
    // The side of the default picture.
    static constexpr uint32_t kDefaultSide = 8;

    static GImageInvTypeInfo& Instance();

    uint32_t GetTypeId() const override { return kTypeId; }
    bool CanDeferLoading() const override { return false; }
    Inv::NamedResource* GetDefaultResource(const char* name) override;
    // `name` is an aliased path. Without extension the ".dds" file is tried first, then the
    // ".png" one; a name with another extension loads nothing.
    Inv::NamedResource* LoadResource(const char* name) override;

    // Decoding, for the kind and for tests: null for bytes that are no picture we read.
    // 32-bit DDS texels and PNG pixels become ARGB8888 (bytes R, G, B, A); DXT blocks stay
    // as they are. Only the top level of a DDS picture is kept.
    static GImage* DecodeDDS(const uint8_t* bytes, size_t size);
    static GImage* DecodePNG(const uint8_t* bytes, size_t size);
    // The default picture: kDefaultSide squared opaque magenta pixels.
    static GImage* MakeDefaultImage();
};

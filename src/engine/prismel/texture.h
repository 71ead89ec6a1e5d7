#pragma once

// Device textures. A texture keeps a CPU copy of every level of every face; that copy is what
// locks, region copies and resets work on, so a device without a GPU (the null back end, tests,
// servers) has the same textures. On the GL back end the copy is uploaded into a GL texture at
// first use on the context's thread (GetGLName), and again whenever the copy changed since.
//
// Threads: any thread may create a texture and lock it (one lock at a time); the CPU copy is
// guarded by the texture's mutex. GL names are made, used and deleted only on the context's
// thread (a texture dropped elsewhere queues its name for deletion there).
//
// Layout of a level: rows of texels (or of 4 x 4 blocks for S3TC), row after row, slice after
// slice; a cube map has six faces of equal levels.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pm
{
// A named device object.
class Object
{
public:
    virtual ~Object();
    // The debug name.
    void SetName(std::string_view name);
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

class Texture : public Object
{
public:
    // Texel types: 0 and 1 32-bit colour (shifts R16 G8 B0 A24), 2 8-bit grey, 4 one 32-bit float,
    // 6 four 32-bit floats, 7/8/9 S3TC DXT1/DXT3/DXT5. 3 and 5 are not supported.
    using TexelType = int32_t;
    static constexpr TexelType kTexelColour32 = 0;
    static constexpr TexelType kTexelColour32Alpha = 1;
    static constexpr TexelType kTexelGrey8 = 2;
    static constexpr TexelType kTexelFloat32 = 4;
    static constexpr TexelType kTexelVector4f = 6;
    static constexpr TexelType kTexelDXT1 = 7;
    static constexpr TexelType kTexelDXT3 = 8;
    static constexpr TexelType kTexelDXT5 = 9;

    // Dimensions
    static constexpr int32_t kDimensionCube = 0;
    static constexpr int32_t kDimension1D = 1;
    static constexpr int32_t kDimension2D = 2;
    static constexpr int32_t kDimensionVolume = 3;

    struct Format
    {
        int32_t width = 0;
        int32_t height = 0;  // 0 counts as 1
        int32_t depth = 1;   // 0 counts as 1; above 1 for volumes only
        int32_t dimension = kDimension2D;
        TexelType texelType = kTexelColour32;
        uint8_t mipFlag = 0;  // non-zero: the full mip chain down to 1 x 1
    };
    struct Layout
    {
        uint32_t bitsPerTexel = 0;
        uint8_t redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
        uint8_t redShift = 0, greenShift = 0, blueShift = 0, alphaShift = 0;
        int32_t mipLevels = 1;
    };
    // A box of one level of one face. A width, height or depth of 0 reaches to the level's edge
    // (so the default region is the whole top level); `last` is kept for callers, unused here.
    struct Region
    {
        int32_t x = 0, y = 0, z = 0, width = 0, height = 0, depth = 0, mipLevel = 0, face = 0,
                last = -1;
    };
    // The region's first texel (block) and the pitches of its level.
    struct LockResult
    {
        uint8_t* data = nullptr;
        int32_t rowPitch = 0;
        int32_t slicePitch = 0;
    };

    // Usages: 0 default, 1 the device's managed memory, 3 system memory.
    static constexpr int32_t kUsageDefault = 0, kUsageManaged = 1, kUsageSystem = 3;

    // Limits of a texture the device makes (see IsValidTextureFormat).
    static constexpr int32_t kMaxSide = 8192;
    static constexpr int32_t kMaxVolumeSide = 2048;
    static constexpr size_t kMaxBytes = size_t{1} << 30;  // all levels and faces

    // Assumes IsValidTextureFormat(format); the device checks it (Device::CreateTexture).
    Texture(const Format& format, std::string_view name, int32_t usage);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture() override;

    // Description
    const Format& GetFormat() const { return m_format; }
    const Layout& GetLayout() const { return m_layout; }
    int32_t GetUsage() const { return m_usage; }
    int32_t GetFaceCount() const;
    // Sizes of a level (at least 1 each).
    int32_t GetLevelWidth(int32_t level) const;
    int32_t GetLevelHeight(int32_t level) const;
    int32_t GetLevelDepth(int32_t level) const;

    // Locks: false outside the level, for a DXT region off the 4 x 4 grid, or while another lock
    // is held. Write flag 1 marks the copy changed at Unlock; 0 reads.
    bool Lock(const Region& region, int32_t writeFlag, LockResult& out);
    bool LockForRead(const Region& region, LockResult& out);
    void Unlock();

    // Copies a region of the source into a region of the same size and texel type here (GL
    // textures too, when both have GL names and this is the context's thread). False, nothing
    // changed, for a bad region, different sizes or texel types, or a copy onto itself.
    bool CopyRegion(const Texture& source, const Region& sourceRegion, const Region& destRegion);
    // Fills every texel of every level and face with the 0xAARRGGBB colour *value (grey: its
    // green; floats: its channels over 255; S3TC: solid blocks of it). Null: zeros. Nothing
    // changes while the texture is locked.
    void ResetContents(const uint32_t* value);

    // CPU copy of one level of one face; empty for a level or face outside the texture.
    std::vector<uint8_t> GetLevelBytes(int32_t face, int32_t level) const;
    // Every byte of every level 0.
    void Clear();
    // Replaces the top level of face 0; false (nothing changed) for another byte count.
    bool Upload(const uint8_t* bytes, size_t size);
    // The top level of face 0.
    std::vector<uint8_t> GetBytes() const { return GetLevelBytes(0, 0); }
    int32_t GetUploadCount() const;
    // Counts every change of the CPU copy (locks for writing, copies, resets, uploads).
    uint32_t GetGeneration() const;

    // GL side, on the context's thread: the GL texture name, made or re-uploaded from the CPU
    // copy when it changed since; 0 without a current GL context or when the upload fails.
    uint32_t GetGLName();

private:
    struct Level
    {
        int32_t width = 1, height = 1, depth = 1;
        int32_t rowPitch = 0;
        int32_t slicePitch = 0;
        std::vector<uint8_t> bytes;
    };
    Level* FindLevel(int32_t face, int32_t level);
    const Level* FindLevel(int32_t face, int32_t level) const;
    // Byte offset of the region's first texel (block) in its level; assumes a valid region.
    size_t RegionOffset(const Level& level, const Region& region) const;
    // Brings the GL texture up to date (gltexture.cpp); caller holds m_mutex.
    bool UploadToGL();
    // The GL side of CopyRegion (gltexture.cpp): true when the GL copy was made.
    bool CopyRegionOnGL(const Texture& source, const Region& sourceRegion,
                        const Region& destRegion);
    void ReleaseGLName();
    // Render textures: the texture is the GL texture `name` the back end made (context thread),
    // as if its CPU copy had been uploaded into it.
    friend class GLBackend;
    void AdoptGLName(uint32_t name);

    Format m_format;
    Layout m_layout;
    int32_t m_usage = kUsageDefault;

    mutable std::mutex m_mutex;   // guards everything below
    std::vector<Level> m_levels;  // face after face, level after level
    bool m_locked = false;
    bool m_lockedForWrite = false;
    uint32_t m_generation = 1;
    int32_t m_uploads = 0;

    // GL state (context thread)
    uint32_t m_glName = 0;
    uint32_t m_glGeneration = 0;  // the generation the GL texture holds
    void* m_glContext = nullptr;  // the EGL context that made m_glName
};

// Texel types 7, 8 and 9.
bool isDXT(const Texture::Format& format);
// Whether a format is one the device makes: a supported texel type, sides of 1 to kMaxSide
// (volumes kMaxVolumeSide), square cube faces, depth above 1 for volumes only, and at most
// kMaxBytes in all.
bool IsValidTextureFormat(const Texture::Format& format);
// The layout of a valid format's texels and its level count.
Texture::Layout GetTextureLayout(const Texture::Format& format);
// Whether the region lies inside its level and face of a texture of the format (S3TC: on the
// 4 x 4 grid, sizes multiples of 4 or reaching the level's edge).
bool IsValidLockRegion(const Texture::Format& format, const Texture::Region& region);
// "RGBA8", "DXT1"...; "unknown" for others.
const char* GetTexelTypeAsString(Texture::TexelType texelType);
}  // namespace pm

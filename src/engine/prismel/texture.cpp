/*
 * Keeps a texture's texels in main memory, one byte array for each mip level of each face, and
 * controls who may read or change them. The small helpers at the top turn a format into sides,
 * faces and level counts; validation, construction and region checks share them, so their results
 * agree. Callers lock a region, use the pointer, then unlock; copying, filling and uploading work
 * directly on the arrays. A mutex guards the contents, the lock flags and a generation number that
 * rises with each change, and comparing it with the generation recorded for GL tells whether the
 * GL copy is current.
 */
#include "engine/prismel/texture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "engine/prismel/texelcodec.h"

namespace pm
{
namespace
{
int32_t AtLeastOne(int32_t side)
{
    return side < 1 ? 1 : side;
}

// Side of mip level `level` of a side.
int32_t LevelSide(int32_t side, int32_t level)
{
    // Halves by shifting, rounding down and stopping at 1: a side of 5 gives 5, 2, 1, 1. The level
    // must be 0 to 31, since a larger shift of an int32_t is undefined.
    return AtLeastOne(AtLeastOne(side) >> level);
}

// A type missing here is refused by IsValidTextureFormat, so a new type needs an entry here as
// well as in the texel size tables and the layout.
bool IsKnownTexelType(Texture::TexelType type)
{
    switch (type)
    {
        case Texture::kTexelColour32:
        case Texture::kTexelColour32Alpha:
        case Texture::kTexelGrey8:
        case Texture::kTexelFloat32:
        case Texture::kTexelVector4f:
        case Texture::kTexelDXT1:
        case Texture::kTexelDXT3:
        case Texture::kTexelDXT5:
            return true;
        default:
            return false;
    }
}

int32_t FaceCountOf(const Texture::Format& format)
{
    return format.dimension == Texture::kDimensionCube ? 6 : 1;
}

int32_t DepthOf(const Texture::Format& format)
{
    // Depth counts for volumes alone; for other dimensions the field may be 0 and still means one
    // slice.
    return format.dimension == Texture::kDimensionVolume ? AtLeastOne(format.depth) : 1;
}

int32_t HeightOf(const Texture::Format& format)
{
    return format.dimension == Texture::kDimension1D ? 1 : AtLeastOne(format.height);
}

int32_t LevelCountOf(const Texture::Format& format)
{
    if (format.mipFlag == 0)
    {
        return 1;
    }
    // The longest side sets the chain length, so shorter sides stay at 1 while it shrinks.
    // bit_width(256) is 9, for 256 down to 1; a longest side of 5 gives 3 levels: 5, 2, 1.
    const uint32_t largest = static_cast<uint32_t>(
        std::max({AtLeastOne(format.width), HeightOf(format), DepthOf(format)}));
    return static_cast<int32_t>(std::bit_width(largest));
}

// The end (exclusive) of a region's span along one axis, or -1 when it leaves the level.
int32_t SpanEnd(int32_t start, int32_t size, int32_t levelSide)
{
    if (start < 0 || size < 0 || start >= levelSide)
    {
        return -1;
    }
    // Size 0 means up to the far edge: start 4 on a side of 16 gives length 12 and end 16.
    const int32_t length = size == 0 ? levelSide - start : size;
    // Compares with the room left instead of adding start and length, which could overflow for a
    // huge size.
    if (length > levelSide - start)
    {
        return -1;
    }
    return start + length;
}

// The region's size along the axes, edges resolved; assumes a valid region.
struct RegionExtent
{
    int32_t width = 0, height = 0, depth = 0;
};

RegionExtent ExtentOf(const Texture::Format& format, const Texture::Region& region)
{
    // End minus start turns a size of 0 into the real count. On an invalid region SpanEnd's -1
    // would give a meaningless extent, so the region must have been checked first.
    RegionExtent extent;
    extent.width =
        SpanEnd(region.x, region.width, LevelSide(format.width, region.mipLevel)) - region.x;
    extent.height =
        SpanEnd(region.y, region.height, LevelSide(HeightOf(format), region.mipLevel)) - region.y;
    extent.depth =
        SpanEnd(region.z, region.depth, LevelSide(DepthOf(format), region.mipLevel)) - region.z;
    return extent;
}

// Bytes of one level of one face. The format check and the constructor both use it, so the size
// tested against the limit is the size allocated.
size_t LevelBytes(const Texture::Format& format, int32_t level)
{
    return texel::LevelByteSize(format.texelType, LevelSide(format.width, level),
                                LevelSide(HeightOf(format), level),
                                LevelSide(DepthOf(format), level));
}
}  // namespace

Object::~Object() = default;

void Object::SetName(std::string_view name)
{
    m_name.assign(name);
}

bool isDXT(const Texture::Format& format)
{
    return texel::BlockBytes(format.texelType) != 0;
}

bool IsValidTextureFormat(const Texture::Format& format)
{
    // Height and depth may still be 0 at this point; the checks below decide by dimension whether
    // that is allowed.
    if (!IsKnownTexelType(format.texelType) || format.dimension < Texture::kDimensionCube ||
        format.dimension > Texture::kDimensionVolume || format.width < 1 || format.height < 0 ||
        format.depth < 0)
    {
        return false;
    }
    const bool volume = format.dimension == Texture::kDimensionVolume;
    const int32_t maxSide = volume ? Texture::kMaxVolumeSide : Texture::kMaxSide;
    if (format.width > maxSide || format.height > maxSide || format.depth > maxSide)
    {
        return false;
    }
    // A 1D texture has height 0 or 1; the other dimensions need a real height.
    if (format.dimension == Texture::kDimension1D ? format.height > 1 : format.height < 1)
    {
        return false;
    }
    if (!volume && format.depth > 1)
    {
        return false;
    }
    if (format.dimension == Texture::kDimensionCube && format.width != format.height)
    {
        return false;
    }
    // Block-compressed textures are flat pictures or cube faces.
    if (isDXT(format) && (format.dimension == Texture::kDimension1D ||
                          format.dimension == Texture::kDimensionVolume))
    {
        return false;
    }
    // The limit covers the whole mip chain of all faces. A 256 x 256 cube of 32-bit colour with
    // mips takes 349524 bytes a face, 2097144 in all. The sides were bounded above, before they
    // are multiplied here.
    size_t total = 0;
    for (int32_t level = 0; level < LevelCountOf(format); ++level)
    {
        total += LevelBytes(format, level);
    }
    return total * static_cast<size_t>(FaceCountOf(format)) <= Texture::kMaxBytes;
}

// Sets just the fields that matter for the type; the others keep the defaults of Texture::Layout.
Texture::Layout GetTextureLayout(const Texture::Format& format)
{
    Texture::Layout layout;
    layout.mipLevels = LevelCountOf(format);
    switch (format.texelType)
    {
        case Texture::kTexelColour32:
        case Texture::kTexelColour32Alpha:
            layout.bitsPerTexel = 32;
            layout.redBits = layout.greenBits = layout.blueBits = layout.alphaBits = 8;
            // Shifts within a 0xAARRGGBB value, matching the byte order that EncodeSolid writes.
            layout.redShift = 16;
            layout.greenShift = 8;
            layout.blueShift = 0;
            layout.alphaShift = 24;
            break;
        case Texture::kTexelGrey8:
            layout.bitsPerTexel = 8;
            layout.redBits = 8;
            break;
        case Texture::kTexelFloat32:
            layout.bitsPerTexel = 32;
            layout.redBits = 32;
            break;
        case Texture::kTexelVector4f:
            layout.bitsPerTexel = 128;
            layout.redBits = layout.greenBits = layout.blueBits = layout.alphaBits = 32;
            // Four floats in a row, red first, so the shifts are bit offsets into the 16 bytes.
            layout.greenShift = 32;
            layout.blueShift = 64;
            layout.alphaShift = 96;
            break;
        case Texture::kTexelDXT1:
        case Texture::kTexelDXT3:
        case Texture::kTexelDXT5:
            // A block's bits shared among its 16 texels: 64 / 16 = 4 for DXT1, 128 / 16 = 8 for
            // the other two.
            layout.bitsPerTexel = format.texelType == Texture::kTexelDXT1 ? 4 : 8;
            layout.redBits = 5;
            layout.greenBits = 6;
            layout.blueBits = 5;
            layout.alphaBits = format.texelType == Texture::kTexelDXT1   ? 1
                               : format.texelType == Texture::kTexelDXT3 ? 4
                                                                         : 8;
            // Positions inside a block's 16-bit 5:6:5 end point, not inside a texel.
            layout.redShift = 11;
            layout.greenShift = 5;
            break;
        default:
            break;
    }
    return layout;
}

bool IsValidLockRegion(const Texture::Format& format, const Texture::Region& region)
{
    // The level is checked before anything else uses it, because LevelSide shifts by it.
    if (region.mipLevel < 0 || region.mipLevel >= LevelCountOf(format) || region.face < 0 ||
        region.face >= FaceCountOf(format))
    {
        return false;
    }
    const int32_t levelWidth = LevelSide(format.width, region.mipLevel);
    const int32_t levelHeight = LevelSide(HeightOf(format), region.mipLevel);
    const int32_t xEnd = SpanEnd(region.x, region.width, levelWidth);
    const int32_t yEnd = SpanEnd(region.y, region.height, levelHeight);
    const int32_t zEnd =
        SpanEnd(region.z, region.depth, LevelSide(DepthOf(format), region.mipLevel));
    if (xEnd < 0 || yEnd < 0 || zEnd < 0)
    {
        return false;
    }
    if (isDXT(format))
    {
        // Blocks cannot be split, so a region starts on a multiple of 4 and ends on one or at the
        // level's edge. On a level 10 wide, 8 to 10 passes and 4 to 6 does not.
        const auto onGrid = [](int32_t start, int32_t end, int32_t side)
        { return start % 4 == 0 && (end % 4 == 0 || end == side); };
        return onGrid(region.x, xEnd, levelWidth) && onGrid(region.y, yEnd, levelHeight);
    }
    return true;
}

// Both 32-bit colour types give the same text, so the type cannot be recovered from it. The
// strings are literals and must not be freed.
const char* GetTexelTypeAsString(Texture::TexelType texelType)
{
    switch (texelType)
    {
        case Texture::kTexelColour32:
        case Texture::kTexelColour32Alpha:
            return "RGBA8";
        case Texture::kTexelGrey8:
            return "R8";
        case Texture::kTexelFloat32:
            return "R32F";
        case Texture::kTexelVector4f:
            return "RGBAf";
        case Texture::kTexelDXT1:
            return "DXT1";
        case Texture::kTexelDXT3:
            return "DXT3";
        case Texture::kTexelDXT5:
            return "DXT5";
        default:
            return "unknown";
    }
}

Texture::Texture(const Format& format, std::string_view name, int32_t usage)
    : m_format(format), m_layout(GetTextureLayout(format)), m_usage(usage)
{
    SetName(name);
    const uint32_t blockBytes = texel::BlockBytes(format.texelType);
    // Stores all levels of face 0, then all of face 1 and so on; FindLevel's index depends on this
    // order.
    for (int32_t face = 0; face < FaceCountOf(format); ++face)
    {
        for (int32_t index = 0; index < m_layout.mipLevels; ++index)
        {
            Level level;
            level.width = LevelSide(format.width, index);
            level.height = LevelSide(HeightOf(format), index);
            level.depth = LevelSide(DepthOf(format), index);
            if (blockBytes != 0)
            {
                // For block types a row is a row of blocks: a DXT1 level 10 wide has 3 blocks and
                // a pitch of 24 bytes.
                level.rowPitch = static_cast<int32_t>(((level.width + 3) / 4) * blockBytes);
                level.slicePitch = level.rowPitch * ((level.height + 3) / 4);
            }
            else
            {
                level.rowPitch =
                    level.width * static_cast<int32_t>(texel::TexelBytes(format.texelType));
                level.slicePitch = level.rowPitch * level.height;
            }
            level.bytes.assign(LevelBytes(format, index), 0);
            m_levels.push_back(std::move(level));
        }
    }
}

Texture::~Texture()
{
    ReleaseGLName();
}

int32_t Texture::GetFaceCount() const
{
    return FaceCountOf(m_format);
}

int32_t Texture::GetLevelWidth(int32_t level) const
{
    // Computed from the format, not looked up: with width 256 and a single stored level, level 1
    // still gives 128.
    return LevelSide(m_format.width, level);
}

int32_t Texture::GetLevelHeight(int32_t level) const
{
    return LevelSide(HeightOf(m_format), level);
}

int32_t Texture::GetLevelDepth(int32_t level) const
{
    return LevelSide(DepthOf(m_format), level);
}

// Null for a face or level out of range. It takes no lock itself: Lock, CopyRegion and
// GetLevelBytes call it with m_mutex held, and a std::mutex must not be locked twice by one
// thread.
Texture::Level* Texture::FindLevel(int32_t face, int32_t level)
{
    if (face < 0 || face >= GetFaceCount() || level < 0 || level >= m_layout.mipLevels)
    {
        return nullptr;
    }
    // With 9 levels a face, face 2 level 3 is entry 2 * 9 + 3 = 21.
    return &m_levels[static_cast<size_t>(face * m_layout.mipLevels + level)];
}

const Texture::Level* Texture::FindLevel(int32_t face, int32_t level) const
{
    // The cast is sound because the other overload changes nothing, and the result becomes const
    // again on return.
    return const_cast<Texture*>(this)->FindLevel(face, level);
}

size_t Texture::RegionOffset(const Level& level, const Region& region) const
{
    const size_t slice = static_cast<size_t>(region.z) * static_cast<size_t>(level.slicePitch);
    if (isDXT(m_format))
    {
        // Pitches count block rows here: with DXT1 and a row pitch of 32, x 8 and y 4 give 1 * 32
        // + 2 * 8 = 48. The division is exact since valid regions start on multiples of 4.
        const uint32_t blockBytes = texel::BlockBytes(m_format.texelType);
        return slice + static_cast<size_t>(region.y / 4) * static_cast<size_t>(level.rowPitch) +
               static_cast<size_t>(region.x / 4) * blockBytes;
    }
    return slice + static_cast<size_t>(region.y) * static_cast<size_t>(level.rowPitch) +
           static_cast<size_t>(region.x) * texel::TexelBytes(m_format.texelType);
}

// One lock at a time for the whole texture, whatever the face or level. m_mutex is held just
// during the call; m_locked is what keeps others out until Unlock. On failure `out` is left as it
// was.
bool Texture::Lock(const Region& region, int32_t writeFlag, LockResult& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_locked || !IsValidLockRegion(m_format, region))
    {
        return false;
    }
    // The region check has already proved face and level, so FindLevel cannot return null.
    Level& level = *FindLevel(region.face, region.mipLevel);
    out.data = level.bytes.data() + RegionOffset(level, region);
    // Pitches are those of the whole level, so the caller steps over texels outside the region.
    out.rowPitch = level.rowPitch;
    out.slicePitch = level.slicePitch;
    m_locked = true;
    m_lockedForWrite = writeFlag != 0;
    return true;
}

// Excludes other locks just as a write lock does; the difference is that Unlock then leaves the
// generation alone.
bool Texture::LockForRead(const Region& region, LockResult& out)
{
    return Lock(region, 0, out);
}

void Texture::Unlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_locked && m_lockedForWrite)
    {
        // Raised at unlock, not at lock, because the caller writes through the pointer in between.
        // Unlocking a texture that is not locked changes nothing.
        ++m_generation;
    }
    m_locked = false;
    m_lockedForWrite = false;
}

bool Texture::CopyRegion(const Texture& source, const Region& sourceRegion,
                         const Region& destRegion)
{
    // Copying within one texture is refused: the mutex would be locked twice below, and memcpy
    // does not allow overlapping ranges.
    if (&source == this || source.m_format.texelType != m_format.texelType ||
        !IsValidLockRegion(source.m_format, sourceRegion) ||
        !IsValidLockRegion(m_format, destRegion))
    {
        return false;
    }
    // Compares resolved sizes, so a region with size 0 can match one that gives the same size in
    // numbers.
    const RegionExtent extent = ExtentOf(m_format, destRegion);
    const RegionExtent sourceExtent = ExtentOf(source.m_format, sourceRegion);
    if (extent.width != sourceExtent.width || extent.height != sourceExtent.height ||
        extent.depth != sourceExtent.depth)
    {
        return false;
    }
    // Takes both mutexes without deadlock, even if another thread copies the opposite way at the
    // same time.
    std::scoped_lock lock(m_mutex, source.m_mutex);
    // A source locked for reading can still be copied from, but a destination with either kind of
    // lock cannot be written.
    if (m_locked || source.m_lockedForWrite)
    {
        return false;
    }
    const Level& from = *source.FindLevel(sourceRegion.face, sourceRegion.mipLevel);
    Level& to = *FindLevel(destRegion.face, destRegion.mipLevel);
    const uint32_t blockBytes = texel::BlockBytes(m_format.texelType);
    // Bytes and rows are counted in blocks for S3TC: a region 10 x 10 copies 3 rows of 3 blocks.
    const size_t rowBytes =
        blockBytes != 0 ? static_cast<size_t>((extent.width + 3) / 4) * blockBytes
                        : static_cast<size_t>(extent.width) * texel::TexelBytes(m_format.texelType);
    const int32_t rows = blockBytes != 0 ? (extent.height + 3) / 4 : extent.height;
    // Has to be read before the generation rises below, or the two numbers would no longer match.
    const bool glWasCurrent = m_glName != 0 && m_glGeneration == m_generation;
    for (int32_t slice = 0; slice < extent.depth; ++slice)
    {
        // Each side steps by its own pitches, since the two levels may differ in size even though
        // the regions match.
        const size_t fromStart = source.RegionOffset(from, sourceRegion) +
                                 static_cast<size_t>(slice) * static_cast<size_t>(from.slicePitch);
        const size_t toStart = RegionOffset(to, destRegion) +
                               static_cast<size_t>(slice) * static_cast<size_t>(to.slicePitch);
        for (int32_t row = 0; row < rows; ++row)
        {
            std::memcpy(to.bytes.data() + toStart +
                            static_cast<size_t>(row) * static_cast<size_t>(to.rowPitch),
                        from.bytes.data() + fromStart +
                            static_cast<size_t>(row) * static_cast<size_t>(from.rowPitch),
                        rowBytes);
        }
    }
    ++m_generation;
    // When both GL textures held their copies, copying on GL too keeps this one current.
    if (glWasCurrent && CopyRegionOnGL(source, sourceRegion, destRegion))
    {
        // If the GL copy is not made, m_glGeneration stays behind and marks the GL texture as out
        // of date.
        m_glGeneration = m_generation;
    }
    return true;
}

void Texture::ResetContents(const uint32_t* value)
{
    // Null stands for colour 0. The pattern depends on the format alone, so it is made before the
    // mutex is taken.
    const std::vector<uint8_t> pattern =
        texel::EncodeSolid(m_format.texelType, value != nullptr ? *value : 0u);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A locked texture is left unchanged, and the caller is not told.
    if (m_locked)
    {
        return;
    }
    for (Level& level : m_levels)
    {
        // The pattern is one texel or one block, so it fits a whole number of times into each
        // level, edge blocks included.
        for (size_t at = 0; at + pattern.size() <= level.bytes.size(); at += pattern.size())
        {
            std::memcpy(level.bytes.data() + at, pattern.data(), pattern.size());
        }
    }
    ++m_generation;
}

std::vector<uint8_t> Texture::GetLevelBytes(int32_t face, int32_t level) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Level* found = FindLevel(face, level);
    // Returns a copy, which stays valid once the mutex is released; an unknown face or level gives
    // an empty vector.
    return found != nullptr ? found->bytes : std::vector<uint8_t>{};
}

void Texture::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Level& level : m_levels)
    {
        // Zero bytes are not quite ResetContents with null: a zeroed DXT1 block reads as opaque
        // black, while colour 0 encodes as transparent.
        std::fill(level.bytes.begin(), level.bytes.end(), uint8_t{0});
    }
    ++m_generation;
}

bool Texture::Upload(const uint8_t* bytes, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Just level 0 of face 0 is replaced; smaller levels and other faces keep their contents. The
    // size must match exactly, so a partial picture is refused.
    Level& top = m_levels.front();
    if (bytes == nullptr || size != top.bytes.size() || m_locked)
    {
        return false;
    }
    std::copy(bytes, bytes + size, top.bytes.begin());
    ++m_uploads;
    ++m_generation;
    return true;
}

uint32_t Texture::GetGeneration() const
{
    // Locked because another thread may be raising the number at the same moment.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}
}  // namespace pm

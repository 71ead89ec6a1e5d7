/*
 * Reshapes the terrain's current height field inside a rotated rectangle and can put earlier
 * heights back. Deform turns the rectangle into a clamped block of samples, saves their heights on
 * request and runs the kind's layers over them. For limited kinds a signed byte per sample records
 * how far it has moved, and that caps further change. Undo writes a saved block back and shifts
 * those bytes by the same height difference. Both finish in one order: chunk bounds, the kept
 * patch, then the observers. The mask marks samples Deform must skip; mask and offsets are used
 * only at the field's own size.
 */
#include "game/dirt/deformation.h"

#include <algorithm>
#include <utility>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/numbrel/detmath.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"

namespace Dirt
{
namespace
{
// Positions and sizes beyond this are clamped before any conversion to an integer.
constexpr float kMaxCoordinate = 1.0e6f;

// The heights a deformation saved: a rectangle from (x0, z0), row by row.
class UndoDescImp final : public SimTerrainDeformationInterface::UndoDesc
{
public:
    int32_t x0 = 0;
    int32_t z0 = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Width x height values taken before the first layer writes; Undo relies on this row order to
    // index them.
    std::vector<float> heights;
};

float ClampCoordinate(float value)
{
    // NaN passes through std::clamp, so Deform rejects non-finite input before it gets here.
    return std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
}

// The offset byte of a change: truncate(clamp(value, -128, 127)).
int8_t OffsetByte(float value)
{
    // Only NaN differs from itself; it would survive the clamp below, and converting it to an
    // integer is undefined.
    if (!(value == value))
    {
        return 0;
    }
    // The conversion drops the fraction toward zero, so 62.5 gives 62 and -3.7 gives -3.
    return static_cast<int8_t>(static_cast<int32_t>(std::clamp(value, -128.0f, 127.0f)));
}

// The map cell of a shape coordinate: truncate(map size x (t + 1) x 0.5), or -1 when the
// truncation is negative or not below the map size.
int32_t MapCell(int32_t mapSize, float t)
{
    const float scaled = static_cast<float>(mapSize) * (t + 1.0f) * 0.5f;
    // Written as negated comparisons so that NaN is rejected too. With a map of 4 cells, t = 0.5
    // scales to 3 and gives cell 3, while t = 1 scales to 4 and gives -1. A value just outside the
    // low edge, such as -0.5, still truncates to cell 0.
    if (!(scaled > -1.0f) || !(scaled < static_cast<float>(mapSize)))
    {
        return -1;
    }
    const auto cell = static_cast<int32_t>(scaled);
    return cell >= 0 ? cell : -1;
}

bool IsFinite(float value)
{
    // Infinity minus infinity and NaN minus NaN are both NaN, which never equals zero, so only
    // finite values pass.
    return value - value == 0.0f;
}
}  // namespace

// ---- the deformation mask ----

DeformationMask MakeDeformationMask(uint32_t width, uint32_t height)
{
    DeformationMask mask;
    mask.width = width;
    mask.rows = height;
    // Each row starts on a fresh 32-bit word: a width of 33 takes two words per row. All bits
    // start clear, so nothing is masked.
    mask.words.assign(static_cast<size_t>((width + 31) >> 5) * height, 0u);
    return mask;
}

// The word count is checked along with the dimensions, because the fields can be filled separately
// from the words.
bool MaskHasSize(const DeformationMask& mask, uint32_t width, uint32_t height)
{
    return mask.width == width && mask.rows == height &&
           mask.words.size() == static_cast<size_t>((width + 31) >> 5) * height;
}

bool IsSampleMasked(const DeformationMask& mask, int32_t x, int32_t z)
{
    // The sign tests come first, since a negative index cast to unsigned would turn into a huge
    // one. Samples outside the mask count as unmasked.
    if (x < 0 || z < 0 || static_cast<uint32_t>(x) >= mask.width ||
        static_cast<uint32_t>(z) >= mask.rows)
    {
        return false;
    }
    // With a width of 40 a row has two words, so sample (35, 2) lies in word 2 * 2 + 1 = 5, at bit
    // 35 & 31 = 3.
    const size_t word =
        static_cast<size_t>(z) * ((mask.width + 31) >> 5) + (static_cast<uint32_t>(x) >> 5);
    return word < mask.words.size() && ((mask.words[word] >> (x & 31)) & 1u) != 0;
}

void SetSampleMasked(DeformationMask& mask, int32_t x, int32_t z, bool masked)
{
    // Writes outside the mask are dropped without notice; the word index must be computed exactly
    // as in IsSampleMasked.
    if (x < 0 || z < 0 || static_cast<uint32_t>(x) >= mask.width ||
        static_cast<uint32_t>(z) >= mask.rows)
    {
        return;
    }
    const size_t word =
        static_cast<size_t>(z) * ((mask.width + 31) >> 5) + (static_cast<uint32_t>(x) >> 5);
    if (word >= mask.words.size())
    {
        return;
    }
    const uint32_t bit = 1u << (x & 31);
    mask.words[word] = masked ? (mask.words[word] | bit) : (mask.words[word] & ~bit);
}

// ---- the offsets ----

void DeformationOffsets::Reset(uint32_t newWidth, uint32_t newHeight)
{
    // Clears every offset but leaves maxOffset alone, so a limit set earlier survives a resize.
    width = newWidth;
    height = newHeight;
    cells.assign(static_cast<size_t>(newWidth) * newHeight, 0);
}

// ---- the deformation ----

DeformationImp::DeformationImp(TerrainCore& core) : m_core(core) {}

DeformationImp::~DeformationImp() = default;

void DeformationImp::ResetOffsets()
{
    // Without a height field both sizes are 0 and the table becomes empty.
    m_offsets.Reset(static_cast<uint32_t>(GetSampleWidth()),
                    static_cast<uint32_t>(GetSampleHeight()));
}

// All or nothing: the size must match the current field and the limit must be positive and finite,
// otherwise the present offsets stay untouched. On success the limit is replaced together with the
// cells.
bool DeformationImp::RestoreOffsets(DeformationOffsets offsets)
{
    if (offsets.width != static_cast<uint32_t>(GetSampleWidth()) ||
        offsets.height != static_cast<uint32_t>(GetSampleHeight()) ||
        offsets.cells.size() != static_cast<size_t>(offsets.width) * offsets.height ||
        !(offsets.maxOffset > 0.0f) || !IsFinite(offsets.maxOffset))
    {
        return false;
    }
    m_offsets = std::move(offsets);
    return true;
}

// Gives 0 when there is no height manager or no current field, which callers can use as the test
// for a field.
int32_t DeformationImp::GetSampleWidth() const
{
    const HeightFieldInterface* field =
        m_core.heightManager != nullptr ? m_core.heightManager->GetCurrentHeightField() : nullptr;
    return field != nullptr ? static_cast<int32_t>(field->GetWidth()) : 0;
}

int32_t DeformationImp::GetSampleHeight() const
{
    const HeightFieldInterface* field =
        m_core.heightManager != nullptr ? m_core.heightManager->GetCurrentHeightField() : nullptr;
    return field != nullptr ? static_cast<int32_t>(field->GetHeight()) : 0;
}

// Dereferences the manager and its field directly, so a current height field must exist before
// this or RestoreHeight is called.
float DeformationImp::GetHeight(int32_t x, int32_t z) const
{
    return m_core.heightManager->GetCurrentHeightField()->GetHeightAt(x, z);
}

// Itself changes nothing but the one sample: offsets, kept patch and observers are not involved,
// and chunk bounds are left to a separate call such as RefreshAllBounds.
void DeformationImp::RestoreHeight(int32_t x, int32_t z, float height)
{
    m_core.heightManager->GetCurrentHeightField()->SetHeightAt(x, z, height);
}

void DeformationImp::RefreshAllBounds()
{
    if (m_core.heightManager != nullptr)
    {
        m_core.heightManager->RefreshAllChunkHeightBounds();
    }
}

// The limit must be positive because Deform and Undo divide by it. Stored bytes are fractions of
// the limit and are not rescaled here: a byte of 127 stands for 10 units at a limit of 10 and for
// 20 at a limit of 20.
bool DeformationImp::SetMaxOffset(float maxOffset)
{
    if (!(maxOffset > 0.0f) || !IsFinite(maxOffset))
    {
        return false;
    }
    m_offsets.maxOffset = maxOffset;
    return true;
}

// Returns the saved heights only when wantUndo is set. A null result therefore does not by itself
// mean that nothing was deformed.
std::unique_ptr<SimTerrainDeformationInterface::UndoDesc> DeformationImp::Deform(
    float x, float z, float sizeX, float sizeZ, float angle, const TerrainDeformKind& kind,
    bool wantUndo)
{
    // Cleared before the checks, so a refused call also leaves the flag false.
    m_lastCapped = false;
    HeightManager* manager = m_core.heightManager.get();
    HeightFieldInterface* field = manager != nullptr ? manager->GetCurrentHeightField() : nullptr;
    const HeightCollisionImp* collision = manager != nullptr ? manager->GetCollision() : nullptr;
    // Zero sizes are refused because the half sizes are divisors when samples are mapped into the
    // shape.
    if (!m_enabled || field == nullptr || collision == nullptr || kind.GetLayerCount() <= 0 ||
        !IsFinite(x) || !IsFinite(z) || !IsFinite(angle) || !IsFinite(sizeX) || !IsFinite(sizeZ) ||
        sizeX == 0.0f || sizeZ == 0.0f)
    {
        return nullptr;
    }
    const TerrainGrid& grid = m_core.grid;
    const auto width = static_cast<int32_t>(field->GetWidth());
    const auto height = static_cast<int32_t>(field->GetHeight());
    x = ClampCoordinate(x);
    z = ClampCoordinate(z);
    sizeX = ClampCoordinate(sizeX);
    sizeZ = ClampCoordinate(sizeZ);

    // The world box of the rotated rectangle.
    const float cosA = Numbrel::Cos(angle);
    const float sinA = Numbrel::Sin(angle);
    const float halfX = sizeX / 2.0f;
    const float halfZ = sizeZ / 2.0f;
    const float ax = halfX * cosA;
    const float az = halfX * -sinA;
    const float bx = halfZ * sinA;
    const float bz = halfZ * cosA;
    // Each corner is the centre plus or minus the two turned half axes. A 10 x 4 rectangle turned
    // by a quarter circle gives a box about 4 wide and 10 deep. Negative sizes merely swap
    // corners, which the minimum and maximum below absorb.
    const float cornersX[4] = {x + ax + bx, x + ax - bx, x - ax + bx, x - ax - bx};
    const float cornersZ[4] = {z + az + bz, z + az - bz, z - az + bz, z - az - bz};
    // Rect2f is filled as x0, x1, y0, y1, with the world z range in the y members.
    Math::Rect2f box{cornersX[0], cornersX[0], cornersZ[0], cornersZ[0]};
    for (int i = 1; i < 4; ++i)
    {
        box.x0 = std::min(box.x0, cornersX[i]);
        box.x1 = std::max(box.x1, cornersX[i]);
        box.y0 = std::min(box.y0, cornersZ[i]);
        box.y1 = std::max(box.y1, cornersZ[i]);
    }

    // The samples, one more on every side, inside the field.
    SampleRect rect =
        WorldRectToSampleRect(grid, {ClampCoordinate(box.x0), ClampCoordinate(box.x1),
                                     ClampCoordinate(box.y0), ClampCoordinate(box.y1)});
    rect = ClampSampleRect(grid, {rect.x0 - 1, rect.x1 + 1, rect.z0 - 1, rect.z1 + 1});
    // The rectangle lies wholly off the field, so no observer is told and no patch is kept.
    if (rect.x0 > rect.x1 || rect.z0 > rect.z1)
    {
        return nullptr;
    }

    // The whole block is saved, including samples that the mask or the shape will leave alone.
    // Offsets are not saved; Undo derives them from the height difference.
    std::unique_ptr<UndoDescImp> undo;
    if (wantUndo)
    {
        undo = std::make_unique<UndoDescImp>();
        undo->x0 = rect.x0;
        undo->z0 = rect.z0;
        undo->width = static_cast<uint32_t>(rect.x1 - rect.x0 + 1);
        undo->height = static_cast<uint32_t>(rect.z1 - rect.z0 + 1);
        undo->heights.reserve(static_cast<size_t>(undo->width) * undo->height);
        for (int32_t row = rect.z0; row <= rect.z1; ++row)
        {
            for (int32_t column = rect.x0; column <= rect.x1; ++column)
            {
                undo->heights.push_back(field->GetHeightAt(column, row));
            }
        }
    }

    // The reference heights: the centre, the four inner corners, their average and lowest.
    const auto at = [&](int32_t column, int32_t row) {
        // Clamping matters for a block only one or two samples wide at the field's edge, where
        // stepping inward by one could leave the field.
        return field->GetHeightAt(std::clamp(column, 0, width - 1), std::clamp(row, 0, height - 1));
    };
    // All reference heights are read before any layer writes, so each layer works from the same
    // centre, average and lowest value.
    const float c = collision->GetGroundHeight({x, z});
    const float h1 = at(rect.x0 + 1, rect.z0 + 1);
    const float h2 = at(rect.x1 - 1, rect.z0 + 1);
    const float h3 = at(rect.x1 - 1, rect.z1 - 1);
    const float h4 = at(rect.x0 + 1, rect.z1 - 1);
    const float average = (h4 + h3 + h2 + h1 + c) * 0.2f;
    const float lowest = std::min(std::min(std::min(std::min(c, h1), h2), h3), h4);

    // The offset table is sized on first need by a limited kind; one left from a field of another
    // size is discarded, not resampled.
    if (kind.IsLimited() && (m_offsets.width != static_cast<uint32_t>(width) ||
                             m_offsets.height != static_cast<uint32_t>(height)))
    {
        ResetOffsets();
    }
    const DeformationMask* mask = m_core.deformationMask.get();
    // A mask of the wrong size is ignored as a whole, leaving every sample open to change.
    if (mask != nullptr &&
        !MaskHasSize(*mask, static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
    {
        mask = nullptr;
    }
    const float spacing = grid.spacing;
    // The world origin is the middle of the field: with spacing 2 and 5 samples, originX is 4 and
    // the columns run from -4 to 4.
    const float originX = spacing * static_cast<float>(width - 1) * 0.5f;
    const float originZ = spacing * static_cast<float>(height - 1) * 0.5f;
    const float maxOffset = m_offsets.maxOffset;
    // Offset steps per unit of height; a byte divided by q is a height again.
    const float q = 127.0f / maxOffset;
    // Layers run one after another over the full block, so a later layer reads the heights the
    // earlier ones wrote.
    for (int32_t layer = 0; layer < kind.GetLayerCount(); ++layer)
    {
        for (int32_t row = rect.z0; row <= rect.z1; ++row)
        {
            for (int32_t column = rect.x0; column < rect.x1; ++column)
            {
                if (mask != nullptr && IsSampleMasked(*mask, column, row))
                {
                    continue;
                }
                const float dx = (spacing * static_cast<float>(column) - originX) - x;
                const float dz = (spacing * static_cast<float>(row) - originZ) - z;
                // Turns the sample into the shape's own axes and scales by the half size, so the
                // footprint spans -1 to 1. At angle 0 with sizeX 8, a dx of 2 gives u = 0.5.
                const float u = (dz * sinA + cosA * dx) / (sizeX * 0.5f);
                const float v = (-sinA * dx + dz * cosA) / (sizeZ * 0.5f);
                const int32_t mapX = MapCell(kind.GetMapWidth(), u);
                const int32_t mapY = MapCell(kind.GetMapHeight(), v);
                if (mapX < 0 || mapY < 0)
                {
                    continue;
                }
                const float h = field->GetHeightAt(column, row);
                const float n = kind.NewHeight(layer, mapX, mapY, h, c, average, lowest);
                if (n == h || !IsFinite(n))
                {
                    continue;
                }
                // Unlimited kinds write the new height directly and leave the offset table as it
                // is.
                if (!kind.IsLimited())
                {
                    field->SetHeightAt(column, row, n);
                    continue;
                }
                const int8_t offset = m_offsets.Get(column, row);
                float delta = n - h;
                const float prior = static_cast<float>(offset) / q;
                // Caps the accumulated movement, not the single step. With a limit of 12.7 and a
                // prior offset of 10, a raise of 5 is cut to 2.7 and the capped flag is set.
                if (prior + delta > maxOffset)
                {
                    delta = maxOffset - prior;
                    m_lastCapped = true;
                }
                if (prior + delta < -maxOffset)
                {
                    delta = -maxOffset - prior;
                    m_lastCapped = true;
                }
                // The height takes the exact delta while the byte keeps whole steps: at a limit of
                // 12.7 a first raise of 6.25 is stored as 62.
                m_offsets.Set(column, row, OffsetByte((delta + prior) * q));
                field->SetHeightAt(column, row, h + delta);
            }
        }
    }

    // Must follow the last height write and precede the observers, so that they are called with
    // bounds and patch already up to date.
    RefreshBounds(rect);
    KeepPatch(rect);
    // Iterates over a copy, because an observer may add or remove observers during the call. One
    // removed in this round is still called, so it must stay alive until the round ends.
    const std::vector<DeformationObserver*> observers = m_observers;
    for (DeformationObserver* observer : observers)
    {
        observer->OnDeform({x, z}, {sizeX, sizeZ}, angle, box);
    }
    if (kind.GetCoverKind() != TerrainDeformKind::kNoCover && m_coverPainter)
    {
        m_coverPainter({x, z}, kind.GetCoverRadius(), kind.GetCoverKind());
    }
    return undo;
}

// Returns false for null, for a descriptor of another type, while disabled or without a field.
// Heights are restored as absolute values, so overlapping deformations have to be undone newest
// first.
bool DeformationImp::Undo(UndoDesc* undo)
{
    const auto* saved = dynamic_cast<const UndoDescImp*>(undo);
    HeightFieldInterface* field =
        m_core.heightManager != nullptr ? m_core.heightManager->GetCurrentHeightField() : nullptr;
    if (!m_enabled || saved == nullptr || saved->width == 0 || saved->height == 0 ||
        field == nullptr ||
        saved->heights.size() != static_cast<size_t>(saved->width) * saved->height)
    {
        return false;
    }
    const auto width = static_cast<int32_t>(field->GetWidth());
    const auto height = static_cast<int32_t>(field->GetHeight());
    // The saved block is clipped to the present field, and samples outside it are skipped below.
    const SampleRect rect = ClampSampleRect(
        m_core.grid, {saved->x0, saved->x0 + static_cast<int32_t>(saved->width) - 1, saved->z0,
                      saved->z0 + static_cast<int32_t>(saved->height) - 1});
    const bool offsets = m_offsets.width == static_cast<uint32_t>(width) &&
                         m_offsets.height == static_cast<uint32_t>(height) &&
                         !m_offsets.cells.empty();
    const float q = 127.0f / m_offsets.maxOffset;
    for (uint32_t j = 0; j < saved->height; ++j)
    {
        const int32_t row = saved->z0 + static_cast<int32_t>(j);
        for (uint32_t i = 0; i < saved->width; ++i)
        {
            const int32_t column = saved->x0 + static_cast<int32_t>(i);
            if (column < rect.x0 || column > rect.x1 || row < rect.z0 || row > rect.z1)
            {
                continue;
            }
            // Indexed by the saved width, not the clipped one, so clipping does not shift the
            // rows.
            const float value = saved->heights[static_cast<size_t>(j) * saved->width + i];
            const float current = field->GetHeightAt(column, row);
            field->SetHeightAt(column, row, value);
            if (offsets)
            {
                const float prior = static_cast<float>(m_offsets.Get(column, row)) / q;
                // The offset moves by the same amount as the height. At a limit of 12.7, a byte of
                // 62 lowered by 6.25 comes to -0.5 steps and truncates back to 0.
                m_offsets.Set(column, row, OffsetByte((prior + (value - current)) * q));
            }
        }
    }
    RefreshBounds(rect);
    KeepPatch(rect);
    const GroundPoint low = SampleToWorld(m_core.grid, rect.x0, rect.z0);
    const GroundPoint high = SampleToWorld(m_core.grid, rect.x1, rect.z1);
    const Math::Rect2f restored{low.x, high.x, low.z, high.z};
    const std::vector<DeformationObserver*> observers = m_observers;
    for (DeformationObserver* observer : observers)
    {
        observer->OnUndo(restored);
    }
    return true;
}

// Keeps a raw pointer without owning it, so an observer must be removed before it is destroyed.
// Duplicates are not filtered: one added twice is called twice and needs two removals.
void DeformationImp::AddObserver(DeformationObserver* observer)
{
    if (observer != nullptr)
    {
        m_observers.push_back(observer);
    }
}

void DeformationImp::RemoveObserver(DeformationObserver* observer)
{
    // Takes out the first match by moving the last entry into its place, so the calling order can
    // change. An unknown observer is ignored.
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
    {
        *it = m_observers.back();
        m_observers.pop_back();
    }
}

// Copies the heights as they stand after the change. Only the latest patch is held, so a reader
// that sees the count rise by more than one has missed earlier patches. The rectangle must be
// non-empty and inside the field.
void DeformationImp::KeepPatch(const SampleRect& samples)
{
    const HeightFieldInterface* field = m_core.heightManager->GetCurrentHeightField();
    ++m_changeCount;
    m_lastPatch.x0 = samples.x0;
    m_lastPatch.z0 = samples.z0;
    m_lastPatch.width = static_cast<uint32_t>(samples.x1 - samples.x0 + 1);
    m_lastPatch.height = static_cast<uint32_t>(samples.z1 - samples.z0 + 1);
    m_lastPatch.heights.resize(static_cast<size_t>(m_lastPatch.width) * m_lastPatch.height);
    size_t index = 0;
    for (int32_t row = samples.z0; row <= samples.z1; ++row)
    {
        for (int32_t column = samples.x0; column <= samples.x1; ++column)
        {
            m_lastPatch.heights[index++] = field->GetHeightAt(column, row);
        }
    }
}

// Recomputes bounds just for the chunks the samples touch, which avoids the full pass of
// RefreshAllBounds.
void DeformationImp::RefreshBounds(const SampleRect& samples)
{
    m_core.heightManager->RefreshChunkHeightBounds(SampleRectToChunkRange(m_core.grid, samples));
}
}  // namespace Dirt

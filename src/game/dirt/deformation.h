#pragma once

// The terrain's deformation: the core's SimTerrainDeformationInterface over the terrain's
// current height field. A deformation rewrites the samples under a kind's shape map (never
// those the deformation mask forbids, never the rectangle's last column), bounds the change of
// limited kinds by the per-sample offset bytes, refreshes the chunk height bounds of the
// rectangle, tells the observers and paints the kind's cover. The new heights of the changed
// rectangle are kept as the last height patch, which the game hands to presentation.
//
// Also here: the deformation mask's operations (a set bit forbids deforming a sample) and the
// offset bytes. Simulation thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/corvane/collision/simterraindeformationinterface.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
struct TerrainCore;

// The new heights of a changed rectangle of samples, row by row, for presentation's copy of
// the ground (deformations and undos alike).
struct TerrainHeightPatch
{
    int32_t x0 = 0;
    int32_t z0 = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> heights;
};

// ---- the deformation mask ----

// A clear mask of width x height samples.
DeformationMask MakeDeformationMask(uint32_t width, uint32_t height);
bool MaskHasSize(const DeformationMask& mask, uint32_t width, uint32_t height);
// Whether the sample may not be deformed; false outside the mask.
bool IsSampleMasked(const DeformationMask& mask, int32_t x, int32_t z);
// Nothing outside the mask.
void SetSampleMasked(DeformationMask& mask, int32_t x, int32_t z, bool masked);

// ---- the offsets ----

// How far limited deformations have moved each sample, in steps of maxOffset / 127.
struct DeformationOffsets
{
    static constexpr float kDefaultMaxOffset = 1.0f;

    // width x height zero bytes.
    void Reset(uint32_t width, uint32_t height);
    int8_t Get(int32_t x, int32_t z) const { return cells[Index(x, z)]; }
    void Set(int32_t x, int32_t z, int8_t value) { cells[Index(x, z)] = value; }
    size_t Index(int32_t x, int32_t z) const
    {
        return static_cast<size_t>(z) * width + static_cast<size_t>(x);
    }

    float maxOffset = kDefaultMaxOffset;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<int8_t> cells;
};

// ---- the deformation ----

class DeformationImp final : public SimTerrainDeformationInterface
{
public:
    // Paints the kind's cover into the game's cover map around a deformation.
    using CoverPainter =
        std::function<void(const Math::Vector2f& centre, float radius, int32_t coverKind)>;

    // Over the terrain's core (which outlives it): its grid, height manager, chunk height
    // bounds and mask, read at every call (no height manager: nothing deforms; no mask or one
    // of another size than the grid: nothing is masked). The offsets are empty until
    // ResetOffsets.
    explicit DeformationImp(TerrainCore& core);
    ~DeformationImp() override;

    // The post-load step: the offsets sized to the height field and zeroed, maxOffset kept.
    void ResetOffsets();
    const DeformationOffsets& GetOffsets() const { return m_offsets; }
    // A saved game's offsets: false (nothing changed) when the grid has another size or
    // maxOffset is refused.
    bool RestoreOffsets(DeformationOffsets offsets);
    float GetMaxOffset() const { return m_offsets.maxOffset; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetCoverPainter(CoverPainter painter) { m_coverPainter = std::move(painter); }

    // The samples' heights as the deformation sees them (0 x 0 without heights). A saved
    // game's are restored through RestoreHeight (inside the field), then RefreshAllBounds.
    int32_t GetSampleWidth() const;
    int32_t GetSampleHeight() const;
    float GetHeight(int32_t x, int32_t z) const;
    void RestoreHeight(int32_t x, int32_t z, float height);
    void RefreshAllBounds();

    // The last Deform's or Undo's changed rectangle with its new heights (empty before any),
    // and how many Deforms and Undos have changed the terrain so far.
    const TerrainHeightPatch& GetLastPatch() const { return m_lastPatch; }
    uint32_t GetChangeCount() const { return m_changeCount; }
    size_t GetObserverCount() const { return m_observers.size(); }
    DeformationObserver* GetObserver(size_t index) const { return m_observers[index]; }

    // SimTerrainDeformationInterface
    bool SetMaxOffset(float maxOffset) override;
    std::unique_ptr<UndoDesc> Deform(float x, float z, float sizeX, float sizeZ, float angle,
                                     const TerrainDeformKind& kind, bool wantUndo) override;
    bool Undo(UndoDesc* undo) override;
    void AddObserver(DeformationObserver* observer) override;
    void RemoveObserver(DeformationObserver* observer) override;
    bool WasLastDeformCapped() const override { return m_lastCapped; }

private:
    void KeepPatch(const SampleRect& samples);
    void RefreshBounds(const SampleRect& samples);

    TerrainCore& m_core;
    DeformationOffsets m_offsets;
    std::vector<DeformationObserver*> m_observers;
    CoverPainter m_coverPainter;
    TerrainHeightPatch m_lastPatch;
    uint32_t m_changeCount = 0;
    bool m_enabled = true;
    bool m_lastCapped = false;
};
}  // namespace Dirt

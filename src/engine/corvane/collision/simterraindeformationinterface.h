#pragma once

// What the simulation core asks of a terrain that can be deformed: change the heights under a
// deformation kind's shape map and hand back what undoes it, undo such a change, bound the
// change of limited kinds, and tell observers of each. The terrain implements it (reached
// through SimTerrain::GetDeformation); the core's TerrainDeformManager drives it on the
// simulation thread. Observers are told in list order; the terrain does not own them.

#include <cstdint>
#include <memory>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class TerrainDeformKind;

class SimTerrainDeformationInterface
{
public:
    // What undoes one deformation; the caller owns it and deletes it through this base.
    class UndoDesc
    {
    public:
        virtual ~UndoDesc();
    };

    class DeformationObserver
    {
    public:
        virtual ~DeformationObserver();
        // A deformation at `position` (x, z) of `size` under `angle` (radians) changed the
        // ground within the world box (x0..x1 the x range, y0..y1 the z range).
        virtual void OnDeform(const Math::Vector2f& position, const Math::Vector2f& size,
                              float angle, const Math::Rect2f& box) = 0;
        // An undo restored the samples within the world rectangle.
        virtual void OnUndo(const Math::Rect2f& rectangle) = 0;
    };

    virtual ~SimTerrainDeformationInterface();

    // The bound of a limited kind's change per sample; false (nothing changed) for 0, a
    // negative or a non-finite value.
    virtual bool SetMaxOffset(float maxOffset) = 0;
    // Deforms the ground under the kind's map, centred at (x, z), of size (sizeX, sizeZ)
    // rotated by `angle`; the undo record when one is wanted and the terrain deformed, else
    // null.
    virtual std::unique_ptr<UndoDesc> Deform(float x, float z, float sizeX, float sizeZ,
                                             float angle, const TerrainDeformKind& kind,
                                             bool wantUndo) = 0;
    // Restores the heights a deformation saved; false for a null or empty record.
    virtual bool Undo(UndoDesc* undo) = 0;
    virtual void AddObserver(DeformationObserver* observer) = 0;
    // Finds the observer, moves the last one into its place and shortens the list.
    virtual void RemoveObserver(DeformationObserver* observer) = 0;
    // Whether the last Deform's offset limit capped at least one sample.
    virtual bool WasLastDeformCapped() const = 0;
};

#pragma once

// The terrain's strip compositor as the game and the editor reach it: textured ribbons laid on
// the ground along a curve, each with a material of the strip folder, a texture scale, a layer
// that orders overlapping strips, a colour ramp, mirror and reverse switches and flags, reached
// by checked handles. Flag 0x2 or 0x4 switches a strip off: it is then filed in no chunk, so it
// is neither drawn, picked, listed, found by id nor saved, but its handle still answers. Every
// operation given a handle that is not valid does nothing and answers false, null or the null
// handle. Main and render thread.

#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/dirt/stripribbon.h"
#include "shared/assist/handlelist.h"
#include "shared/renderanim/splatcompositorinterface.h"

class SimTerrain;

namespace Dirt
{
class StripCurve;
}

class StripCompositorInterface
{
public:
    using Handle = ast::HandleListHandle;
    using HandleVector = std::vector<Handle>;
    // Chooses strips for the collecting queries: a strip passes when no filter is given or
    // the filter answers true.
    using HandlePred = SplatCompositorInterface::HandlePred;
    using ColourKeys = Dirt::StripColourKeys;

    // Flag bits of a strip; either one switches it off.
    static constexpr uint32_t kFlagHidden = 0x2;
    static constexpr uint32_t kFlagDisabled = 0x4;
    static constexpr uint32_t kSwitchedOff = kFlagHidden | kFlagDisabled;

    // The region SelectStrips asks: five planes, the inside of each on its negative side.
    struct SelectionVolume
    {
        Math::Planef planes[5];
    };

    virtual ~StripCompositorInterface() = default;

    // Materials and reloading
    // The folder material names are relative to ("art\terrain_textures\splats").
    virtual const char* GetTextureFolder() const = 0;
    // Empties the texture packs, loads every filed strip's material again and rebuilds them.
    virtual bool ReloadStrips() = 0;

    // Finding and listing (filed strips only, in chunk order: rows, columns, layer)
    virtual Handle FindStrip(int32_t id) const = 0;
    // Every filed strip without flag 0x2, once each; `out` is cleared first.
    virtual void ListStrips(HandleVector& out) const = 0;

    // Making and removing
    // A strip of the material along the control points (at least four, else the null handle)
    // with the width at each.
    virtual Handle AddStrip(const char* material, const std::vector<Math::Vector2f>& points,
                            float width) = 0;
    virtual bool RemoveStrip(const Handle& strip) = 0;
    // A copy with a new id, filed at once; drawn after its next rebuild (RefreshStrip).
    virtual Handle CloneStrip(const Handle& strip) = 0;

    // Settings (each rebuilds the ribbon, but the layer)
    virtual bool SetStripMaterial(const Handle& strip, const char* material) = 0;
    virtual bool SetStripTextureScale(const Handle& strip, float scale) = 0;
    virtual bool SetStripLayer(const Handle& strip, int32_t layer) = 0;
    virtual bool SetStripFlags(const Handle& strip, uint32_t flags) = 0;
    virtual bool SetStripColours(const Handle& strip, const ColourKeys& keys) = 0;
    virtual bool SetStripMirror(const Handle& strip, bool mirror) = 0;
    virtual bool SetStripReverse(const Handle& strip, bool reverse) = 0;

    // Queries
    virtual bool GetStripId(const Handle& strip, int32_t& id) const = 0;
    // The material name; null for a handle that is not valid.
    virtual const char* GetStripMaterial(const Handle& strip) const = 0;
    virtual bool GetStripTextureScale(const Handle& strip, float& scale) const = 0;
    virtual bool GetStripLayer(const Handle& strip, int32_t& layer) const = 0;
    virtual bool GetStripFlags(const Handle& strip, uint32_t& flags) const = 0;
    virtual bool GetStripColours(const Handle& strip, ColourKeys& keys) const = 0;
    virtual bool GetStripMirror(const Handle& strip, bool& mirror) const = 0;
    virtual bool GetStripReverse(const Handle& strip, bool& reverse) const = 0;
    virtual const Dirt::StripRibbon* GetStripRibbon(const Handle& strip) const = 0;
    // The strip's own curve, to edit in place; RefreshStrip then rebuilds the ribbon.
    virtual Dirt::StripCurve* GetStripCurve(const Handle& strip) = 0;
    // The size in texels of the strip's diffuse texture; false without a diffuse pack.
    virtual bool GetStripTextureSize(const Handle& strip, int32_t& width, int32_t& height) = 0;
    // Rebuilds the ribbon from the current curve and settings.
    virtual bool RefreshStrip(const Handle& strip) = 0;

    // Picking
    // The strips (without flag 0x2 or 0x4) one of whose cross-sections, laid on the terrain's
    // ground, meets the volume; `out` is cleared first.
    virtual void SelectStrips(const SelectionVolume& volume, const SimTerrain& terrain,
                              HandleVector& out, const HandlePred* filter) const = 0;
    // The strips whose ribbon triangles hold the point (x, z); `out` is cleared first.
    virtual void GetStripsAtPoint(const Math::Vector2f& point, HandleVector& out,
                                  const HandlePred* filter) const = 0;
};

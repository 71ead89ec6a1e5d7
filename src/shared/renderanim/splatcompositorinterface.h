#pragma once

// The terrain's splat compositor: textured rectangles laid flat on the ground, each with a
// texture of the splat folder, a centre, a size, a rotation, a tint, a stacking priority and
// flags, reached by checked handles. One global instance, null while no terrain compositor
// exists; the terrain implements it, tests install their own. Every operation that takes a
// handle does nothing for a handle that is not valid and answers false, null or the null
// handle; the defaults here are those answers. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "shared/assist/handlelist.h"

namespace pm
{
class Texture;
}

class SplatCompositorInterface
{
public:
    using Handle = ast::HandleListHandle;
    using HandleVector = std::vector<Handle>;

    // Flag bits of a splat.
    static constexpr uint32_t kFlagRetired = 0x2;
    static constexpr uint32_t kFlagHidden = 0x4;
    static constexpr uint32_t kFlagPendingVisible = 0x8;  // hidden until first seen
    static constexpr uint32_t kFlagPersistent = 0x10;     // saved with the terrain
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    // What GetInfo and SetInfo exchange (SetInfo takes everything but the name).
    struct SplatInfo
    {
        std::string textureName;
        float x = 0.0f;
        float z = 0.0f;
        float width = 1.0f;
        float depth = 1.0f;
        float angle = 0.0f;
        uint32_t colour = kWhite;  // 0xAARRGGBB
        int32_t priority = 0;
        bool mirrorU = false;
        bool mirrorV = false;
        uint32_t flags = 0;
    };

    // Chooses splats for the collecting queries.
    class HandlePred
    {
    public:
        virtual ~HandlePred() = default;
        virtual bool Test(const Handle& splat) const = 0;
    };
    // The region CollectIntersecting asks: whether it meets an oriented box (centre, half
    // extents along the box's own axes, turned by `angle` radians about the vertical axis).
    class Volume
    {
    public:
        virtual ~Volume() = default;
        virtual bool IntersectsOrientedBox(const Math::Vector3f& centre,
                                           const Math::Vector3f& halfExtents,
                                           float angle) const = 0;
    };
    // The ground height CollectIntersecting puts a splat's box at.
    class HeightSource
    {
    public:
        virtual ~HeightSource() = default;
        virtual float GetGroundHeight(float x, float z) const = 0;
    };

    virtual ~SplatCompositorInterface() = default;

    // Packs and priorities
    // The folder splat names are relative to ("art/terrain_textures/splats").
    virtual const char* GetTextureFolder() const { return "art/terrain_textures/splats"; }
    // The texture packs made again from the names of all splats; every splat placed again.
    virtual bool RebuildPacks() { return false; }
    // Every filed splat gets the priorities 0, 2, 4, ... in its priority order.
    virtual void NormalisePriorities() {}
    virtual void Reserved() {}
    // The first filed splat of the order; the null handle when there is none.
    virtual void FindByOrder(Handle& out, uint32_t /*order*/) const { out = ast::NullHandle(); }
    // Every distinct filed splat the predicate holds for; without one, the non-retired ones.
    virtual void Collect(HandleVector& out, const HandlePred* /*pred*/) const { out.clear(); }
    // The page textures of every pack (`excludeShared` passed to the packs).
    virtual void GetPackTextures(std::vector<pm::Texture*>& out, bool /*excludeShared*/) const
    {
        out.clear();
    }
    // The texture of the name (relative to the folder) placed in every pack lacking it.
    virtual bool PrecacheTexture(const char* /*name*/) { return false; }

    // Making and removing splats
    // At (0, 0), size (1, 1), white, priority 0, flags 0.
    virtual void AddSplat(Handle& out, const char* /*name*/) { out = ast::NullHandle(); }
    // The null handle for a centre outside the world bounds (the bounds are inside). On top:
    // one above every splat of the chunks its rectangle covers.
    virtual void AddSplatAt(Handle& out, const char* /*name*/, const Math::Vector2f& /*centre*/,
                            const Math::Vector2f& /*size*/, float /*angle*/,
                            const uint32_t& /*colour*/, bool /*mirrorU*/, bool /*mirrorV*/,
                            bool /*onTop*/)
    {
        out = ast::NullHandle();
    }
    virtual bool RemoveSplat(const Handle& /*splat*/) { return false; }
    // The same texture and fields under a new order.
    virtual void CloneSplat(Handle& out, const Handle& /*source*/) { out = ast::NullHandle(); }

    // Changing a splat (false for a handle that is not valid)
    virtual bool SetTexture(const Handle& /*splat*/, const char* /*name*/) { return false; }
    // Ignored outside the world bounds.
    virtual bool SetPosition(const Handle& /*splat*/, const Math::Vector2f& /*centre*/)
    {
        return false;
    }
    virtual bool SetSize(const Handle& /*splat*/, const Math::Vector2f& /*size*/) { return false; }
    virtual bool SetAngle(const Handle& /*splat*/, float /*radians*/) { return false; }
    // The tint (0xAARRGGBB); the splat is not placed again.
    virtual bool SetColour(const Handle& /*splat*/, const uint32_t& /*colour*/) { return false; }
    virtual bool SetPriority(const Handle& /*splat*/, int32_t /*priority*/) { return false; }
    virtual bool SetMirrorU(const Handle& /*splat*/, bool /*mirror*/) { return false; }
    virtual bool SetMirrorV(const Handle& /*splat*/, bool /*mirror*/) { return false; }
    // Width and depth both the diffuse texture's width in texels / 32.
    virtual bool SetNativeSize(const Handle& /*splat*/) { return false; }
    // One above every splat of the chunks it lies in.
    virtual bool BringToFront(const Handle& /*splat*/) { return false; }
    virtual bool SetFlags(const Handle& /*splat*/, uint32_t /*flags*/) { return false; }
    virtual bool AddFlags(const Handle& /*splat*/, uint32_t /*bits*/) { return false; }
    virtual bool RemoveFlags(const Handle& /*splat*/, uint32_t /*bits*/) { return false; }
    // Every field of the info but the name.
    virtual bool SetInfo(const Handle& /*splat*/, const SplatInfo& /*info*/) { return false; }

    // Reading a splat (false, the out value untouched, for a handle that is not valid)
    virtual bool GetOrder(const Handle& /*splat*/, uint32_t& /*out*/) const { return false; }
    virtual bool GetPosition(const Handle& /*splat*/, Math::Vector2f& /*out*/) const
    {
        return false;
    }
    // As stored.
    virtual bool GetSize(const Handle& /*splat*/, Math::Vector2f& /*out*/) const { return false; }
    // The depth corrected by the diffuse texture's height over its width.
    virtual bool GetDrawSize(const Handle& /*splat*/, Math::Vector2f& /*out*/) const
    {
        return false;
    }
    virtual bool GetAngle(const Handle& /*splat*/, float& /*out*/) const { return false; }
    virtual bool GetColour(const Handle& /*splat*/, uint32_t& /*out*/) const { return false; }
    virtual bool GetPriority(const Handle& /*splat*/, int32_t& /*out*/) const { return false; }
    virtual bool GetMirrorU(const Handle& /*splat*/, bool& /*out*/) const { return false; }
    virtual bool GetMirrorV(const Handle& /*splat*/, bool& /*out*/) const { return false; }
    virtual bool GetFlags(const Handle& /*splat*/, uint32_t& /*out*/) const { return false; }
    // Null for a handle that is not valid.
    virtual const char* GetTextureName(const Handle& /*splat*/) const { return nullptr; }
    virtual bool GetInfo(const Handle& /*splat*/, SplatInfo& /*out*/) const { return false; }

    // Queries over the filed, neither retired nor hidden splats
    // Those whose box at the ground height the volume meets.
    virtual void CollectIntersecting(const Volume& /*volume*/, const HeightSource& /*heights*/,
                                     HandleVector& out, const HandlePred* /*pred*/) const
    {
        out.clear();
    }
    // Those of the chunks at the point whose rectangle holds it (not made distinct).
    virtual void CollectAtPoint(const Math::Vector2f& /*point*/, HandleVector& out,
                                const HandlePred* /*pred*/) const
    {
        out.clear();
    }

    // Range markers (names under "nm_metersticks/")
    virtual bool IsMeterStick(const Handle& /*splat*/) const { return false; }
    // Clears the hidden flag of every non-retired meter stick, or sets it.
    virtual void ShowMeterSticks(bool /*show*/) {}

    // Timed splats
    // Counted down by UpdateFades from the next update on; removed when the time is up.
    virtual void AddFade(const Handle& /*splat*/, float /*timeLeft*/, float /*fadeOutTime*/,
                         float /*fadeInTime*/, float /*fadeInEnd*/)
    {
    }
    virtual void UpdateFades(float /*elapsedSeconds*/) {}

    // Null while no compositor exists.
    static SplatCompositorInterface* Instance();
    // The previous instance; the caller keeps ownership of both.
    static SplatCompositorInterface* SetInstance(SplatCompositorInterface* compositor);
};

// Splats without the persistent flag (the effect view removes them).
class SplatDecalPred_NonPersistent final : public SplatCompositorInterface::HandlePred
{
public:
    explicit SplatDecalPred_NonPersistent(const SplatCompositorInterface& compositor)
        : m_compositor(&compositor)
    {
    }
    bool Test(const SplatCompositorInterface::Handle& splat) const override
    {
        uint32_t flags = 0;
        return m_compositor->GetFlags(splat, flags) &&
               (flags & SplatCompositorInterface::kFlagPersistent) == 0;
    }

private:
    const SplatCompositorInterface* m_compositor;
};

// Splats waiting to become visible (the terrain's visibility sweep).
class SplatDecalPendingVisiblePred final : public SplatCompositorInterface::HandlePred
{
public:
    explicit SplatDecalPendingVisiblePred(const SplatCompositorInterface& compositor)
        : m_compositor(&compositor)
    {
    }
    bool Test(const SplatCompositorInterface::Handle& splat) const override
    {
        uint32_t flags = 0;
        return m_compositor->GetFlags(splat, flags) &&
               (flags & SplatCompositorInterface::kFlagPendingVisible) != 0;
    }

private:
    const SplatCompositorInterface* m_compositor;
};

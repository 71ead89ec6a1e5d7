#pragma once

// The two data-condition-action commands that lay ground splats from animation events:
// "splat_attach_fixed_pos" (the splat lives as long as its binding to the running action) and
// "splat_orphan" (the splat may outlive its context). Both put one splat under a marker of the
// context through the current splat compositor, with a texture, size, rotation, random
// variation, lifetime and fades, and bind a small update to the action that fades the splat,
// follows the context's visibility and removes the splat at the end. Without a compositor they
// do nothing, and precaches wait until the terrain exists.
// Presentation only: the random variation comes from a generator of the splat commands,
// seeded per terrain (SeedSplatCommandRandom). Main thread (the data-condition-action update).

#include <cstdint>
#include <vector>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/renderanim/splatmarkerupdate.h"

class Random;

namespace Dirt
{
struct TerrainGrid;

// The command function; `attach` true for "splat_attach_fixed_pos", false for "splat_orphan".
class splat_attach_fixed_pos final : public dca::CommandFunction
{
public:
    static constexpr int32_t kParameterCount = 12;
    enum Parameter : int32_t
    {
        kImage = 0,
        kDuration,
        kSize,
        kSizeDelta,
        kPosition,
        kOrientation,
        kRotation,
        kRotationDelta,
        kRandomRotation,
        kRandomFlip,
        kFadeOutTime,
        kFadeInTime,
    };

    explicit splat_attach_fixed_pos(bool attach) : m_attach(attach) {}

    int32_t GetParameterCount() const override { return kParameterCount; }
    // Null (no name) for an index outside 0 .. 11.
    const char* GetParameterName(int32_t index) const override;
    // Nothing without a compositor. The splat: the "image" texture at the "position" marker's
    // x and z, turned as the "orientation" marker's x axis plus the rotation, "size" across
    // ("object": twice the context's radius) plus a random share of "size delta", mirrored at
    // random with "random flip" "yes". An orphan splat of duration 0 gets no binding.
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
    // The "image" texture precached by the compositor (false, with a content message, when it
    // cannot be); without a compositor the name waits in the deferred list (true).
    bool Precache(const dca::ActionCommand& command, const char* source) override;
    void SetByteOption(uint8_t /*option*/) override {}
    bool ModifiesContext() const override { return false; }

    bool IsAttach() const { return m_attach; }

private:
    bool m_attach;
};

// The binding of an attached splat: counts its time down, fades it, hides it while the
// context is not visible, removes it when the time is up or the binding goes.
class SplatMarkerUpdate final : public ::SplatMarkerUpdate
{
public:
    SplatMarkerUpdate(const Handle& splat, const SplatPlacement& placement, float duration,
                      float fadeInTime, float fadeOutTime);
    ~SplatMarkerUpdate() override;

    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    // The context's stop: Detach.
    void Stop() override { Detach(); }

    void SetVisible(bool visible);
    void SetSuppressed(bool /*suppressed*/) {}
    // Removes the splat now without a fade-out; otherwise leaves it at most the fade-out
    // time (an unlimited splat gets exactly that).
    void Detach();

    float GetTimeLeft() const { return m_remaining; }
    bool IsOrphaned() const { return m_stopping; }
    bool IsVisible() const { return m_visible; }
};

// The binding of an orphan splat: as the attached one while its context runs; when the binding
// goes with time left and a fade-out, the compositor's fade list takes the splat over.
class SplatHolderUpdate final : public ::SplatMarkerUpdate
{
public:
    SplatHolderUpdate(const Handle& splat, float duration, float fadeInTime, float fadeOutTime,
                      bool visible);
    ~SplatHolderUpdate() override;

    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override { Detach(); }

    // Hidden while not visible only when there is no fade-out to play.
    void SetVisible(bool visible);
    void SetSuppressed(bool suppressed);
    void Detach();

    float GetTimeLeft() const { return m_remaining; }
    bool IsOrphaned() const { return m_stopping; }
    bool IsVisible() const { return m_visible; }
    bool IsSuppressed() const { return m_suppressed; }

private:
    bool m_suppressed = false;
};

// Registers both commands with the command blueprint database (false when there is none);
// the ids are kept for UnregisterSplatCommandFunctions, which also clears the deferred list.
bool RegisterSplatCommandFunctions();
void UnregisterSplatCommandFunctions();

// The names precached before a compositor existed, appended to `out`; the list is emptied.
void TakeDeferredPrecaches(std::vector<dca::Key>& out);
// Hands the deferred names to the current compositor's PrecacheTexture; the number handed.
// Nothing (0) without a compositor.
size_t PrecacheDeferredSplats();

// The generator of the splat commands' random variation, seeded per terrain.
void SeedSplatCommandRandom(uint32_t seed);
Random& GetSplatCommandRandom();

// Once a terrain's compositor exists: the generator seeded from the terrain's grid (a terrain
// of one layout always gets the same variation) and the deferred precaches handed over.
void StartSplatCommandsOnTerrain(const TerrainGrid& grid);
}  // namespace Dirt

#pragma once

// The sound and marker commands of the animator actions. "sound_attach" plays a 3D sound at a
// marker through Murmel and keeps it there with a SoundUpdate binding: the sound follows the
// marker with a velocity from the visual's "Velocity", fades with the fog of war ("sound_fow",
// 0 seen .. 1 hidden, 0.2 a second) and feeds its other controls from the visual's variables and
// the contact channel opened last. It plays in any context; the following, fading and feeding
// need an animator context. "marker_remember" gives a marker of the visual's primary model a
// second name. Main thread; the bindings' pool is shared and locked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/murmel/pooledcontainer.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace SimVis
{
// The binding of a playing sound.
class SoundUpdate final : public dca::Context::UpdateBinding
{
public:
    static constexpr float kFadePerSecond = 0.2f;

    // Slots come from the SoundUpdatePool.
    static void* operator new(size_t size);
    static void operator delete(void* slot);

    SoundUpdate(int32_t marker, murmel::PooledHandle container, const Math::Vector3f& position,
                int32_t contactId);
    // Frees the container (stop method 2).
    ~SoundUpdate() override;
    SoundUpdate(const SoundUpdate&) = delete;
    SoundUpdate& operator=(const SoundUpdate&) = delete;

    // False once the sound has ended (it is then freed).
    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override;

    float GetFade() const { return m_fade; }
    const murmel::PooledHandle& GetContainer() const { return m_container; }

private:
    // What feeds a control of the sound, by the control's name.
    struct Control
    {
        enum Source : uint8_t
        {
            Fade,
            Scrape,
            Impact,
            Mass,
            Variable
        };
        Source source = Variable;
        dca::Key variable;
    };
    // The sound blueprint's control names as sources (once, at the first feeding).
    void ResolveControls();

    float m_fade = 0.0f;
    int32_t m_marker;
    Math::Vector3f m_lastPosition;
    murmel::PooledHandle m_container;
    int32_t m_contactId;
    bool m_controlsResolved = false;
    std::vector<Control> m_controls;
};

// Fixed-size slots for SoundUpdates, from blocks of 512 added when none is free; the blocks stay
// until the program ends. Guarded by one recursive mutex.
namespace SoundUpdatePool
{
inline constexpr size_t kSlotsPerBlock = 512;
size_t GetBlockCount();
size_t GetSlotsInUse();
}  // namespace SoundUpdatePool

// "sound_attach" ("patch", "marker").
class SoundPlayFunction final : public dca::CommandFunction
{
public:
    int32_t GetParameterCount() const override { return 2; }
    // Beyond the parameters: fatal.
    const char* GetParameterName(int32_t index) const override;
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
    // The patch's sound must exist (content errors otherwise).
    bool Precache(const dca::ActionCommand& command, const char* source) override;
    // Non-zero suppresses the sounds.
    void SetByteOption(uint8_t option) override { m_suppressed = option != 0; }
    bool IsSuppressed() const { return m_suppressed; }

private:
    bool m_suppressed = false;
};

// "marker_remember" ("remember", "marker").
class MarkerRememberFunction final : public dca::CommandFunction
{
public:
    int32_t GetParameterCount() const override { return 2; }
    // Beyond the parameters: fatal.
    const char* GetParameterName(int32_t index) const override;
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
};

// Sounds "sound_attach" started since the process began (the presentation line's count).
uint64_t GetSoundAttachCount();

// "marker_remember", then "sound_attach", with the command blueprint database (false without
// one); the ids are kept. Registering again first unregisters the earlier ones.
bool RegisterMarkerCommandFunction();
bool RegisterSoundCommandFunction();
// Unregisters by the kept ids.
void UnregisterMarkerCommandFunction();
void UnregisterSoundCommandFunction();
}  // namespace SimVis

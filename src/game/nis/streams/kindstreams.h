#pragma once

// The twelve kinds' streams, blueprints and instances. What a stream needs from the rest of
// the program to precache itself (textures, sounds, animator blueprints, effects) comes in
// through `PrecacheServices`, which the cinematic glue sets; this library reaches none of
// those systems itself.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/nis/effectservices.h"
#include "game/nis/stream.h"
#include "game/nis/streams/streaminfos.h"
#include "game/nis/visualservices.h"

namespace NIS
{
// Each service answers whether the named resource can be had; an unset service means the
// system behind it is not there.
struct PrecacheServices
{
    std::function<bool(const std::string&)> texture;
    std::function<bool(const std::string&)> sound;
    std::function<bool(const std::string&)> animatorBlueprint;
    std::function<void(const std::string&)> effect;
};
void SetPrecacheServices(PrecacheServices services);
const PrecacheServices& GetPrecacheServices();

// The screen overlay's texture cards, as a camera-fade instance gives back the ones it holds.
class TextureCardRegistry
{
public:
    virtual ~TextureCardRegistry() = default;
    virtual void RemoveCard(uint32_t handle) = 0;
};

// What every kind's stream shares. `kOwnBytes`: the stream's bytes beyond the common 8.
template <class InfoT, bool KeyMaps, bool Transform, int32_t OwnBytes>
class KindStream : public Stream
{
public:
    using Info = InfoT;
    static constexpr StreamKind kKind = InfoT::kKind;
    static constexpr bool kHasKeyMaps = KeyMaps;

    KindStream(uint32_t id, std::unique_ptr<InfoT> info) : Stream(id, std::move(info), KeyMaps) {}

    Dictionary::Key GetType() const override { return StreamKindKey(kKind); }
    bool Precache() override { return true; }
    const InfoT* GetKindInfo() const { return static_cast<const InfoT*>(GetInfo()); }
    InfoT* GetKindInfo() { return static_cast<InfoT*>(GetInfo()); }

    const TransformController* GetTransformController() const override
    {
        if constexpr (Transform)
        {
            return dynamic_cast<const TransformController*>(GetInfo()->GetController(0));
        }
        return nullptr;
    }
    using Stream::GetTransformController;
    void SetTransformController(std::unique_ptr<TransformController>&& c) override
    {
        if constexpr (Transform)
        {
            if (c)
            {
                GetKindInfo()->SetTransformSlot(std::move(c));
            }
        }
    }

protected:
    int32_t GetOwnByteSize() const override { return OwnBytes; }
};

class ActorStream final : public KindStream<ActorStreamInfo, true, true, 8>
{
public:
    using KindStream::KindStream;
    // Whether the actor's animator blueprint can be referenced.
    bool Precache() override;
};
using AnimationStream = KindStream<AnimationStreamInfo, true, true, 8>;
using AtmosphereStream = KindStream<AtmosphereStreamInfo, false, false, 4>;
class CameraStream final : public KindStream<CameraStreamInfo, true, true, 8>
{
public:
    using KindStream::KindStream;
    // A null transform empties the slot.
    void SetTransformController(std::unique_ptr<TransformController>&& c) override;

protected:
    int32_t GetOwnByteSize() const override;
};
using CameraCutStream = KindStream<CameraCutStreamInfo, false, false, 4>;
class CameraFadeStream final : public KindStream<CameraFadeStreamInfo, false, false, 4>
{
public:
    using KindStream::KindStream;
    // Asks for every card's texture; false without the "Texture" controller or its channel.
    bool Precache() override;
};
class EffectStream final : public KindStream<EffectStreamInfo, true, true, 8>
{
public:
    using KindStream::KindStream;
    // Has the effect type prepared; always true.
    bool Precache() override;
};
using LocatorStream = KindStream<LocatorStreamInfo, true, true, 12>;
using MovieStream = KindStream<MovieStreamInfo, false, false, 4>;
using PostProcessStream = KindStream<PostProcessStreamInfo, false, false, 4>;
class SimTriggerStream final : public KindStream<SimTriggerStreamInfo, false, false, 4>
{
public:
    using KindStream::KindStream;
    bool Precache() override { return false; }
};
class SoundStream final : public KindStream<SoundStreamInfo, false, false, 4>
{
public:
    using KindStream::KindStream;
    // Asks for every sound event's sound; false without the sound system, the "Sound"
    // controller or its channel.
    bool Precache() override;
};

// A blueprint: an owned info copy and, for the kinds that keep them, key maps.
template <class StreamT, bool KeyMaps>
class KindStreamBlueprint final : public StreamBlueprint
{
public:
    using Info = typename StreamT::Info;
    static constexpr bool kHasKeyMaps = KeyMaps;

    explicit KindStreamBlueprint(std::unique_ptr<Info> info)
        : StreamBlueprint(std::move(info), KeyMaps)
    {
    }
    Dictionary::Key GetType() const override { return StreamKindKey(StreamT::kKind); }
    const Info* GetKindInfo() const { return static_cast<const Info*>(GetInfo()); }
};
using ActorStreamBlueprint = KindStreamBlueprint<ActorStream, true>;
using AnimationStreamBlueprint = KindStreamBlueprint<AnimationStream, false>;
using AtmosphereStreamBlueprint = KindStreamBlueprint<AtmosphereStream, false>;
using CameraStreamBlueprint = KindStreamBlueprint<CameraStream, true>;
using CameraCutStreamBlueprint = KindStreamBlueprint<CameraCutStream, false>;
using CameraFadeStreamBlueprint = KindStreamBlueprint<CameraFadeStream, false>;
using EffectStreamBlueprint = KindStreamBlueprint<EffectStream, true>;
using LocatorStreamBlueprint = KindStreamBlueprint<LocatorStream, true>;
using MovieStreamBlueprint = KindStreamBlueprint<MovieStream, false>;
using PostProcessStreamBlueprint = KindStreamBlueprint<PostProcessStream, false>;
using SimTriggerStreamBlueprint = KindStreamBlueprint<SimTriggerStream, false>;
using SoundStreamBlueprint = KindStreamBlueprint<SoundStream, false>;

// What every kind's instance shares. `OwnBytes`: the instance's bytes beyond the common 8.
template <class StreamT, int32_t OwnBytes>
class KindInstance : public StreamInstance
{
public:
    using StreamInstance::StreamInstance;
    Dictionary::Key GetType() const override { return StreamKindKey(StreamT::kKind); }

protected:
    int32_t GetOwnByteSize() const override { return OwnBytes; }
};

class ActorInstance final : public KindInstance<ActorStream, 24>
{
public:
    enum Cursor : size_t
    {
        kCustomAnimationCursor = 0,
        kVisibilityCursor = 1,
        kExtraCursor = 2,
    };

    using KindInstance::KindInstance;
    // Destroys the visual the executor created (a designated entity's visual is given back,
    // shown and on the game's clock, instead) and leaves the custom-animation mode.
    void Release() override;

    // The actor's visual and the services it came from (kNoVisual and null until then).
    VisualHandle visual = kNoVisual;
    VisualServices* visuals = nullptr;
    bool designated = false;    // the visual is an entity's of the match, borrowed
    bool nothingFound = false;  // a designation found nothing (traced once)
    // Event cursors of the "Custom Animation", "Visibility" and "Extra" channels (-1: start
    // over).
    std::array<int32_t, 3> cursors = {-1, -1, -1};
    bool customAnimationMode = false;
};

// The visual the animation executor created for the stream; kNoVisual until then.
class AnimationInstance final : public KindInstance<AnimationStream, 8>
{
public:
    AnimationInstance(Player* owner, Stream* stream, VisualServices* visuals = nullptr)
        : KindInstance(owner, stream), visuals_(visuals)
    {
    }
    // Takes the visual off the player's visual list, destroys it and forgets it.
    void Release() override;
    VisualServices* GetVisualServices() const { return visuals_; }

    VisualHandle visual = kNoVisual;

private:
    VisualServices* visuals_;
};
using AtmosphereInstance = KindInstance<AtmosphereStream, 68>;
using CameraInstance = KindInstance<CameraStream, 4>;
using CameraCutInstance = KindInstance<CameraCutStream, 4>;
class CameraFadeInstance final : public KindInstance<CameraFadeStream, 56>
{
public:
    CameraFadeInstance(Player* owner, Stream* stream, TextureCardRegistry* cards = nullptr);
    // Gives every held card back to the registry and forgets them.
    void Release() override;

    TextureCardRegistry* GetCardRegistry() const { return cards_; }
    // Cards the executor placed for this stream.
    std::vector<uint32_t> cardHandles;

private:
    TextureCardRegistry* cards_;
};
// Eight effect slots, each an effect and whether it follows the stream's transform.
class EffectInstance final : public KindInstance<EffectStream, 76>
{
public:
    static constexpr size_t kSlotCount = 8;
    struct Slot
    {
        EffectHandle handle = kNoEffect;
        bool flag = true;
    };

    EffectInstance(Player* owner, Stream* stream, EffectServices* effects = nullptr)
        : KindInstance(owner, stream), effects_(effects)
    {
    }
    // Ignored for a slot above 7. A slot that holds an effect already has it stopped first,
    // traced as a duplicate trigger.
    void SetEffect(size_t slot, EffectHandle handle, bool flag);
    // Stops every live effect of the slots and empties them.
    void Release() override;
    EffectServices* GetEffectServices() const { return effects_; }

    std::array<Slot, kSlotCount> slots{};

private:
    EffectServices* effects_;
};
using LocatorInstance = KindInstance<LocatorStream, 4>;
using PostProcessInstance = KindInstance<PostProcessStream, 4>;
using SimTriggerInstance = KindInstance<SimTriggerStream, 4>;
// SoundInstance: streams/soundinstance.h; MovieInstance: streams/movieinstance.h.
}  // namespace NIS

/*
 * Turns stream chunks into streams and back, and makes blueprints and playing instances from
 * streams. `KindStreamFactory` does the work once for all kinds; each derived factory supplies its
 * folder id and versions, and three of them also pass a service on to their instances. Each call
 * first casts its argument to the factory's own kind and refuses another. `Load` hands folders of
 * an older form to `LoadOlderStream` and reads the rest in the order in which `Save` writes them.
 */
#pragma once

// The factory of every stream kind: one class per kind over the shared template, which makes,
// copies, saves and loads the kind's streams, blueprints and instances.

#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/movieinstance.h"
#include "game/nis/streams/olderstreams.h"
#include "game/nis/streams/soundinstance.h"

namespace NIS
{
// Folders below this version go to `LoadOlderStream` for kinds with an older form: an 'ANIM'
// folder of 1001 goes there, one of 2000 is read by `Load` itself.
inline constexpr uint32_t kCurrentStreamVersion = 2000;
inline constexpr uint32_t kPlainStreamVersion = 1000;  // Atmosphere and Movie: no older form

// A kind's stream chunk: its folder, the version it is written with, whether an older form
// exists (versions below 2000, read by olderstreams.h) and the version passed when entering its
// data chunk.
struct KindChunk
{
    fs::ChunkId folder;
    uint32_t version;
    bool hasOlderForm;
    // Used by `Load` alone; `Save` writes its data chunk with `kPlainStreamVersion` whatever
    // stands here.
    uint32_t dataVersion = kPlainStreamVersion;
};

// `StreamT` supplies `kKind`, `Info`, its info and its key maps; `BlueprintT` is built from an
// info, and `InstanceT` from a player and a stream. A kind whose instance needs more than these
// two overrides `MakeInstance`.
template <class StreamT, class BlueprintT, class InstanceT>
class KindStreamFactory : public StreamFactory
{
public:
    using Info = typename StreamT::Info;

    explicit KindStreamFactory(KindChunk chunk) : chunk_(chunk) {}

    Dictionary::Key GetType() const override { return StreamKindKey(StreamT::kKind); }

    // The new stream gets its own copy of the blueprint's info, so later changes to the stream
    // leave the blueprint's info alone. Null for a blueprint of another kind, for a null one (the
    // cast keeps null) and for one without an info.
    std::unique_ptr<Stream> CreateStream(uint32_t id,
                                         const StreamBlueprint* blueprint) const override
    {
        const auto* source = dynamic_cast<const BlueprintT*>(blueprint);
        if (source == nullptr || source->GetKindInfo() == nullptr)
        {
            return nullptr;
        }
        auto stream = std::make_unique<StreamT>(id, source->GetKindInfo()->Copy(true));
        // A kind may have no key maps; they are copied when both sides have them.
        if (stream->GetKeyMaps() != nullptr && source->GetKeyMaps() != nullptr)
        {
            stream->GetKeyMaps()->CopyFrom(*source->GetKeyMaps());
        }
        return stream;
    }

    // Checks the stream's kind, then leaves the construction to `MakeInstance`. Null when the
    // stream is null or of another kind.
    std::unique_ptr<StreamInstance> CreateInstance(Player* player, Stream* stream) const override
    {
        auto* own = dynamic_cast<StreamT*>(stream);
        if (own == nullptr)
        {
            return nullptr;
        }
        return MakeInstance(player, own);
    }

    std::unique_ptr<Stream> CloneStream(uint32_t id, const Stream* stream) const override
    {
        const auto* source = dynamic_cast<const StreamT*>(stream);
        if (source == nullptr)
        {
            return nullptr;
        }
        // Differs from `CreateStream` in two ways: `Copy` is passed false, and the key maps are
        // not carried over.
        return std::make_unique<StreamT>(id, source->GetKindInfo()->Copy(false));
    }

    // The reverse of `CreateStream`: info and key maps go from the stream into a new blueprint,
    // with the same argument to `Copy`.
    std::unique_ptr<StreamBlueprint> CreateBlueprint(const Stream* stream) const override
    {
        const auto* source = dynamic_cast<const StreamT*>(stream);
        if (source == nullptr)
        {
            return nullptr;
        }
        auto blueprint = std::make_unique<BlueprintT>(source->GetKindInfo()->Copy(true));
        if (blueprint->GetKeyMaps() != nullptr && source->GetKeyMaps() != nullptr)
        {
            blueprint->GetKeyMaps()->CopyFrom(*source->GetKeyMaps());
        }
        return blueprint;
    }

    bool Save(fs::Chunky& chunky, const Stream* stream) const override
    {
        const auto* source = dynamic_cast<const StreamT*>(stream);
        // Refused before the first write, so a false answer leaves the output as it was. An empty
        // required slot would leave no trace in the file, and the slots after it would be read one
        // place too early.
        if (source == nullptr || !source->GetKindInfo()->HasRequiredControllers())
        {
            return false;
        }
        // The layout is the kind's folder holding a 'DATA' chunk with the id, then the info's own
        // chunks, then the key maps. `Load` reads in this same order, so a change here needs one
        // there.
        chunky.WriteFolderChunk(chunk_.folder, chunk_.version);
        chunky.WriteDataChunk("DATA", kPlainStreamVersion, kPlainStreamVersion);
        chunky.GetAdapter().WriteUInt32(source->GetId());
        chunky.PopChunk();
        source->GetKindInfo()->Save(chunky);
        // No mark in the file tells whether key maps follow; `Load` decides it from the new
        // stream's own `GetKeyMaps`, so the answer has to depend on the kind and not on the single
        // stream.
        if (source->GetKeyMaps() != nullptr)
        {
            source->GetKeyMaps()->Save(chunky);
        }
        chunky.PopChunk();
        return true;
    }

    std::unique_ptr<Stream> Load(fs::Chunky& chunky, int32_t* eventIds) const override
    {
        // The events of the current form take their ids from the process-wide counter the
        // loaders share; those of an older form from `eventIds`.
        if (chunk_.hasOlderForm)
        {
            // The header is looked at without entering the folder, since both `LoadOlderStream`
            // and the code below enter it themselves. A different id or a version of 2000 and
            // above falls through to `ReadFolderChunk`.
            fs::Chunky::ChunkHeader header;
            if (chunky.PeekNextChunk(header, true) && header.GetId() == chunk_.folder &&
                header.GetVersion() < kCurrentStreamVersion)
            {
                return LoadOlderStream(StreamT::kKind, chunky, eventIds);
            }
        }
        chunky.ReadFolderChunk(chunk_.folder, chunk_.version);
        chunky.ReadDataChunk("DATA", chunk_.dataVersion);
        const uint32_t id = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        // `Info::Load` enters and leaves its own folder, so the reader then stands at the key
        // maps, if the kind has them.
        auto stream = std::make_unique<StreamT>(id, Info::Load(chunky));
        if (stream->GetKeyMaps() != nullptr)
        {
            stream->GetKeyMaps()->Load(chunky);
        }
        chunky.PopChunk();
        return stream;
    }

protected:
    // Called by `CreateInstance` after its cast, so an override gets a stream that is not null and
    // is of the right kind.
    virtual std::unique_ptr<StreamInstance> MakeInstance(Player* player, StreamT* stream) const
    {
        return std::make_unique<InstanceT>(player, stream);
    }

private:
    KindChunk chunk_;
};

// Passes the texture cards to each fade instance. The factory does not own the registry, which
// must therefore stay valid for as long as instances are made.
class CameraFadeStreamFactory final
    : public KindStreamFactory<CameraFadeStream, CameraFadeStreamBlueprint, CameraFadeInstance>
{
public:
    explicit CameraFadeStreamFactory(TextureCardRegistry* cards)
        : KindStreamFactory({"FADE", kCurrentStreamVersion, true}), cards_(cards)
    {
    }

protected:
    std::unique_ptr<StreamInstance> MakeInstance(Player* player,
                                                 CameraFadeStream* stream) const override
    {
        return std::make_unique<CameraFadeInstance>(player, stream, cards_);
    }

private:
    TextureCardRegistry* cards_;
};

// Needs nothing beyond player and stream, so the base `MakeInstance` serves it, as it does the
// other factories below that declare no override.
class ActorStreamFactory final
    : public KindStreamFactory<ActorStream, ActorStreamBlueprint, ActorInstance>
{
public:
    ActorStreamFactory() : KindStreamFactory({"ACTR", kCurrentStreamVersion, true}) {}
};
class AnimationStreamFactory final
    : public KindStreamFactory<AnimationStream, AnimationStreamBlueprint, AnimationInstance>
{
public:
    // The services may be left null; the pointer is handed to the instance as it is, and the
    // factory does not own it.
    explicit AnimationStreamFactory(VisualServices* visuals = nullptr)
        : KindStreamFactory({"ANIM", kCurrentStreamVersion, true}), visuals_(visuals)
    {
    }

protected:
    std::unique_ptr<StreamInstance> MakeInstance(Player* player,
                                                 AnimationStream* stream) const override
    {
        return std::make_unique<AnimationInstance>(player, stream, visuals_);
    }

private:
    VisualServices* visuals_;
};
class AtmosphereStreamFactory final
    : public KindStreamFactory<AtmosphereStream, AtmosphereStreamBlueprint, AtmosphereInstance>
{
public:
    // With `hasOlderForm` false, `Load` skips the look at the header and reads any 'ATMO' folder
    // as the current form.
    AtmosphereStreamFactory() : KindStreamFactory({"ATMO", kPlainStreamVersion, false}) {}
};
class CameraStreamFactory final
    : public KindStreamFactory<CameraStream, CameraStreamBlueprint, CameraInstance>
{
public:
    CameraStreamFactory() : KindStreamFactory({"CMRA", kCurrentStreamVersion, true}) {}
};
class CameraCutStreamFactory final
    : public KindStreamFactory<CameraCutStream, CameraCutStreamBlueprint, CameraCutInstance>
{
public:
    CameraCutStreamFactory() : KindStreamFactory({"CCUT", kCurrentStreamVersion, true}) {}
};
class EffectStreamFactory final
    : public KindStreamFactory<EffectStream, EffectStreamBlueprint, EffectInstance>
{
public:
    // Works as the animation factory does: the pointer may be null, is not owned and goes
    // unchanged to each instance.
    explicit EffectStreamFactory(EffectServices* effects = nullptr)
        : KindStreamFactory({"EFCT", kCurrentStreamVersion, true}), effects_(effects)
    {
    }

protected:
    std::unique_ptr<StreamInstance> MakeInstance(Player* player,
                                                 EffectStream* stream) const override
    {
        return std::make_unique<EffectInstance>(player, stream, effects_);
    }

private:
    EffectServices* effects_;
};
class LocatorStreamFactory final
    : public KindStreamFactory<LocatorStream, LocatorStreamBlueprint, LocatorInstance>
{
public:
    LocatorStreamFactory() : KindStreamFactory({"LCAT", kCurrentStreamVersion, true}) {}
};
class MovieStreamFactory final
    : public KindStreamFactory<MovieStream, MovieStreamBlueprint, MovieInstance>
{
public:
    MovieStreamFactory() : KindStreamFactory({"MOVI", kPlainStreamVersion, false}) {}
};
class PostProcessStreamFactory final
    : public KindStreamFactory<PostProcessStream, PostProcessStreamBlueprint, PostProcessInstance>
{
public:
    PostProcessStreamFactory() : KindStreamFactory({"POST", kCurrentStreamVersion, true}) {}
};
class SimTriggerStreamFactory final
    : public KindStreamFactory<SimTriggerStream, SimTriggerStreamBlueprint, SimTriggerInstance>
{
public:
    SimTriggerStreamFactory() : KindStreamFactory({"SIMT", kCurrentStreamVersion, true}) {}
};
class SoundStreamFactory final
    : public KindStreamFactory<SoundStream, SoundStreamBlueprint, SoundInstance>
{
public:
    // The one kind that passes its own data version, 1002, in place of the default 1000.
    SoundStreamFactory() : KindStreamFactory({"SOND", kCurrentStreamVersion, true, 1002}) {}
};
}  // namespace NIS

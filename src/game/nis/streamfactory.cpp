#include "game/nis/streamfactory.h"

#include <utility>

#include "game/nis/streams/kindstreams.h"

namespace NIS
{
namespace
{
constexpr uint32_t kCurrentVersion = 2000;
constexpr uint32_t kPlainVersion = 1000;  // Atmosphere and Movie: no older form

// A kind's stream chunk: its folder, the version it is written with, whether an older form
// exists (versions below 2000) and the version passed when entering its data chunk.
struct KindChunk
{
    fs::ChunkId folder;
    uint32_t version;
    bool hasOlderForm;
    uint32_t dataVersion = kPlainVersion;
};

template <class StreamT, class BlueprintT, class InstanceT>
class KindStreamFactory : public StreamFactory
{
public:
    using Info = typename StreamT::Info;

    explicit KindStreamFactory(KindChunk chunk) : chunk_(chunk) {}

    Dictionary::Key GetType() const override { return StreamKindKey(StreamT::kKind); }

    std::unique_ptr<Stream> CreateStream(uint32_t id,
                                         const StreamBlueprint* blueprint) const override
    {
        const auto* source = dynamic_cast<const BlueprintT*>(blueprint);
        if (source == nullptr || source->GetKindInfo() == nullptr)
        {
            return nullptr;
        }
        auto stream = std::make_unique<StreamT>(id, source->GetKindInfo()->Copy(true));
        if (stream->GetKeyMaps() != nullptr && source->GetKeyMaps() != nullptr)
        {
            stream->GetKeyMaps()->CopyFrom(*source->GetKeyMaps());
        }
        return stream;
    }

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
        return std::make_unique<StreamT>(id, source->GetKindInfo()->Copy(false));
    }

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
        if (source == nullptr || !source->GetKindInfo()->HasRequiredControllers())
        {
            return false;
        }
        chunky.WriteFolderChunk(chunk_.folder, chunk_.version);
        chunky.WriteDataChunk("DATA", kPlainVersion, kPlainVersion);
        chunky.GetAdapter().WriteUInt32(source->GetId());
        chunky.PopChunk();
        source->GetKindInfo()->Save(chunky);
        if (source->GetKeyMaps() != nullptr)
        {
            source->GetKeyMaps()->Save(chunky);
        }
        chunky.PopChunk();
        return true;
    }

    std::unique_ptr<Stream> Load(fs::Chunky& chunky, int32_t* /*eventIds*/) const override
    {
        // The events take their ids from the process-wide counter the loaders share.
        if (chunk_.hasOlderForm)
        {
            fs::Chunky::ChunkHeader header;
            if (chunky.PeekNextChunk(header, true) && header.GetId() == chunk_.folder &&
                header.GetVersion() < kCurrentVersion)
            {
                // No reader of the older form here: the stream is passed over.
                chunky.SkipNextChunk();
                return nullptr;
            }
        }
        chunky.ReadFolderChunk(chunk_.folder, chunk_.version);
        chunky.ReadDataChunk("DATA", chunk_.dataVersion);
        const uint32_t id = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        auto stream = std::make_unique<StreamT>(id, Info::Load(chunky));
        if (stream->GetKeyMaps() != nullptr)
        {
            stream->GetKeyMaps()->Load(chunky);
        }
        chunky.PopChunk();
        return stream;
    }

protected:
    virtual std::unique_ptr<StreamInstance> MakeInstance(Player* player, StreamT* stream) const
    {
        return std::make_unique<InstanceT>(player, stream);
    }

private:
    KindChunk chunk_;
};

class CameraFadeKindFactory final
    : public KindStreamFactory<CameraFadeStream, CameraFadeStreamBlueprint, CameraFadeInstance>
{
public:
    CameraFadeKindFactory(KindChunk chunk, TextureCardRegistry* cards)
        : KindStreamFactory(chunk), cards_(cards)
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

template <class StreamT, class BlueprintT, class InstanceT>
std::unique_ptr<StreamFactory> Make(KindChunk chunk)
{
    return std::make_unique<KindStreamFactory<StreamT, BlueprintT, InstanceT>>(chunk);
}
}  // namespace

std::unique_ptr<StreamFactory> MakeStreamFactory(StreamKind kind, TextureCardRegistry* cards)
{
    switch (kind)
    {
        case StreamKind::Actor:
            return Make<ActorStream, ActorStreamBlueprint, ActorInstance>(
                {"ACTR", kCurrentVersion, true});
        case StreamKind::Animation:
            return Make<AnimationStream, AnimationStreamBlueprint, AnimationInstance>(
                {"ANIM", kCurrentVersion, true});
        case StreamKind::Atmosphere:
            return Make<AtmosphereStream, AtmosphereStreamBlueprint, AtmosphereInstance>(
                {"ATMO", kPlainVersion, false});
        case StreamKind::Camera:
            return Make<CameraStream, CameraStreamBlueprint, CameraInstance>(
                {"CMRA", kCurrentVersion, true});
        case StreamKind::CameraCut:
            return Make<CameraCutStream, CameraCutStreamBlueprint, CameraCutInstance>(
                {"CCUT", kCurrentVersion, true});
        case StreamKind::CameraFade:
            return std::make_unique<CameraFadeKindFactory>(KindChunk{"FADE", kCurrentVersion, true},
                                                           cards);
        case StreamKind::Effect:
            return Make<EffectStream, EffectStreamBlueprint, EffectInstance>(
                {"EFCT", kCurrentVersion, true});
        case StreamKind::Locator:
            return Make<LocatorStream, LocatorStreamBlueprint, LocatorInstance>(
                {"LCAT", kCurrentVersion, true});
        case StreamKind::Movie:
            return Make<MovieStream, MovieStreamBlueprint, MovieInstance>(
                {"MOVI", kPlainVersion, false});
        case StreamKind::PostProcess:
            return Make<PostProcessStream, PostProcessStreamBlueprint, PostProcessInstance>(
                {"POST", kCurrentVersion, true});
        case StreamKind::SimTrigger:
            return Make<SimTriggerStream, SimTriggerStreamBlueprint, SimTriggerInstance>(
                {"SIMT", kCurrentVersion, true});
        case StreamKind::Sound:
            return Make<SoundStream, SoundStreamBlueprint, SoundInstance>(
                {"SOND", kCurrentVersion, true, 1002});
    }
    return nullptr;
}

bool StreamFactoryRegistry::Register(Dictionary::Key key, std::unique_ptr<StreamFactory> factory)
{
    if (!factory)
    {
        return false;
    }
    return factories_.try_emplace(key.GetValue(), std::move(factory)).second;
}

StreamFactory* StreamFactoryRegistry::Find(Dictionary::Key key) const
{
    const auto it = factories_.find(key.GetValue());
    return it != factories_.end() ? it->second.get() : nullptr;
}

void RegisterStreamFactories(StreamFactoryRegistry& registry, TextureCardRegistry* cards)
{
    for (const StreamKind kind :
         {StreamKind::Actor, StreamKind::Camera, StreamKind::CameraCut, StreamKind::Animation,
          StreamKind::CameraFade, StreamKind::Effect, StreamKind::Locator, StreamKind::Sound,
          StreamKind::SimTrigger, StreamKind::PostProcess, StreamKind::Atmosphere,
          StreamKind::Movie})
    {
        registry.Register(StreamKindKey(kind), MakeStreamFactory(kind, cards));
    }
}
}  // namespace NIS

/*
 * Chooses the concrete factory for a stream kind and fills a registry with one factory per kind.
 * Only three kinds take something from the services: animation the visuals, camera fade the cards,
 * effect the effects. The overloads that take just a card registry wrap it in a
 * StreamFactoryServices and call the general ones. Registration files each factory under the
 * kind's dictionary key, so Find works from a key and not from the enum value.
 */
#include "game/nis/streamfactory.h"

#include <utility>

#include "game/nis/streams/streamfactories.h"

namespace NIS
{
std::unique_ptr<StreamFactory> MakeStreamFactory(StreamKind kind,
                                                 const StreamFactoryServices& services)
{
    switch (kind)
    {
        case StreamKind::Actor:
            return std::make_unique<ActorStreamFactory>();
        case StreamKind::Animation:
            return std::make_unique<AnimationStreamFactory>(services.visuals);
        case StreamKind::Atmosphere:
            return std::make_unique<AtmosphereStreamFactory>();
        case StreamKind::Camera:
            return std::make_unique<CameraStreamFactory>();
        case StreamKind::CameraCut:
            return std::make_unique<CameraCutStreamFactory>();
        case StreamKind::CameraFade:
            return std::make_unique<CameraFadeStreamFactory>(services.cards);
        case StreamKind::Effect:
            return std::make_unique<EffectStreamFactory>(services.effects);
        case StreamKind::Locator:
            return std::make_unique<LocatorStreamFactory>();
        case StreamKind::Movie:
            return std::make_unique<MovieStreamFactory>();
        case StreamKind::PostProcess:
            return std::make_unique<PostProcessStreamFactory>();
        case StreamKind::SimTrigger:
            return std::make_unique<SimTriggerStreamFactory>();
        case StreamKind::Sound:
            return std::make_unique<SoundStreamFactory>();
    }
    // Reached only by a value that matches no case. Register turns the resulting null away.
    return nullptr;
}

std::unique_ptr<StreamFactory> MakeStreamFactory(StreamKind kind, TextureCardRegistry* cards)
{
    // Effects and visuals stay null, so an effect or animation factory made this way has no
    // services to hand to its instances.
    StreamFactoryServices services;
    services.cards = cards;
    return MakeStreamFactory(kind, services);
}

bool StreamFactoryRegistry::Register(Dictionary::Key key, std::unique_ptr<StreamFactory> factory)
{
    if (!factory)
    {
        return false;
    }
    // The first factory under a key wins. When the key is taken, try_emplace does not move from
    // its argument, so the parameter still owns the new factory and deletes it on return.
    return factories_.try_emplace(key.GetValue(), std::move(factory)).second;
}

StreamFactory* StreamFactoryRegistry::Find(Dictionary::Key key) const
{
    const auto it = factories_.find(key.GetValue());
    // The registry keeps ownership; the caller only borrows the pointer.
    return it != factories_.end() ? it->second.get() : nullptr;
}

void RegisterStreamFactories(StreamFactoryRegistry& registry, const StreamFactoryServices& services)
{
    for (const StreamKind kind :
         {StreamKind::Actor, StreamKind::Camera, StreamKind::CameraCut, StreamKind::Animation,
          StreamKind::CameraFade, StreamKind::Effect, StreamKind::Locator, StreamKind::Sound,
          StreamKind::SimTrigger, StreamKind::PostProcess, StreamKind::Atmosphere,
          StreamKind::Movie})
    {
        // The result is dropped on purpose of the loop: a kind whose key is already registered
        // keeps its earlier factory, and the remaining kinds are still added.
        registry.Register(StreamKindKey(kind), MakeStreamFactory(kind, services));
    }
}

void RegisterStreamFactories(StreamFactoryRegistry& registry, TextureCardRegistry* cards)
{
    StreamFactoryServices services;
    services.cards = cards;
    RegisterStreamFactories(registry, services);
}
}  // namespace NIS

#pragma once

// Stream factories: for every stream kind one factory, the only code that makes the kind's
// streams, instances and blueprints and that writes and reads the kind's stream chunk. The
// registry holds them by the kind's type key; the file reader finds a factory by the kind name
// of each 'TYPE' folder, the player by the kind of each stream.
//
// Stream chunk: FOLD <kind folder> 2000 (Atmosphere, Movie: 1000) { DATA 'DATA' 1000: uint32
// stream id; the info folder; key-map kinds: the 'SCON' key maps }.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "engine/util/dictionary.h"
#include "game/nis/stream.h"

namespace NIS
{
class EffectServices;
class TextureCardRegistry;
class VisualServices;

class StreamFactory
{
public:
    StreamFactory() = default;
    virtual ~StreamFactory() = default;
    StreamFactory(const StreamFactory&) = delete;
    StreamFactory& operator=(const StreamFactory&) = delete;

    // Every operation answers null (or false) and does nothing for a null stream or blueprint
    // or one of another kind.
    virtual Dictionary::Key GetType() const = 0;
    // A stream with `id` and a copy of the blueprint's info (controller ids kept) and key maps.
    virtual std::unique_ptr<Stream> CreateStream(uint32_t id,
                                                 const StreamBlueprint* blueprint) const = 0;
    virtual std::unique_ptr<StreamInstance> CreateInstance(Player* player,
                                                           Stream* stream) const = 0;
    // A stream with `id` and a copy of the stream's info with fresh controller ids; no key maps.
    virtual std::unique_ptr<Stream> CloneStream(uint32_t id, const Stream* stream) const = 0;
    // A copy of the stream's info (controller ids kept) and, for the kinds that keep them in
    // blueprints, of its key maps.
    virtual std::unique_ptr<StreamBlueprint> CreateBlueprint(const Stream* stream) const = 0;
    // Writes the stream chunk; false, with nothing written, when the stream's info lacks a
    // controller its kind always has (such a chunk could not be read back).
    virtual bool Save(fs::Chunky& chunky, const Stream* stream) const = 0;
    // Reads the stream chunk that is next. Malformed chunks throw fs::Chunky::Exception. A
    // chunk of an older form (folder version below 2000) is read into a stream of the current
    // form; its keys take their ids from `eventIds`.
    virtual std::unique_ptr<Stream> Load(fs::Chunky& chunky, int32_t* eventIds) const = 0;
};

// What the factories hand to the instances they make (each may be null): the camera-fade
// instances the screen overlay's cards, the effect instances the effects, the animation
// instances the visuals.
struct StreamFactoryServices
{
    TextureCardRegistry* cards = nullptr;
    EffectServices* effects = nullptr;
    VisualServices* visuals = nullptr;
};

// Makes the factory of a kind.
std::unique_ptr<StreamFactory> MakeStreamFactory(StreamKind kind,
                                                 const StreamFactoryServices& services);
std::unique_ptr<StreamFactory> MakeStreamFactory(StreamKind kind,
                                                 TextureCardRegistry* cards = nullptr);

class StreamFactoryRegistry
{
public:
    // Takes the factory; false (and the factory deleted) for a null one or a key that has one.
    bool Register(Dictionary::Key key, std::unique_ptr<StreamFactory> factory);
    // Null when none is registered under the key.
    StreamFactory* Find(Dictionary::Key key) const;
    size_t GetSize() const { return factories_.size(); }

private:
    std::map<uint32_t, std::shared_ptr<StreamFactory>> factories_;
};

// Registers the twelve factories under their kinds' keys.
void RegisterStreamFactories(StreamFactoryRegistry& registry,
                             const StreamFactoryServices& services);
void RegisterStreamFactories(StreamFactoryRegistry& registry, TextureCardRegistry* cards);
}  // namespace NIS

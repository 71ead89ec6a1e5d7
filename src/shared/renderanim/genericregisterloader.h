#pragma once

// A registry of chunk loaders for one object family. Every object of the family is stored as
// a folder chunk of the registry's id (version 3, named after the object) that holds exactly
// one inner chunk; the loader registered for that inner chunk's id reads and writes it. The
// registry keeps one loader per inner id, in registration order.
//
// The registry of each family is made on first use and lives until exit. It has no lock:
// loaders are registered during start-up only; loads only read it.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"

namespace ra
{
template <class T, class Bag, uint32_t ID>
class GenericRegisterLoader
{
public:
    static constexpr uint32_t kFolderVersion = 3;

    class Loader
    {
    public:
        virtual ~Loader() = default;
        // The id of the inner chunk this loader reads and writes.
        virtual uint32_t GetChunkId() const = 0;
        // Whether the object is of the class this loader writes.
        virtual bool CanSave(const T& object) const = 0;
        // Reads the inner chunk (the reader stands before it) into a new object; throws on
        // malformed data.
        virtual std::unique_ptr<T> Load(fs::Chunky& reader, Bag& bag) = 0;
        // Writes the object's inner chunk.
        virtual void Save(fs::Chunky& writer, const T& object) = 0;
        // The name of the outer folder chunk.
        virtual std::string GetObjectName(const T& object) const { return object.GetName(); }
    };

    static GenericRegisterLoader& Instance()
    {
        static GenericRegisterLoader registry;
        return registry;
    }

    // Takes the loader; one registered before for the same inner id is deleted and the new
    // one goes last.
    void Register(std::unique_ptr<Loader> loader)
    {
        const uint32_t id = loader->GetChunkId();
        for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it)
        {
            if ((*it)->GetChunkId() == id)
            {
                m_loaders.erase(it);
                break;
            }
        }
        m_loaders.push_back(std::move(loader));
    }

    void Clear() { m_loaders.clear(); }
    size_t GetCount() const { return m_loaders.size(); }
    const Loader& GetLoader(size_t index) const { return *m_loaders.at(index); }

    // Reads one object folder. A folder with no inner chunk, or an inner chunk no loader
    // reads, throws std::runtime_error; container errors propagate as they are. Stops the
    // program when no loader is registered.
    std::unique_ptr<T> LoadObject(fs::Chunky& reader, Bag& bag)
    {
        CheckLoaders();
        reader.ReadFolderChunk(ID, kFolderVersion);
        fs::Chunky::ChunkHeader inner;
        if (!reader.PeekNextChunk(inner, true))
        {
            throw std::runtime_error("Ill formated mesh chunk!");
        }
        for (const auto& loader : m_loaders)
        {
            if (loader->GetChunkId() == inner.GetId().Value())
            {
                std::unique_ptr<T> object = loader->Load(reader, bag);
                reader.PopChunk();
                return object;
            }
        }
        throw std::runtime_error("Unable to find chunk in generic loader!");
    }

    // Writes the object through the first loader that claims it; nothing at all when none
    // does. Stops the program when no loader is registered.
    void SaveObject(fs::Chunky& writer, const T& object)
    {
        CheckLoaders();
        for (const auto& loader : m_loaders)
        {
            if (loader->CanSave(object))
            {
                writer.WriteFolderChunkName(ID, kFolderVersion, loader->GetObjectName(object));
                loader->Save(writer, object);
                writer.PopChunk();
                return;
            }
        }
    }

    // The registry's id as its four letters ("MESH").
    static std::string GetIdText() { return fs::ChunkId(ID).ToString(); }

private:
    GenericRegisterLoader() = default;

    void CheckLoaders() const
    {
        if (m_loaders.empty())
        {
            dbFatalf("GenericRegisterLoader<%s> has no loaders registered.", GetIdText().c_str());
        }
    }

    std::vector<std::unique_ptr<Loader>> m_loaders;
};
}  // namespace ra

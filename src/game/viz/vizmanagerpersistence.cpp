// The visualisation manager's objects inside the world save, and single references to them.
//
// 'VIZ' folder v1: one 'NODE' folder v1 per saved object in id order, each holding 'INFO' v1
// (u32 the id at save time, u8 shown) and then the chunk its factory writes. A load makes the
// objects with new ids and keeps the table from saved ids to new ones until the next Update,
// so 'OREF' v1 references (u32 saved id) read after it find their objects.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizmanagerdata.h"
#include "game/viz/vizobject.h"
#include "game/viz/vizobserver.h"

namespace Viz
{
namespace
{
constexpr fs::ChunkId kObjectsChunk("VIZ");
constexpr fs::ChunkId kNodeChunk("NODE");
constexpr fs::ChunkId kInfoChunk("INFO");
constexpr fs::ChunkId kReferenceChunk("OREF");
constexpr fs::ChunkId kAnimatorReferenceChunk("ACTR");
constexpr uint32_t kVersion = 1;
// Saved ids are record indices; a save never holds more objects than this, which bounds the
// id table a load makes.
constexpr uint32_t kMaxSavedId = 1u << 20;

// "[0x%08x]" of a chunk id, as the load failures name it.
std::string ChunkIdText(fs::ChunkId id)
{
    char text[16];
    std::snprintf(text, sizeof(text), "[0x%08x]", id.Value());
    return text;
}

void CheckVersion(const fs::Chunky::ChunkHeader& header, const char* what)
{
    if (header.GetVersion() != kVersion)
    {
        throw fs::Chunky::Exception(std::string(what) + " chunk of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}

// Destroys the object of the last record at once (no record moves): the record goes, the
// observers hear of the object, and its factory destroys it.
void DestroyNewestObject(Manager::Data& data)
{
    const int32_t id = static_cast<int32_t>(data.records.size()) - 1;
    Object* object = data.records.back().object;
    Factory* factory = data.records.back().factory;
    for (std::vector<int32_t>* ids : {&data.updateRequests, &data.forceUpdates})
    {
        ids->erase(std::remove(ids->begin(), ids->end(), id), ids->end());
    }
    if (object != nullptr)
    {
        object->SetId(-1);
    }
    data.records.pop_back();
    if (object == nullptr)
    {
        return;
    }
    const std::vector<Observer*> observers = data.observers;
    for (Observer* observer : observers)
    {
        observer->NotifyObject(object);
    }
    object->NotifyObservers();
    if (factory != nullptr)
    {
        factory->DestroyObject(object);
    }
}

bool IsSaved(const ObjectRecord& record)
{
    return record.object != nullptr && record.factory != nullptr && record.factory->CanSave() &&
           record.object->IsPersistent();
}
}  // namespace

void Manager::SaveObjects(fs::Chunky& chunky)
{
    chunky.WriteFolderChunk(kObjectsChunk, kVersion);
    for (const ObjectRecord& record : m_data->records)
    {
        if (!IsSaved(record))
        {
            continue;
        }
        chunky.WriteFolderChunk(kNodeChunk, kVersion);
        chunky.WriteDataChunk(kInfoChunk, kVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteUInt32(static_cast<uint32_t>(record.object->GetId()));
        out.WriteUInt8((record.state & kStateShown) != 0 ? 1 : 0);
        chunky.PopChunk();
        record.factory->SaveObject(chunky, record.object);
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

bool Manager::LoadObjects(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || !next.IsFolder() || next.GetId() != kObjectsChunk)
    {
        return false;
    }
    Data& data = *m_data;
    // A failed load leaves the manager as it was: the objects it made go again and the table
    // of the load before stays.
    const size_t firstNew = data.records.size();
    std::vector<int32_t> previousRemap = data.remap;
    try
    {
        CheckVersion(chunky.ReadFolderChunk(kObjectsChunk, kVersion), "viz objects");
        data.remap.clear();
        while (chunky.PeekNextChunk(next))
        {
            CheckVersion(chunky.ReadFolderChunk(kNodeChunk, kVersion), "viz node");
            CheckVersion(chunky.ReadDataChunk(kInfoChunk, kVersion), "viz node info");
            fs::ByteStreamAdapter& in = chunky.GetAdapter();
            const uint32_t savedId = in.ReadUInt32();
            const bool shown = in.ReadUInt8() != 0;
            chunky.PopChunk();
            if (savedId >= kMaxSavedId)
            {
                throw fs::Chunky::Exception("viz object id " + std::to_string(savedId) +
                                            " out of range");
            }
            if (savedId < data.remap.size() && data.remap[savedId] != -1)
            {
                throw fs::Chunky::Exception("viz object id " + std::to_string(savedId) +
                                            " saved twice");
            }

            if (!chunky.PeekNextChunk(next))
            {
                throw fs::Chunky::Exception("viz node without an object chunk");
            }
            const auto factory = std::find_if(data.factories.begin(), data.factories.end(),
                                              [&next](const FactoryEntry& entry)
                                              { return entry.chunkId == next.GetId(); });
            if (factory == data.factories.end())
            {
                throw fs::Chunky::Exception("Cannot find factory to load viz object chunk " +
                                            ChunkIdText(next.GetId()) + ".");
            }
            // The object is made for the id its record gets when it is added.
            const int32_t id = static_cast<int32_t>(data.records.size());
            Object* object = factory->factory->LoadObject(chunky, id);
            if (object == nullptr)
            {
                throw fs::Chunky::Exception("Load object failed in viz object chunk " +
                                            ChunkIdText(next.GetId()) + ".");
            }
            if (AddObject(object, factory->factory.get()) == nullptr)
            {
                // While every object is being destroyed a loaded one is not kept.
                factory->factory->DestroyObject(object);
            }
            else
            {
                SetObjectVisible(object, shown);
                if (data.remap.size() <= savedId)
                {
                    data.remap.resize(static_cast<size_t>(savedId) + 1, -1);
                }
                data.remap[savedId] = object->GetId();
            }
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    catch (...)
    {
        // Newest first, so that no record moves.
        while (data.records.size() > firstNew)
        {
            DestroyNewestObject(data);
        }
        data.remap = std::move(previousRemap);
        throw;
    }
    return true;
}

void Manager::SaveObjectReference(fs::Chunky& chunky, Object* object)
{
    chunky.WriteDataChunk(kReferenceChunk, kVersion);
    chunky.GetAdapter().WriteUInt32(
        static_cast<uint32_t>(object != nullptr ? object->GetId() : -1));
    chunky.PopChunk();
}

Object* Manager::LoadObjectReference(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next))
    {
        return nullptr;
    }
    if (!next.IsFolder() && next.GetId() == kAnimatorReferenceChunk)
    {
        CheckVersion(chunky.ReadDataChunk(kAnimatorReferenceChunk, kVersion), "animator reference");
        chunky.PopChunk();
        return nullptr;
    }
    CheckVersion(chunky.ReadDataChunk(kReferenceChunk, kVersion), "viz object reference");
    const uint32_t savedId = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    const std::vector<int32_t>& remap = m_data->remap;
    if (savedId >= remap.size() || remap[savedId] < 0)
    {
        return nullptr;
    }
    return GetObject(remap[savedId]);
}
}  // namespace Viz

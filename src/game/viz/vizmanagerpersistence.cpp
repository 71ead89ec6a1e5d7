// The visualisation manager's parts of the world save: the precache list, the objects and
// single references to them.
//
// 'VIZ' data chunk v1: u32 count, then the sorted blueprint names of the saved objects.
// 'VIZ' folder v1: one 'NODE' folder v1 per saved object in id order, each holding 'INFO' v1
// (u32 the id at save time, u8 shown) and then the chunk its factory writes. A load makes the
// objects with new ids and keeps the table from saved ids to new ones until the next Update,
// so 'OREF' v1 references (u32 saved id) read after it find their objects.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizmanagerdata.h"
#include "game/viz/vizobject.h"

namespace Viz
{
namespace
{
// The precache list and the objects share the id; the first is a data chunk, the second a
// folder.
constexpr fs::ChunkId kPrecacheChunk("VIZ");
constexpr fs::ChunkId kObjectsChunk("VIZ");
constexpr fs::ChunkId kNodeChunk("NODE");
constexpr fs::ChunkId kInfoChunk("INFO");
constexpr fs::ChunkId kReferenceChunk("OREF");
constexpr fs::ChunkId kAnimatorReferenceChunk("ACTR");
constexpr uint32_t kVersion = 1;
// Saved ids are record indices; a save never holds more objects than this, which bounds the
// id table a load makes.
constexpr uint32_t kMaxSavedId = 1u << 20;
// A stored name takes its length at least.
constexpr uint32_t kMinNameBytes = 4;
// Precache names are read into a buffer of this many characters (the last ends the text).
constexpr size_t kNameBufferSize = 260;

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

bool IsSaved(const ObjectRecord& record)
{
    return record.object != nullptr && record.factory != nullptr && record.factory->CanSave() &&
           record.object->IsPersistent();
}
}  // namespace

void Manager::SavePrecacheList(fs::Chunky& chunky)
{
    std::set<std::string> names;
    for (const ObjectRecord& record : m_data->records)
    {
        std::string name;
        if (IsSaved(record) && record.factory->GetBlueprintName(record.object, name))
        {
            names.insert(name);
        }
    }
    if (names.empty())
    {
        return;
    }
    chunky.WriteDataChunk(kPrecacheChunk, kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names)
    {
        out.WriteString(std::string_view(name));
    }
    chunky.PopChunk();
}

void Manager::LoadPrecacheList(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kPrecacheChunk)
    {
        return;
    }
    CheckVersion(chunky.ReadDataChunk(kPrecacheChunk, kVersion), "viz precache");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kMinNameBytes, "viz precache name");
    for (uint32_t i = 0; i < count; ++i)
    {
        char name[kNameBufferSize];
        in.ReadString(name, kNameBufferSize);
        const std::string converted = Data::ConvertPath(name);
        for (const FactoryEntry& entry : m_data->factories)
        {
            if (converted.compare(0, entry.prefix.size(), entry.prefix) == 0)
            {
                entry.factory->PrecacheObject(name);
                break;
            }
        }
    }
    chunky.PopChunk();
}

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
            const int32_t id = data.AppendRecord();
            Object* object = factory->factory->LoadObject(chunky, id);
            if (object == nullptr)
            {
                throw fs::Chunky::Exception("Load object failed in viz object chunk " +
                                            ChunkIdText(next.GetId()) + ".");
            }
            if (data.shuttingDown)
            {
                // While every object is being destroyed a loaded one is not kept.
                data.FreeRecord(id);
                factory->factory->DestroyObject(object);
            }
            else
            {
                ObjectRecord& record = data.records[static_cast<size_t>(id)];
                record.state = static_cast<uint8_t>(shown ? (record.state | kStateShown)
                                                          : (record.state & ~kStateShown));
                data.RegisterObject(id, object, factory->factory.get());
                if (data.remap.size() <= savedId)
                {
                    data.remap.resize(static_cast<size_t>(savedId) + 1, -1);
                }
                data.remap[savedId] = id;
            }
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    catch (...)
    {
        // Newest first, so that no record moves; a record whose object did not load has
        // nothing to destroy.
        while (data.records.size() > firstNew)
        {
            const int32_t newest = static_cast<int32_t>(data.records.size()) - 1;
            if (data.records.back().object != nullptr)
            {
                DestroyNow(newest);
            }
            else
            {
                data.FreeRecord(newest);
            }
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

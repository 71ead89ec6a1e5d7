#pragma once

// A maker of viz objects of one kind: the manager tries the registered factories in order by
// path prefix, and the factory that made an object destroys it. The manager owns registered
// factories and deletes them at shutdown.

#include <cstdint>
#include <string>

#include "engine/filesystem/chunky.h"

namespace Viz
{
class Object;

class Factory
{
public:
    virtual ~Factory();

    // An object for the path with the given id; null when the factory cannot make one.
    virtual Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) = 0;
    // Copies of an object this factory made; the base traces and gives null.
    virtual Object* CloneObject(Object* source, int32_t id, int32_t arg);
    virtual Object* CloneObject(Object* source, int32_t id);
    virtual void DestroyObject(Object* object) = 0;
    // The chunk the factory's objects are saved in.
    virtual fs::ChunkId GetChunkId() const = 0;
    // One saved object given the id of its new record; null on failure.
    virtual Object* LoadObject(fs::Chunky& chunky, int32_t id) = 0;
    virtual void SaveObject(fs::Chunky& chunky, Object* object) = 0;
    virtual bool CanSave() const = 0;
    // Base: nothing.
    virtual void PrecacheObject(const char* name);
    // The name of the blueprint an object was made from; base: false.
    virtual bool GetBlueprintName(Object* object, std::string& name);
};
}  // namespace Viz

#pragma once

// The resource warehouse: named resources by kind, loaded on first request and shared by
// every later one. Names compare without regard to ASCII case, with '/' equal to '\'.
// Resources stay while references hold them; Flush destroys the ones nobody references.
//
// Request modes: kGetDeferred (0) leaves the load to Inventory::LoadResources when the kind
// allows it (ResourceTypeInfo::CanDeferLoading) and deferred loading is on; otherwise, and
// with kGetImmediate (1), the resource is loaded before the call returns. A failed load falls
// back to the kind's default resource; when there is none the request gives null, and the
// name is not tried again until a flush.
//
// Thread-safe behind one recursive lock, held while resources load (a loader may request
// other resources). Take the reference to a returned record before a flush can run (flushes
// happen at fixed points of the main loop). Kinds must outlive the warehouses that use them,
// and a warehouse must outlive the references to its records.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resource.h"
#include "engine/util/resource/resourcetypeinfo.h"

namespace Inv
{
class Warehouse
{
public:
    enum GetMode
    {
        kGetDeferred = 0,
        kGetImmediate = 1,
    };

    static Warehouse& Instance();

    Warehouse();
    ~Warehouse();
    Warehouse(const Warehouse&) = delete;
    Warehouse& operator=(const Warehouse&) = delete;

    // The record of the name (loading or queueing it when new); null for an empty name and
    // for a resource that failed to load.
    Resource* GetResource(const char* name, ResourceTypeInfo& type, int mode = kGetDeferred);
    // A loaded, named resource of the kind, without loading anything.
    bool FindNamedResource(Resource*& out, const char* name, ResourceTypeInfo& type);
    // Takes over a resource made elsewhere under its own name; null (and the caller keeps
    // it) when the name is empty or taken.
    Resource* AddResource(NamedResource* resource, ResourceTypeInfo& type);
    // Takes over a resource that name lookups do not find.
    Resource* AddHiddenResource(NamedResource* resource, ResourceTypeInfo& type);
    // Gives a resource the kind; adds it as hidden when the warehouse does not hold it yet.
    Resource* SetResourceType(NamedResource* resource, ResourceTypeInfo& type);

    // Destroys the unreferenced resources (of one kind); returns how many.
    size_t Flush();
    size_t Flush(ResourceTypeInfo& type);

    // Deferred loading.
    void SetDeferredLoading(bool enabled);
    size_t LoadPending(size_t budget);  // loads up to budget queued resources; returns count
    void AbortPending();                // empties the queue; the records stay pending
    size_t GetPendingCount() const;

    size_t GetResourceCount() const;

private:
    struct TypeTable
    {
        ResourceTypeInfo* type = nullptr;
        std::map<std::string, std::unique_ptr<Resource>> named;  // by normalised name
        std::vector<std::unique_ptr<Resource>> hidden;
    };

    TypeTable& GetTable(ResourceTypeInfo& type);
    void Load(Resource& resource);
    Resource* Adopt(NamedResource* resource, ResourceTypeInfo& type, bool hidden);
    size_t FlushTable(TypeTable& table);
    void Destroy(Resource& resource);

    // Guards everything below.
    mutable Plat::RecursiveMutex m_mutex;
    std::vector<std::unique_ptr<TypeTable>> m_tables;  // in order of first use
    std::vector<Resource*> m_pending;                  // in request order
    bool m_deferredLoading = true;
};
}  // namespace Inv

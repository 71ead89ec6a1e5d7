#pragma once

// One record of the warehouse: a resource's name, kind, state, data and reference count.
// Records belong to the warehouse; references (RefBase) keep them from being flushed.

#include <atomic>
#include <cstdint>
#include <string>

namespace Inv
{
class NamedResource;
class ResourceTypeInfo;

class Resource
{
public:
    enum class State
    {
        kPending,  // deferred; loads with Inventory::LoadResources or an immediate request
        kLoaded,
        kFailed,  // neither the load nor the kind's default gave a resource
    };

    const char* GetName() const { return m_name.c_str(); }
    ResourceTypeInfo* GetTypeInfo() const { return m_type; }
    NamedResource* GetData() const { return m_data.load(); }
    State GetState() const { return m_state.load(); }
    bool IsHidden() const { return m_hidden; }
    // Whether the data is the kind's default, given in place of a resource that did not load.
    bool IsDefault() const { return m_default.load(); }
    int32_t GetRefCount() const { return m_refs.load(); }

private:
    friend class Warehouse;
    friend class RefBase;

    Resource(std::string name, ResourceTypeInfo* type, bool hidden);

    std::string m_name;
    ResourceTypeInfo* m_type;
    // Set by the warehouse under its lock; atomic so that references may read them anywhere.
    std::atomic<NamedResource*> m_data{nullptr};
    std::atomic<State> m_state{State::kPending};
    std::atomic<bool> m_default{false};
    bool m_hidden;
    std::atomic<int32_t> m_refs{0};
};
}  // namespace Inv

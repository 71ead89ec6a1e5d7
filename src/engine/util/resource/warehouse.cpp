/*
 * Keeps one table per resource kind, with a map of named records and a list of hidden ones.
 * GetResource makes a record and either queues it in m_pending or runs Load at once; LoadPending
 * later works through that queue in order. Resources made elsewhere enter through Adopt. A record
 * whose count is zero stays until a flush collects it and Destroy hands its data back to the kind.
 * GetTable, Load, FlushTable and Destroy take no lock themselves and rely on the caller holding
 * m_mutex.
 */
#include "engine/util/resource/warehouse.h"

#include <algorithm>

#include "engine/debug/trace.h"

namespace Inv
{
namespace
{
// Builds the lookup key, so that spellings differing in ASCII case or slash direction meet in one
// record: "Units/Tank" becomes "units\tank". Other characters stay as they are.
std::string NormaliseName(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
        else if (c == '/')
        {
            c = '\\';
        }
    }
    return key;
}
}  // namespace

Warehouse& Warehouse::Instance()
{
    // Allocated and never deleted, so references released by static destructors at exit still find
    // their records.
    static Warehouse* const instance = new Warehouse();  // lives until exit
    return *instance;
}

Warehouse::Warehouse() = default;

Warehouse::~Warehouse()
{
    std::lock_guard lock(m_mutex);
    for (auto& table : m_tables)
    {
        for (auto& [name, resource] : table->named)
        {
            Destroy(*resource);
        }
        for (auto& resource : table->hidden)
        {
            Destroy(*resource);
        }
    }
}

// Finds the table by the descriptor's address, not its type id, so each kind must keep using one
// instance. A kind seen for the first time gets an empty table. Tables are held by pointer, so the
// returned reference survives growth of m_tables.
Warehouse::TypeTable& Warehouse::GetTable(ResourceTypeInfo& type)
{
    for (auto& table : m_tables)
    {
        if (table->type == &type)
        {
            return *table;
        }
    }
    auto table = std::make_unique<TypeTable>();
    table->type = &type;
    m_tables.push_back(std::move(table));
    return *m_tables.back();
}

// The returned record carries no count of its own; until a RefBase holds it, a flush may destroy
// it.
Resource* Warehouse::GetResource(const char* name, ResourceTypeInfo& type, int mode)
{
    if (name == nullptr || *name == '\0')
    {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    const std::string translated = type.TranslateName(name);
    if (translated.empty())
    {
        return nullptr;
    }
    TypeTable& table = GetTable(type);
    const std::string key = NormaliseName(translated);
    auto found = table.named.find(key);
    if (found == table.named.end())
    {
        // The record keeps the translated spelling for loading; only the map key is normalised.
        auto created = std::unique_ptr<Resource>(new Resource(translated, &type, false));
        found = table.named.emplace(key, std::move(created)).first;
        Resource& resource = *found->second;
        // Deferral needs all three: the caller's mode, the global switch and the kind's consent.
        // Otherwise even a deferred request loads here.
        if (mode == kGetDeferred && m_deferredLoading && type.CanDeferLoading())
        {
            type.PrepareToLoad(resource.GetName());
            m_pending.push_back(&resource);
            return &resource;
        }
        Load(resource);
    }
    Resource& resource = *found->second;
    if (resource.GetState() == Resource::State::kPending && mode == kGetImmediate)
    {
        // Taken off the queue before loading, so LoadPending does not meet it again. The record
        // may already be absent after AbortPending; the load still happens.
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), &resource),
                        m_pending.end());
        Load(resource);
    }
    // A failed record stays in the table, so repeated requests return null without trying again
    // until a flush removes it.
    return resource.GetState() == Resource::State::kFailed ? nullptr : &resource;
}

void Warehouse::Load(Resource& resource)
{
    ResourceTypeInfo& type = *resource.m_type;
    NamedResource* data = type.LoadResource(resource.GetName());
    if (data == nullptr)
    {
        // A default counts as a successful load: the state becomes kLoaded and only m_default
        // tells the difference.
        data = type.GetDefaultResource(resource.GetName());
        resource.m_default.store(data != nullptr);
    }
    if (data == nullptr)
    {
        resource.m_state.store(Resource::State::kFailed);
        return;
    }
    if (*data->GetName() == '\0')
    {
        data->SetName(resource.GetName());
    }
    data->m_resource = &resource;
    // Data is stored before the state, so a thread that sees kLoaded also finds the data.
    resource.m_data.store(data);
    resource.m_state.store(Resource::State::kLoaded);
    // Runs last, when the resource can already reach its record and the record its data.
    type.PostLoad(data);
}

// Looks up without loading; pending and failed records count as not found, and out is then left
// unchanged.
bool Warehouse::FindNamedResource(Resource*& out, const char* name, ResourceTypeInfo& type)
{
    if (name == nullptr || *name == '\0')
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    TypeTable& table = GetTable(type);
    const auto found = table.named.find(NormaliseName(type.TranslateName(name)));
    if (found == table.named.end() || found->second->GetState() != Resource::State::kLoaded)
    {
        return false;
    }
    out = found->second.get();
    return true;
}

Resource* Warehouse::AddResource(NamedResource* resource, ResourceTypeInfo& type)
{
    if (resource == nullptr || *resource->GetName() == '\0' || resource->GetResource() != nullptr)
    {
        return nullptr;
    }
    return Adopt(resource, type, false);
}

Resource* Warehouse::AddHiddenResource(NamedResource* resource, ResourceTypeInfo& type)
{
    if (resource == nullptr || resource->GetResource() != nullptr)
    {
        return nullptr;
    }
    return Adopt(resource, type, true);
}

// Makes an already loaded record around existing data. On null the data is untouched and still
// belongs to the caller.
Resource* Warehouse::Adopt(NamedResource* data, ResourceTypeInfo& type, bool hidden)
{
    std::lock_guard lock(m_mutex);
    TypeTable& table = GetTable(type);
    auto record = std::unique_ptr<Resource>(new Resource(data->GetName(), &type, hidden));
    Resource* resource = record.get();
    if (hidden)
    {
        // Hidden records have no key, so name lookups miss them and duplicate names are allowed.
        table.hidden.push_back(std::move(record));
    }
    else if (!table.named.emplace(NormaliseName(data->GetName()), std::move(record)).second)
    {
        return nullptr;
    }
    data->m_resource = resource;
    resource->m_data.store(data);
    resource->m_state.store(Resource::State::kLoaded);
    return resource;
}

Resource* Warehouse::SetResourceType(NamedResource* data, ResourceTypeInfo& type)
{
    if (data == nullptr)
    {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    Resource* resource = data->GetResource();
    if (resource == nullptr)
    {
        // Adopt locks m_mutex again while it is held here, so the mutex must be one its owner can
        // lock twice.
        return Adopt(data, type, true);
    }
    if (resource->m_type == &type)
    {
        return resource;
    }
    // Move the record to the new kind's table (as hidden when its name is taken there).
    TypeTable& from = GetTable(*resource->m_type);
    // Holds the record between the two tables. Only the owner moves; the Resource keeps its
    // address, so existing references stay good.
    std::unique_ptr<Resource> record;
    for (auto it = from.named.begin(); it != from.named.end() && !record; ++it)
    {
        if (it->second.get() == resource)
        {
            record = std::move(it->second);
            from.named.erase(it);
            break;
        }
    }
    for (auto it = from.hidden.begin(); it != from.hidden.end() && !record; ++it)
    {
        if (it->get() == resource)
        {
            record = std::move(*it);
            from.hidden.erase(it);
            break;
        }
    }
    // Reached when the old kind's table does not hold the record.
    if (!record)
    {
        return nullptr;
    }
    resource->m_type = &type;
    TypeTable& to = GetTable(type);
    if (!resource->m_hidden)
    {
        const std::string key = NormaliseName(resource->GetName());
        if (to.named.find(key) == to.named.end())
        {
            to.named.emplace(key, std::move(record));
            return resource;
        }
        resource->m_hidden = true;
    }
    to.hidden.push_back(std::move(record));
    return resource;
}

size_t Warehouse::Flush()
{
    std::lock_guard lock(m_mutex);
    size_t total = 0;
    // Destroying a resource may release references to others, of any kind.
    for (size_t round = 1; round > 0; total += round)
    {
        // Repeats until a pass destroys nothing. Passes that destroy 3, 1 and 0 records give a
        // total of 4; the starting 1 only enters the loop.
        round = 0;
        for (auto& table : m_tables)
        {
            round += FlushTable(*table);
        }
    }
    return total;
}

size_t Warehouse::Flush(ResourceTypeInfo& type)
{
    std::lock_guard lock(m_mutex);
    TypeTable& table = GetTable(type);
    size_t total = 0;
    for (size_t round = 1; round > 0; total += round)
    {
        // Only this kind is repeated; records of other kinds released on the way wait for their
        // own flush.
        round = FlushTable(table);
    }
    return total;
}

size_t Warehouse::FlushTable(TypeTable& table)
{
    // Records leave the table before any is destroyed, so destruction code that reaches the
    // warehouse cannot disturb the loops over it. They stay allocated until the return.
    std::vector<std::unique_ptr<Resource>> unreferenced;
    for (auto it = table.named.begin(); it != table.named.end();)
    {
        if (it->second->GetRefCount() == 0)
        {
            unreferenced.push_back(std::move(it->second));
            it = table.named.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto& record : table.hidden)
    {
        if (record->GetRefCount() == 0)
        {
            unreferenced.push_back(std::move(record));
        }
    }
    // Moved-out entries are null by now and are removed together.
    table.hidden.erase(std::remove(table.hidden.begin(), table.hidden.end(), nullptr),
                       table.hidden.end());
    for (auto& record : unreferenced)
    {
        Destroy(*record);
    }
    return unreferenced.size();
}

void Warehouse::Destroy(Resource& resource)
{
    // The queue holds plain pointers, so a record must leave it before it is freed.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), &resource), m_pending.end());
    NamedResource* data = resource.m_data.exchange(nullptr);
    if (data != nullptr)
    {
        // Unlinked first, so the kind's destruction code no longer sees a record.
        data->m_resource = nullptr;
        resource.m_type->DestroyResource(data);
    }
}

void Warehouse::SetDeferredLoading(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_deferredLoading = enabled;
}

size_t Warehouse::LoadPending(size_t budget)
{
    std::lock_guard lock(m_mutex);
    size_t loaded = 0;
    while (loaded < budget && !m_pending.empty())
    {
        Resource* resource = m_pending.front();
        // Removed before loading, so a request made during the load does not find it queued.
        m_pending.erase(m_pending.begin());
        if (resource->GetState() == Resource::State::kPending)
        {
            Load(*resource);
            // Failed loads count too, since the budget limits attempts. With three queued and a
            // budget of 2, it returns 2 and leaves one.
            ++loaded;
        }
    }
    return loaded;
}

void Warehouse::AbortPending()
{
    std::lock_guard lock(m_mutex);
    // The records stay pending in their tables; an immediate request can still load them.
    m_pending.clear();
}

size_t Warehouse::GetPendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

size_t Warehouse::GetResourceCount() const
{
    std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const auto& table : m_tables)
    {
        // Counts records in every state, including pending and failed ones.
        count += table->named.size() + table->hidden.size();
    }
    return count;
}
}  // namespace Inv

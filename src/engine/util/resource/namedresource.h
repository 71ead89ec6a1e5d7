#pragma once

// Base of every resource the warehouse holds: a name and the link to its warehouse record.

#include <string>

namespace Inv
{
class Resource;

class NamedResource
{
public:
    NamedResource() = default;
    explicit NamedResource(const char* name);
    virtual ~NamedResource();
    NamedResource(const NamedResource&) = delete;
    NamedResource& operator=(const NamedResource&) = delete;

    const char* GetName() const { return m_name.c_str(); }
    // Stores the name (null as ""), then tells the resource through OnSetName.
    void SetName(const char* name);

    // The warehouse record that owns this resource; null until it is added.
    Resource* GetResource() const { return m_resource; }

protected:
    // Called after every SetName with the stored name; kinds that keep a key of their name
    // refresh it here.
    virtual void OnSetName(const char* name) { (void)name; }

private:
    friend class Warehouse;

    std::string m_name;
    Resource* m_resource = nullptr;
};
}  // namespace Inv

#pragma once

// A blueprint: one blueprint file of a given group type. The least the simulation core needs
// of it until the blueprint database fills it with its bags: its name, group type and id.

#include <cstdint>
#include <string>
#include <utility>

class PropertyBagGroup
{
public:
    PropertyBagGroup(std::string name, int32_t groupType, uint32_t groupID)
        : m_name(std::move(name)), m_groupType(groupType), m_groupID(groupID)
    {
    }
    virtual ~PropertyBagGroup() = default;
    PropertyBagGroup(const PropertyBagGroup&) = delete;
    PropertyBagGroup& operator=(const PropertyBagGroup&) = delete;

    const std::string& GetName() const { return m_name; }
    int32_t GetGroupType() const { return m_groupType; }
    uint32_t GetGroupID() const { return m_groupID; }

private:
    std::string m_name;
    int32_t m_groupType;
    uint32_t m_groupID;
};

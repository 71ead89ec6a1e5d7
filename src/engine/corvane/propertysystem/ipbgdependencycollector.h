#pragma once

// What a bag hands the groups it refers to, so that they are precached with the blueprint that
// refers to them. Collectors that take only one of the two kinds leave the other as it is.

class PropertyBagGroup;

class IPBGDependencyCollector
{
public:
    virtual ~IPBGDependencyCollector() = default;

    // An action list of a bag (its blueprint actions), by its address.
    virtual void AddActionList(const void* actionList) { (void)actionList; }
    virtual void AddGroup(const PropertyBagGroup* group) { (void)group; }
};

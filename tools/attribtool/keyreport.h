#pragma once

// What attribtool check reports of a loaded blueprint folder beyond the content messages: the
// keys no reader looked at, and the keys of kinds whose readers come later.

#include <cstddef>
#include <string>
#include <vector>

class PropertyBagGroupManager;

struct KeyReport
{
    std::vector<std::string> unused;  // "<group>: <table path>"
    size_t readLater = 0;             // nodes inside tables of kinds that keep nothing yet
};

// Walks every group's tree (the database must have kept them) against its read log.
KeyReport ReportKeys(const PropertyBagGroupManager& manager);

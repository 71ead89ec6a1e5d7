#pragma once

// The table that turns every action template path into the class of its description and the
// execution kind the description runs under. It is one constant array in table order, filled
// into its own dictionary once (keys of the process-wide dictionary are never compared with
// its keys). The mod's start-up hands every row to the action registry (RegisterCreator), so
// blueprint lists find their classes through it.
//
// Lookup never adds a name: a text that is no template path creates nothing and leaves the
// dictionary as it was, so junk names in data cannot grow it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class ActionInfo;

struct ActionTemplateRow
{
    using Creator = std::unique_ptr<ActionInfo> (*)();

    const char* path;
    const char* className;
    Creator create;  // every row has one
    uint32_t executionKind;
};

class ActionTemplateTable
{
public:
    // The rows in table order.
    static std::span<const ActionTemplateRow> GetRows();
    // The row of a template path (compared ignoring case); null for an empty or unknown name.
    static const ActionTemplateRow* Find(std::string_view path);
    // A new, unloaded description of the row's class, its execution kind set; null when the
    // pool refuses.
    static std::unique_ptr<ActionInfo> Create(const ActionTemplateRow& row);
    // Find, then Create; null for an empty or unknown name.
    static std::unique_ptr<ActionInfo> Create(std::string_view path);
    // How many names the table's dictionary holds (the empty key included).
    static size_t GetDictionarySize();
    // Hands every row to ActionInfoRegistry::RegisterCreator (a path registered already keeps
    // its creator).
    static void RegisterAll();
};

/*
 * Compares the parsed tree of each loaded group with the log of nodes its readers looked at.
 * ReportKeys looks up a bag kind for each child of a group's root: a child without a kind is
 * listed as unused, one whose kind is read later only adds to a count, and the others go to
 * ReportUnread, which walks down the tree and names nodes through ChildPath. The results collect
 * in one KeyReport, in the order of the walk.
 */
#include "keyreport.h"

#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"

namespace
{
// Type and key must both match, so a key known only to another group type gives null here.
const PBFRInternal::BagKind* FindKind(int32_t type, std::string_view key)
{
    for (const PBFRInternal::BagKind& kind : PBFRInternal::GetBagKinds())
    {
        if (kind.groupType == type && key == kind.key->text)
        {
            return &kind;
        }
    }
    return nullptr;
}

// The node at `index` is not counted itself: a table with two values and a subtable of three
// values gives 3 + 3 = 6, an empty table 0.
size_t CountBelow(const AttributeTree& tree, uint32_t index)
{
    const AttrNode& node = tree.GetNode(index);
    size_t count = 0;
    for (uint32_t i = 0; i < node.childCount; ++i)
    {
        count += 1 + CountBelow(tree, tree.GetChild(node, i));
    }
    return count;
}

std::string ChildPath(const std::string& path, const AttributeTree& tree, const AttrNode& parent,
                      uint32_t position)
{
    const std::string_view label = tree.GetLabel(tree.GetNode(tree.GetChild(parent, position)));
    // A child without a label is named by its zero-based place in the parent: the second child of
    // `a.b` becomes `a.b[1]`.
    if (label.empty())
    {
        return path + "[" + std::to_string(position) + "]";
    }
    return path.empty() ? std::string(label) : path + "." + std::string(label);
}

// Reports each node below `index` that no reader looked at; an unread table is reported once.
void ReportUnread(const PropertyBagGroup& group, uint32_t index, const std::string& path,
                  KeyReport& report)
{
    const AttributeTree& tree = *group.GetTree();
    const AttrNode& node = tree.GetNode(index);
    for (uint32_t i = 0; i < node.childCount; ++i)
    {
        const uint32_t child = tree.GetChild(node, i);
        const std::string childPath = ChildPath(path, tree, node, i);
        // The log is indexed by the tree's node index, not by the position `i`.
        if (group.GetReadLog()[child] == 0)
        {
            report.unused.push_back(group.GetFilename() + ": " + childPath);
            continue;
        }
        if (tree.GetNode(child).kind == AttrKind::Table)
        {
            ReportUnread(group, child, childPath, report);
        }
    }
}
}  // namespace

KeyReport ReportKeys(const PropertyBagGroupManager& manager)
{
    KeyReport report;
    for (const int32_t type : manager.GetTypes())
    {
        for (uint32_t id = 0; id < manager.GetGroupCount(type); ++id)
        {
            const PropertyBagGroup& group = *manager.GetGroup(type, id);
            const AttributeTree* tree = group.GetTree();
            if (tree == nullptr)
            {
                continue;  // did not read: its error is reported already
            }
            const AttrNode& root = tree->GetNode(AttributeTree::kRoot);
            for (uint32_t i = 0; i < root.childCount; ++i)
            {
                const uint32_t child = tree->GetChild(root, i);
                const std::string_view label = tree->GetLabel(tree->GetNode(child));
                const PBFRInternal::BagKind* kind = FindKind(type, label);
                if (kind == nullptr)
                {
                    report.unused.push_back(group.GetFilename() + ": " + std::string(label) +
                                            " (no bag kind of this group type)");
                }
                else if (kind->key->readLater)
                {
                    report.readLater += CountBelow(*tree, child);
                }
                else
                {
                    // The bag's own node is not tested against the log, only what lies below it.
                    ReportUnread(group, child, std::string(label), report);
                }
            }
        }
    }
    return report;
}

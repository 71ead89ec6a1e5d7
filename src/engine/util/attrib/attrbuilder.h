#pragma once

// Builds an AttributeTree node by node in pre-order: the text parser, the binary reader and
// test fixtures all build through it. Tables are opened and closed like brackets; leaves are
// added to the innermost open table. Limits (depth, node count, text sizes) are the readers'
// to check; the builder only keeps its own structure consistent.
//
//   AttrBuilder b;
//   b.BeginTable("physics").Number("knockback_gravity", "9.8").EndTable();
//   AttributeTree tree = b.Finish();

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/util/attrib/attributetree.h"

class AttrBuilder
{
public:
    AttrBuilder();

    // An empty label adds a positional child.
    AttrBuilder& BeginTable(std::string_view label = {});
    AttrBuilder& EndTable();
    AttrBuilder& Leaf(AttrKind kind, std::string_view label, std::string_view value);
    AttrBuilder& String(std::string_view label, std::string_view value)
    {
        return Leaf(AttrKind::String, label, value);
    }
    AttrBuilder& Number(std::string_view label, std::string_view value)
    {
        return Leaf(AttrKind::Number, label, value);
    }
    AttrBuilder& Bool(std::string_view label, bool value)
    {
        return Leaf(AttrKind::Bool, label, value ? "true" : "false");
    }
    AttrBuilder& Loc(std::string_view label, uint32_t id);
    // A template reference of the innermost open table (the "$ref" child).
    AttrBuilder& Reference(std::string_view path);

    // Texts taken over as they are, so that a reader can keep its text table's indices; the
    // node forms below then refer to them. Text 0 must be the empty text.
    void SetTexts(const std::vector<std::string_view>& texts);
    // The same for texts that all lie inside `block` (a binary file's text chunk): the block is
    // copied once, then each text is added by its place in it, text 0 (the empty text) first.
    void SetTextBlock(std::string_view block, size_t textCount);
    void AddBlockText(uint32_t offset, uint32_t length)
    {
        m_tree.m_textSpans.push_back({offset, length});
    }
    size_t GetTextCount() const { return m_tree.GetTextCount(); }
    std::string_view GetText(uint32_t index) const { return m_tree.GetText(index); }
    // Room for this many nodes (a reader that knows its count ahead).
    void ReserveNodes(size_t count);
    // Inline: the binary reader adds every node through these.
    void BeginTableAt(uint32_t label)
    {
        const auto index = static_cast<uint32_t>(m_tree.m_nodes.size());
        m_tree.m_nodes.push_back(AttrNode{AttrKind::Table, label, 0, 0, 0});
        m_pending.push_back(index);
        m_open.push_back(OpenTable{index, m_pending.size()});
    }
    void LeafAt(AttrKind kind, uint32_t label, uint32_t value)
    {
        m_pending.push_back(static_cast<uint32_t>(m_tree.m_nodes.size()));
        m_tree.m_nodes.push_back(AttrNode{kind, label, value, 0, 0});
    }

    // Open tables below the root.
    size_t GetDepth() const { return m_open.size() - 1; }
    size_t GetNodeCount() const { return m_tree.m_nodes.size(); }

    // Closes every open table and hands the tree over; the builder starts afresh.
    AttributeTree Finish();

private:
    uint32_t AddText(std::string_view text);

    struct OpenTable
    {
        uint32_t node = 0;
        size_t firstPending = 0;  // where its children start in m_pending
    };

    AttributeTree m_tree;
    std::vector<OpenTable> m_open;
    std::vector<uint32_t> m_pending;  // children of the open tables, innermost last
};

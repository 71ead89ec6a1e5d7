/*
 * Assembles a tree whose child lists are runs in one shared array, although the nodes arrive in
 * pre-order. Node indices wait in m_pending until their parent closes; EndTable then moves them to
 * m_children as one run, and Finish does the same for the root. Texts come one by one through
 * AddText or as a ready table, which must be set before nodes refer to it.
 */
#include "engine/util/attrib/attrbuilder.h"

#include <string>
#include <utility>

AttrBuilder::AttrBuilder()
{
    m_open.push_back(OpenTable{AttributeTree::kRoot, 0});
}

uint32_t AttrBuilder::AddText(std::string_view text)
{
    if (text.empty())
    {
        return 0;
    }
    const auto offset = static_cast<uint32_t>(m_tree.m_textBytes.size());
    m_tree.m_textBytes.append(text);
    m_tree.m_textSpans.push_back({offset, static_cast<uint32_t>(text.size())});
    return static_cast<uint32_t>(m_tree.m_textSpans.size() - 1);
}

// Replaces the texts held so far. Entry 0 of the list is not read, as the empty span pushed first
// stands for it.
void AttrBuilder::SetTexts(const std::vector<std::string_view>& texts)
{
    m_tree.m_textBytes.clear();
    m_tree.m_textSpans.clear();
    m_tree.m_textSpans.push_back({});
    size_t total = 0;
    for (size_t i = 1; i < texts.size(); ++i)
    {
        total += texts[i].size();
    }
    m_tree.m_textBytes.reserve(total);
    m_tree.m_textSpans.reserve(texts.size());
    for (size_t i = 1; i < texts.size(); ++i)
    {
        const auto offset = static_cast<uint32_t>(m_tree.m_textBytes.size());
        m_tree.m_textBytes.append(texts[i]);
        m_tree.m_textSpans.push_back({offset, static_cast<uint32_t>(texts[i].size())});
    }
}

void AttrBuilder::SetTextBlock(std::string_view block, size_t textCount)
{
    m_tree.m_textBytes.assign(block);
    m_tree.m_textSpans.clear();
    m_tree.m_textSpans.reserve(textCount);
}

void AttrBuilder::ReserveNodes(size_t count)
{
    m_tree.m_nodes.reserve(count);
    m_tree.m_children.reserve(count);
    m_pending.reserve(count);
}

AttrBuilder& AttrBuilder::BeginTable(std::string_view label)
{
    BeginTableAt(AddText(label));
    return *this;
}

AttrBuilder& AttrBuilder::EndTable()
{
    if (m_open.size() <= 1)
    {
        return *this;  // the root closes in Finish
    }
    // With leaf 1 and table 2 under the root and leaves 3 and 4 in the table, m_pending is {1, 2,
    // 3, 4} and firstPending is 2. The table gets children 3 and 4, and {1, 2} stays for the root.
    const OpenTable open = m_open.back();
    m_open.pop_back();
    AttrNode& node = m_tree.m_nodes[open.node];
    node.firstChild = static_cast<uint32_t>(m_tree.m_children.size());
    node.childCount = static_cast<uint32_t>(m_pending.size() - open.firstPending);
    m_tree.m_children.insert(m_tree.m_children.end(),
                             m_pending.begin() + static_cast<std::ptrdiff_t>(open.firstPending),
                             m_pending.end());
    m_pending.resize(open.firstPending);
    return *this;
}

AttrBuilder& AttrBuilder::Leaf(AttrKind kind, std::string_view label, std::string_view value)
{
    // A separate statement fixes the order of the texts, label before value; two calls among the
    // arguments could run in either order.
    const uint32_t labelText = AddText(label);
    LeafAt(kind, labelText, AddText(value));
    return *this;
}

AttrBuilder& AttrBuilder::Loc(std::string_view label, uint32_t id)
{
    return Leaf(AttrKind::Loc, label, std::to_string(id));
}

AttrBuilder& AttrBuilder::Reference(std::string_view path)
{
    return String("$ref", path);
}

AttributeTree AttrBuilder::Finish()
{
    while (m_open.size() > 1)
    {
        EndTable();
    }
    AttrNode& root = m_tree.m_nodes[AttributeTree::kRoot];
    root.firstChild = static_cast<uint32_t>(m_tree.m_children.size());
    root.childCount = static_cast<uint32_t>(m_pending.size());
    m_tree.m_children.insert(m_tree.m_children.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    AttributeTree done = std::move(m_tree);
    // A moved-from tree has no dependable content, so a new one takes its place.
    m_tree = AttributeTree();
    m_open.assign(1, OpenTable{AttributeTree::kRoot, 0});
    return done;
}

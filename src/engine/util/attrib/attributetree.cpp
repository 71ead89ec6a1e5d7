/*
 * Makes the empty tree, looks up children by label, compares trees and computes their checksum.
 * Checksum and comparison both walk recursively from the root in child order, so they recurse as
 * deep as the tables nest. The checksum walk hands each node to AttrCanonicalCrc, whose slower
 * path for oversized nodes and whose buffer flush are here too.
 */
#include "engine/util/attrib/attributetree.h"

#include "engine/base/crc.h"

namespace
{
// The canonical serialisation in pre-order from `index`.
void FoldNode(const AttributeTree& tree, uint32_t index, AttrCanonicalCrc& crc)
{
    const AttrNode& node = tree.GetNode(index);
    if (node.kind != AttrKind::Table)
    {
        crc.Leaf(node.kind, tree.GetLabel(node), tree.GetValue(node));
        return;
    }
    crc.Table(tree.GetLabel(node), node.childCount);
    for (uint32_t i = 0; i < node.childCount; ++i)
    {
        FoldNode(tree, tree.GetChild(node, i), crc);
    }
}

// Labels and values are compared as text, not by index, because two equal trees may number their
// texts differently. Child order counts.
bool NodesEqual(const AttributeTree& a, uint32_t ia, const AttributeTree& b, uint32_t ib)
{
    const AttrNode& na = a.GetNode(ia);
    const AttrNode& nb = b.GetNode(ib);
    if (na.kind != nb.kind || a.GetLabel(na) != b.GetLabel(nb))
    {
        return false;
    }
    if (na.kind != AttrKind::Table)
    {
        return a.GetValue(na) == b.GetValue(nb);
    }
    if (na.childCount != nb.childCount)
    {
        return false;
    }
    for (uint32_t i = 0; i < na.childCount; ++i)
    {
        if (!NodesEqual(a, a.GetChild(na, i), b, b.GetChild(nb, i)))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

AttributeTree::AttributeTree()
{
    // A default node has label and value 0, so the root needs text 0, the empty span added next,
    // to exist.
    m_nodes.push_back(AttrNode{});
    m_textSpans.push_back(TextSpan{});
}

uint32_t AttributeTree::FindChild(uint32_t table, std::string_view label) const
{
    const AttrNode& node = m_nodes[table];
    if (node.kind != AttrKind::Table || label.empty())
    {
        return kNone;
    }
    // Scanning from the back makes the first hit the last duplicate: among children a, b, a the
    // label "a" gives position 2.
    for (uint32_t i = node.childCount; i > 0; --i)
    {
        const uint32_t child = GetChild(node, i - 1);
        if (GetLabel(m_nodes[child]) == label)
        {
            return child;
        }
    }
    return kNone;
}

uint32_t AttributeTree::ComputeContentChecksum() const
{
    AttrCanonicalCrc crc;
    FoldNode(*this, kRoot, crc);
    return crc.Finish();
}

bool AttributeTree::operator==(const AttributeTree& other) const
{
    return NodesEqual(*this, kRoot, other, kRoot);
}

void AttrCanonicalCrc::FoldLong(AttrKind kind, std::string_view label, std::string_view value,
                                uint32_t childCount)
{
    const auto foldText = [this](std::string_view text)
    {
        // The length in front keeps label "ab" with value "c" apart from "a" with "bc". Its layout
        // must match PutText, or the checksum would depend on which path a node took.
        uint8_t length[4];
        base::WriteLE32(length, static_cast<uint32_t>(text.size()));
        m_crc = CRC32Update(m_crc, length, sizeof(length));
        m_crc = CRC32Update(m_crc, text.data(), text.size());
    };
    const auto kindByte = static_cast<uint8_t>(kind);
    m_crc = CRC32Update(m_crc, &kindByte, 1);
    foldText(label);
    if (kind != AttrKind::Table)
    {
        foldText(value);
        return;
    }
    uint8_t count[4];
    base::WriteLE32(count, childCount);
    m_crc = CRC32Update(m_crc, count, sizeof(count));
}

void AttrCanonicalCrc::Flush()
{
    m_crc = CRC32Update(m_crc, m_buffer.data(), m_used);
    m_used = 0;
}

#include "engine/util/attrib/attributetree.h"

#include <array>
#include <cstring>

#include "engine/base/crc.h"

namespace
{
// Folds the canonical serialisation into a CRC through a small buffer: per node in pre-order
// its kind byte, its label (32-bit length, bytes), then a table's 32-bit child count or a
// leaf's value (32-bit length, bytes); all numbers little-endian, after the format version.
class CanonicalFolder
{
public:
    explicit CanonicalFolder(const AttributeTree& tree) : m_tree(tree) {}

    uint32_t Fold()
    {
        PutU32(AttributeTree::kVersion);
        FoldNode(AttributeTree::kRoot);
        Flush();
        return m_crc;
    }

private:
    void FoldNode(uint32_t index)
    {
        const AttrNode& node = m_tree.GetNode(index);
        PutByte(static_cast<uint8_t>(node.kind));
        PutText(m_tree.GetLabel(node));
        if (node.kind != AttrKind::Table)
        {
            PutText(m_tree.GetValue(node));
            return;
        }
        PutU32(node.childCount);
        for (uint32_t i = 0; i < node.childCount; ++i)
        {
            FoldNode(m_tree.GetChild(node, i));
        }
    }

    // Room for `count` more bytes in the buffer.
    void Reserve(size_t count)
    {
        if (count > m_buffer.size() - m_used)
        {
            Flush();
        }
    }
    void PutByte(uint8_t byte)
    {
        Reserve(1);
        m_buffer[m_used++] = byte;
    }
    void PutU32(uint32_t value)
    {
        Reserve(4);
        for (int shift = 0; shift < 32; shift += 8)
        {
            m_buffer[m_used++] = static_cast<uint8_t>(value >> shift);
        }
    }
    void PutText(std::string_view text)
    {
        PutU32(static_cast<uint32_t>(text.size()));
        Reserve(text.size());
        if (text.size() > m_buffer.size())
        {
            m_crc = CRC32Update(m_crc, text.data(), text.size());
            return;
        }
        std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void Flush()
    {
        m_crc = CRC32Update(m_crc, m_buffer.data(), m_used);
        m_used = 0;
    }

    const AttributeTree& m_tree;
    std::array<uint8_t, 4096> m_buffer;  // NOLINT: written before it is read
    size_t m_used = 0;
    uint32_t m_crc = 0;
};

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
    return CanonicalFolder(*this).Fold();
}

bool AttributeTree::operator==(const AttributeTree& other) const
{
    return NodesEqual(*this, kRoot, other, kRoot);
}

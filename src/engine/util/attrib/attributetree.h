#pragma once

// The attribute tree of one blueprint file, as read from its text form (".attr") or its binary
// form (".attrb"); both are described in docs/formats/attrib.md. The root is a table; a table
// holds children in file order, each with a label or positional (no label); a label may repeat.
// Leaves keep their value as text: numbers are converted per read, so a tree never loses a
// digit and both forms give the same tree.
//
// Storage: nodes in pre-order, the children of each table as a run of node indices, and every
// label and value in one text table (index 0 is the empty text, which as a label means
// "positional"). Built by AttrBuilder; read-only afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/endian.h"

enum class AttrKind : uint8_t
{
    Table = 0,
    String = 1,
    Number = 2,
    Bool = 3,  // value "true" or "false"
    Loc = 4,   // a localised text id, value its decimal digits
};
inline constexpr uint8_t kAttrKindCount = 5;

struct AttrNode
{
    AttrKind kind = AttrKind::Table;
    uint32_t label = 0;       // text index; 0 for a positional child
    uint32_t value = 0;       // text index of a leaf's value
    uint32_t firstChild = 0;  // tables: position of the first child in the child list
    uint32_t childCount = 0;  // tables
};

class AttributeTree
{
public:
    static constexpr uint32_t kVersion = 1;  // the one format version there is
    static constexpr uint32_t kRoot = 0;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Limits every reader holds an input to.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxDepth = 64;  // nested tables below the root
    static constexpr size_t kMaxNodes = 1u << 22;
    static constexpr size_t kMaxTextBytes = 65535;  // one label or value
    static constexpr size_t kMaxLabelBytes = 255;

    // A tree holding only an empty root table.
    AttributeTree();

    // Nodes
    size_t GetNodeCount() const { return m_nodes.size(); }
    const AttrNode& GetNode(uint32_t index) const { return m_nodes[index]; }
    // The index of child `position` of a table node.
    uint32_t GetChild(const AttrNode& table, uint32_t position) const
    {
        return m_children[table.firstChild + position];
    }
    // The last child of the table with this label (later entries win), kNone when absent.
    uint32_t FindChild(uint32_t table, std::string_view label) const;

    // Texts
    size_t GetTextCount() const { return m_textSpans.size(); }
    std::string_view GetText(uint32_t index) const
    {
        const TextSpan& span = m_textSpans[index];
        return {m_textBytes.data() + span.offset, span.length};
    }
    std::string_view GetLabel(const AttrNode& node) const { return GetText(node.label); }
    std::string_view GetValue(const AttrNode& node) const { return GetText(node.value); }

    // The CRC-32 of the tree's canonical serialisation (docs/formats/attrib.md): equal trees
    // give equal checksums whatever form, spacing or comments they were read from.
    uint32_t ComputeContentChecksum() const;

    bool operator==(const AttributeTree& other) const;

private:
    friend class AttrBuilder;

    struct TextSpan
    {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    std::vector<AttrNode> m_nodes;
    std::vector<uint32_t> m_children;
    std::string m_textBytes;
    std::vector<TextSpan> m_textSpans;
};

// Folds a tree's canonical serialisation (docs/formats/attrib.md) into a CRC-32 as the nodes
// come in pre-order: per node its kind byte and label, then a table's child count or a leaf's
// value. Readers that meet the nodes in that order fold them as they read, with no walk of
// the tree afterwards. A node's bytes are gathered in a small buffer through a local cursor
// (byte stores may alias anything, so the cursor is not kept in the object meanwhile).
class AttrCanonicalCrc
{
public:
    AttrCanonicalCrc()
    {
        base::WriteLE32(m_buffer.data(), AttributeTree::kVersion);
        m_used = 4;
    }

    void Table(std::string_view label, uint32_t childCount)
    {
        if (!HasRoom(9 + label.size()))
        {
            FoldLong(AttrKind::Table, label, {}, childCount);
            return;
        }
        uint8_t* to = m_buffer.data() + m_used;
        *to = static_cast<uint8_t>(AttrKind::Table);
        to = PutText(to + 1, label);
        base::WriteLE32(to, childCount);
        m_used = static_cast<size_t>(to + 4 - m_buffer.data());
    }
    void Leaf(AttrKind kind, std::string_view label, std::string_view value)
    {
        if (!HasRoom(9 + label.size() + value.size()))
        {
            FoldLong(kind, label, value, 0);
            return;
        }
        uint8_t* to = m_buffer.data() + m_used;
        *to = static_cast<uint8_t>(kind);
        to = PutText(to + 1, label);
        to = PutText(to, value);
        m_used = static_cast<size_t>(to - m_buffer.data());
    }
    uint32_t Finish()
    {
        Flush();
        return m_crc;
    }

private:
    bool HasRoom(size_t count)
    {
        if (count <= m_buffer.size() - m_used)
        {
            return true;
        }
        Flush();
        return count <= m_buffer.size();
    }
    // The text's 32-bit length and its bytes at `to`; short texts (most labels and values) are
    // copied inline, by words that may overlap.
    static uint8_t* PutText(uint8_t* to, std::string_view text)
    {
        const size_t count = text.size();
        const char* from = text.data();
        base::WriteLE32(to, static_cast<uint32_t>(count));
        to += 4;
        if (count >= 8 && count <= 16)
        {
            std::memcpy(to, from, 8);
            std::memcpy(to + count - 8, from + count - 8, 8);
        }
        else if (count >= 4 && count < 8)
        {
            std::memcpy(to, from, 4);
            std::memcpy(to + count - 4, from + count - 4, 4);
        }
        else if (count < 4)
        {
            for (size_t i = 0; i < count; ++i)
            {
                to[i] = static_cast<uint8_t>(from[i]);
            }
        }
        else
        {
            std::memcpy(to, from, count);
        }
        return to + count;
    }
    // A node larger than the buffer, folded piece by piece (the buffer is empty).
    void FoldLong(AttrKind kind, std::string_view label, std::string_view value,
                  uint32_t childCount);
    void Flush();

    std::array<uint8_t, 4096> m_buffer;  // NOLINT: written before it is read
    size_t m_used = 0;
    uint32_t m_crc = 0;
};

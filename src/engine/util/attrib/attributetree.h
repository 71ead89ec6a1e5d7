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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

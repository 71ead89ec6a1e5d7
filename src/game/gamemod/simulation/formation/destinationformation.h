#pragma once

// The pattern of a group move's destinations: a tree of offsets (x across the move, y along
// it) and a scale multiplying every offset, read from a Lua file that defines the table
// "formation" = { scale = s, x = .., y = .., Children = { node, node, ... } }. Each node of
// "Children" is a table with its own "x", "y" and "Children"; other entries are ignored.
//
// The file is outside input: it runs in a fresh Lua state in data mode (no file, process or
// module access, an instruction and a memory limit), its size is bounded, children are read as
// the array part only (1, 2, 3 ... up to the first missing index), and the tree is bounded in
// nodes and depth. A node's absolute offset is the sum of its own and its ancestors' offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

class Velloc;

class DestinationFormation
{
public:
    static constexpr size_t kMaxFileBytes = size_t{64} * 1024;
    static constexpr size_t kMaxNodes = 256;
    static constexpr size_t kMaxDepth = 16;
    static constexpr size_t kMaxMemoryBytes = 4u << 20;  // the Lua state may grow by

    struct Node
    {
        Math::Vector2f offset{0.0f, 0.0f};  // its own
        int32_t parent = -1;                // index, -1 for the root
        std::vector<uint32_t> children;     // indices, in file order
    };

    // Reads the pattern from Lua text; false (the pattern empty, the reason in `error`) for
    // text that does not run, a missing "formation" table, a value not a finite number, more
    // than kMaxNodes nodes or a tree deeper than kMaxDepth.
    bool Parse(std::string_view text, const char* chunkName, std::string& error);
    // The file by aliased or disk path, at most kMaxFileBytes long.
    bool LoadFile(const char* path, std::string& error);
    void Clear();

    bool IsEmpty() const { return m_nodes.empty(); }
    float GetScale() const { return m_scale; }
    const std::vector<Node>& GetNodes() const { return m_nodes; }
    // The absolute offsets, breadth first from the root (children in file order).
    std::vector<Math::Vector2f> GetOffsetsBreadthFirst() const;

private:
    bool ReadNode(Velloc& state, int32_t parent, size_t depth, std::string& error);

    float m_scale = 1.0f;
    std::vector<Node> m_nodes;  // the root first
};

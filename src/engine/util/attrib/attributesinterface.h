#pragma once

// The cursor through which blueprint readers read an attribute tree: it stands on one table
// (the frame on top of its stack) and answers about that table's children by label or by
// position. Entering a child table pushes a frame, LeaveTable pops it.
//
// A table that is absent still gets a frame, an empty one, so that every EnterTable and
// EnterChild is matched by one LeaveTable whether it succeeded or not, and every read inside
// an absent table gives its default.
//
// A read log, when set, records every node a reader looked at (attribtool reports the keys
// nothing read).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/attrib/attributetree.h"

class AttributesInterface
{
public:
    // Stands on the root. `relativeName` names the blueprint in messages.
    AttributesInterface(const AttributeTree& tree, std::string relativeName);

    // Tables
    bool EnterTable(std::string_view name);
    bool EnterChild(size_t index);
    void LeaveTable();
    // Frames above the one the cursor started on.
    size_t GetDepth() const { return m_frames.size() - 1; }
    bool HasTable(std::string_view name) const;

    // Children of the current table
    size_t GetChildCount() const;
    // Leaves only: the child's text (strings, and numbers, booleans and loc ids as written),
    // cut to maxLength bytes. False for a table or a missing index.
    bool GetChildString(size_t index, std::string& out, size_t maxLength) const;
    // False for a positional child or a missing index.
    bool GetChildLabel(size_t index, std::string& out, size_t maxLength) const;

    // Values of the current table by label
    bool HasValue(std::string_view name) const;
    // A string value cut to maxLength bytes; false when absent or not a string.
    bool GetString(std::string_view name, std::string& out, size_t maxLength) const;
    // The template reference of the child table `name` (its "$ref" string).
    bool GetTableValue(std::string_view name, std::string& out, size_t maxLength) const;
    // The label under which a table keeps its template reference: "$ref".
    static const char* GetReferenceAttributeName() { return "$ref"; }

    // Raw access for the readers: the node, or null when absent (or the frame is empty).
    const AttrNode* FindValue(std::string_view name) const;
    const AttrNode* GetChild(size_t index) const;
    std::string_view GetText(const AttrNode& node) const { return m_tree.GetValue(node); }

    // Naming, for messages
    const std::string& GetRelativeName() const { return m_relativeName; }
    // The labels of the frames from the start, joined by '.', an entered child by "[i]".
    std::string GetTablePath() const;

    // One byte per node of the tree, set to 1 when a reader looks at the node; null stops it.
    void SetReadLog(std::vector<uint8_t>* log) { m_readLog = log; }
    const AttributeTree& GetTree() const { return m_tree; }

    // Checksums of files a reader took in besides the tree (a model's marker file): the
    // database folds them into the group's content checksum, in the order they were added.
    void AddCRCVal(uint32_t crc) { m_addedCRCs.push_back(crc); }
    const std::vector<uint32_t>& GetAddedCRCs() const { return m_addedCRCs; }

private:
    struct Frame
    {
        uint32_t node = AttributeTree::kNone;  // kNone: an empty frame
        std::string name;                      // label or "[i]"
    };

    const AttrNode* Current() const;
    void Mark(uint32_t node) const;
    uint32_t FindChildIndex(std::string_view name) const;

    const AttributeTree& m_tree;
    std::string m_relativeName;
    std::vector<Frame> m_frames;
    std::vector<uint8_t>* m_readLog = nullptr;
    std::vector<uint32_t> m_addedCRCs;
};

// Cuts a UTF-8 text to at most maxLength bytes without splitting a character.
void CutUtf8(std::string& text, size_t maxLength);

/*
 * Walks an attribute tree with a cursor and reads values by name or position. The cursor is a
 * stack of frames with the root at the bottom: entering a table pushes a frame, even when the
 * table does not exist, and LeaveTable pops one. Inside a missing table lookups find nothing and
 * leave the outputs untouched, so a caller can read on with its defaults. Lookups by name mark the
 * node they find in an optional read log.
 */
#include "engine/util/attrib/attributesinterface.h"

#include <utility>

void CutUtf8(std::string& text, size_t maxLength)
{
    if (text.size() <= maxLength)
    {
        return;
    }
    // The byte at `cut` is the first one dropped, and it exists because the text is longer than
    // the limit. For the bytes 61 C3 A9 and a limit of 2, A9 is a continuation byte, so the cut
    // moves back to 1 and "a" remains.
    size_t cut = maxLength;
    // Back over continuation bytes (10xxxxxx) to the start of the character they belong to.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
    {
        --cut;
    }
    text.resize(cut);
}

AttributesInterface::AttributesInterface(const AttributeTree& tree, std::string relativeName)
    : m_tree(tree), m_relativeName(std::move(relativeName))
{
    m_frames.push_back(Frame{AttributeTree::kRoot, {}});
}

const AttrNode* AttributesInterface::Current() const
{
    const uint32_t node = m_frames.back().node;
    return node == AttributeTree::kNone ? nullptr : &m_tree.GetNode(node);
}

void AttributesInterface::Mark(uint32_t node) const
{
    // The log is not grown here: a node beyond its end goes unrecorded.
    if (m_readLog != nullptr && node < m_readLog->size())
    {
        (*m_readLog)[node] = 1;
    }
}

// Gives kNone both for a missing table and for a missing child. A child that is found is marked
// whatever its kind, before the caller tests it.
uint32_t AttributesInterface::FindChildIndex(std::string_view name) const
{
    const uint32_t table = m_frames.back().node;
    if (table == AttributeTree::kNone)
    {
        return AttributeTree::kNone;
    }
    const uint32_t child = m_tree.FindChild(table, name);
    if (child != AttributeTree::kNone)
    {
        Mark(child);
    }
    return child;
}

bool AttributesInterface::EnterTable(std::string_view name)
{
    uint32_t child = FindChildIndex(name);
    if (child != AttributeTree::kNone && m_tree.GetNode(child).kind != AttrKind::Table)
    {
        child = AttributeTree::kNone;
    }
    // Pushed on failure too, so each EnterTable needs one LeaveTable whatever it returned. The
    // name lets GetTablePath name a table that is not there.
    m_frames.push_back(Frame{child, std::string(name)});
    return child != AttributeTree::kNone;
}

bool AttributesInterface::EnterChild(size_t index)
{
    const AttrNode* table = Current();
    uint32_t child = AttributeTree::kNone;
    if (table != nullptr && index < table->childCount)
    {
        child = m_tree.GetChild(*table, static_cast<uint32_t>(index));
        Mark(child);
        if (m_tree.GetNode(child).kind != AttrKind::Table)
        {
            child = AttributeTree::kNone;
        }
    }
    // As in EnterTable, the frame is pushed in either case. The bracket tells GetTablePath to put
    // no dot before it.
    m_frames.push_back(Frame{child, "[" + std::to_string(index) + "]"});
    return child != AttributeTree::kNone;
}

void AttributesInterface::LeaveTable()
{
    // The root frame stays, so the stack is never empty when Current reads its top.
    if (m_frames.size() > 1)
    {
        m_frames.pop_back();
    }
}

bool AttributesInterface::HasTable(std::string_view name) const
{
    const uint32_t child = FindChildIndex(name);
    return child != AttributeTree::kNone && m_tree.GetNode(child).kind == AttrKind::Table;
}

size_t AttributesInterface::GetChildCount() const
{
    const AttrNode* table = Current();
    return table != nullptr ? table->childCount : 0;
}

const AttrNode* AttributesInterface::GetChild(size_t index) const
{
    const AttrNode* table = Current();
    if (table == nullptr || index >= table->childCount)
    {
        return nullptr;
    }
    const uint32_t child = m_tree.GetChild(*table, static_cast<uint32_t>(index));
    Mark(child);
    return &m_tree.GetNode(child);
}

// Takes a leaf of any kind as its stored text, so a number may come out as "9.8"; GetString
// accepts String leaves only.
bool AttributesInterface::GetChildString(size_t index, std::string& out, size_t maxLength) const
{
    const AttrNode* child = GetChild(index);
    if (child == nullptr || child->kind == AttrKind::Table)
    {
        return false;
    }
    out.assign(m_tree.GetValue(*child));
    CutUtf8(out, maxLength);
    return true;
}

bool AttributesInterface::GetChildLabel(size_t index, std::string& out, size_t maxLength) const
{
    const AttrNode* table = Current();
    if (table == nullptr || index >= table->childCount)
    {
        return false;
    }
    // Goes to the tree directly, so unlike GetChild it does not mark the child as read.
    const AttrNode& child = m_tree.GetNode(m_tree.GetChild(*table, static_cast<uint32_t>(index)));
    if (child.label == 0)
    {
        return false;
    }
    out.assign(m_tree.GetLabel(child));
    CutUtf8(out, maxLength);
    return true;
}

// Finds tables as well as leaves, so HasValue is true for a table too.
const AttrNode* AttributesInterface::FindValue(std::string_view name) const
{
    const uint32_t child = FindChildIndex(name);
    return child == AttributeTree::kNone ? nullptr : &m_tree.GetNode(child);
}

bool AttributesInterface::HasValue(std::string_view name) const
{
    return FindValue(name) != nullptr;
}

bool AttributesInterface::GetString(std::string_view name, std::string& out, size_t maxLength) const
{
    const AttrNode* node = FindValue(name);
    if (node == nullptr || node->kind != AttrKind::String)
    {
        return false;
    }
    out.assign(m_tree.GetValue(*node));
    CutUtf8(out, maxLength);
    return true;
}

bool AttributesInterface::GetTableValue(std::string_view name, std::string& out,
                                        size_t maxLength) const
{
    const uint32_t table = FindChildIndex(name);
    if (table == AttributeTree::kNone || m_tree.GetNode(table).kind != AttrKind::Table)
    {
        return false;
    }
    // This search starts from the table found, not from the cursor, so it bypasses FindChildIndex
    // and the reference is marked separately once its kind is known.
    const uint32_t reference = m_tree.FindChild(table, GetReferenceAttributeName());
    if (reference == AttributeTree::kNone || m_tree.GetNode(reference).kind != AttrKind::String)
    {
        return false;
    }
    Mark(reference);
    out.assign(m_tree.GetValue(m_tree.GetNode(reference)));
    CutUtf8(out, maxLength);
    return true;
}

std::string AttributesInterface::GetTablePath() const
{
    std::string path;
    // Frame 0 is the nameless root. Frames "physics", "[2]" and "mass" give "physics[2].mass".
    for (size_t i = 1; i < m_frames.size(); ++i)
    {
        if (!path.empty() && !m_frames[i].name.empty() && m_frames[i].name.front() != '[')
        {
            path.push_back('.');
        }
        path += m_frames[i].name;
    }
    return path;
}

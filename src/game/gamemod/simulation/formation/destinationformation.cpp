/*
 * Runs Lua text, turns its "formation" table into a flat list of tree nodes and adds the offsets
 * up on request. LoadFile fetches the text and hands it to Parse, which runs it in a Lua state of
 * its own, opens the table and lets ReadNode recurse, the state's current table being the node to
 * read. Nodes link by index, and a parent is stored before its children, so node 0 is the root. A
 * failure leaves the pattern empty.
 */
#include "game/gamemod/simulation/formation/destinationformation.h"

#include <cmath>
#include <deque>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"

namespace
{
// The number field of the current table: 0 when it is absent; false for another type or a
// value that is not finite.
bool ReadNumber(const Velloc& state, const char* name, float& out, std::string& error)
{
    const int type = state.GetType(name);
    double value = 0.0;
    if (type == LUA_TNIL)
    {
        out = 0.0f;
        return true;
    }
    // The type is tested first, so a string such as "5" is refused. The bound accepts 1000000 and
    // refuses 1000001, under the same message as an infinity.
    if (type != LUA_TNUMBER || !state.GetNumber(name, value) || !std::isfinite(value) ||
        std::fabs(value) > 1.0e6)
    {
        error = std::string("\"") + name + "\" is not a finite number";
        return false;
    }
    out = static_cast<float>(value);
    return true;
}
}  // namespace

bool DestinationFormation::Parse(std::string_view text, const char* chunkName, std::string& error)
{
    Clear();
    if (text.size() > kMaxFileBytes)
    {
        error = "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Velloc state("destination_formation", false);
    // The limit counts from what the new state already uses, so its own start-up memory does not
    // eat into the allowance.
    state.SetMemoryLimit(state.GetMemoryUsed() + kMaxMemoryBytes);
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        error = state.GetLastError();
        return false;
    }
    if (!state.PushTable("formation"))
    {
        error = "no table \"formation\"";
        return false;
    }
    float scale = 1.0f;
    // An absent "scale" reads as 0, not as the 1 set above.
    const bool read = ReadNumber(state, "scale", scale, error) && ReadNode(state, -1, 0, error);
    state.PopTable();
    if (!read)
    {
        Clear();
        return false;
    }
    m_scale = scale;
    return true;
}

bool DestinationFormation::ReadNode(Velloc& state, int32_t parent, size_t depth, std::string& error)
{
    // The root is depth 0, so depths 0 to 15 pass and a node at depth 16 fails the whole parse.
    if (depth >= kMaxDepth)
    {
        error = "the tree is deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    if (m_nodes.size() >= kMaxNodes)
    {
        error = "the tree has more than " + std::to_string(kMaxNodes) + " nodes";
        return false;
    }
    Node node;
    node.parent = parent;
    if (!ReadNumber(state, "x", node.offset.x, error) ||
        !ReadNumber(state, "y", node.offset.y, error))
    {
        return false;
    }
    // The index, not a reference, is carried on: the recursion below grows m_nodes and may move
    // its elements.
    const uint32_t index = static_cast<uint32_t>(m_nodes.size());
    m_nodes.push_back(node);
    if (parent >= 0)
    {
        m_nodes[static_cast<size_t>(parent)].children.push_back(index);
    }
    if (!state.PushTable("Children"))
    {
        return true;  // a leaf (a "Children" that is not a table is ignored)
    }
    lua_State* lua = state.GetState();
    bool ok = lua_checkstack(lua, 4) != 0;
    // The array part only, as ipairs walks it: 1, 2, 3 ... up to the first nil.
    for (int i = 1; ok; ++i)
    {
        lua_rawgeti(lua, state.GetCurrentTableIndex(), i);
        const int type = lua_type(lua, -1);
        lua_pop(lua, 1);
        if (type == LUA_TNIL)
        {
            break;
        }
        // An entry that is neither nil nor a table is passed over and the walk goes on: { node, 5,
        // node } gives two children.
        if (type == LUA_TTABLE && state.PushTable(i))
        {
            ok = ReadNode(state, static_cast<int32_t>(index), depth + 1, error);
            state.PopTable();
        }
    }
    state.PopTable();
    if (!ok && error.empty())
    {
        error = "the Lua stack cannot grow";
    }
    return ok;
}

bool DestinationFormation::LoadFile(const char* path, std::string& error)
{
    Clear();
    std::string text;
    if (path == nullptr || !velloc::ReadSourceFile(path, kMaxFileBytes, text, error))
    {
        if (path == nullptr)
        {
            error = "no file name";
        }
        return false;
    }
    // Lua reads a leading "@" in a chunk name as "this is a file name" and shows the path in its
    // messages.
    return Parse(text, (std::string("@") + path).c_str(), error);
}

void DestinationFormation::Clear()
{
    m_scale = 1.0f;
    m_nodes.clear();
}

std::vector<Math::Vector2f> DestinationFormation::GetOffsetsBreadthFirst() const
{
    std::vector<Math::Vector2f> offsets;
    if (m_nodes.empty())
    {
        return offsets;
    }
    std::vector<Math::Vector2f> absolute(m_nodes.size(), Math::Vector2f{0.0f, 0.0f});
    std::deque<uint32_t> queue{0};
    absolute[0] = m_nodes[0].offset;
    while (!queue.empty())
    {
        const uint32_t at = queue.front();
        queue.pop_front();
        offsets.push_back(absolute[at]);
        for (uint32_t child : m_nodes[at].children)
        {
            // A node's absolute offset is final before it is queued, so one addition per child is
            // enough: root (1, 2), child (3, 4) and grandchild (0, 5) give (1, 2), (4, 6) and (4,
            // 11).
            absolute[child] = {absolute[at].x + m_nodes[child].offset.x,
                               absolute[at].y + m_nodes[child].offset.y};
            queue.push_back(child);
        }
    }
    return offsets;
}

/*
 * Reads a list of cursor names and files from a Lua table file, and keeps the single manager that
 * holds registered cursors. The two are separate: ReadCursorList only fills the caller's vector,
 * and cursors reach the manager through AddCursor.
 */
#include "shared/renderanim/cursormanager.h"

#include <memory>

#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

namespace
{
std::unique_ptr<CursorManager> g_manager;
}  // namespace

bool ReadCursorList(const char* path, std::vector<CursorEntry>& out)
{
    out.clear();
    Velloc state("cursorlist");
    if (!VellocSave::LoadLua(state, path, VellocSave::Mode::Data))
    {
        return false;
    }
    // A file that loads but has no such table counts as success with an empty list.
    if (!state.PushTable("cursors"))
    {
        return true;
    }
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        // A failed PushTable leaves nothing to pop, so skipping here keeps pushes and pops
        // balanced.
        if (!it.IsNumberKey() || !state.PushTable(it))
        {
            continue;
        }
        CursorEntry entry;
        if (state.GetString("name", entry.name) && state.GetString("file", entry.file) &&
            !entry.name.empty() && !entry.file.empty())
        {
            out.push_back(std::move(entry));
        }
        state.PopTable();
    }
    state.PopTable();
    return true;
}

bool CursorManager::Create()
{
    if (g_manager != nullptr)
    {
        return false;
    }
    g_manager = std::make_unique<CursorManager>();
    return true;
}

void CursorManager::Destroy()
{
    g_manager.reset();
}

CursorManager* CursorManager::Instance()
{
    return g_manager.get();
}

void CursorManager::AddCursor(const CursorEntry& entry, int32_t id, uint32_t flags)
{
    m_cursors.push_back(Cursor{entry, id, flags});
}

const CursorEntry* CursorManager::FindCursor(int32_t id) const
{
    // With duplicate ids the earliest added wins. The pointer returned points into the vector, so
    // a later AddCursor may invalidate it.
    for (const Cursor& cursor : m_cursors)
    {
        if (cursor.id == id)
        {
            return &cursor.entry;
        }
    }
    return nullptr;
}

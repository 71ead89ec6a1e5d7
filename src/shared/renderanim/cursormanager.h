#pragma once

// The cursor manager and the cursor list it reads. The list file is a Lua table file (data
// mode) whose global table "cursors" holds one entry per cursor, each a table with the
// strings "name" and "file"; entries without both are left out. One manager, created by the
// "Cursor" start-up step. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CursorEntry
{
    std::string name;
    std::string file;
};

// False (and `out` emptied) when the file does not load.
bool ReadCursorList(const char* path, std::vector<CursorEntry>& out);

class CursorManager
{
public:
    // False when the manager exists already.
    static bool Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static CursorManager* Instance();

    void AddCursor(const CursorEntry& entry, int32_t id, uint32_t flags);
    size_t GetCursorCount() const { return m_cursors.size(); }
    const CursorEntry* FindCursor(int32_t id) const;

private:
    struct Cursor
    {
        CursorEntry entry;
        int32_t id = 0;
        uint32_t flags = 0;
    };
    std::vector<Cursor> m_cursors;
};

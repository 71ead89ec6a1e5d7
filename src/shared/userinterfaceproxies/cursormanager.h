#pragma once

// The cursor manager: 48 x 48 TGA pictures under "DATA:UI/cursor/" made into hardware cursors
// of the platform layer and selected by name, and the cursor list that names them with their
// hot spots. One manager, created by the "Cursor" start-up step and filled by "Cursors".
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/platform/input.h"
#include "engine/util/dictionary.h"

// One cursor of the list: its name (also its picture's file name without folder and
// extension) and its hot spot in pixels.
struct CursorEntry
{
    Dictionary::Key name;
    int32_t hotspotX = 0;
    int32_t hotspotY = 0;
};

// Reads a cursor list file: a Lua data file whose global table "cursorlist" holds tables with
// "TGAName", "XHotspot" and "YHotspot". Entries of other types are skipped; a table without
// all three, or whose name is no plain file name (fs::FilePath::IsPlainFileName, so that its
// picture stays inside the cursor folder), is skipped with a trace. False (and `out` empty)
// when the file does not run or has no "cursorlist" table.
bool ReadCursorList(std::vector<CursorEntry>& out, const char* path);

class CursorManager
{
public:
    static constexpr int32_t kCursorSize = Plat::Input::kCursorImageSize;
    static constexpr const char* kCursorFolder = "DATA:UI/cursor/";

    // What the manager keeps of a loaded cursor.
    struct Cursor
    {
        uint32_t handle = 0;  // the platform's
        int32_t width = 0;
        int32_t height = 0;
        int32_t hotspotX = 0;
        int32_t hotspotY = 0;
    };

    // False when the manager exists, or (the manager gone again) when the default cursor does
    // not load; otherwise the default cursor, with its hot spot at (24, 24), is made current.
    static bool Create();
    // Nothing when there is no manager.
    static void Destroy();
    // Null before Create and after Destroy.
    static CursorManager* Instance();
    // "ui-noninteractive".
    static Dictionary::Key GetDefaultCursorKey();

    // Loads "DATA:UI/cursor/<name>.tga" with the given hot spot (not the entry's) into a new
    // platform cursor, replacing any record of that name. False, with no record changed, when
    // the name is no plain file name, the picture is missing or unreadable, or it is not
    // 48 x 48 (a content message naming the cursor). The current cursor is not changed.
    bool LoadCursor(const CursorEntry& entry, int32_t hotspotX, int32_t hotspotY);
    // Drops the record of the entry's name, then loads it again: a cursor whose picture has
    // gone is no longer known.
    bool ReloadCursor(const CursorEntry& entry, int32_t hotspotX, int32_t hotspotY);
    // True at once when the name is current; false (the current cursor kept) when no cursor of
    // that name is loaded; otherwise it becomes current on the platform too.
    bool SetCursor(Dictionary::Key name);

    Dictionary::Key GetCurrentCursor() const { return m_currentCursor; }
    // Null when no cursor of that name is loaded.
    const Cursor* FindCursor(Dictionary::Key name) const;
    size_t GetCursorCount() const { return m_cursors.size(); }

private:
    std::map<Dictionary::Key, Cursor> m_cursors;
    Dictionary::Key m_currentCursor = Dictionary::Key::INVALID;
};

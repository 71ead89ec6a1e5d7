#pragma once

// The animator command database: opened on a data root (reference counted: each Open needs a
// Close) and filled with the action definitions of a folder. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>

class CommandDatabase
{
public:
    CommandDatabase() = delete;

    // False for an empty root or a root other than the one already open.
    static bool Open(const char* root);
    // False when the database is not open or the folder is empty.
    static bool LoadActions(const char* folder, int32_t flags);
    // Closes one reference; the last closes the database.
    static void Close();

    static bool IsOpen();
    static const std::string& GetRoot();
    static const std::string& GetActionsFolder();
};

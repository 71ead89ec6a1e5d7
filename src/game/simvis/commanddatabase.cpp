/*
 * Keeps one process-wide root and actions folder behind a reference count: the first Open stores
 * the root, later ones must name the same root ignoring case, and the last Close clears both
 * strings.
 */
#include "game/simvis/commanddatabase.h"

#include <cstdint>

#include "engine/base/asciicase.h"

namespace
{
int g_references = 0;
std::string g_root;
std::string g_actions;
}  // namespace

bool CommandDatabase::Open(const char* root)
{
    if (root == nullptr || *root == '\0' || (g_references > 0 && !base::EqualsNoCase(g_root, root)))
    {
        return false;
    }
    // With "Data" open, Open("data") raises the count to 2 and the root stays "Data".
    if (g_references++ == 0)
    {
        g_root = root;
    }
    return true;
}

bool CommandDatabase::LoadActions(const char* folder, int32_t)
{
    if (g_references == 0 || folder == nullptr || *folder == '\0')
    {
        return false;
    }
    g_actions = folder;
    return true;
}

void CommandDatabase::Close()
{
    if (g_references > 0 && --g_references == 0)
    {
        g_root.clear();
        g_actions.clear();
    }
}

bool CommandDatabase::IsOpen()
{
    return g_references > 0;
}

const std::string& CommandDatabase::GetRoot()
{
    return g_root;
}

const std::string& CommandDatabase::GetActionsFolder()
{
    return g_actions;
}

#include "game/game/src/app/aitracefile.h"

#include <cstdio>
#include <mutex>

#include "game/gamemod/ai/aitrace.h"

namespace AITraceFile
{
namespace
{
std::mutex g_mutex;  // guards g_path and g_file
std::string g_path;
std::FILE* g_file = nullptr;

void Write(const char* text)
{
    std::lock_guard lock(g_mutex);
    if (g_file == nullptr && !g_path.empty())
    {
        g_file = std::fopen(g_path.c_str(), "w");
        g_path.clear();  // one attempt per run
    }
    if (g_file != nullptr)
    {
        std::fprintf(g_file, "%s\n", text);
        std::fflush(g_file);
    }
}
}  // namespace

void Install(const std::string& path)
{
    {
        std::lock_guard lock(g_mutex);
        g_path = path;
    }
    SetAITraceHandler(&Write);
}

void Uninstall()
{
    SetAITraceHandler(nullptr);
    std::lock_guard lock(g_mutex);
    if (g_file != nullptr)
    {
        std::fclose(g_file);
        g_file = nullptr;
    }
    g_path.clear();
}
}  // namespace AITraceFile

#include "game/viz/vizmanager.h"

#include <memory>

namespace Viz
{
namespace
{
std::unique_ptr<Manager> g_manager;
}  // namespace

void Manager::Create()
{
    g_manager = std::make_unique<Manager>();
}

void Manager::Destroy()
{
    g_manager.reset();
}

Manager* Manager::Instance()
{
    return g_manager.get();
}

void Manager::Advance(float seconds)
{
    m_time += seconds;
}
}  // namespace Viz

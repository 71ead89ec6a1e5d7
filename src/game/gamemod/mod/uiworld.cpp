#include "game/gamemod/mod/uiworld.h"

namespace
{
UIWorld::Creator g_creator = nullptr;
}  // namespace

UIWorld::~UIWorld() = default;

void UIWorld::SetCreator(Creator creator)
{
    g_creator = creator;
}

std::unique_ptr<UIWorld> UIWorld::Create()
{
    if (g_creator != nullptr)
    {
        if (std::unique_ptr<UIWorld> made = g_creator())
        {
            return made;
        }
    }
    return std::make_unique<UIWorld>();
}

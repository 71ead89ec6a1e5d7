/*
 * Makes the interface mirror through one creator shared by the whole process, and falls back to
 * the plain base object when none is set or it returns null.
 */
#include "game/gamemod/mod/uiworld.h"

namespace
{
UIWorldInterface::Creator g_creator = nullptr;
}  // namespace

UIWorldInterface::~UIWorldInterface() = default;

void UIWorldInterface::SetCreator(Creator creator)
{
    g_creator = creator;
}

std::unique_ptr<UIWorldInterface> UIWorldInterface::Create()
{
    if (g_creator != nullptr)
    {
        if (std::unique_ptr<UIWorldInterface> made = g_creator())
        {
            return made;
        }
    }
    return std::make_unique<UIWorldInterface>();
}

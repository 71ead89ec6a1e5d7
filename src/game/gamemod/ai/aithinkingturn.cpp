#include "game/gamemod/ai/aithinkingturn.h"

uint32_t AIThinkingTurn::s_current = 0;
uint32_t AIThinkingTurn::s_last = 0;

AIThinkingTurn::Scope::Scope() : m_outermost(s_current == 0)
{
    if (m_outermost)
    {
        // 0 stands for no turn: a counter that wraps skips it.
        if (++s_last == 0)
        {
            ++s_last;
        }
        s_current = s_last;
    }
}

AIThinkingTurn::Scope::~Scope()
{
    if (m_outermost)
    {
        s_current = 0;
    }
}

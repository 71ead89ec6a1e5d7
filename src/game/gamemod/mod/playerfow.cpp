#include "game/gamemod/mod/playerfow.h"

PlayerFOW::PlayerFOW(uint32_t fieldIndex)
    : m_fieldMask(fieldIndex < kFieldCount ? 0xFu << (fieldIndex * 4) : 0u),
      m_visionMask(m_fieldMask)
{
}

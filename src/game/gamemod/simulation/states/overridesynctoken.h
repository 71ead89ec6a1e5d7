#pragma once

// The section of one override kind's sync token: opened on construction under the kind's
// class name and closed on destruction; values and vectors (their components in order) under
// their labels.

#include <cstdint>

#include "engine/math/vector.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/syncvectors.h"

class OverrideSyncToken
{
public:
    OverrideSyncToken(CRCBlock& block, const char* section) : m_block(block)
    {
        PushCRCSection(m_block, keyedCRCEntry::s_dictionary.GetKey(section));
    }
    ~OverrideSyncToken() { PopCRCSection(m_block); }
    OverrideSyncToken(const OverrideSyncToken&) = delete;
    OverrideSyncToken& operator=(const OverrideSyncToken&) = delete;

    template <class T>
    void Value(const char* label, const T& value)
    {
        AddCRCValue(m_block, keyedCRCEntry::s_dictionary.GetKey(label), value);
    }
    void Vector(const char* label, const Math::Vector3f& value)
    {
        AddCRCVector(m_block, keyedCRCEntry::s_dictionary.GetKey(label), value);
    }

private:
    CRCBlock& m_block;
};

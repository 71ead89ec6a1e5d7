#pragma once

// The description that stands in for an action class that comes later: it keeps the class
// name of its table row and fails to load, so the factory reports the entry and skips it.

#include <cstdint>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ActionPlaceholder final : public ActionInfo
{
public:
    ActionPlaceholder(const char* className, uint32_t executionKind)
        : m_className(className), m_executionKind(executionKind)
    {
    }

    bool Load(AttributesInterface&) override { return false; }
    uint32_t GetExecutionMask() const override { return m_executionKind; }
    const char* GetClassName() const { return m_className; }

private:
    const char* m_className;
    uint32_t m_executionKind;
};

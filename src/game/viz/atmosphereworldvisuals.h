#pragma once

// The world's map-wide visual settings as the atmosphere file's "VIZW" folder carries them:
// the giant shadow map of a world render context (WorldVisContext::ReadVisualSettings and
// WriteVisualSettings). Main thread.

#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherefile.h"

class AtmosphereWorldVisualsOfContext : public ra::AtmosphereWorldVisuals
{
public:
    explicit AtmosphereWorldVisualsOfContext(WorldVisContext& context) : m_context(context) {}

    bool ReadVisualSettings(fs::Chunky& chunky) override
    {
        return m_context.ReadVisualSettings(chunky);
    }
    bool WriteVisualSettings(fs::Chunky& chunky) const override
    {
        return m_context.WriteVisualSettings(chunky);
    }

private:
    WorldVisContext& m_context;
};

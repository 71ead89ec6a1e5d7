/*
 * Supplies the neutral answers a derived extension inherits: commands are declined, no state is
 * saved, and the sync token holds just the id.
 */
#include "engine/corvane/controller/extension.h"

#include "engine/util/crc/synccheck.h"

Extension::Extension(uint32_t creationFlags) : m_creationFlags(creationFlags) {}

Extension::~Extension() = default;

void Extension::OnEvent(const SimEvent& /*event*/) {}

bool Extension::PerformCommand(const WorldCommand& /*command*/)
{
    return false;
}

uint32_t Extension::DefaultCommand(const Entity* /*entity*/,
                                   const Math::Vector3f& /*position*/) const
{
    return 0;
}

void Extension::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"ExtensionID"};
    s_run.Add(block, GetTokenID());
}

std::string Extension::GetDebugString() const
{
    return {};
}

uint32_t Extension::GetSaveVersion() const
{
    return 1;
}

void Extension::SaveExt(fs::Chunky& /*chunky*/) const {}

bool Extension::LoadExt(fs::Chunky& /*chunky*/, uint32_t version)
{
    // GetSaveVersion is virtual, so a class that raises it to 2 refuses a save of version 1 here
    // unless it also overrides LoadExt.
    return version == GetSaveVersion();
}

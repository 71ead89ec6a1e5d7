#pragma once

// The crash-report sender, our layer in place of the crash-reporting service's client. It
// keeps each report on the local disk and uploads nothing: the sender's identity (database,
// application, version, application identifier and flags) is added to the end of the report,
// so a report read later says which build and sender it was meant for.

#include <cstdint>
#include <string>

#include "engine/debug/crash.h"

class MiniDmpSender : public db::CrashSender
{
public:
    MiniDmpSender(std::string database, std::string application, std::string version,
                  std::string appIdentifier, uint32_t flags);

    // Appends the sender block to the report; false when the report cannot be written.
    bool SendReport(const std::string& reportPath, const std::string& title,
                    const std::string& description) override;

    const std::string& GetDatabase() const { return m_database; }
    const std::string& GetApplication() const { return m_application; }
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetAppIdentifier() const { return m_appIdentifier; }
    uint32_t GetFlags() const { return m_flags; }

private:
    std::string m_database;
    std::string m_application;
    std::string m_version;
    std::string m_appIdentifier;
    uint32_t m_flags;
};

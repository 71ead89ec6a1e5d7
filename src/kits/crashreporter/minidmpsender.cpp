/*
 * Turns a send request into an append to a local file. The identity values captured at
 * construction are written as text after whatever the report already holds, and the caller gets a
 * bool.
 */
#include "kits/crashreporter/minidmpsender.h"

#include <cstdio>
#include <utility>

#include "engine/debug/trace.h"

MiniDmpSender::MiniDmpSender(std::string database, std::string application, std::string version,
                             std::string appIdentifier, uint32_t flags)
    : m_database(std::move(database)),
      m_application(std::move(application)),
      m_version(std::move(version)),
      m_appIdentifier(std::move(appIdentifier)),
      m_flags(flags)
{
}

bool MiniDmpSender::SendReport(const std::string& reportPath, const std::string& title,
                               const std::string&)
{
    // An empty path takes the same failure branch as a failed open. Append mode keeps the existing
    // bytes and creates a file that does not exist yet.
    std::FILE* file = reportPath.empty() ? nullptr : std::fopen(reportPath.c_str(), "ab");
    if (file == nullptr)
    {
        dbTracef("CRASH -- cannot add the sender to the report '%s'", reportPath.c_str());
        return false;
    }
    const int written = std::fprintf(
        file,
        "\nSender: database %s, application %s, version %s, identifier %s, flags 0x%04x\n"
        "Sent: no (kept on this machine)%s%s\n",
        m_database.c_str(), m_application.c_str(), m_version.c_str(), m_appIdentifier.c_str(),
        static_cast<unsigned>(m_flags), title.empty() ? "" : ", title: ", title.c_str());
    // fclose stands first so that the file is closed even when fprintf failed. It also flushes the
    // buffer, so a full disk may show only here.
    const bool ok = std::fclose(file) == 0 && written > 0;
    if (ok)
    {
        dbTracef("CRASH -- report kept locally, nothing uploaded: %s", reportPath.c_str());
    }
    return ok;
}

/*
 * Builds a file name from checked parts, opens it in the log folder and writes to it under the
 * log's own mutex. Public methods take that mutex and then call CloseLocked or WriteLocked, which
 * expect it to be held, as it is not recursive. The folder is one string shared by all logs behind
 * a second mutex. CreateLog takes the second while holding the first, so code holding the folder
 * mutex must not lock a log.
 */
#include "engine/util/logfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/platform/time.h"

namespace
{
std::mutex g_folderMutex;
std::string g_logFolder;  // guarded by g_folderMutex

// Highest number tried after a date stamp: names run from the bare stamp through "-2" up to "-99".
constexpr int kMaxSuffix = 99;

// Checks a name or an extension on its own; null counts as empty, which is allowed only for the
// extension. ".." is refused anywhere in the part, so "a..b" fails too.
bool IsSafeNamePart(const char* text, bool allowEmpty)
{
    if (text == nullptr || *text == '\0')
    {
        return allowEmpty;
    }
    const std::string_view part(text);
    if (part.size() > LogFile::kMaxNameLength || part.find("..") != std::string_view::npos ||
        part.find_first_of("/\\:") != std::string_view::npos)
    {
        return false;
    }
    for (char c : part)
    {
        // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
        // signed and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Keeps the subtraction below from wrapping when the suffix is the longer one.
    if (suffix.size() > text.size())
    {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < tail.size(); ++i)
    {
        const auto a = static_cast<unsigned char>(tail[i]);
        const auto b = static_cast<unsigned char>(suffix[i]);
        if (std::tolower(a) != std::tolower(b))
        {
            return false;
        }
    }
    return true;
}

// name + stamp + "." + extension, the extension only when given and not there already.
std::string BuildFileName(const char* name, const char* extension, const std::string& stamp)
{
    std::string base(name);
    std::string dottedExtension;
    if (extension != nullptr && *extension != '\0')
    {
        dottedExtension = std::string(".") + extension;
        if (EndsWithNoCase(base, dottedExtension))
        {
            // Takes the extension as the name spells it, before the resize cuts it off, so that
            // the stamp can go in front: "Dump.TXT" with "txt" becomes "Dump", the stamp, then
            // ".TXT".
            dottedExtension = base.substr(base.size() - dottedExtension.size());
            base.resize(base.size() - dottedExtension.size());
        }
    }
    return base + stamp + dottedExtension;
}

std::string DateStamp()
{
    const Plat::Time::DateTime now = Plat::Time::TimeNow();
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "-%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    return buffer;
}

std::string JoinFolder(const std::string& folder, const std::string& file)
{
    if (folder.empty())
    {
        return file;
    }
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + file : folder + "/" + file;
}

// Opens path for writing; with exclusive, fails when it exists.
std::FILE* OpenForWriting(const std::string& path, bool exclusive)
{
    // O_EXCL makes the test for an existing file and its creation one step, so two logs stamped in
    // the same second cannot share a file. O_CLOEXEC keeps the descriptor from leaking into
    // programs started with exec.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
    {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    // A failed fdopen leaves the descriptor open, so it is closed here; after success fclose
    // closes both.
    if (file == nullptr)
    {
        ::close(fd);
    }
    return file;
}
}  // namespace

LogFile::LogFile() = default;

LogFile::~LogFile()
{
    Close();
}

bool LogFile::CreateLog(const char* name, const char* extension, int dateStamp, int crashReport,
                        int autoNewline, int autoFlush)
{
    std::lock_guard lock(m_mutex);
    // Comes before the name check, so a refused name also leaves the log closed.
    CloseLocked();
    if (!IsSafeNamePart(name, false) || !IsSafeNamePart(extension, true))
    {
        dbTracef("LOG -- Refused log name '%s'", name ? name : "(null)");
        return false;
    }
    const std::string folder = GetLogFolder();
    if (!folder.empty())
    {
        std::error_code ignored;
        // The error can be ignored: if the folder is still missing, the open below fails and is
        // traced.
        std::filesystem::create_directories(folder, ignored);
    }

    std::FILE* file = nullptr;
    std::string path;
    if (dateStamp == kDateStamp)
    {
        const std::string stamp = DateStamp();
        // n = 1 tries the bare stamp and n = 2 adds "-2".
        for (int n = 1; n <= kMaxSuffix && file == nullptr; ++n)
        {
            const std::string suffix = n == 1 ? stamp : stamp + "-" + std::to_string(n);
            path = JoinFolder(folder, BuildFileName(name, extension, suffix));
            file = OpenForWriting(path, true);
            // Only a taken name is worth another number; an error such as a missing permission
            // would meet the next name as well.
            if (file == nullptr && errno != EEXIST)
            {
                break;
            }
        }
    }
    else
    {
        path = JoinFolder(folder, BuildFileName(name, extension, std::string()));
        file = OpenForWriting(path, false);
    }
    // Set even when the open failed, while a refused name returns earlier and keeps the old path.
    m_path = path;
    if (file == nullptr)
    {
        dbTracef("LOG -- Unable to create log '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    m_file = file;
    m_autoNewline = autoNewline == kAutoNewline;
    m_autoFlush = autoFlush == kAutoFlush;
    if (crashReport == kCrashReport)
    {
        // Registered only once the file is open; the id is kept so that CloseLocked can withdraw
        // it.
        m_crashFileId = db::CrashAddCrashFile(path);
    }
    return true;
}

bool LogFile::IsOpened() const
{
    std::lock_guard lock(m_mutex);
    return m_file != nullptr;
}

void LogFile::Close()
{
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

void LogFile::CloseLocked()
{
    // Resetting the id and the file pointer makes a repeated close harmless, as when the
    // destructor runs after Close.
    if (m_crashFileId > 0)
    {
        db::CrashRemoveCrashFile(m_crashFileId);
        m_crashFileId = 0;
    }
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool LogFile::puts(const char* text)
{
    if (text == nullptr)
    {
        return false;
    }
    std::lock_guard lock(m_mutex);
    return WriteLocked(text, std::strlen(text));
}

bool LogFile::printf(const char* format, ...)
{
    if (format == nullptr)
    {
        return false;
    }
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
    {
        va_end(args);
        return false;
    }
    // The extra byte is for the terminating zero, which is not written to the file: "hello" needs
    // 6 bytes here and writes 5.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    // Taken after formatting, so other threads wait only for the write itself.
    std::lock_guard lock(m_mutex);
    return WriteLocked(text.data(), static_cast<size_t>(length));
}

bool LogFile::WriteLocked(const char* text, size_t length)
{
    if (m_file == nullptr)
    {
        return false;
    }
    bool written = std::fwrite(text, 1, length, m_file) == length;
    if (m_autoNewline)
    {
        // The call stands to the left of && so that the line break goes out even after a short
        // write; the flush below follows the same order.
        written = std::fputc('\n', m_file) != EOF && written;
    }
    if (m_autoFlush)
    {
        written = std::fflush(m_file) == 0 && written;
    }
    // Without auto flush, true means only that stdio accepted the text; an error in a later flush
    // does not show here.
    return written;
}

void LogFile::Flush()
{
    std::lock_guard lock(m_mutex);
    if (m_file != nullptr)
    {
        std::fflush(m_file);
    }
}

std::string LogFile::GetPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void LogFile::SetLogFolder(const std::string& folder)
{
    std::lock_guard lock(g_folderMutex);
    g_logFolder = folder;
}

std::string LogFile::GetLogFolder()
{
    std::lock_guard lock(g_folderMutex);
    // The copy is made while the lock is held, so a later SetLogFolder cannot change the caller's
    // string.
    return g_logFolder;
}

std::string LogFile::MakeFilename(const char* name, const char* extension)
{
    if (!IsSafeNamePart(name, false) || !IsSafeNamePart(extension, true))
    {
        return std::string();
    }
    // Carries no stamp, so it matches the file of a log made with kNoDateStamp: "pooldump" and
    // "txt" give "Log:pooldump.txt".
    return "Log:" + BuildFileName(name, extension, std::string());
}

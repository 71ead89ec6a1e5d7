/*
 * Drives a separate downloader program over a local socket and turns its text messages into
 * download events. RemoteDLManager holds the link: it opens the socket, starts the program when
 * needed, sends, and polls for messages. TorrentDownloadManager is a job that keeps waiting; each
 * pass polls or reconnects the link, and at intervals it resends or expires requests and asks for
 * status. Received text comes back through the callback to OnMessage, which settles pending
 * requests and moves the entries of m_downloads through their states. Once the link is disabled
 * the downloads fail, and AddDownload is what enables it again.
 */
#include "shared/network/core/torrentdownloadmanager.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/platform/file.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/posteventasync.h"

// POSIX leaves this declaration to the program; it is passed on so that the downloader inherits
// the environment.
extern char** environ;

namespace Net
{
namespace
{
// The length of one status record. Counted from its start, the code reads word 0 as the name, word
// 2 as the status, word 3 as the bytes done and word 4 as the total.
constexpr size_t kStatusRecordWords = 8;
// A server call of 2001 ms or more asks for the hard throttle, one of 801 to 2000 ms for the soft
// one.
constexpr uint32_t kHardThrottleMilliseconds = 2000;
constexpr uint32_t kSoftThrottleMilliseconds = 800;
constexpr uint32_t kThrottleHoldMilliseconds = 4000;
// These codes are positions in the word table of GetTorrentStatusCode and must change with it;
// kStatusUnknown is one past its last word.
constexpr int32_t kStatusConnectingToTracker = 2;
constexpr int32_t kStatusChecking = 1;
constexpr int32_t kStatusDownloading = 4;
constexpr int32_t kStatusPaused = 8;
constexpr int32_t kStatusError = 9;
constexpr int32_t kStatusUnknown = 10;

// A whole decimal number (an optional minus sign, then digits) within T.
template <typename T>
bool ReadNumber(const std::string& word, T& out)
{
    const char* first = word.data();
    const char* last = first + word.size();
    const auto [end, error] = std::from_chars(first, last, out);
    // Requiring the end of the word refuses a number with a tail, such as 12x, as well as an empty
    // word.
    return error == std::errc() && end == last;
}

// The value the way the downloader's settings are read: its leading decimal number, 0 when it
// has none; `digits` tells whether digits were read.
int32_t ReadLeadingNumber(const std::string& word, bool& digits)
{
    int32_t value = 0;
    const char* first = word.data();
    const auto [end, error] = std::from_chars(first, first + word.size(), value);
    // For example 50kb gives 50 with digits true, while abc gives 0 with digits false. A number
    // too large for int32_t also gives 0 and false.
    digits = error == std::errc() && end != first;
    return digits ? value : 0;
}

// The words of `words` from `first` equal `request`.
bool WordsFrom(const std::vector<std::string>& words, size_t first,
               const std::vector<std::string>& request)
{
    // The first test keeps the subtraction from wrapping, and the equal sizes keep std::equal
    // within both lists. Extra words at the end therefore mean no match.
    return words.size() >= first && words.size() - first == request.size() &&
           std::equal(request.begin(), request.end(), words.begin() + first);
}

int64_t Now()
{
    return NetworkClock::CalendarNow();
}
}  // namespace

// Splits at single spaces, with a word in double quotes keeping its spaces: torrent "a b" add
// gives torrent, a b and add. Two spaces in a row give an empty word, and so does empty text. An
// unclosed quote, or a closing quote followed by anything but a space, answers false with the
// words read so far left in the list. A quote inside an unquoted word is an ordinary character.
bool SplitDownloaderWords(const std::string& text, std::vector<std::string>& words)
{
    words.clear();
    size_t at = 0;
    while (true)
    {
        if (at < text.size() && text[at] == '"')
        {
            const size_t close = text.find('"', at + 1);
            if (close == std::string::npos)
            {
                return false;
            }
            words.push_back(text.substr(at + 1, close - at - 1));
            at = close + 1;
            if (at == text.size())
            {
                return true;
            }
            if (text[at] != ' ')
            {
                return false;
            }
        }
        else
        {
            const size_t space = text.find(' ', at);
            words.push_back(text.substr(at, space == std::string::npos ? space : space - at));
            if (space == std::string::npos)
            {
                return true;
            }
            at = space;
        }
        ++at;  // the separating space
    }
}

// The position in the table is the code, so the order of the words matters: downloading gives 4.
// Case is ignored.
int32_t GetTorrentStatusCode(const std::string& word)
{
    static const char* const kWords[] = {"queued",
                                         "checking",
                                         "connectingToTracker",
                                         "downloadingMetadata",
                                         "downloading",
                                         "finished",
                                         "seeding",
                                         "allocating",
                                         "paused",
                                         "error"};
    for (int32_t code = 0; code < static_cast<int32_t>(std::size(kWords)); ++code)
    {
        if (base::EqualsNoCase(word, kWords[code]))
        {
            return code;
        }
    }
    return kStatusUnknown;
}

// ---- RemoteDLManager ---------------------------------------------------------------------

RemoteDLManager::RemoteDLManager(std::u16string downloaderPath, std::string productTag,
                                 std::u16string arguments, std::string gameNumber,
                                 Callback callback)
    : m_downloaderPath(std::move(downloaderPath)),
      m_productTag(std::move(productTag)),
      m_arguments(std::move(arguments)),
      m_gameNumber(std::move(gameNumber)),
      m_processID(getpid()),
      m_callback(std::move(callback))
{
}

RemoteDLManager::~RemoteDLManager()
{
    m_pipe.reset();
    // A program that has ended by now is reaped; one still running is left to end by itself
    // once it sees the socket closed.
    HasProgramExited();
}

std::string RemoteDLManager::GetPipePath()
{
    const std::string folder = Plat::File::GetPathUserStorage();
    return folder.empty() ? std::string() : folder + kPipeName;
}

// Also true when no program was ever started. The waitpid call does not block and answers 0 while
// the program runs; any other answer, an error included, counts as ended. The reaped flag keeps a
// later call from waiting on a process number that the system may have given to another process.
bool RemoteDLManager::HasProgramExited()
{
    if (m_process < 0 || m_processReaped)
    {
        return true;
    }
    int status = 0;
    const pid_t answered = waitpid(m_process, &status, WNOHANG);
    if (answered == 0)
    {
        return false;
    }
    m_processReaped = true;
    return true;
}

bool RemoteDLManager::StartProgram()
{
    // Only successful starts count towards the limit, which holds for the lifetime of this object.
    if (m_spawnCount >= kMaxSpawns || m_downloaderPath.empty())
    {
        return false;
    }
    std::string program = base::Utf16ToUtf8(m_downloaderPath);
    std::string argument = base::Utf16ToUtf8(m_arguments);
    // The argument text goes over as a single argument and is not split at its spaces. The
    // arguments must be writable, hence the local strings, which live until the spawn call has
    // returned.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t started = -1;
    if (posix_spawn(&started, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    {
        return false;
    }
    ++m_spawnCount;
    m_process = started;
    m_processReaped = false;
    // A time other than 0 means that this program has not been reached yet; OpenPipe sets it back
    // to 0 once the start message is sent.
    m_spawnTime = Now();
    return true;
}

bool RemoteDLManager::OpenPipe()
{
    m_pipe.reset();
    const std::string path = GetPipePath();
    sockaddr_un address{};
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
    {
        return false;
    }
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link at this path fails the socket test below.
    if (lstat(path.c_str(), &info) != 0)
    {
        return false;
    }
    // The socket must belong to this user and give the group and others no permission at all.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    {
        dbTracef("RemoteDLManager - refusing %s: not a private socket of this user", path.c_str());
        return false;
    }
    // SOCK_SEQPACKET keeps message borders, so one send arrives as one message. SOCK_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (socket < 0)
    {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(socket);
        return false;
    }
    ucred peer{};
    socklen_t peerSize = sizeof(peer);
    // The file's owner does not tell who is listening, so the user of the connected server is
    // asked for as well.
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != geteuid())
    {
        dbTracef("RemoteDLManager - refusing %s: its server runs as another user", path.c_str());
        close(socket);
        return false;
    }
    m_pipe = std::make_unique<PipeReader>(
        socket, [this](PipeReader&, const std::string& text) { m_callback(text); });
    // Must come before the start message, since Send refuses while no read is pending.
    m_pipe->IssueRead();
    // With tag T, process 812 and game number 3 the message reads: game T started 812 3
    // allowtraffic. The traffic choice is repeated on every connection, so a restarted downloader
    // learns it.
    const std::string started = "game " + m_productTag + " started " + std::to_string(m_processID) +
                                " " + m_gameNumber + " " +
                                (m_allowTraffic ? "allowtraffic" : "disallowtraffic");
    if (Send(started) != kSendAccepted)
    {
        return false;
    }
    m_spawnTime = 0;
    return true;
}

// Tries the socket first and starts the program only when that fails. False means not connected
// for now, unless the link has become disabled, after which further calls give up at once.
bool RemoteDLManager::Connect()
{
    if (m_polling)
    {
        // OpenPipe would destroy the reader whose callback may be running right now, so the wish
        // is noted and Poll carries it out afterwards.
        m_connectWanted = true;
        return false;
    }
    if (m_disabled || m_downloaderPath.empty())
    {
        return false;
    }
    if (OpenPipe())
    {
        dbTracef("RemoteDLManager - Connection Restored.\n");
        return true;
    }
    // Starts a program when there was none yet, or when one that had been connected has ended. One
    // still awaiting its first connection is not replaced.
    if (m_process < 0 || (m_spawnTime == 0 && HasProgramExited()))
    {
        if (!StartProgram())
        {
            dbTracef("RemoteDLManager - FATAL: failed to spawn DownloadManager process\n");
            m_disabled = true;
        }
        // The new program needs time to create its socket, so a later call makes the connection.
        return false;
    }
    // A newly started program has kConnectSeconds from its spawn to become reachable before the
    // link is disabled.
    if (Now() - m_spawnTime > kConnectSeconds)
    {
        dbTracef("RemoteDLManager - FATAL: Time is up and we cant connect.");
        m_disabled = true;
    }
    if (!m_disabled && OpenPipe())
    {
        dbTracef("RemoteDLManager - Connection Restored.\n");
        return true;
    }
    return false;
}

int32_t RemoteDLManager::Send(const std::string& text)
{
    if (!IsReadPending())
    {
        return kSendNotConnected;
    }
    // The text travels as UTF-16 with the low byte first and a zero unit at the end: the word all
    // becomes 61 00 6C 00 6C 00 00 00 in hexadecimal.
    const std::u16string wide = base::Utf8ToUtf16(text);
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * wide.size() + 2);
    for (const char16_t unit : wide)
    {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the game,
    // and MSG_DONTWAIT makes a full buffer fail instead of blocking the thread.
    const ssize_t sent =
        send(m_pipe->GetSocket(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    dbTracef("Sent message %s", text.c_str());
    if (sent != static_cast<ssize_t>(bytes.size()))
    {
        dbTracef("WriteFile failed");
        return kSendFailed;
    }
    return kSendAccepted;
}

bool RemoteDLManager::Poll()
{
    if (m_pipe == nullptr)
    {
        return false;
    }
    m_polling = true;
    const bool ok = PumpPipeMessages(*m_pipe);
    m_polling = false;
    // The reader is no longer in use here, so a reconnect asked for by a callback can replace it.
    // The answer still tells how the pumping went, not the reconnect.
    if (m_connectWanted)
    {
        m_connectWanted = false;
        Connect();
    }
    return ok;
}

// ---- TorrentDownloadManager --------------------------------------------------------------

DownloadInternal::TorrentDownloadManager::TorrentDownloadManager(std::u16string downloaderPath,
                                                                 std::string productTag,
                                                                 std::u16string applicationName,
                                                                 int32_t gameNumber,
                                                                 AsyncJobDriver* jobDriver)
    : AsyncJob("DownloadInternal::TorrentDownloadManager"),
      m_link(std::move(downloaderPath), std::move(productTag), std::move(applicationName),
             std::to_string(gameNumber), [this](const std::string& text) { OnMessage(text); }),
      m_jobDriver(jobDriver)
{
    // Without a downloader path there is nothing to start, so the link is off from the beginning;
    // otherwise the first connection attempt may already start the program.
    if (m_link.GetDownloaderPath().empty())
    {
        m_link.SetDisabled(true);
    }
    else
    {
        m_link.Connect();
    }
}

std::string DownloadInternal::TorrentDownloadManager::GameMessage(const std::string& words) const
{
    return "game " + m_link.GetProductTag() + " " + words;
}

void DownloadInternal::TorrentDownloadManager::SendOrReconnect(const std::string& text)
{
    // The text is not kept for another try; a message that must get through needs an entry in
    // m_requests, as AddDownload makes one.
    if (m_link.Send(text) != RemoteDLManager::kSendAccepted)
    {
        m_link.Connect();
    }
}

// The pointer leads into m_downloads, so it must not be used after entries are added or removed.
DownloadInternal::TorrentDownloadManager::Entry*
DownloadInternal::TorrentDownloadManager::FindEntry(const std::string& name)
{
    for (Entry& entry : m_downloads)
    {
        if (entry.name == name)
        {
            return &entry;
        }
    }
    return nullptr;
}

void DownloadInternal::TorrentDownloadManager::InsertEntryForTests(const std::string& name,
                                                                   const std::string& fullPath,
                                                                   int32_t state)
{
    m_downloads.push_back(Entry{name, fullPath, state});
}

// Hands a failed completion event to the job driver, unlike FailDownload, which dispatches at
// once. Without a driver nothing is reported.
void DownloadInternal::TorrentDownloadManager::Post(const char* label, const std::string& name)
{
    if (m_jobDriver == nullptr)
    {
        return;
    }
    DownloadRecord record;
    record.path = name;
    m_jobDriver->AddJob(new PostEventAsync(
        label, std::unique_ptr<Event>(new DownloadCompleteEvent(false, std::move(record), 0))));
}

void DownloadInternal::TorrentDownloadManager::AddRequest(const std::string& text, int32_t type,
                                                          const std::string& item, bool sent)
{
    Request request;
    request.text = text;
    request.type = type;
    // Kept as words because answers are compared word by word, which makes the quoting irrelevant.
    SplitDownloaderWords(text, request.words);
    request.item = item;
    request.awaited = type == kRequestStatus ? 1 : 0;
    // The time runs from now even for a request that is not sent yet, so resending does not extend
    // it.
    request.deadline = Now() + kRequestSeconds;
    request.sent = sent;
    m_requests.push_back(std::move(request));
}

// The message asks about all torrents in any case. The item only decides which download fails when
// no answer comes in time, and it is empty for the regular check.
void DownloadInternal::TorrentDownloadManager::RequestStatus(const std::string& item)
{
    const std::string text = "all getstatus";
    if (m_link.Send(text) == RemoteDLManager::kSendAccepted)
    {
        AddRequest(text, kRequestStatus, item, true);
    }
    else
    {
        m_link.Connect();
    }
}

void DownloadInternal::TorrentDownloadManager::AddDownload(const std::string& fullPath,
                                                           const std::string& name)
{
    if (m_link.GetDownloaderPath().empty())
    {
        Post("Net::DownloadInternal::TorrentDownloadManager::AddDownload", name);
        return;
    }
    // The add message quotes both texts: a double quote inside could not be read back.
    if (name.find('"') != std::string::npos || fullPath.find('"') != std::string::npos)
    {
        dbTracef("NET -- TorrentDownloadManager: a double quote in torrent [%s] refused",
                 name.c_str());
        Post("Net::DownloadInternal::TorrentDownloadManager::AddDownload", name);
        return;
    }
    if (!m_link.IsDisabled())
    {
        if (Entry* known = FindEntry(name))
        {
            // Setting the state back lets a completed or failed download react to the next status
            // report again.
            known->state = kEntryStarted;
            RequestStatus(name);
            return;
        }
    }
    else
    {
        // A new download gives a disabled link another chance; the entries from before are
        // forgotten first.
        m_downloads.clear();
        m_link.SetDisabled(false);
        m_link.Connect();
        std::this_thread::yield();
    }
    m_downloads.push_back(Entry{name, fullPath, kEntryAdded});
    // Either kind of slash ends the folder, which keeps its last separator: data/maps/a.torrent
    // gives data/maps/, and a bare file name gives an empty folder.
    const size_t separator = fullPath.find_last_of("\\/");
    const std::string folder =
        separator == std::string::npos ? std::string() : fullPath.substr(0, separator + 1);
    const std::string text = "torrent \"" + name + "\" add \"" + name + "\" " +
                             m_link.GetProductTag() + " patch \"" + folder + "\"";
    const bool sent = m_link.Send(text) == RemoteDLManager::kSendAccepted;
    if (!sent)
    {
        m_link.Connect();
    }
    // Recorded even when the send failed: CheckDeadlines then resends it until its deadline.
    AddRequest(text, kRequestAdd, name, sent);
}

void DownloadInternal::TorrentDownloadManager::Stop(const std::string& name)
{
    for (auto entry = m_downloads.begin(); entry != m_downloads.end(); ++entry)
    {
        if (entry->name == name)
        {
            m_downloads.erase(entry);
            // The erase has made the loop's iterator invalid, so the search must end here. Only
            // the entry goes; no message is sent to the downloader.
            Post("Net::DownloadInternal::TorrentDownloadManager::Stop", name);
            return;
        }
    }
}

void DownloadInternal::TorrentDownloadManager::SetTrafficDisallowed(bool disallowed)
{
    // Stored before sending, so that the start message of the next connection carries the choice
    // even when this send fails.
    m_link.SetAllowTraffic(!disallowed);
    if (!m_link.IsDisabled())
    {
        SendOrReconnect(GameMessage(disallowed ? "disallowtraffic" : "allowtraffic"));
    }
}

void DownloadInternal::TorrentDownloadManager::SetPeerTraffic(bool on)
{
    if (!m_link.IsDisabled())
    {
        SendOrReconnect(GameMessage(on ? "set peertraffic 1" : "set peertraffic 0"));
    }
}

bool DownloadInternal::TorrentDownloadManager::GetDownloaderSettings(DownloaderSettings& out) const
{
    // Nothing is written to the output until a version message has brought the settings.
    if (!m_settingsKnown)
    {
        return false;
    }
    out.peerTraffic = m_peerTraffic;
    out.uploadLimit = m_uploadLimit;
    out.seedRatio = m_seedRatio;
    return true;
}

void DownloadInternal::TorrentDownloadManager::ReportCallTime(const std::string& callName,
                                                              uint32_t milliseconds)
{
    if (callName == "CredentialsChangeAsync")
    {
        return;
    }
    const uint32_t now = NetworkClock::Now();
    // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 704 it gives 1000.
    const uint32_t sinceLast = now - m_lastThrottle;
    if (milliseconds > kHardThrottleMilliseconds)
    {
        // A hard throttle follows a soft one at once, but another hard one only after more than
        // 4000 ms. A call of 900 ms followed 100 ms later by one of 2500 ms thus sends both
        // messages.
        if (sinceLast > kThrottleHoldMilliseconds || m_softThrottled)
        {
            dbTracef("Requesting Vantor Downloader hard throttle call [%s] has time %u",
                     callName.c_str(), milliseconds);
            if (!m_link.IsDisabled())
            {
                m_link.Send(GameMessage("hardthrottle"));
            }
            m_softThrottled = false;
            m_lastThrottle = now;
        }
    }
    else if (milliseconds > kSoftThrottleMilliseconds)
    {
        // Only a repeated soft throttle is held back for 4000 ms; after a hard one the soft one
        // goes out at once.
        if (!(sinceLast <= kThrottleHoldMilliseconds && m_softThrottled))
        {
            dbTracef("Requesting Vantor Downloader soft throttle call [%s] has time %u",
                     callName.c_str(), milliseconds);
            if (!m_link.IsDisabled())
            {
                m_link.Send(GameMessage("softthrottle"));
            }
            m_softThrottled = true;
            m_lastThrottle = now;
        }
    }
}

JobState DownloadInternal::TorrentDownloadManager::Process()
{
    if (m_link.IsDisabled())
    {
        // Runs on each pass while the link is disabled, yet each download is reported once, as
        // FailAll skips entries that have already failed.
        FailAll();
        return kJobWaiting;
    }
    if (NetworkManagerInternal* manager = NetworkManagerInternal::Get())
    {
        std::string callName;
        uint32_t milliseconds = 0;
        manager->GetLongestServerCall(callName, milliseconds);
        ReportCallTime(callName, milliseconds);
    }
    const bool polled = m_link.IsReadPending() && m_link.Poll();
    // A failed connection that leaves the link enabled is not the end: the pass goes on, so
    // deadlines keep being checked while the program starts up.
    if (!polled && !m_link.Connect() && m_link.IsDisabled())
    {
        FailAll();
        return kJobWaiting;
    }
    static uint32_t s_passes = 1;  // every manager's passes, as the check's rhythm
    if (s_passes++ % kPassesPerCheck == 0)
    {
        CheckDeadlines();
        if (!m_downloads.empty())
        {
            // With no item, a timeout of this request fails no download.
            RequestStatus(std::string());
        }
    }
    return kJobWaiting;
}

void DownloadInternal::TorrentDownloadManager::CheckDeadlines()
{
    const int64_t now = Now();
    bool resendFailed = false;
    for (auto request = m_requests.begin(); request != m_requests.end();)
    {
        // A request is still in time during the very second of its deadline.
        if (now <= request->deadline)
        {
            if (!request->sent)
            {
                dbTracef("Resending [%s]", request->text.c_str());
                // After one failed send the rest of this pass does not try the link again; the
                // unsent requests wait for the next check.
                if (!resendFailed)
                {
                    request->sent = m_link.Send(request->text) == RemoteDLManager::kSendAccepted;
                    resendFailed = !request->sent;
                }
            }
            ++request;
            continue;
        }
        dbTracef("Request type [%d] waiting for [%d] on item [%s] has timed out", request->type,
                 request->awaited, request->item.c_str());
        // Copied because erasing the request destroys its text, which the failure below still
        // needs.
        const std::string item = request->item;
        request = m_requests.erase(request);
        if (!item.empty())
        {
            dbTracef("Failing [%s]", item.c_str());
            FailDownload(item);
        }
    }
}

void DownloadInternal::TorrentDownloadManager::FailDownload(const std::string& name)
{
    if (name.empty())
    {
        return;
    }
    Entry* entry = FindEntry(name);
    DownloadRecord record;
    record.path = name;
    if (entry != nullptr)
    {
        record.url = entry->fullPath;
        // Marked before the event goes out, so a listener that looks or adds the download again
        // finds the new state. A name without an entry is still reported, with an empty url.
        entry->state = kEntryFailed;
    }
    ListenerRegistry::Instance().DispatchEvent(DownloadCompleteEvent(false, std::move(record), 0));
}

void DownloadInternal::TorrentDownloadManager::FailAll()
{
    // A listener may add or stop downloads while it hears a failure: walk by index over names.
    for (size_t i = 0; i < m_downloads.size(); ++i)
    {
        if (m_downloads[i].state != kEntryFailed)
        {
            // The reference is not used after the dispatch, since a listener may have changed the
            // list by then.
            Entry& entry = m_downloads[i];
            entry.state = kEntryFailed;
            DownloadRecord record;
            record.path = entry.name;
            record.url = entry.fullPath;
            ListenerRegistry::Instance().DispatchEvent(
                DownloadCompleteEvent(false, std::move(record), 0));
        }
    }
}

// ---- The downloader's messages -----------------------------------------------------------

void DownloadInternal::TorrentDownloadManager::OnMessage(const std::string& text)
{
    dbTracef("Got dlman msg [%s]", text.c_str());
    std::vector<std::string> words;
    if (!SplitDownloaderWords(text, words))
    {
        dbTracef("RemoteDLManager - malformed message refused");
        return;
    }
    if (words.size() < 2)
    {
        return;
    }
    const std::string& first = words[0];
    if (first == "all" && words[1] == "status")
    {
        // Takes whole groups of eight words after the first two: 18 words give two records, and 20
        // words still give two. A record that cannot be read is skipped without losing the others.
        for (size_t at = 2; at + kStatusRecordWords <= words.size(); at += kStatusRecordWords)
        {
            StatusRecord record;
            if (ReadStatusRecord(words, at, record))
            {
                OnStatusRecord(record);
            }
        }
        // This settles the requests made without an item; those made for one torrent are settled
        // by that torrent's own record.
        DropStatusRequests(std::string());
    }
    else if (first == "torrent")
    {
        StatusRecord record;
        // The record starts at the name right after the first word, so at least nine words are
        // needed.
        if (ReadStatusRecord(words, 1, record))
        {
            OnStatusRecord(record);
        }
    }
    else if (first == "ack")
    {
        OnAck(words);
    }
    else if (first == "requestfailed")
    {
        OnRequestFailed(words);
    }
    else if (first == "dlmanager")
    {
        if (words[1] == "shutdown")
        {
            // Disabling comes first, so the job's next pass does not start the downloader again.
            m_link.SetDisabled(true);
            FailAll();
        }
        else if (words[1] == "version")
        {
            OnVersion(words);
        }
    }
}

// An ack repeats the words of the request after its first word. All pending requests with the same
// words are settled by it, and an accepted add moves its entry to started and asks for status.
void DownloadInternal::TorrentDownloadManager::OnAck(const std::vector<std::string>& words)
{
    for (size_t i = 0; i < m_requests.size();)
    {
        if (!WordsFrom(words, 1, m_requests[i].words))
        {
            ++i;
            continue;
        }
        const Request answered = m_requests[i];
        m_requests.erase(m_requests.begin() + static_cast<ptrdiff_t>(i));
        if (answered.type == kRequestAdd)
        {
            dbTracef("Torrent [%s] has started.\n", answered.item.c_str());
            if (Entry* entry = FindEntry(answered.item))
            {
                entry->state = kEntryStarted;
                RequestStatus(entry->name);
                // RequestStatus may have added to m_requests, so the walk starts over. It still
                // ends, because a request was removed before each restart.
                i = 0;
            }
        }
    }
}

void DownloadInternal::TorrentDownloadManager::OnRequestFailed(
    const std::vector<std::string>& words)
{
    for (size_t i = 0; i < m_requests.size();)
    {
        // The request's words begin at the third word here; the second one is not compared.
        if (!WordsFrom(words, 2, m_requests[i].words))
        {
            ++i;
            continue;
        }
        // A copy, because the request is erased next and the listeners reached through
        // FailDownload may change the list further.
        const Request failed = m_requests[i];
        m_requests.erase(m_requests.begin() + static_cast<ptrdiff_t>(i));
        if (failed.type == kRequestAdd)
        {
            dbTracef("Torrent [%s] has failed to start.\n", failed.item.c_str());
        }
        else
        {
            dbTracef("getstatus has failed we're in trouble.\n");
        }
        FailDownload(failed.item);
    }
}

// Accepts a record only when the bytes done and the total are whole numbers of 0 or more. An
// unknown status word is no error and becomes kStatusUnknown. On false the output may be partly
// filled and must not be used.
bool DownloadInternal::TorrentDownloadManager::ReadStatusRecord(
    const std::vector<std::string>& words, size_t first, StatusRecord& out)
{
    if (words.size() < first || words.size() - first < kStatusRecordWords ||
        !ReadNumber(words[first + 3], out.done) || !ReadNumber(words[first + 4], out.total) ||
        out.done < 0 || out.total < 0)
    {
        dbTracef("Non-conformant status report.");
        return false;
    }
    out.name = words[first];
    out.status = GetTorrentStatusCode(words[first + 2]);
    return true;
}

void DownloadInternal::TorrentDownloadManager::DropStatusRequests(const std::string& item)
{
    for (auto request = m_requests.begin(); request != m_requests.end();)
    {
        // The item must match exactly, so an empty one settles just the requests made without a
        // torrent.
        if (request->awaited == 1 && request->item == item)
        {
            dbTracef("Status request satisfied for torrent [%s].", request->item.c_str());
            request = m_requests.erase(request);
        }
        else
        {
            ++request;
        }
    }
}

// Moves each entry of this name from added or started to reporting, and on to completed once all
// bytes are there. With 200 of 200 bytes, seeding completes the download, downloading still
// reports progress, and checking raises nothing. A total of 0 raises neither event.
void DownloadInternal::TorrentDownloadManager::OnStatusRecord(const StatusRecord& record)
{
    DropStatusRequests(record.name);
    // An error report is never a completion, even with every byte there.
    const bool complete = record.total != 0 && record.done == record.total &&
                          record.status != kStatusChecking && record.status != kStatusDownloading &&
                          record.status != kStatusError;
    // Listeners may change the list while they hear an event: walk by index.
    for (size_t i = 0; i < m_downloads.size(); ++i)
    {
        if (m_downloads[i].name != record.name)
        {
            continue;
        }
        Entry& entry = m_downloads[i];
        const std::string fullPath = entry.fullPath;
        if (entry.state == kEntryCompleted)
        {
            dbTracef("Torrent [%s] reported status after completing.", record.name.c_str());
        }
        if (entry.state == kEntryAdded || entry.state == kEntryStarted)
        {
            // Resumes a paused torrent only on the first report after it was added or started; a
            // pause reported later is left alone.
            if (record.status == kStatusPaused)
            {
                SendOrReconnect("torrent " + record.name + " resume");
            }
            entry.state = kEntryReporting;
        }
        if (m_downloads[i].state == kEntryReporting)
        {
            DownloadRecord report{record.name, fullPath, record.total, record.done};
            if (complete)
            {
                // Set before the dispatch, so that another report does not raise the completion a
                // second time.
                m_downloads[i].state = kEntryCompleted;
                ListenerRegistry::Instance().DispatchEvent(
                    DownloadCompleteEvent(true, std::move(report), 0));
                dbTracef("Torrent [%s] has completed.", record.name.c_str());
            }
            else if (record.total != 0 && (record.status == kStatusDownloading ||
                                           record.status == kStatusConnectingToTracker))
            {
                ListenerRegistry::Instance().DispatchEvent(
                    DownloadProgressEvent(std::move(report)));
                dbTracef("Torrent [%s] has progress %lld/%lld.", record.name.c_str(),
                         static_cast<long long>(record.done), static_cast<long long>(record.total));
            }
        }
        // The events above may have removed or moved entries, so the position and the name are
        // checked again before the state is read. An entry that had completed can still fail here.
        if (record.status == kStatusError && i < m_downloads.size() &&
            m_downloads[i].name == record.name && m_downloads[i].state != kEntryFailed)
        {
            FailDownload(record.name);
        }
    }
}

void DownloadInternal::TorrentDownloadManager::OnVersion(const std::vector<std::string>& words)
{
    // A setting that the message lacks falls back to these values, not to the one known before.
    bool peerTraffic = false;
    int32_t uploadLimit = -1;
    int32_t seedRatio = -1;
    bool peerGiven = false;
    bool uploadGiven = false;
    bool seedGiven = false;
    // Names and values alternate from the fourth word on, and a last name without a value is
    // ignored. With peertraffic 1, uploadlimit 50 and seedratio 0 the result is true, 50 and -1,
    // as a seed ratio of 0 is not accepted.
    for (size_t at = 3; at + 1 < words.size(); at += 2)
    {
        const std::string& key = words[at];
        bool digits = false;
        const int32_t value = ReadLeadingNumber(words[at + 1], digits);
        if (base::EqualsNoCase(key, "peertraffic"))
        {
            peerTraffic = value > 0;
            peerGiven = true;
        }
        else if (base::EqualsNoCase(key, "uploadlimit") && (value != 0 || digits))
        {
            uploadLimit = value;
            uploadGiven = true;
        }
        else if (base::EqualsNoCase(key, "seedratio") && (value == -1 || value > 0))
        {
            seedRatio = value;
            seedGiven = true;
        }
    }
    m_peerTraffic = peerTraffic;
    m_uploadLimit = uploadLimit;
    m_seedRatio = seedRatio;
    m_settingsKnown = true;
    // The first argument is true only when all three settings were accepted from this message.
    ListenerRegistry::Instance().DispatchEvent(DownloadVariablesEvent(
        peerGiven && uploadGiven && seedGiven, m_peerTraffic, m_uploadLimit, m_seedRatio));
}
}  // namespace Net

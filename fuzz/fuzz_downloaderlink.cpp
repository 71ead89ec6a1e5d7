// Fuzz target: the external downloader's messages as the downloader link reads them. The input
// goes once as one socket message through the link's reader (its bound and UTF-16 checks) and
// once as message text straight to the link, which knows five torrents in every state and has
// two requests waiting. A message never adds a torrent, never leaves more requests than it
// found, never brings back a completed or failed torrent, and a settings report keeps the seed
// ratio -1 or above 0.

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/file.h"
#include "fuzzcheck.h"
#include "shared/network/core/torrentdownloadmanager.h"

using fuzzsupport::Check;
using Manager = Net::DownloadInternal::TorrentDownloadManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The private user folder of the run, removed at exit.
struct Folder
{
    Folder()
    {
        if (mkdtemp(path) == nullptr)
        {
            path[0] = '\0';
        }
    }
    ~Folder()
    {
        if (path[0] != '\0')
        {
            unlink((std::string(path) + "/" + Net::RemoteDLManager::kPipeName).c_str());
            rmdir(path);
        }
    }
    char path[32] = "/tmp/afl2-fuzz-dl-XXXXXX";
};

// The downloader's socket in the run's folder, served for the whole run.
int Listener()
{
    static Folder folder;
    static int listener = []
    {
        if (folder.path[0] == '\0')
        {
            return -1;
        }
        Plat::File::SetUserStorageOverride(folder.path);
        if (!Plat::File::Setup("AFL2"))
        {
            return -1;
        }
        const std::string path = Net::RemoteDLManager::GetPipePath();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        const mode_t previous = umask(077);
        const bool bound =
            bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        umask(previous);
        return bound && listen(socket, 4) == 0 ? socket : -1;
    }();
    return listener;
}

void Drain(int socket)
{
    uint8_t buffer[8200];
    while (recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
    {
    }
}

void CheckInvariants(const Manager& manager, const std::vector<Manager::Entry>& before,
                     size_t requestsBefore)
{
    const std::vector<Manager::Entry>& after = manager.GetEntries();
    Check(after.size() == before.size());
    Check(manager.GetRequests().size() <= requestsBefore);
    for (size_t i = 0; i < after.size(); ++i)
    {
        Check(after[i].name == before[i].name);
        const int32_t state = after[i].state;
        Check(state == 0 || state == 1 || state == 2 || state == 3 || state == 5);
        if (before[i].state == Manager::kEntryFailed)
        {
            Check(state == Manager::kEntryFailed);
        }
        if (before[i].state == Manager::kEntryCompleted)
        {
            Check(state == Manager::kEntryCompleted || state == Manager::kEntryFailed);
        }
    }
    Net::DownloaderSettings settings;
    if (manager.GetDownloaderSettings(settings))
    {
        Check(settings.seedRatio == -1 || settings.seedRatio > 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int listener = Listener();
    if (listener < 0)
    {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    if (Net::SplitDownloaderWords(text, words))
    {
        size_t letters = 0;
        for (const std::string& word : words)
        {
            letters += word.size();
        }
        Check(letters <= text.size() && words.size() <= text.size() + 1);
    }

    for (const bool throughSocket : {true, false})
    {
        auto manager = std::make_unique<Manager>(u"/nonexistent/afl2-fuzz-downloader", "AFL2",
                                                 u"AFL2", 7, nullptr);
        const int server = accept(listener, nullptr, nullptr);
        Check(server >= 0 && manager->GetLink().IsReadPending());
        manager->AddDownload("/d/a.torrent", "a");
        manager->AddDownload("/d/b.torrent", "b");
        manager->InsertEntryForTests("c", "/d/c.torrent", Manager::kEntryReporting);
        manager->InsertEntryForTests("d", "/d/d.torrent", Manager::kEntryCompleted);
        manager->InsertEntryForTests("e", "/d/e.torrent", Manager::kEntryFailed);
        Drain(server);
        const std::vector<Manager::Entry> before = manager->GetEntries();
        const size_t requests = manager->GetRequests().size();
        if (throughSocket)
        {
            if (send(server, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size))
            {
                manager->GetLink().Poll();
            }
        }
        else
        {
            manager->OnMessage(text);
        }
        CheckInvariants(*manager, before, requests);
        manager.reset();
        close(server);
    }
    return 0;
}

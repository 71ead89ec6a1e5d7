// The external downloader link in process: the test serves the downloader's socket in a
// temporary user folder and answers for it, on a clock the test steps.

#include "shared/network/core/torrentdownloadmanager.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

#include "downloaderwire.h"
#include "engine/base/utf.h"
#include "engine/platform/file.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/downloadinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "support/tempfolder.h"

namespace
{
using Manager = Net::DownloadInternal::TorrentDownloadManager;

// No program exists at this path. Tests that serve the socket themselves never need one, and a
// link that falls back to starting it has to give up.
constexpr char16_t kNoProgram[] = u"/nonexistent/afl2-downloader";

// Time moves only when a test calls Advance, so deadlines and throttle windows don't depend on how
// fast the test runs.
class SteppedClock : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return milliseconds; }
    int64_t GetCalendarSeconds() override { return seconds; }
    void Advance(uint32_t ms)
    {
        milliseconds += ms;
        // Whole seconds only, and the remainder is dropped at each call: Advance(1500) adds 1
        // second, and two calls of Advance(500) add none.
        seconds += ms / 1000;
    }

    uint32_t milliseconds = 100000;
    int64_t seconds = 1800000000;
};

// Hears the download events as text: "progress name done/total", "complete name ok|failed url",
// "variables ok|partial peer upload ratio".
struct Heard : Net::Listener
{
    // The delegate holds this object's address, so a Heard has to stay where it was constructed.
    // Fixtures keep it as a member and never copy it.
    Heard() : Listener(Net::EventDelegate(this, &Heard::On)) {}
    // Events of other kinds fall through the casts and leave no line in the log.
    void On(const Net::Event& event)
    {
        if (const auto* progress = dynamic_cast<const Net::DownloadProgressEvent*>(&event))
        {
            log.push_back("progress " + progress->record.path + " " +
                          std::to_string(progress->record.done) + "/" +
                          std::to_string(progress->record.total));
        }
        else if (const auto* complete = dynamic_cast<const Net::DownloadCompleteEvent*>(&event))
        {
            // The URL is the last word. When an event carries none the text ends in a space, as in
            // "complete p failed ", and the expected strings depend on that.
            log.push_back("complete " + complete->record.path +
                          (complete->succeeded ? " ok " : " failed ") + complete->record.url);
        }
        else if (const auto* vars = dynamic_cast<const Net::DownloadVariablesEvent*>(&event))
        {
            // The peer flag is a bool and prints as 0 or 1, while the two limits print as numbers,
            // with -1 for one that was not read.
            log.push_back(std::string("variables ") + (vars->succeeded ? "ok " : "partial ") +
                          std::to_string(vars->peerTraffic) + " " +
                          std::to_string(vars->uploadLimit) + " " +
                          std::to_string(vars->seedRatio));
        }
    }
    // Returns the log and empties it, so each check sees only what came since the previous one.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
};

class DownloaderLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock and the storage folder are in place before any manager exists. The override
        // has to come before Setup, so that the user folder is looked up in the temporary one.
        Net::NetworkClock::Install(&m_clock);
        Plat::File::SetUserStorageOverride(m_folder.Path());
        ASSERT_TRUE(Plat::File::Setup("AFL2"));
    }
    void TearDown() override
    {
        // The manager goes first, while its socket, the file layer and the clock it uses still
        // exist.
        m_manager.reset();
        if (m_server >= 0)
        {
            close(m_server);
        }
        if (m_listener >= 0)
        {
            close(m_listener);
        }
        Plat::File::Shutdown();
        Plat::File::SetUserStorageOverride("");
        // The clock is a member of the fixture and ends with it, so it must not stay installed.
        Net::NetworkClock::Install(nullptr);
    }

    // Serves the socket as the downloader would, with the given file mode.
    void Listen(mode_t mode = 0600)
    {
        const std::string path = Net::RemoteDLManager::GetPipePath();
        // A sequenced packet socket keeps message borders: one send is one receive, and texts need
        // no separator.
        m_listener = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly smaller, because the copy below takes the terminating zero as well.
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // The mode is set explicitly after bind, since the umask affects the mode that bind gives.
        // It is in place before listen lets anybody connect.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(listen(m_listener, 4), 0);
    }

    // A manager connected to the test's socket; its "started" message is read.
    void Connect()
    {
        // The socket must be listening before the manager is built, because its constructor
        // connects. The connection then waits in the queue until accept takes it.
        Listen();
        m_manager = std::make_unique<Manager>(kNoProgram, "AFL2", u"AFL2 Test", 7, &m_jobs);
        m_server = accept(m_listener, nullptr, nullptr);
        ASSERT_GE(m_server, 0);
        // The message carries the process ID of the game and the 7 passed to the constructor.
        // Reading it here leaves the socket empty for the test.
        ASSERT_EQ(Sent(), std::vector<std::string>{"game AFL2 started " + std::to_string(getpid()) +
                                                   " 7 allowtraffic"});
    }

    // What the link has sent since the last call.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> texts;
        std::string text;
        // Doesn't block: the loop ends as soon as no message is waiting, so an empty list means
        // that nothing was sent.
        while (downloaderwire::ReceiveText(m_server, text, MSG_DONTWAIT))
        {
            texts.push_back(text);
        }
        return texts;
    }

    // Answers as the downloader and lets the link read it.
    void Answer(const std::string& text)
    {
        ASSERT_TRUE(downloaderwire::SendText(m_server, text));
        // The link reads on the calling thread, so the effects of the answer can be checked as
        // soon as this returns.
        EXPECT_TRUE(m_manager->GetLink().Poll());
    }

    // Steps the job until the pass that checks the deadlines and asks for the status of all.
    void StepToCheck()
    {
        // The check comes once in this many passes, so a full round reaches it exactly once.
        for (int i = 0; i < Manager::kPassesPerCheck; ++i)
        {
            m_manager->Process();
        }
    }

    // An entry added and acknowledged (its status asked for).
    void AddStarted(const std::string& name)
    {
        m_manager->AddDownload("/data/patches/" + name + ".torrent", name);
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        // An ack repeats the whole text of the request, and that text is how the link finds the
        // request it belongs to.
        Answer("ack " + sent[0]);
        ASSERT_EQ(Sent(), std::vector<std::string>{"all getstatus"});
    }

    // The state of the first entry with this name, or -1 when none is listed. Names can occur
    // twice when entries are inserted directly.
    int32_t StateOf(const std::string& name) const
    {
        for (const Manager::Entry& entry : m_manager->GetEntries())
        {
            if (entry.name == name)
            {
                return entry.state;
            }
        }
        return -1;
    }

    SteppedClock m_clock;
    testsupport::TempFolder m_folder;
    Net::AsyncJobDriver m_jobs;
    int m_listener = -1;
    int m_server = -1;
    std::unique_ptr<Manager> m_manager;
    Heard m_heard;
};

TEST_F(DownloaderLinkTest, AddIsAcknowledgedAndItsStatusAsked)
{
    Connect();
    // The path has backslashes on purpose. The message below carries the folder up to and
    // including the last separator, and the ".torrent" ending doesn't appear in it.
    m_manager->AddDownload("C:\\Games\\AFL2\\patch 3.torrent", "patch 3");
    ASSERT_EQ(Sent(), std::vector<std::string>{
                          R"(torrent "patch 3" add "patch 3" AFL2 patch "C:\Games\AFL2\")"});
    EXPECT_EQ(StateOf("patch 3"), Manager::kEntryAdded);
    ASSERT_EQ(m_manager->GetRequests().size(), 1u);
    EXPECT_TRUE(m_manager->GetRequests()[0].sent);

    // An ack for other words answers nothing.
    Answer(R"(ack torrent "patch 4" add "patch 4" AFL2 patch "C:\Games\AFL2\")");
    EXPECT_EQ(m_manager->GetRequests().size(), 1u);
    // The same words as the request, so the entry moves from added to started and the link asks
    // for its status.
    Answer(R"(ack torrent "patch 3" add "patch 3" AFL2 patch "C:\Games\AFL2\")");
    EXPECT_EQ(StateOf("patch 3"), Manager::kEntryStarted);
    EXPECT_EQ(Sent(), std::vector<std::string>{"all getstatus"});
    // Still one request, but another one: the add was answered and removed, and the status request
    // for this item took its place.
    ASSERT_EQ(m_manager->GetRequests().size(), 1u);
    EXPECT_EQ(m_manager->GetRequests()[0].item, "patch 3");

    // A double quote cannot travel in the add message: refused, failed on the next pass.
    m_manager->AddDownload("/d/x.torrent", "patch \"4\"");
    m_manager->AddDownload("/d/\"x\".torrent", "patch 5");
    EXPECT_TRUE(Sent().empty());
    // Refusals are reported from the job driver and not from inside AddDownload, so a caller never
    // gets the event during its own call.
    m_jobs.Step(false);
    EXPECT_EQ(m_heard.Take(), (std::vector<std::string>{"complete patch \"4\" failed ",
                                                        "complete patch 5 failed "}));

    // Adding a listed name only asks for its status.
    m_manager->AddDownload("/elsewhere/patch 3.torrent", "patch 3");
    EXPECT_EQ(Sent(), std::vector<std::string>{"all getstatus"});
    // The two refused downloads are not listed, and the repeated name made no second entry.
    EXPECT_EQ(m_manager->GetEntries().size(), 1u);
    EXPECT_TRUE(m_heard.Take().empty());
}

TEST_F(DownloaderLinkTest, StatusRecords)
{
    struct Case
    {
        const char* what;
        // The state the entry is given directly, so each record is tried without going through an
        // add and its ack.
        int32_t stateBefore;
        const char* record;  // status done total
        std::vector<std::string> heard;
        std::vector<std::string> sent;
        // Written as numbers: 0 is still added, 2 is the state after a readable record that ends
        // nothing, 3 is completed and 5 is failed.
        int32_t stateAfter;
    };
    const std::string failed = "complete p failed /d/p.torrent";
    // Completion needs a finished or seeding status and a total above 0; all bytes being there is
    // not enough, as "checking 500 500" shows. Status words match in any letter case. Completed
    // and failed entries no longer react. A record with a bad number is dropped whole, so even the
    // state stays as it was.
    const Case cases[] = {
        {"total 0 never completes", Manager::kEntryAdded, "finished 0 0", {}, {}, 2},
        {"total 0 reports no progress", Manager::kEntryStarted, "downloading 0 0", {}, {}, 2},
        {"finished completes an added entry at once",
         Manager::kEntryAdded,
         "finished 500 500",
         {"complete p ok /d/p.torrent"},
         {},
         3},
        {"seeding completes",
         Manager::kEntryReporting,
         "SEEDING 500 500",
         {"complete p ok /d/p.torrent"},
         {},
         3},
        {"downloading reports progress",
         Manager::kEntryStarted,
         "downloading 200 500",
         {"progress p 200/500"},
         {},
         2},
        {"connecting reports progress",
         Manager::kEntryReporting,
         "connectingToTracker 0 500",
         {"progress p 0/500"},
         {},
         2},
        {"checking every byte is no completion",
         Manager::kEntryReporting,
         "checking 500 500",
         {},
         {},
         2},
        {"downloading every byte is no completion",
         Manager::kEntryReporting,
         "downloading 500 500",
         {"progress p 500/500"},
         {},
         2},
        {"paused is resumed", Manager::kEntryAdded, "paused 100 500", {}, {"torrent p resume"}, 2},
        {"error fails", Manager::kEntryReporting, "error 100 500", {failed}, {}, 5},
        {"error with every byte only fails",
         Manager::kEntryReporting,
         "error 500 500",
         {failed},
         {},
         5},
        {"a completed entry stays completed",
         Manager::kEntryCompleted,
         "finished 500 500",
         {},
         {},
         3},
        {"a failed entry is left alone", Manager::kEntryFailed, "finished 500 500", {}, {}, 5},
        {"a non-number is refused", Manager::kEntryAdded, "finished 5x0 500", {}, {}, 0},
        {"a negative count is refused", Manager::kEntryAdded, "finished -1 -1", {}, {}, 0},
    };
    Connect();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the entry left by the previous case. On the first round there is none, which
        // does no harm.
        m_manager->Stop("p");
        m_manager->InsertEntryForTests("p", "/d/p.torrent", c.stateBefore);
        // The Stop above queues a failure event. It is let out and thrown away here, or it would
        // appear among the events of this case.
        m_jobs.Step(false);
        m_heard.Take();
        // The words around the record only fill their places; "x" and "a b c" have no effect on
        // the outcome.
        Answer(std::string("torrent p x ") + c.record + " a b c");
        EXPECT_EQ(m_heard.Take(), c.heard);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(StateOf("p"), c.stateAfter);
    }
}

TEST_F(DownloaderLinkTest, AllStatusHandlesEveryRecordAndSatisfiesTheRequests)
{
    Connect();
    AddStarted("a");
    AddStarted("b");
    StepToCheck();
    EXPECT_EQ(Sent(), std::vector<std::string>{"all getstatus"});
    // Three requests are open: one status request for "a", one for "b", and the one for all that
    // the check has just sent.
    EXPECT_EQ(m_manager->GetRequests().size(), 3u);
    // Two complete records, then a short one that is ignored.
    Answer("all status a 1 finished 10 10 x y z b 1 downloading 5 10 x y z c 1 finished");
    // A record is eight words long, from the name to the last of the three trailing ones. The
    // third record stops after three words, so nothing is reported for "c".
    EXPECT_EQ(m_heard.Take(), (std::vector<std::string>{"complete a ok /data/patches/a.torrent",
                                                        "progress b 5/10"}));
    // One status message for all answers every open status request, however many were sent.
    EXPECT_TRUE(m_manager->GetRequests().empty());
}

TEST_F(DownloaderLinkTest, FailuresOfRequests)
{
    Connect();
    // After its ack "a" has an open status request of its own, which is what the failure below
    // hits.
    AddStarted("a");
    // A failed status request of one torrent fails it.
    Answer("requestfailed busy all getstatus");
    EXPECT_EQ(m_heard.Take(),
              std::vector<std::string>{"complete a failed /data/patches/a.torrent"});
    EXPECT_EQ(StateOf("a"), Manager::kEntryFailed);

    m_manager->AddDownload("/data/patches/b.torrent", "b");
    const std::vector<std::string> add = Sent();
    ASSERT_EQ(add.size(), 1u);
    // The word after "requestfailed" is the reason, and the rest repeats the request as it was
    // sent, so it is matched like an ack.
    Answer("requestfailed nospace " + add[0]);
    EXPECT_EQ(m_heard.Take(),
              std::vector<std::string>{"complete b failed /data/patches/b.torrent"});

    // An unanswered request fails its download once its 5 s have passed, at a check.
    m_manager->AddDownload("/data/patches/c.torrent", "c");
    Sent();
    // Exactly 5000 ms is not late yet: the check that follows reports nothing. Only the next
    // second, 6000 ms in total, makes the request fail.
    m_clock.Advance(5000);
    StepToCheck();
    EXPECT_TRUE(m_heard.Take().empty());
    m_clock.Advance(1000);
    StepToCheck();
    EXPECT_EQ(m_heard.Take(),
              std::vector<std::string>{"complete c failed /data/patches/c.torrent"});
    // Failed entries stay listed; only the status requests of all are left.
    EXPECT_EQ(m_manager->GetEntries().size(), 3u);
    // An empty item marks a request for the status of all. When one of those goes unanswered there
    // is no single download to fail.
    for (const Manager::Request& request : m_manager->GetRequests())
    {
        EXPECT_TRUE(request.item.empty());
    }

    // The downloader's shutdown disables the link and fails whatever has not failed.
    m_manager->InsertEntryForTests("d", "/d/d.torrent", Manager::kEntryStarted);
    Answer("dlmanager shutdown");
    EXPECT_TRUE(m_manager->GetLink().IsDisabled());
    // Only "d" is reported. The entries "a", "b" and "c" had failed earlier and don't fail a
    // second time.
    EXPECT_EQ(m_heard.Take(), std::vector<std::string>{"complete d failed /d/d.torrent"});
}

TEST_F(DownloaderLinkTest, VersionReportSetsTheSettings)
{
    struct Case
    {
        // The settings as name and value pairs, in any order and in any letter case.
        const char* report;
        const char* heard;
        bool peer;
        int32_t upload;
        int32_t ratio;
    };
    // The event says ok only when all three settings were read, and partial otherwise. A value
    // that is missing or not a number stays -1. Each report starts from the defaults: the last
    // case comes after one with peer traffic on and still ends with it off.
    const Case cases[] = {
        // A 0 read counts for the upload limit, never for the seed ratio.
        {"peertraffic 0 uploadlimit 0 seedratio 0", "variables partial 0 0 -1", false, 0, -1},
        {"PeerTraffic 1 UploadLimit 300 SeedRatio 2", "variables ok 1 300 2", true, 300, 2},
        {"seedratio -1 uploadlimit x peertraffic 2", "variables partial 1 -1 -1", true, -1, -1},
        {"uploadlimit", "variables partial 0 -1 -1", false, -1, -1},
    };
    Connect();
    Net::DownloaderSettings settings;
    // A marker value: before any version report the call answers false and must leave the caller's
    // structure untouched.
    settings.uploadLimit = 77;
    EXPECT_FALSE(m_manager->GetDownloaderSettings(settings));
    EXPECT_EQ(settings.uploadLimit, 77);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.report);
        Answer(std::string("dlmanager version 3 ") + c.report);
        EXPECT_EQ(m_heard.Take(), std::vector<std::string>{c.heard});
        // A partial report is enough for the call to succeed, with -1 in the settings that could
        // not be read.
        ASSERT_TRUE(m_manager->GetDownloaderSettings(settings));
        EXPECT_EQ(settings.peerTraffic, c.peer);
        EXPECT_EQ(settings.uploadLimit, c.upload);
        EXPECT_EQ(settings.seedRatio, c.ratio);
    }
}

TEST_F(DownloaderLinkTest, ThrottleRequests)
{
    struct Report
    {
        uint32_t after;  // ms since the previous report
        const char* call;
        // How long the reported call took, which decides between a hard throttle, a soft one and
        // none.
        uint32_t ms;
    };
    struct Case
    {
        const char* what;
        std::vector<Report> reports;
        std::vector<std::string> sent;
    };
    const std::string hard = "game AFL2 hardthrottle";
    const std::string soft = "game AFL2 softthrottle";
    // Calls of 2001 ms and more ask for a hard throttle, 900 and 1500 ms for a soft one, and 800
    // ms for none. Each kind has its own window of 4 s, so one doesn't hold back the other. A call
    // that was held back doesn't restart the window: with soft calls at 0, 3000 and 4001 ms, the
    // second is silent and the third is sent.
    const Case cases[] = {
        {"two slow calls within 4 s: one hard throttle",
         {{0, "GetLeaderboardAsync", 2500}, {1500, "GetLeaderboardAsync", 2500}},
         {hard}},
        {"a hard throttle again after 4 s", {{0, "A", 2500}, {4001, "A", 2500}}, {hard, hard}},
        {"soft right after hard", {{0, "A", 2500}, {10, "B", 900}}, {hard, soft}},
        {"hard right after soft", {{0, "A", 900}, {10, "B", 2001}}, {soft, hard}},
        {"one soft within 4 s", {{0, "A", 900}, {3000, "A", 1500}, {1001, "A", 900}}, {soft, soft}},
        {"quick calls and the credentials change ask nothing",
         {{0, "A", 800}, {0, "CredentialsChangeAsync", 9000}},
         {}},
    };
    Connect();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_clock.Advance(60000);  // well past any earlier throttle
        // A slow call that triggers a hard throttle, so that every case starts with the same one
        // behind it. The next advance takes it out of the window, and Sent discards its message.
        m_manager->ReportCallTime("reset", 2500);
        m_clock.Advance(60000);
        Sent();
        for (const Report& report : c.reports)
        {
            m_clock.Advance(report.after);
            m_manager->ReportCallTime(report.call, report.ms);
        }
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(DownloaderLinkTest, TrafficSwitchesAndStop)
{
    Connect();
    m_manager->SetTrafficDisallowed(true);
    m_manager->SetPeerTraffic(true);
    m_manager->SetPeerTraffic(false);
    m_manager->SetTrafficDisallowed(false);
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{"game AFL2 disallowtraffic", "game AFL2 set peertraffic 1",
                                        "game AFL2 set peertraffic 0", "game AFL2 allowtraffic"}));

    // Stop forgets the first entry of the name and reports it on the next pass.
    m_manager->InsertEntryForTests("a", "/d/a1", Manager::kEntryStarted);
    m_manager->InsertEntryForTests("a", "/d/a2", Manager::kEntryStarted);
    m_manager->Stop("a");
    m_manager->Stop("unknown");
    EXPECT_TRUE(m_heard.Take().empty());
    m_jobs.Step(false);
    // The event of a stopped download has no URL, so the text ends after "failed ".
    EXPECT_EQ(m_heard.Take(), std::vector<std::string>{"complete a failed "});
    ASSERT_EQ(m_manager->GetEntries().size(), 1u);
    EXPECT_EQ(m_manager->GetEntries()[0].fullPath, "/d/a2");
    // Stop is local to the manager: the downloader is not told.
    EXPECT_TRUE(Sent().empty());
}

// A socket another user could reach is never used; the link then starts the program, which
// here does not exist, and gives up.
TEST_F(DownloaderLinkTest, SocketOpenToOthersIsRefused)
{
    // One mode opens the socket to the group and the other to all other users. Either one alone
    // must be enough for a refusal.
    for (const mode_t mode : {0660, 0606})
    {
        SCOPED_TRACE(mode);
        Listen(mode);
        m_manager = std::make_unique<Manager>(kNoProgram, "AFL2", u"AFL2", 7, &m_jobs);
        EXPECT_TRUE(m_manager->GetLink().IsDisabled());
        // The count stays at 0, so the link was disabled without a program running.
        EXPECT_EQ(m_manager->GetLink().GetSpawnCount(), 0);
        m_manager.reset();
        close(m_listener);
        // Marks the descriptor as closed, so that TearDown doesn't close the number again.
        m_listener = -1;
        // The file of a socket outlives its descriptor, and bind would fail on the existing path
        // in the next round.
        unlink(Net::RemoteDLManager::GetPipePath().c_str());
    }
}

// Without a downloader path, as the application runs, the link is disabled: a torrent fails on
// the next pass of the job driver and nothing else happens.
TEST(DownloaderLinkDisabledTest, AddTorrentFailsAtOnce)
{
    Net::AsyncJobDriver jobs;
    // Two drivers, to tell apart what goes where: events come out of the first, and the link
    // itself would be stepped by the second.
    Net::AsyncJobDriver services;
    Net::DownloadInternal::Setup setup;
    setup.jobDriver = &jobs;
    setup.serviceDriver = &services;
    setup.productTag = "AFL2";
    Net::DownloadInternal download(setup);
    Heard heard;
    ASSERT_NE(download.GetTorrentDownloadManager(), nullptr);
    EXPECT_TRUE(download.GetTorrentDownloadManager()->GetLink().IsDisabled());
    // A disabled link has nothing to poll, so its manager is not put on the service driver.
    EXPECT_FALSE(services.HasJob(download.GetTorrentDownloadManager()));

    download.AddTorrent("/data/patches/p.torrent", "p");
    // Neither call may make an event or fail while the link is disabled.
    download.SetTrafficDisallowed(true);
    download.ReportCallTime("A", 5000);
    EXPECT_TRUE(heard.Take().empty());
    jobs.Step(false);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"complete p failed "});
    // The torrent was refused at the start and never listed, so nothing is left behind after its
    // event.
    EXPECT_TRUE(download.GetTorrentDownloadManager()->GetEntries().empty());
    Net::DownloaderSettings settings;
    EXPECT_FALSE(download.GetDownloaderSettings(settings));
}
}  // namespace

// The real start of the downloader program: the fake downloader built with the tests serves
// the socket in the user folder (found from XDG_DATA_HOME, as the game finds it) and answers
// as its script says. The link's clock stands still, so only the program's start takes time.
class DownloaderProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Net::NetworkClock::Install(&m_clock);
        // Set before Setup, which finds the user folder through it. The program that is started
        // inherits the same environment and so looks for the socket in the same place.
        setenv("XDG_DATA_HOME", m_folder.Path().c_str(), 1);
        setenv("AFL2_FAKE_DOWNLOADER_LOG", m_folder.File("log").c_str(), 1);
        // A script variable from the surrounding environment would change what the fake answers.
        unsetenv("AFL2_FAKE_DOWNLOADER_SCRIPT");
        ASSERT_TRUE(Plat::File::Setup("AFL2"));
    }
    void TearDown() override
    {
        // Read before the manager is destroyed, because the link that knows the ID goes with it.
        // Without a manager, -1 stands for no program.
        const pid_t program = m_manager != nullptr ? m_manager->GetLink().GetProcessID() : -1;
        m_manager.reset();
        // Needed because waitpid takes 0 and -1 as a group or any child, and would then wait for
        // something else.
        if (program > 0)
        {
            int status = 0;
            waitpid(program, &status, 0);  // -1 when the link reaped it already
        }
        unsetenv("XDG_DATA_HOME");
        unsetenv("AFL2_FAKE_DOWNLOADER_LOG");
        unsetenv("AFL2_FAKE_DOWNLOADER_SCRIPT");
        Plat::File::Shutdown();
        Net::NetworkClock::Install(nullptr);
    }

    void Start()
    {
        m_manager = std::make_unique<Manager>(base::Utf8ToUtf16(AFL2_FAKE_DOWNLOADER), "AFL2",
                                              u"AFL2 Test", 7, &m_jobs);
    }

    // Steps the job until `done` holds, for at most 20 s of real time.
    template <typename Condition>
    bool StepUntil(Condition done)
    {
        // 4000 passes of 5 ms make the 20 s. The condition is tested before each pass, so one that
        // already holds costs no time.
        for (int i = 0; i < 4000 && !done(); ++i)
        {
            m_manager->Process();
            // Process works the link, and this step delivers the events it queued. Conditions on
            // the event log need both.
            m_jobs.Step(false);
            usleep(5000);
        }
        // Asked once more, so that the result of the last pass still counts.
        return done();
    }

    SteppedClock m_clock;
    testsupport::TempFolder m_folder;
    Net::AsyncJobDriver m_jobs;
    std::unique_ptr<Manager> m_manager;
    Heard m_heard;
};

TEST_F(DownloaderProgramTest, StartsTheProgramAndFollowsItsReports)
{
    // In each line the text before the tab is the start of a message and the text after it is the
    // answer. $MSG becomes the received message, which makes the ack match its request.
    m_folder.Write("script",
                   "game AFL2 started\tdlmanager version 2 peertraffic 1 uploadlimit "
                   "250 seedratio 3\n"
                   "torrent \tack $MSG\n"
                   "all getstatus\tall status patch1 1 finished 4096 4096 a b c\n");
    // Has to be set before Start, since the program gets its environment when it is started.
    setenv("AFL2_FAKE_DOWNLOADER_SCRIPT", m_folder.File("script").c_str(), 1);
    Start();
    EXPECT_EQ(m_manager->GetLink().GetSpawnCount(), 1);
    EXPECT_GT(m_manager->GetLink().GetProcessID(), 0);
    ASSERT_TRUE(StepUntil([&] { return !m_heard.log.empty(); }));
    EXPECT_EQ(m_heard.Take(), std::vector<std::string>{"variables ok 1 250 3"});

    // The whole chain runs from here: the add is acknowledged, the link asks for the status of
    // all, and the answer with 4096 of 4096 bytes completes the download.
    m_manager->AddDownload("/data/patches/patch1.torrent", "patch1");
    ASSERT_TRUE(StepUntil([&] { return !m_heard.log.empty(); }));
    EXPECT_EQ(m_heard.Take(),
              std::vector<std::string>{"complete patch1 ok /data/patches/patch1.torrent"});
    EXPECT_EQ(m_manager->GetLink().GetSpawnCount(), 1);
    EXPECT_FALSE(m_manager->GetLink().IsDisabled());

    // Closing the link ends the program (the link may have reaped it already).
    const pid_t program = m_manager->GetLink().GetProcessID();
    m_manager.reset();
    int status = 0;
    // Waits for the program to end, so that its log is complete before it is read.
    waitpid(program, &status, 0);
    const std::string log = testsupport::ReadFile(m_folder.File("log"));
    const std::string expected =
        "arg AFL2 Test\n"
        "game AFL2 started " +
        std::to_string(getpid()) +
        " 7 allowtraffic\n"
        "torrent \"patch1\" add \"patch1\" AFL2 patch \"/data/patches/\"\n"
        "all getstatus\n";
    // Only the beginning is compared, because the number of later status requests depends on how
    // many passes the test needed.
    EXPECT_EQ(log.substr(0, expected.size()), expected);
    // The last line is exactly six characters with its line break, and it shows that the program
    // ended by itself after the link was closed.
    EXPECT_EQ(log.substr(log.size() - 6), "end 0\n");
}

// A program that never serves the socket: after 5 s the link gives up and fails what it knows.
TEST_F(DownloaderProgramTest, GivesUpOnAProgramThatNeverServes)
{
    Start();  // without a script the fake ends at once
    ASSERT_EQ(m_manager->GetLink().GetSpawnCount(), 1);
    // Inserted directly, so that there is an entry to fail although no connection was ever made.
    m_manager->InsertEntryForTests("patch1", "/data/patches/patch1.torrent", Manager::kEntryAdded);
    // The clock stands still, so no number of passes can reach the deadline and the link must keep
    // trying.
    for (int i = 0; i < 10; ++i)
    {
        m_manager->Process();
    }
    EXPECT_FALSE(m_manager->GetLink().IsDisabled());
    m_clock.Advance(6000);
    m_manager->Process();
    EXPECT_TRUE(m_manager->GetLink().IsDisabled());
    EXPECT_EQ(m_heard.Take(),
              std::vector<std::string>{"complete patch1 failed /data/patches/patch1.torrent"});
    // Giving up is final: the link doesn't start the program a second time.
    EXPECT_EQ(m_manager->GetLink().GetSpawnCount(), 1);
}

// The network manager built with a downloader path steps the link on its service driver; the
// download interface reaches it.
TEST_F(DownloaderProgramTest, TheNetworkManagerStepsTheLink)
{
    // The version answer names only the peer traffic, so the first event below is partial, with -1
    // for both limits.
    m_folder.Write("script",
                   "game AFL2 started\tdlmanager version 2 peertraffic 0\n"
                   "torrent \tack $MSG\n"
                   "all getstatus\tall status p 1 seeding 10 10 a b c\n");
    setenv("AFL2_FAKE_DOWNLOADER_SCRIPT", m_folder.File("script").c_str(), 1);
    Net::NetworkManager* network = Net::NetworkManager::Create(
        "AFL2", u"AFL2 Test", 7, base::Utf8ToUtf16(AFL2_FAKE_DOWNLOADER), nullptr, 0, nullptr);
    ASSERT_NE(network, nullptr);
    Net::DownloadInterface* download = network->GetDownloadInterface();
    ASSERT_NE(download, nullptr);
    // Counts all events since the log was last taken. The log is not emptied between the two
    // waits, so the second asks for 2 and not for 1 more.
    const auto updateUntil = [&](size_t events)
    {
        for (int i = 0; i < 4000 && m_heard.log.size() < events; ++i)
        {
            // The manager's update is the only thing stepped here. It has to work the link and
            // deliver the events.
            network->Update();
            usleep(5000);
        }
        return m_heard.log.size() >= events;
    };
    ASSERT_TRUE(updateUntil(1));
    download->AddTorrent("/data/patches/p.torrent", "p");
    ASSERT_TRUE(updateUntil(2));
    EXPECT_EQ(m_heard.Take(), (std::vector<std::string>{"variables partial 0 -1 -1",
                                                        "complete p ok /data/patches/p.torrent"}));
    Net::DownloaderSettings settings;
    EXPECT_TRUE(download->GetDownloaderSettings(settings));
    // The interface has no access to the process ID, so the test goes through the implementing
    // class.
    const auto* internal = dynamic_cast<Net::DownloadInternal*>(download);
    ASSERT_NE(internal, nullptr);
    // Fetched before Destroy takes the link away. TearDown knows nothing of this program, because
    // the fixture's own manager was never made.
    const pid_t program = internal->GetTorrentDownloadManager()->GetLink().GetProcessID();
    // Must come before the wait: the program ends when its link is closed, and waitpid would block
    // while it still runs.
    Net::NetworkManager::Destroy();
    int status = 0;
    waitpid(program, &status, 0);
}

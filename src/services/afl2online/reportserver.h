#pragma once

// The service's HTTP side: the statistics reports of the program, under "/reports/", served by
// cpp-httplib on threads of its own in the service's process. Every answer is in header
// fields, with status 200 (docs/formats/afl2online.md, "The HTTP side"):
//
//   GET /reports/get_schema_id.php?name=N&version=V&crc=C   schema-id: the id, 0 if unknown
//   PUT /reports/post_schema.php?name=N&version=V&crc=C     schema-id: the id (body: schema)
//   PUT /reports/post_report.php?schemaID=S                 completed: 1 (body: record)
//   GET /reports/get_statslevel.php?name=N                  statslevel: the level, 0 if unknown
//
// A request that fails is answered with "Failure-Code" alone (ReportFailure). Beside them
// the news feed, a file served as it is:
//
//   GET /news/rss.xml                                       the feed file (SetNewsFeedFile)
//
// with 404 when there is none, and files: GET /files/NAME answers the file NAME (a plain name)
// of the folder ServeFiles names, whole (200) or from the byte a "Range: bytes=N-" names (206
// with Content-Range), with "Accept-Ranges: bytes"; 404 for anything else. Other paths are
// answered 404.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "services/afl2online/clock.h"
#include "services/afl2online/onlinedatabase.h"
#include "services/afl2online/seedfile.h"

namespace httplib
{
class ContentReader;
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace Afl2Online
{
// The "Failure-Code" of a request that failed.
enum class ReportFailure : int
{
    BadQuery = 1,       // a query value missing, given twice or not of its form
    UnknownSchema = 2,  // no schema of that id
    SchemaUnreadable = 3,
    SchemaMismatch = 4,  // the schema's name or version is not the query's, or its CRC-32
    RecordUnreadable = 5,
    BodyTooLarge = 6,  // over 1 MiB
    StorageFailed = 7,
};

class ReportServer
{
public:
    // `databaseMutex` guards `database`: the server holds it for every use of the database, as
    // its owner does for its own. `seed` (the statistics levels) and `clock` are only read.
    ReportServer(OnlineDatabase& database, std::mutex& databaseMutex, const Seed& seed,
                 const Clock& clock);
    ~ReportServer();
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    // The file GET /news/rss.xml answers with (empty: none), read at each request. Set before
    // Start.
    void SetNewsFeedFile(std::string path) { m_newsFeedFile = std::move(path); }
    // Serves the files of `folder` under "/files/" from the next Start; with `cutAfterBytes`
    // each transfer closes its connection after that many body bytes (a test switch).
    void ServeFiles(std::string folder, std::optional<uint64_t> cutAfterBytes);
    // Binds `address` (host order) and `port` (0: a free one) and serves from then on; false
    // with `error` when it cannot bind.
    bool Start(uint32_t address, uint16_t port, std::string& error);
    // The bound port; 0 while not serving.
    uint16_t GetPort() const { return m_port; }
    // Stops accepting and waits for the requests being served. The caller must not hold the
    // database's mutex.
    void Stop();

private:
    void Route();
    // The uploads, whose bodies come through a content reader.
    void PostSchema(const httplib::Request& request, httplib::Response& response,
                    const httplib::ContentReader& reader);
    void PostReport(const httplib::Request& request, httplib::Response& response,
                    const httplib::ContentReader& reader);
    void ServeFile(const httplib::Request& request, httplib::Response& response);

    OnlineDatabase& m_database;
    std::mutex& m_databaseMutex;
    const Seed& m_seed;
    const Clock& m_clock;
    std::string m_newsFeedFile;  // only read while serving
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;  // runs the server's accept loop; its pool serves the requests
    std::atomic<bool> m_loopEnded{false};
    uint16_t m_port = 0;
    std::string m_filesFolder;  // empty: no files are served
    std::optional<uint64_t> m_cutAfterBytes;
};
}  // namespace Afl2Online

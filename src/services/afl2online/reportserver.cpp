#include "services/afl2online/reportserver.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>

#include "engine/base/crc.h"
#include "services/afl2online/reportstore.h"
#include "services/afl2online/statsreportreader.h"

namespace Afl2Online
{
namespace
{
// Paths are patterns to cpp-httplib: the dots are escaped.
constexpr const char* kGetSchemaId = R"(/reports/get_schema_id\.php)";
constexpr const char* kPostSchema = R"(/reports/post_schema\.php)";
constexpr const char* kPostReport = R"(/reports/post_report\.php)";
constexpr const char* kGetStatsLevel = R"(/reports/get_statslevel\.php)";
constexpr const char* kNewsFeed = R"(/news/rss\.xml)";
// The news feed served, at most; a larger file is not served.
constexpr uintmax_t kMaxNewsFeedBytes = uintmax_t{1024} * 1024;
// cpp-httplib has decoded the path: a name with a "/" in it does not match.
constexpr const char* kGetFile = R"(/files/([^/]+))";
// The pieces a file goes out in.
constexpr size_t kFilePieceBytes = 65536;

// Threads serving requests at once; a request waits for the database's mutex anyway.
constexpr size_t kServingThreads = 4;
// An idle kept-alive connection holds a serving thread this long.
constexpr time_t kKeepAliveSeconds = 2;

void Fail(httplib::Response& response, ReportFailure failure)
{
    response.status = 200;
    response.set_header("Failure-Code", std::to_string(static_cast<int>(failure)));
}

void Answer(httplib::Response& response, const char* field, uint64_t value)
{
    response.status = 200;
    response.set_header(field, std::to_string(value));
}

// The whole file at `path` when it is a readable regular file of at most kMaxNewsFeedBytes.
bool ReadNewsFeed(const std::string& path, std::string& text)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
    {
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
    {
        return false;
    }
    if (size > kMaxNewsFeedBytes)
    {
        std::fprintf(stderr, "ONLINE -- the news feed %s is not served (over 1 MiB)\n",
                     path.c_str());
        return false;
    }
    // Read no further than the limit, whatever the file grew to since.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    char piece[4096];
    text.clear();
    while (in.read(piece, sizeof(piece)) || in.gcount() > 0)
    {
        text.append(piece, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxNewsFeedBytes)
        {
            return false;
        }
    }
    return !in.bad();
}

// A query value given exactly once (cpp-httplib has decoded it).
std::optional<std::string> QueryValue(const httplib::Request& request, const char* key)
{
    if (request.get_param_value_count(key) != 1)
    {
        return std::nullopt;
    }
    return request.get_param_value(key);
}

// A decimal number of 32 bits, digits only.
std::optional<uint32_t> QueryNumber(const httplib::Request& request, const char* key)
{
    const std::optional<std::string> text = QueryValue(request, key);
    uint32_t value = 0;
    if (!text || text->empty() || (*text)[0] < '0' || (*text)[0] > '9')
    {
        return std::nullopt;
    }
    const char* end = text->data() + text->size();
    const auto [stop, problem] = std::from_chars(text->data(), end, value);
    if (problem != std::errc() || stop != end)
    {
        return std::nullopt;
    }
    return value;
}

// A name of 1 to 128 bytes.
std::optional<std::string> QueryName(const httplib::Request& request)
{
    std::optional<std::string> name = QueryValue(request, "name");
    if (!name || name->empty() || name->size() > kMaxReportNameBytes)
    {
        return std::nullopt;
    }
    return name;
}

struct SchemaQuery
{
    std::string name;
    uint32_t version = 0;
    uint32_t crc = 0;
};

std::optional<SchemaQuery> ReadSchemaQuery(const httplib::Request& request)
{
    std::optional<std::string> name = QueryName(request);
    const std::optional<uint32_t> version = QueryNumber(request, "version");
    const std::optional<uint32_t> crc = QueryNumber(request, "crc");
    if (!name || !version || !crc)
    {
        return std::nullopt;
    }
    return SchemaQuery{std::move(*name), *version, *crc};
}

std::span<const uint8_t> Bytes(const std::string& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

enum class BodyRead
{
    Read,
    TooLarge,
    Parts,   // a multipart form: not one schema or record
    Broken,  // the transfer broke off or was not of its form: cpp-httplib's status stays
};

// The whole body of an upload, at most 1 MiB, as it came (decoded from its transfer encoding).
// It is taken through a content reader, so that no content type makes cpp-httplib parse it as
// a form and no compression or chunking takes it past the limit. What comes past the limit is
// read and dropped, keeping the connection in step; a body announced larger is skipped by
// cpp-httplib (status 413).
BodyRead ReadUpload(const httplib::Request& request, const httplib::ContentReader& reader,
                    const httplib::Response& response, std::string& body)
{
    if (request.is_multipart_form_data())
    {
        // Read past, part by part.
        const bool read = reader([](const httplib::MultipartFormData&) { return true; },
                                 [](const char*, size_t) { return true; });
        return read ? BodyRead::Parts : BodyRead::Broken;
    }
    bool tooLarge = false;
    const bool read = reader(
        [&](const char* data, size_t length)
        {
            if (tooLarge || length > kMaxReportBodyBytes - body.size())
            {
                tooLarge = true;
                body.clear();
            }
            else
            {
                body.append(data, length);
            }
            return true;
        });
    if (tooLarge || response.status == 413)
    {
        return BodyRead::TooLarge;
    }
    return read ? BodyRead::Read : BodyRead::Broken;
}
}  // namespace

ReportServer::ReportServer(OnlineDatabase& database, std::mutex& databaseMutex, const Seed& seed,
                           const Clock& clock)
    : m_database(database), m_databaseMutex(databaseMutex), m_seed(seed), m_clock(clock)
{
}

ReportServer::~ReportServer()
{
    Stop();
}

bool ReportServer::Start(uint32_t address, uint16_t port, std::string& error)
{
    Stop();
    m_server = std::make_unique<httplib::Server>();
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    // As the TCP listener: the address may be taken again at once, but a port another service
    // holds is not shared with it (cpp-httplib's default would share it, SO_REUSEPORT).
    m_server->set_socket_options(
        [](int socket)
        {
            const int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
    // A body announced larger is skipped unread (ReadUpload).
    m_server->set_payload_max_length(kMaxReportBodyBytes);
    Route();
    in_addr host{};
    host.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &host, text, sizeof(text));
    const int bound = port == 0                            ? m_server->bind_to_any_port(text)
                      : m_server->bind_to_port(text, port) ? port
                                                           : -1;
    if (bound <= 0 || bound > 65535)
    {
        error = std::string("cannot listen for HTTP on ") + text + ":" + std::to_string(port);
        m_server.reset();
        return false;
    }
    m_port = static_cast<uint16_t>(bound);
    // The socket listens already: connections made before the loop runs wait in its backlog.
    m_loopEnded = false;
    m_thread = std::thread(
        [this, server = m_server.get()]
        {
            server->listen_after_bind();
            m_loopEnded = true;
        });
    // cpp-httplib's stop only ends a loop that runs: a Stop right after this would otherwise
    // leave the loop waiting in accept for ever.
    while (!m_server->is_running() && !m_loopEnded)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!m_server->is_running())
    {
        error = "the HTTP side stopped at its start";
        Stop();
        return false;
    }
    return true;
}

void ReportServer::Stop()
{
    if (m_server)
    {
        m_server->stop();
    }
    if (m_thread.joinable())
    {
        m_thread.join();
    }
    m_server.reset();
    m_port = 0;
}

void ReportServer::Route()
{
    // Each handler reads its body and query first, then holds the database's mutex only for
    // the store's statements.
    m_server->Get(
        kGetSchemaId,
        [this](const httplib::Request& request, httplib::Response& response)
        {
            const std::optional<SchemaQuery> query = ReadSchemaQuery(request);
            if (!query)
            {
                return Fail(response, ReportFailure::BadQuery);
            }
            std::optional<uint32_t> id;
            {
                std::lock_guard<std::mutex> lock(m_databaseMutex);
                id = ReportStore(m_database).FindSchema(query->name, query->version, query->crc);
            }
            if (!id)
            {
                return Fail(response, ReportFailure::StorageFailed);
            }
            Answer(response, "schema-id", *id);
        });

    m_server->Put(kPostSchema, [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader)
                  { PostSchema(request, response, reader); });
    m_server->Put(kPostReport, [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader)
                  { PostReport(request, response, reader); });

    m_server->Get(kGetStatsLevel,
                  [this](const httplib::Request& request, httplib::Response& response)
                  {
                      const std::optional<std::string> name = QueryName(request);
                      if (!name)
                      {
                          return Fail(response, ReportFailure::BadQuery);
                      }
                      const auto found = m_seed.statsLevels.find(*name);
                      Answer(response, "statslevel",
                             found == m_seed.statsLevels.end() ? 0 : found->second);
                  });

    m_server->Get(kNewsFeed,
                  [this](const httplib::Request&, httplib::Response& response)
                  {
                      std::string feed;
                      if (!ReadNewsFeed(m_newsFeedFile, feed))
                      {
                          response.status = 404;
                          return;
                      }
                      response.status = 200;
                      response.set_content(feed, "application/rss+xml");
                  });
    m_server->Get(kGetFile, [this](const httplib::Request& request, httplib::Response& response)
                  { ServeFile(request, response); });
}

void ReportServer::ServeFiles(std::string folder, std::optional<uint64_t> cutAfterBytes)
{
    m_filesFolder = std::move(folder);
    m_cutAfterBytes = cutAfterBytes;
}

void ReportServer::ServeFile(const httplib::Request& request, httplib::Response& response)
{
    const std::string name = request.matches.size() > 1 ? request.matches[1].str() : "";
    std::error_code problem;
    const std::filesystem::path path = std::filesystem::path(m_filesFolder) / name;
    if (m_filesFolder.empty() || name.empty() || name == "." || name == ".." ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos ||
        !std::filesystem::is_regular_file(path, problem))
    {
        response.status = 404;
        return;
    }
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    const uintmax_t size = std::filesystem::file_size(path, problem);
    if (!*file || problem)
    {
        response.status = 404;
        return;
    }
    response.set_header("Accept-Ranges", "bytes");
    for (const auto& [first, last] : request.ranges)
    {
        if (first >= 0 && static_cast<uintmax_t>(first) >= size)
        {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }
    // cpp-httplib answers a "Range" itself (206 and Content-Range) and asks the provider for the
    // bytes from the range's start.
    auto sent = std::make_shared<uint64_t>(0);
    response.set_content_provider(
        static_cast<size_t>(size), "application/octet-stream",
        [file, sent, cut = m_cutAfterBytes](size_t offset, size_t length, httplib::DataSink& sink)
        {
            size_t piece = std::min(length, kFilePieceBytes);
            if (cut)
            {
                if (*sent >= *cut)
                {
                    return false;  // the test switch: the connection closes here
                }
                piece = static_cast<size_t>(std::min<uint64_t>(piece, *cut - *sent));
            }
            std::string bytes(piece, '\0');
            file->clear();
            file->seekg(static_cast<std::streamoff>(offset));
            if (!file->read(bytes.data(), static_cast<std::streamsize>(piece)))
            {
                return false;
            }
            *sent += piece;
            return sink.write(bytes.data(), bytes.size());
        });
}

void ReportServer::PostSchema(const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader)
{
    std::string body;
    const BodyRead read = ReadUpload(request, reader, response, body);
    if (read == BodyRead::Broken)
    {
        return;
    }
    const std::optional<SchemaQuery> query = ReadSchemaQuery(request);
    if (!query)
    {
        return Fail(response, ReportFailure::BadQuery);
    }
    if (read == BodyRead::TooLarge)
    {
        return Fail(response, ReportFailure::BodyTooLarge);
    }
    ReportSchema schema;
    if (read == BodyRead::Parts || !ReadReportSchema(Bytes(body), schema))
    {
        return Fail(response, ReportFailure::SchemaUnreadable);
    }
    if (schema.name != query->name || schema.version != query->version ||
        CRC32Update(0, body.data(), body.size()) != query->crc)
    {
        return Fail(response, ReportFailure::SchemaMismatch);
    }
    std::optional<uint32_t> id;
    {
        std::lock_guard<std::mutex> lock(m_databaseMutex);
        id = ReportStore(m_database).AddSchema(query->name, query->version, query->crc, body);
    }
    if (!id)
    {
        return Fail(response, ReportFailure::StorageFailed);
    }
    Answer(response, "schema-id", *id);
}

void ReportServer::PostReport(const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader)
{
    std::string body;
    const BodyRead read = ReadUpload(request, reader, response, body);
    if (read == BodyRead::Broken)
    {
        return;
    }
    const std::optional<uint32_t> schemaId = QueryNumber(request, "schemaID");
    if (!schemaId)
    {
        return Fail(response, ReportFailure::BadQuery);
    }
    if (read == BodyRead::TooLarge)
    {
        return Fail(response, ReportFailure::BodyTooLarge);
    }
    std::string schemaBytes;
    bool failed = false;
    bool found = false;
    if (*schemaId != 0)
    {
        std::lock_guard<std::mutex> lock(m_databaseMutex);
        found = ReportStore(m_database).ReadSchema(*schemaId, schemaBytes, failed);
    }
    if (!found)
    {
        return Fail(response, failed ? ReportFailure::StorageFailed : ReportFailure::UnknownSchema);
    }
    ReportSchema schema;
    ReportRecord record;
    if (!ReadReportSchema(Bytes(schemaBytes), schema))
    {
        // Only schemas that read are stored: the database was changed under us.
        return Fail(response, ReportFailure::StorageFailed);
    }
    if (read == BodyRead::Parts || !ReadReportRecord(schema, Bytes(body), record))
    {
        return Fail(response, ReportFailure::RecordUnreadable);
    }
    std::optional<int64_t> report;
    {
        std::lock_guard<std::mutex> lock(m_databaseMutex);
        report = ReportStore(m_database).AddReport(*schemaId, schema, record, m_clock.NowSeconds());
    }
    if (!report)
    {
        return Fail(response, ReportFailure::StorageFailed);
    }
    std::fprintf(stderr, "ONLINE -- report %lld of schema %u stored (%zu rows)\n",
                 static_cast<long long>(*report), *schemaId, record.rows.size());
    Answer(response, "completed", 1);
}
}  // namespace Afl2Online

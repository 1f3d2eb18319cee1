#include "server.h"

#include "http_server.h"
#include "http_util.h"
#include "routes.h"
#include "services.h"

#include <QDir>
#include <QJsonObject>

#include <httplib.h>

#include <stdexcept>

namespace localcloud {

namespace {

constexpr size_t kMaxBodyBytes = size_t(2) << 30;
constexpr size_t kKeepAliveRequests = 10000;

QString requireDir(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        throw std::runtime_error("cannot create the folder " + path.toStdString());
    return QDir(path).absolutePath();
}

ServerOptions normalised(ServerOptions options)
{
    options.dataDir = requireDir(options.dataDir);
    if (!options.musicDir.isEmpty())
        options.musicDir = requireDir(options.musicDir);
    return options;
}

void seedAccount(Services &s)
{
    if (s.options.seedEmail.isEmpty())
        return;
    // An unchanged seed keeps its sign-ins across restarts; a changed password ends them.
    if (!s.accounts.find(s.options.seedEmail))
        s.accounts.create(s.options.seedEmail, s.options.seedPassword);
    else if (!s.accounts.checkPassword(s.options.seedEmail, s.options.seedPassword))
        s.accounts.setPassword(s.options.seedEmail, s.options.seedPassword);
}

// The update dialog's "download page".
void downloadPage(Services &s, const httplib::Request &, httplib::Response &res)
{
    const QString html = QStringLiteral("<!DOCTYPE html><html lang=\"zh\"><head><meta charset=\"utf-8\"><title>Lumora音乐 下载</title>"
                                        "</head><body><h1>Lumora音乐</h1><p>最新版本：%1</p></body></html>")
                             .arg(s.versions.get().name.toHtmlEscaped());
    res.set_content(html.toStdString(), "text/html; charset=utf-8");
}

void installFallbacks(httplib::Server &http)
{
    // Requests no route took (unknown paths, wrong methods) and HTTP-level failures get a JSON body.
    http.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty())
            return;
        const QString what = res.status == 404 ? QStringLiteral("No such path: ") + QString::fromStdString(req.path)
                                               : QStringLiteral("The request failed with HTTP status %1").arg(res.status);
        sendDriveError(res, res.status, res.status == 404 ? QStringLiteral("NotFound") : QStringLiteral("BadRequest"), what);
    });
    http.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        sendDriveError(res, 500, QStringLiteral("InternalError"), QStringLiteral("internal error"));
    });
}

} // namespace

Services::Services(const ServerOptions &opts)
    : options(normalised(opts)),
      accounts(options.dataDir + "/accounts.json"),
      qr(options.autoApprove, std::chrono::seconds(options.qrLifetimeSec)),
      driveTokens(options.dataDir + "/drive-tokens.json", options.driveTokenLifetimeSec),
      drives(options.dataDir + "/drives", options.musicDir),
      signer(options.dataDir + "/url-key"),
      versions({options.versionCode, options.minVersionCode, options.versionName}),
      capacityBytes(options.capacityBytes)
{
    seedAccount(*this);
}

Server::Server(ServerOptions options) : m_options(std::move(options)) {}

Server::~Server()
{
    stop();
}

quint16 Server::start()
{
    if (m_http)
        return m_port;
    m_services = std::make_unique<Services>(m_options);
    auto http = std::make_unique<HttpServer>();
    const int threads = m_options.threads;
    http->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http->set_payload_max_length(kMaxBodyBytes);
    http->set_keep_alive_max_count(kKeepAliveRequests);
    http->set_tcp_nodelay(true);   // replies go out in two writes; without this each waits for a delayed ACK
    installFallbacks(*http);
    m_services->faults.install(*http);
    addAccountRoutes(*http, *m_services);
    addDriveAuthRoutes(*http, *m_services);
    addDriveRoutes(*http, *m_services);
    addTransferRoutes(*http, *m_services);
    addDevRoutes(*http, *m_services);
    Services &s = *m_services;
    http->Get("/download", [&s](const httplib::Request &req, httplib::Response &res) { downloadPage(s, req, res); });

    const std::string host = m_options.host.toStdString();
    const int port = m_options.port == 0 ? http->bind_to_any_port(host) : (http->bind_to_port(host, m_options.port) ? m_options.port : -1);
    if (port <= 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(m_options.port));
    m_port = quint16(port);
    m_http = std::move(http);
    m_thread = std::thread([server = m_http.get()] { server->listen_after_bind(); });
    // A stop() before the accept loop has started would be lost, so wait until it runs.
    while (!m_http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void Server::stop()
{
    if (!m_http)
        return;
    m_services->qr.shutdown();
    m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_http.reset();
    m_services.reset();
}

QString Server::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_options.host).arg(m_port);
}

} // namespace localcloud

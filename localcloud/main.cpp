// lumora-localcloud: runs the local account server and drive until SIGINT or SIGTERM.
#include "generated_library.h"
#include "server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

struct IntOption
{
    const char *name;
    int *target;
    int minimum;
};

localcloud::ServerOptions parseOptions(const QCoreApplication &app, std::optional<localcloud::GeneratedLibrary> &generate)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local account server and cloud drive for Lumora音乐."));
    parser.addHelpOption();
    parser.addOptions({
        {"host", "Address to listen on (default 127.0.0.1).", "ADDRESS"},
        {"port", "Port to listen on; 0 picks a free one (default 8787).", "N"},
        {"data", "Folder for accounts, tokens and drives.", "DIR"},
        {"music", "Folder shown in every drive as Lumora音乐/音乐库.", "DIR"},
        {"generate", "Fill the music folder (default DATA/generated-music) with SONGS empty songs in FOLDERS "
                     "folders (default SONGS/20), once.", "SONGS[:FOLDERS]"},
        {"page-size", "Listing page size when a request sends no limit (default 50).", "N"},
        {"auto-approve", "QR codes get scanned and confirmed on their own."},
        {"seed-account", "Create this account at start (or reset its password).", "EMAIL:PASSWORD"},
        {"version-code", "Desktop version code reported by /status (default 2).", "N"},
        {"min-version-code", "Lowest desktop version still accepted (default 2).", "N"},
        {"version-name", "Desktop version name reported by /status.", "TEXT"},
        {"capacity", "Drive capacity in bytes; uploads beyond it are refused (default unlimited).", "BYTES"},
        {"qr-lifetime", "Seconds a QR code stays valid (default 180).", "N"},
        {"token-lifetime", "Seconds a drive access token stays valid (default 7200).", "N"},
    });
    parser.process(app);
    localcloud::GeneratedLibrary generated;

    localcloud::ServerOptions options;
    const auto number = [&parser](const char *name, qint64 fallback, qint64 minimum) {
        if (!parser.isSet(name))
            return fallback;
        bool ok = false;
        const qint64 value = parser.value(name).toLongLong(&ok);
        if (!ok || value < minimum) {
            std::fprintf(stderr, "--%s needs a number of at least %lld\n", name, static_cast<long long>(minimum));
            std::exit(2);
        }
        return value;
    };
    options.host = parser.isSet("host") ? parser.value("host") : options.host;
    options.port = quint16(std::min<qint64>(number("port", options.port, 0), 65535));
    options.dataDir = parser.isSet("data")
        ? parser.value("data")
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/lumora-localcloud";
    options.musicDir = parser.value("music");
    if (parser.isSet("generate")) {
        const QStringList numbers = parser.value("generate").split(':');
        bool songsOk = false;
        bool foldersOk = numbers.size() == 1;
        generated.songs = numbers.first().toInt(&songsOk);
        generated.folders = numbers.size() > 1 ? numbers.at(1).toInt(&foldersOk) : generated.songs / 20;
        if (!songsOk || !foldersOk || numbers.size() > 2 || generated.songs < 1 || generated.folders < 2) {
            std::fprintf(stderr, "--generate needs SONGS or SONGS:FOLDERS, at least one song and two folders\n");
            std::exit(2);
        }
        if (options.musicDir.isEmpty())
            options.musicDir = options.dataDir + "/generated-music";
    }
    options.pageSize = int(std::min<qint64>(number("page-size", options.pageSize, 1), 100));
    options.autoApprove = parser.isSet("auto-approve");
    options.versionCode = int(number("version-code", options.versionCode, 0));
    options.minVersionCode = int(number("min-version-code", options.minVersionCode, 0));
    options.versionName = parser.isSet("version-name") ? parser.value("version-name") : options.versionName;
    options.capacityBytes = number("capacity", 0, 0);
    options.qrLifetimeSec = int(number("qr-lifetime", options.qrLifetimeSec, 1));
    options.driveTokenLifetimeSec = int(number("token-lifetime", options.driveTokenLifetimeSec, 1));
    if (parser.isSet("seed-account")) {
        const QString seed = parser.value("seed-account");
        const qsizetype colon = seed.indexOf(':');
        if (colon <= 0 || colon == seed.size() - 1) {
            std::fprintf(stderr, "--seed-account needs EMAIL:PASSWORD\n");
            std::exit(2);
        }
        options.seedEmail = seed.left(colon);
        options.seedPassword = seed.mid(colon + 1);
    }
    if (parser.isSet("generate"))
        generate = generated;
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora-localcloud"));
    std::optional<localcloud::GeneratedLibrary> generate;
    const localcloud::ServerOptions options = parseOptions(app, generate);

    // Block the stop signals before any worker thread starts, then wait for one on this thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    localcloud::Server server(options);
    try {
        if (generate)
            generate->writeTo(options.musicDir);
        server.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lumora-localcloud: %s\n", e.what());
        return 1;
    }
    std::printf("lumora-localcloud listening on %s (data: %s)\n", qPrintable(server.baseUrl()), qPrintable(options.dataDir));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}

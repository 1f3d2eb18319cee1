#include "null_sink_recorder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <optional>

NullSinkRecorder::~NullSinkRecorder()
{
    for (QProcess *process : {&m_recorder, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

QString NullSinkRecorder::serverAddress() const
{
    return QStringLiteral("unix:") + m_runtime.filePath(QStringLiteral("sock"));
}

bool NullSinkRecorder::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=%1 rate=%2 norewinds=1").arg(sinkName()).arg(Rate),
                    QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1")
                        .arg(m_runtime.filePath(QStringLiteral("sock")))});
    if (!m_server.waitForStarted(10000)) {
        qWarning() << "pulseaudio did not start:" << m_server.errorString();
        return false;
    }
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(m_runtime.filePath(QStringLiteral("sock"))) && !deadline.hasExpired())
        QThread::msleep(50);
    if (!QFile::exists(m_runtime.filePath(QStringLiteral("sock")))) {
        qWarning() << "pulseaudio did not open its socket";
        return false;
    }
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    qputenv("LUMORA_MPV_AO", "pulse");
    return true;
}

bool NullSinkRecorder::record()
{
    m_frames.clear();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    m_recorder.setProcessEnvironment(environment);
    m_recorder.start(QStringLiteral("parecord"),
                     {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(Rate),
                      QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20"),
                      QStringLiteral("-d"), sinkName() + QStringLiteral(".monitor")});
    if (!m_recorder.waitForStarted(10000))
        return false;
    // The stream is connected once the monitor delivers its first bytes (silence).
    const QDeadlineTimer deadline(30000);
    while (m_recorder.bytesAvailable() == 0 && !deadline.hasExpired())
        m_recorder.waitForReadyRead(100);
    return m_recorder.bytesAvailable() > 0;
}

void NullSinkRecorder::stopRecording()
{
    m_recorder.terminate();
    m_recorder.waitForFinished(10000);
    const QByteArray data = m_recorder.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const qint16 *>(data.constData());
    const qsizetype count = data.size() / 4;
    m_frames.resize(count);
    for (qsizetype i = 0; i < count; ++i)
        m_frames[i] = samples[2 * i];
}

qsizetype NullSinkRecorder::countBetween(double low, double high) const
{
    const double lowSample = low * 32768.0;
    const double highSample = high * 32768.0;
    return std::count_if(m_frames.cbegin(), m_frames.cend(),
                         [&](qint16 sample) { return sample >= lowSample && sample <= highSample; });
}

namespace {
// pactl's output, or nothing when it fails.
std::optional<QByteArray> pactl(const QString &server, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "pactl" << arguments << "failed:" << process.readAllStandardError();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}
} // namespace

int NullSinkRecorder::plugSink(const QString &name)
{
    const std::optional<QByteArray> id = pactl(
        serverAddress(), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                          QStringLiteral("sink_name=%1").arg(name), QStringLiteral("rate=%1").arg(Rate)});
    bool ok = false;
    const int module = id ? id->trimmed().toInt(&ok) : -1;
    return ok ? module : -1;
}

bool NullSinkRecorder::unplugSink(int id)
{
    return pactl(serverAddress(), {QStringLiteral("unload-module"), QString::number(id)}).has_value();
}

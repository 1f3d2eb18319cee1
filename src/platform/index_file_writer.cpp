#include "platform/index_file_writer.h"

#include "platform/logger.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtConcurrent>

namespace {
const Logger s_log("IndexFileWriter");
}

IndexFileWriter::IndexFileWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(Pause);
    connect(&m_pause, &QTimer::timeout, this, &IndexFileWriter::startWrite);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &IndexFileWriter::flush);
}

IndexFileWriter::~IndexFileWriter()
{
    flush();
}

void IndexFileWriter::schedule(const QJsonObject &contents)
{
    m_pending = contents;
    // Not restarted by later changes: a steady stream of changes is still written every pause.
    if (!m_pause.isActive())
        m_pause.start();
}

void IndexFileWriter::flush()
{
    m_pause.stop();
    m_writing.waitForFinished();
    if (!m_pending)
        return;
    const QJsonObject contents = *std::exchange(m_pending, std::nullopt);
    finishWrite(write(m_path, contents));
}

QCoro::Task<> IndexFileWriter::settled()
{
    QPointer self(this);
    while (self && (m_pending || m_writing.isRunning())) {
        if (!m_writing.isRunning()) {
            m_pause.stop();
            startWrite();
        }
        co_await qCoro(this, &IndexFileWriter::written);
    }
}

QString IndexFileWriter::write(const QString &path, const QJsonObject &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(contents).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("unknown error") : file.errorString();
    return {};
}

void IndexFileWriter::startWrite()
{
    // One writer at a time: the write in progress starts the next one when it lands.
    if (m_writing.isRunning() || !m_pending)
        return;
    const QJsonObject contents = *std::exchange(m_pending, std::nullopt);
    m_writing = QtConcurrent::run(&IndexFileWriter::write, m_path, contents);
    m_writing.then(this, [this](const QString &error) {
        finishWrite(error);
        if (m_pending && !m_pause.isActive())
            m_pause.start();
    });
}

void IndexFileWriter::finishWrite(const QString &error)
{
    if (!error.isEmpty())
        s_log.warning(QStringLiteral("%1 not saved: %2").arg(m_path, error));
    Q_EMIT written();
}

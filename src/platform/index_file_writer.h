#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

// Keeps a JSON object on disk without holding the UI thread: changes within a short pause
// coalesce into one write, the write runs on the thread pool, one at a time, and replaces the
// file atomically (a write cut short leaves the previous file whole). What is still pending is
// written before the application quits and when the writer is destroyed.
class IndexFileWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds Pause{500};

    explicit IndexFileWriter(QString path, QObject *parent = nullptr);
    ~IndexFileWriter() override;

    // Remembers `contents` as what the file should hold; written after the pause at the latest.
    void schedule(const QJsonObject &contents);
    // Writes what is pending now, after any write in progress, and returns once it is on disk.
    void flush();
    // The same without holding the thread: starts what is pending at once and completes once
    // the last contents are on disk.
    QCoro::Task<> settled();

    // Writes `contents` to `path` through a QSaveFile; the error text, empty on success.
    static QString write(const QString &path, const QJsonObject &contents);

Q_SIGNALS:
    // A write has landed (or failed and was logged).
    void written();

private:
    void startWrite();
    void finishWrite(const QString &error);

    QString m_path;
    QTimer m_pause;
    std::optional<QJsonObject> m_pending;
    QFuture<QString> m_writing;
};

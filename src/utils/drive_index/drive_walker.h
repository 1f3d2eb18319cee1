#pragma once

#include "utils/drive_index/drive_index_store.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

class DioException;

// Walks the music folder of the drive into the index file, in the background on the UI thread's
// event loop: a few listings at a time through the program's HTTP client, page by page, and every
// page stored by one writer thread together with the walk's queue, so a walk stopped by a restart
// or a lost connection goes on where it stood. The first walk lists every folder; later walks ask
// the drive which folders changed since the last one began and list only those whose time differs
// from the one the index listed them at. A busy drive (429), a server error or a lost connection
// pauses the walk and retries, waiting longer each time.
class DriveWalker : public QObject
{
    Q_OBJECT
public:
    // Listings in flight at once.
    static constexpr int maxListings = 3;

    // `path`: the index file (its tables made); `rootId`: the music folder.
    DriveWalker(QString path, QString rootId, QObject *parent = nullptr);
    ~DriveWalker() override;

    // Goes on with an unfinished walk, or begins the first one, or looks for changes.
    void start();
    // Looks for changes now, or right after the walk that runs.
    void rewalk();

    bool isRunning() const { return m_running; }
    // The walk that runs is the first one: the index does not yet hold the whole folder.
    bool isFirstWalk() const { return m_firstWalk; }
    qint64 foldersListed() const { return m_folders; }
    qint64 filesListed() const { return m_files; }
    // The first wait after a refused request; each further refusal doubles it (up to 30 s).
    void setFirstBackoff(int ms) { m_firstBackoffMs = ms; }

Q_SIGNALS:
    void runningChanged();
    void progressChanged();
    // A listing of the folder was asked of the drive.
    void listingRequested(const QString &folderId);
    // A folder's listing is stored whole: pages showing it may read it again.
    void folderStored(const QString &folderId);
    // Something the user should know: a folder whose listing could not be read, a refusal.
    void problem(const QString &message);

private:
    // One request of the walk and what to do with its reply; `folderId` is the folder it lists.
    struct Call
    {
        QString path;
        QJsonObject body;
        std::function<void(const QJsonObject &)> onReply;
        QString folderId;
    };

    void begin(bool firstWalk, const QString &since);
    static QString walkStart();
    void onStateLoaded(const DriveIndexStore::State &state);
    void searchChanged(const QString &since, const QString &marker);
    void onSearchPage(const QString &since, const QJsonObject &reply);
    void onRoot(const QJsonObject &reply);
    Call listCall(const WalkJob &job);
    void onListPage(WalkJob job, const QJsonObject &reply);
    void skipFolder(const QString &folderId, const QString &reason);

    void pump();
    void send(Call call);
    QCoro::Task<> request(Call call);
    void onFailure(Call call, const DioException &error);
    void backOff();
    void stop(const QString &message);
    void finishIfIdle();
    void setRunning(bool running);

    // Runs `work(QSqlDatabase &)` on the writer thread, then `then(value)` here.
    template<typename Work, typename Then>
    void write(Work work, Then then);

    QString m_path;
    QString m_rootId;
    QThreadPool m_writer;
    QList<WalkJob> m_pending;
    QList<Call> m_retries;
    QList<FolderStamp> m_stamps;
    QHash<QString, QString> m_folderNames;
    int m_inFlight = 0;
    int m_writes = 0;
    int m_backoffMs = 0;
    int m_firstBackoffMs = 1000;
    bool m_backingOff = false;
    bool m_running = false;
    bool m_firstWalk = false;
    bool m_stopped = false;
    bool m_skipped = false;
    bool m_rewalkAsked = false;
    qint64 m_folders = 0;
    qint64 m_files = 0;
};

#pragma once

#include "framework/controller.h"
#include "framework/observable.h"

#include <QCoroTask>

// Copies the playlist database into the drive's user-data folder ("push") and replaces it by the
// drive's copy ("pull"), bzip2-compressed. Lives for the rest of the run once "/sync" opened.
class SyncController : public framework::Controller
{
    Q_OBJECT
public:
    static inline const QString UserDataFileName = QStringLiteral("UserDataOfLumora.data");
    // A pulled database larger than this is refused: a small download must not fill the disk.
    static constexpr qint64 MaxDatabaseBytes = 256LL * 1024 * 1024;

    using Controller::Controller;

    framework::Observable<bool> isPushing{false};
    framework::Observable<bool> isPulling{false};

    // Each is ignored while it runs already, and refused while the other one runs: both touch
    // the database file and the drive's copy.
    void pushUserDb();
    void pullUserDb();

private:
    QCoro::Task<> push();
    QCoro::Task<> pull();
};

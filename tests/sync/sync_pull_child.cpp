// sync_pull_child: one pull of the playlist data in a process of its own, for the test that
// kills a pull midway. It runs on the settings file its argument names and the documents folder
// and services of its environment, and ends when the pull does.
#include "pages/sync/sync_controller.h"
#include "platform/settings_store.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    storage().open(argc > 1 ? QString::fromLocal8Bit(argv[1]) : SettingsStore::defaultFilePath());
    SyncController controller;
    QObject::connect(&controller.isPulling, &framework::ObservableBase::changed, &app, [&] {
        if (!controller.isPulling())
            QCoreApplication::quit();
    });
    // The stored tokens open once the credential key is found, as the splash waits for at start.
    const auto pull = [&controller] { controller.pullUserDb(); };
    if (storage().isCredentialsReady())
        pull();
    else
        QObject::connect(&storage(), &SettingsStore::credentialsReady, &app, pull, Qt::SingleShotConnection);
    return app.exec();
}

#include "app/app.h"
#include "app/main_window.h"
#include "app/single_instance_guard.h"
#include "app/window_operations.h"
#include "framework/registry.h"
#include "platform/hot_key_manager.h"
#include "platform/logger.h"
#include "platform/memory_trim.h"
#include "platform/settings_store.h"
#include "service/play_service.h"
#include "utils/common_util.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>

int main(int argc, char **argv)
{
    MemoryTrim::limitArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setQuitOnLastWindowClosed(false);

    Logger::setRootLevel(CommonUtil::isProduction() ? Logger::Warning : Logger::Fine);
    // The media engine reads numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    storage().open(SettingsStore::defaultFilePath());
    PlayService *player = framework::registry().put(new PlayService, QString(), true);

    SingleInstanceGuard guard;
    switch (guard.handOverOrListen(QApplication::arguments())) {
    case SingleInstanceGuard::Outcome::HandedOver:
        return 0;
    case SingleInstanceGuard::Outcome::HandOverFailed:
        QMessageBox::warning(nullptr, QString::fromUtf8(applicationTitle()),
                             QStringLiteral("Lumora音乐已在运行，但没有回应。请从托盘或任务栏打开它，"
                                            "或结束它后再启动。"));
        return 1;
    case SingleInstanceGuard::Outcome::Listening:
        break;
    }
    QObject::connect(&guard, &SingleInstanceGuard::argumentsReceived, &app, [] { WindowOperations::bringToFront(); });

    // Keys of an earlier registration are dropped before the engine registers its own.
    HotKeyManager::instance().unregisterAll();
    MainWindow *window = createApp();
    window->showWhenReady();
    // libmpv and the two hundred libraries it brings load after the first window, off this thread.
    QTimer::singleShot(0, player, &PlayService::initInBackground);
    const int rc = QApplication::exec();
    storage().flush();
    delete window;
    return rc;
}

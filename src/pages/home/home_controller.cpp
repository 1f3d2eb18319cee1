#include "pages/home/home_controller.h"

#include "app/window_operations.h"
#include "components/collection_operate_components.h"
#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "pages/home/home_tray.h"
#include "platform/console.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db_util.h"
#include "utils/dio/dio_hooks.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/mpris/mpris_service.h"
#include "pages/auth/public_request.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>

namespace {
const Logger s_log("HomeController");

// Tells the server the sign-in ends; the stored token goes whatever the answer. Owns nothing of
// the home window, which is gone by the time the answer arrives.
QCoro::Task<> signOutOfServer(QString token)
{
    try {
        auto request = DioUtil::instance().request(QStringLiteral("/exit"), DioMethod::get,
                                                   RequestBody::map(QStringLiteral("token"), token),
                                                   RequestData(), nullptr, publicRequest());
        co_await std::move(request);
    } catch (const DioException &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
    }
    Settings::token.clear();
}

void resetPlayer()
{
    if (auto *player = framework::registry().find<PlayUtil>())
        player->resetPlayer();
}
} // namespace

HomeController::HomeController(QObject *parent)
    : Controller(parent)
    , m_collections(framework::registry().find<CollectionOperateComponents>())
{
}

HomeController::~HomeController() = default;

void HomeController::onInit()
{
    m_lifecycle = connect(qApp, &QGuiApplication::applicationStateChanged, this, &HomeController::didChangeAppLifecycleState);
    isAliYunLogin.set(Settings::isAliYunLogin.get());
    installPlayUtil();
    // The list is loaded once the player engine exists, so the covers of its cache show at once.
    if (isAliYunLogin() && m_collections)
        m_collections->getCollectionList();
    interceptClose(true);
    installTray();
}

void HomeController::onClose()
{
    Console::print(QStringLiteral("HomeController关闭了"));
    disconnect(m_lifecycle);
    // Without the home window, closing ends the program again, as before the first sign-in.
    interceptClose(false);
    delete m_tray;
    m_tray = nullptr;
}

void HomeController::installPlayUtil()
{
    if (framework::registry().isRegistered<PlayUtil>())
        return;
    PlayUtil *engine = framework::registry().put(new PlayUtil(framework::registry().find<PlayService>()), QString(), true);
    // The desktop's media controls join once the home window is up.
    QTimer::singleShot(0, engine, [engine] {
        MprisService::start(engine, &WindowOperations::bringToFront, &WindowOperations::quit);
    });
    // So does the desktop lyric window, when it was shown at the end of the last run.
    DesktopLyricController *lyric = framework::registry().put(new DesktopLyricController(engine), QString(), true);
    QTimer::singleShot(0, lyric, &DesktopLyricController::restore);
}

void HomeController::interceptClose(bool on)
{
    if (on) {
        WindowOperations::setCloseInterceptor([self = QPointer(this)] {
            if (self)
                self->onWindowClose();
        });
        DioHooks::setDriveAuthorisationExpired([self = QPointer(this)] {
            if (self)
                self->isAliYunLogin.set(false);
        });
    } else {
        WindowOperations::setCloseInterceptor(nullptr);
        DioHooks::setDriveAuthorisationExpired(nullptr);
    }
}

void HomeController::installTray()
{
    m_tray = new HomeTray(this);
    if (PlayUtil *engine = framework::registry().find<PlayUtil>(); engine && engine->sound())
        m_tray->addSleepTimer(engine->sound()->sleepTimer());
    connect(m_tray, &HomeTray::showWindowRequested, this, &WindowOperations::bringToFront);
    connect(m_tray, &HomeTray::quitRequested, this, &HomeController::quit);
    if (auto *lyric = framework::registry().find<DesktopLyricController>())
        lyric->addTrayActions(m_tray->menu());
}

void HomeController::onWindowClose()
{
    Console::print(QStringLiteral("onWindowClose"));
    // Without a system tray nothing could bring a hidden window back, nor quit the program
    // later: closing quits.
    if (HomeTray::isAvailable())
        WindowOperations::hide();
    else
        quit();
}

void HomeController::quit()
{
    interceptClose(false);
    WindowOperations::quit();
}

void HomeController::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    Console::print(QStringLiteral("state = ") + QString::number(int(state)));
}

bool HomeController::checkDriveLogin() const
{
    if (isAliYunLogin())
        return true;
    ToastUtil::showErrorMessage(QStringLiteral("请先登录阿里云盘"));
    ToastUtil::showAliYunDriveLoginNotice();
    return false;
}

void HomeController::openNestedRoute(const QString &route)
{
    if (currentRoute() == route || !m_nested)
        return;
    m_nested->toNamed(route, {});
    currentRoute.set(route);
}

void HomeController::toIndexPage()
{
    if (currentRoute() == IndexRoute || !m_nested)
        return;
    m_nested->offAllNamed(IndexRoute, {});
    currentRoute.set(IndexRoute);
}

void HomeController::openAllSong()
{
    if (!checkDriveLogin())
        return;
    routeArguments.clear();
    openNestedRoute(AllSongRoute);
}

void HomeController::openCollection(qint64 collectionId)
{
    if (!m_nested || (currentRoute() == SongListRoute && currentCollectionId() == QVariant(collectionId)))
        return;
    routeArguments = {{QStringLiteral("id"), collectionId}};
    m_nested->toNamed(SongListRoute, routeArguments);
    currentRoute.set(SongListRoute);
    currentCollectionId.set(collectionId);
}

bool HomeController::addCollectionSubmit(const QString &name)
{
    if (const QString problem = Collection::nameProblem(name); !problem.isEmpty()) {
        ToastUtil::showErrorMessage(problem);
        return false;
    }
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    try {
        CollectionDbOperator::insert({{QStringLiteral("collectionName"), name}, {QStringLiteral("createTime"), now}});
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        return false;
    }
    ToastUtil::showSuccessMessage(QStringLiteral("添加成功"));
    if (m_collections)
        m_collections->getCollectionList();
    return true;
}

void HomeController::exitAccount()
{
    resetPlayer();
    signOutOfServer(Settings::token.get());
    framework::Navigation::offAllNamed(QStringLiteral("/login"));
}

void HomeController::exitDrive()
{
    isAliYunLogin.set(false);
    Settings::isAliYunLogin.set(false);
    resetPlayer();
    if (m_collections)
        m_collections->setCollectionList({});
    toIndexPage();
}

void homeBinding()
{
    Console::print(QStringLiteral("注入了"));
    framework::registry().put(new CollectionOperateComponents);
    framework::registry().put(new HomeController);
}

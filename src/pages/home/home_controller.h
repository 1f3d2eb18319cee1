#pragma once

#include "framework/controller.h"
#include "framework/observable.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class CollectionOperateComponents;
class HomeTray;
class QWidget;

namespace framework {
class NavigatorBackend;
}

// The long-lived controller of the home window: the drive flag, the nested navigator's state
// that other screens read, the playlist creation, the sign-outs, and the desktop integration
// (player engine, tray icon, closing that hides the window) that lives as long as the window.
class HomeController : public framework::Controller
{
    Q_OBJECT
public:
    explicit HomeController(QObject *parent = nullptr);
    ~HomeController() override;

    static inline const QString IndexRoute = QStringLiteral("/index");
    static inline const QString AllSongRoute = QStringLiteral("/allSong");
    static inline const QString SongListRoute = QStringLiteral("/songList");

    framework::Observable<bool> isAliYunLogin{false};
    // The nested route that shows; a null text when none does.
    framework::Observable<QString> currentRoute;
    // The playlist id while "/songList" shows, else an invalid (null) QVariant.
    framework::Observable<QVariant> currentCollectionId;
    // Arguments for the next nested page's controller: {"id": …} before "/songList", empty before "/allSong".
    QVariantMap routeArguments;
    // Tag of the playlist page controller built last.
    QString currentSongListTag;
    // The body inside the side-sheet host, where the side sheets open.
    QPointer<QWidget> innerContext;
    // Which side sheet was opened last: 1 play list, 2 add to playlist.
    int openSideSheetKind = 0;

    void onInit() override;
    void onClose() override;

    // The home window's nested navigator; set by the page that holds it.
    void setNestedNavigator(framework::NavigatorBackend *navigator) { m_nested = navigator; }

    // False after the error toast and the drive-authorisation notice when the drive is not authorised.
    bool checkDriveLogin() const;
    // Pushes a nested route and notes it; nothing happens when it already shows.
    void openNestedRoute(const QString &route);
    void toIndexPage();
    void openAllSong();
    void openCollection(qint64 collectionId);
    bool addCollectionSubmit(const QString &name);
    void exitAccount();
    void exitDrive();

    void onWindowClose();
    // Ends the program: the tray's item, the account popup's "退出Lumora音乐", and a close
    // where no tray could bring the window back.
    void quit();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

private:
    void installTray();
    void installPlayUtil();
    // Closing goes to onWindowClose while the home window lives.
    void interceptClose(bool on);

    CollectionOperateComponents *m_collections;
    framework::NavigatorBackend *m_nested = nullptr;
    HomeTray *m_tray = nullptr;
    QMetaObject::Connection m_lifecycle;
};

// Registers the playlist component and then the home controller, which looks the component up.
void homeBinding();

#include "pages/home/home_page.h"

#include "components/collection_dialogs.h"
#include "components/collection_operate_components.h"
#include "components/collection_sheets.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "framework/ui/side_sheet_host.h"
#include "pages/home/account_popup.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_sidebar.h"
#include "pages/home/home_title_bar.h"
#include "routes/app_routes.h"
#include "routes/home_navigator_observer.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

HomePage::HomePage(QWidget *parent)
    : QWidget(parent)
    , m_home(framework::registry().find<HomeController>())
    , m_collections(framework::registry().find<CollectionOperateComponents>())
    , m_observer(std::make_unique<HomeNavigatorObserver>(m_home))
    , m_titleBar(new HomeTitleBar(this))
    , m_playBarSlot(new QVBoxLayout)
{
    setObjectName(QStringLiteral("HomePage"));
    setAccessibleName(QStringLiteral("首页"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    auto *host = new SideSheetHost(this);
    host->setBody(body());
    column->addWidget(host, 1);
    auto *slot = new QWidget(this);
    slot->setObjectName(QStringLiteral("playBarSlot"));
    m_playBarSlot->setContentsMargins(0, 0, 0, 0);
    slot->setLayout(m_playBarSlot);
    column->addWidget(slot);
    m_home->innerContext = host->body();
    connectTitleBar();
    m_nested->push(QStringLiteral("/index"));
}

HomePage::~HomePage()
{
    if (m_home)
        m_home->setNestedNavigator(nullptr);
}

QWidget *HomePage::body()
{
    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new HomeSidebar(m_home, m_collections, body);
    row->addWidget(m_sidebar);
    m_nested = AppPages::createNestedNavigator(body);
    m_nested->setObserver(m_observer.get());
    m_home->setNestedNavigator(m_nested);
    row->addWidget(m_nested, 1);
    connect(m_sidebar, &HomeSidebar::addRequested, this, &HomePage::addCollection);
    connect(m_sidebar, &HomeSidebar::renameRequested, this, [this](qint64 id, const QString &name) {
        CollectionDialogs::showRename(m_collections, this, id, name);
    });
    connect(m_sidebar, &HomeSidebar::deleteRequested, this,
            [this](qint64 id) { CollectionDialogs::showDeleteConfirm(m_collections, this, id); });
    return body;
}

void HomePage::connectTitleBar()
{
    HomeController *home = m_home;
    connect(m_titleBar, &HomeTitleBar::accountClicked, this, [this, home] {
        (new AccountPopup(home, this))->showBelow(m_titleBar->accountButton());
    });
    connect(m_titleBar, &HomeTitleBar::syncClicked, home, [home] {
        if (home->checkDriveLogin())
            home->openNestedRoute(QStringLiteral("/sync"));
    });
    connect(m_titleBar, &HomeTitleBar::themeClicked, home, [home] { home->openNestedRoute(QStringLiteral("/theme")); });
    connect(m_titleBar, &HomeTitleBar::settingClicked, home, [home] { home->openNestedRoute(QStringLiteral("/setting")); });
}

void HomePage::setPlayBar(QWidget *playBar)
{
    m_playBarSlot->addWidget(playBar);
}

void HomePage::addCollection()
{
    if (!m_home->checkDriveLogin())
        return;
    HomeController *home = m_home;
    CollectionDialogs::showCreate(this, [home](const QString &name) { return home->addCollectionSubmit(name); });
}

void HomePage::addPlayingSongToPlaylist()
{
    auto *player = framework::registry().find<PlayUtil>();
    if (!player || player->currentSongId().isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("暂无歌曲可以播放"));
        return;
    }
    CollectionSheets::showSongRelation(m_collections, m_home->innerContext, player->currentSong());
}

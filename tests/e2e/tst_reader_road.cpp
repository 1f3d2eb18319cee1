#include "accessible_tree.h"
#include "cloud_session.h"
#include "test_main.h"
#include "whole_program.h"

#include "app/main_window.h"
#include "pages/home/home_controller.h"
#include "platform/settings.h"
#include "utils/db/collection_db_operator.h"
#include "utils/play_util.h"

#include <QPointer>

using namespace lumora::test;

// The first road walked by a screen reader user: every step finds its control in the
// accessibility tree by role and name and acts through the accessible interfaces (press and
// focus actions), the keyboard, or a click where the tree places a node; no widget is touched.
class ReaderRoadTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    QPointer<MainWindow> m_window;

    static PlayUtil *playUtil() { return framework::registry().find<PlayUtil>(); }
    static QString nestedRoute() { return framework::registry().find<HomeController>()->currentRoute(); }

    // The row of `list` whose spoken name starts with `name`.
    static QAccessibleInterface *rowNamed(QAccessibleInterface *list, const QString &name)
    {
        for (int i = 0; i < list->childCount(); ++i) {
            if (list->child(i)->text(QAccessible::Name).startsWith(name))
                return list->child(i);
        }
        return nullptr;
    }

    static void act(QAccessibleInterface *node, const QString &action)
    {
        QVERIFY(node && node->actionInterface());
        QVERIFY2(node->actionInterface()->actionNames().contains(action), qPrintable(action));
        node->actionInterface()->doAction(action);
    }

    // The reader moves the focus to the node, then the user presses Enter.
    static void focusAndEnter(QAccessibleInterface *node)
    {
        QVERIFY(node);
        QWindow *window = windowOf(node);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        act(node, QAccessibleActionInterface::setFocusAction());
        QTRY_VERIFY(node->state().focused);
        QTest::keyClick(window, Qt::Key_Return);
    }

    // The list item that has the keyboard focus in `list`.
    static QAccessibleInterface *focusedItem(QAccessibleInterface *list)
    {
        if (QAccessibleInterface *item = list->focusChild())
            return item;
        return findShownNode(list, [](QAccessibleInterface *node) {
            return node->role() == QAccessible::ListItem && node->state().focused;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_session.start());
        QVERIFY(!m_session.addTone(QStringLiteral("晴天 Sunny.mp3"), QStringLiteral("晴天"), QStringLiteral("Sunny"), 20).isEmpty());
        QVERIFY(!m_session.addTone(QStringLiteral("夜曲 Nocturne.mp3"), QStringLiteral("夜曲"), QStringLiteral("Nocturne"), 20).isEmpty());
        m_window = startWholeProgram();
        QVERIFY2(m_window, "the program's window shows on an X display");
    }

    void cleanupTestCase() { delete m_window; }

    void signIn()
    {
        QVERIFY(pressShown(QStringLiteral("登录/注册")));
        QVERIFY(typeInto(waitForShown(QAccessible::EditableText, QStringLiteral("请输入邮箱")), CloudSession::email().toLatin1()));
        QVERIFY(typeInto(findShown(QAccessible::EditableText, QStringLiteral("请输入密码")), CloudSession::password().toLatin1()));
        QVERIFY(pressShown(QStringLiteral("登 录")));

        QAccessibleInterface *cells = waitForShown(QAccessible::EditableText, QStringLiteral("请输入上图验证码"));
        QVERIFY(cells);
        const QString answer = m_session.get(QStringLiteral("/dev/captcha?userEmail=") + CloudSession::email())
                                   .value(QStringLiteral("data")).toObject().value(QStringLiteral("code")).toString();
        QVERIFY(typeInto(cells, answer.toLatin1()));
        QVERIFY(pressShown(QStringLiteral("提 交")));
        QVERIFY(waitForShown(QAccessible::PushButton, QStringLiteral("音乐库")));
    }

    void linkTheDrive()
    {
        QVERIFY(pressShown(QStringLiteral("音乐库")));
        // The notice is an overlay of the window: in the tree, so its button can be pressed.
        QVERIFY(pressShown(QStringLiteral("确认登录")));
        QVERIFY(pressShown(QStringLiteral("我知道了"), 30000));
        QTRY_VERIFY(Settings::isAliYunLogin.get());
    }

    void openTheLibraryAndPlayASong()
    {
        QVERIFY(pressShown(QStringLiteral("音乐库")));
        QAccessibleInterface *list = waitForShown(QAccessible::List, QStringLiteral("歌曲列表"));
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->childCount(), 2, 20000);
        // A list has no focus action: the reader's pointer clicks its first row, then the arrow
        // key goes down until the reader announces the song, and Enter plays it.
        QVERIFY(clickAt(list->child(0)));
        for (int step = 0; step < 4; ++step) {
            QAccessibleInterface *item = focusedItem(list);
            if (item && item->text(QAccessible::Name).startsWith(QStringLiteral("夜曲")))
                break;
            QTest::keyClick(windowOf(list), Qt::Key_Down);
        }
        QAccessibleInterface *item = focusedItem(list);
        QVERIFY(item);
        QVERIFY(item->text(QAccessible::Name).startsWith(QStringLiteral("夜曲")));
        QTest::keyClick(windowOf(list), Qt::Key_Return);

        QVERIFY(waitForShown(QAccessible::PushButton, QStringLiteral("暂停"), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->isPlaying() && playUtil()->position() > 500, 30000);
        QVERIFY(playUtil()->songTitle().contains(QStringLiteral("夜曲")));
    }

    // A row's press action does what a double click does, and so does Enter once the reader has
    // moved the focus to it.
    void aRowPlaysThroughItsActions()
    {
        QAccessibleInterface *list = findShown(QAccessible::List, QStringLiteral("歌曲列表"));
        QVERIFY(list);
        act(rowNamed(list, QStringLiteral("晴天")), QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->songName().startsWith(QStringLiteral("晴天")), 30000);
        focusAndEnter(rowNamed(list, QStringLiteral("夜曲")));
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->songName().startsWith(QStringLiteral("夜曲")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->isPlaying(), 30000);
    }

    void aPlaylistOpensFromTheSidebar()
    {
        QVERIFY(pressShown(QStringLiteral("新建歌单")));
        QVERIFY(typeInto(waitForShown(QAccessible::EditableText, QStringLiteral("请输入歌单名称")), "Road"));
        QVERIFY(pressShown(QStringLiteral("确 认")));
        QAccessibleInterface *playlists = waitForShown(QAccessible::List, QStringLiteral("我的歌单"));
        QVERIFY(playlists);
        QTRY_COMPARE(playlists->childCount(), 1);
        act(playlists->child(0), QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(nestedRoute(), QStringLiteral("/songList"));

        QVERIFY(pressShown(QStringLiteral("音乐库")));
        QTRY_COMPARE(nestedRoute(), QStringLiteral("/allSong"));
        focusAndEnter(playlists->child(0));
        QTRY_COMPARE(nestedRoute(), QStringLiteral("/songList"));
    }

    // Toggle on a row of the sheet ticks the playlist, as a click does.
    void aPlaylistIsTickedInTheSheet()
    {
        QVERIFY(pressShown(QStringLiteral("添加到歌单")));
        QAccessibleInterface *choices = waitForShown(QAccessible::List, QStringLiteral("歌单"));
        QVERIFY(choices);
        QTRY_COMPARE(choices->childCount(), 1);
        QVERIFY(choices->child(0)->state().checkable);
        QVERIFY(!choices->child(0)->state().checked);
        act(choices->child(0), QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(choices->child(0)->state().checked);
        focusAndEnter(choices->child(0));
        QTRY_VERIFY(!choices->child(0)->state().checked);
        QVERIFY(pressShown(QStringLiteral("添加到歌单")));
        QTRY_VERIFY(!findShown(QAccessible::List, QStringLiteral("歌单")));
    }

    void theDetailPageOpensFromTheCover()
    {
        QVERIFY(pressShown(QStringLiteral("播放详情")));
        QVERIFY(waitForShown(QAccessible::PushButton, QStringLiteral("歌词来源和样式")));
    }

    // Without a favourites playlist the heart asks which playlist it is: Toggle chooses it.
    void theFavouritesPlaylistIsChosen()
    {
        QVERIFY(pressShown(QStringLiteral("收藏")));
        QAccessibleInterface *choices = waitForShown(QAccessible::List, QStringLiteral("歌单"));
        QVERIFY(choices);
        QTRY_COMPARE(choices->childCount(), 1);
        act(choices->child(0), QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(choices->child(0)->state().checked);
        QVERIFY(pressShown(QStringLiteral("关闭侧边栏")));
        QTRY_VERIFY(CollectionDbOperator::getFavoriteCollectionFromDb().has_value());
    }

    // The lyric sheet's boxes choose a source through Toggle and through Enter, as a click does.
    void aLyricSourceIsChosen()
    {
        QVERIFY(pressShown(QStringLiteral("歌词来源和样式")));
        QAccessibleInterface *external = waitForShown(QAccessible::CheckBox, QStringLiteral("外置歌词"));
        act(external, QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(Settings::lyricDefaultFrom.get(), 2);
        QCOMPARE(playUtil()->lyricFrom(), 2);
        focusAndEnter(findShown(QAccessible::CheckBox, QStringLiteral("自动")));
        QTRY_COMPARE(Settings::lyricDefaultFrom.get(), PlayUtil::AutoLyricSource);
    }
};

LUMORA_TEST_MAIN(ReaderRoadTest)
#include "tst_reader_road.moc"

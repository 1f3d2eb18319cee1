#include "accessible_tree.h"
#include "cloud_session.h"
#include "test_main.h"
#include "whole_program.h"

#include "app/main_window.h"
#include "platform/settings.h"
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
};

LUMORA_TEST_MAIN(ReaderRoadTest)
#include "tst_reader_road.moc"

#include "test_main.h"

#include "components/elided_label.h"
#include "framework/ui/custom_toast_widget.h"
#include "framework/ui/popover.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

// Overlays that hold actions, as keyboard and mouse users meet them, and texts that size
// themselves to the room they get.
class OverlaysTest : public QObject
{
    Q_OBJECT

    struct Scene
    {
        QWidget window;
        QPushButton *opener = new QPushButton(QStringLiteral("打开"), &window);
        QPushButton *elsewhere = new QPushButton(QStringLiteral("别处"), &window);
        QPointer<Popover> popover;
        QPushButton *first = nullptr;
        QPushButton *second = nullptr;

        Scene()
        {
            window.resize(400, 300);
            opener->setGeometry(10, 10, 80, 30);
            elsewhere->setGeometry(10, 250, 80, 30);
            window.show();
            window.activateWindow();
        }

        void open()
        {
            popover = new Popover(opener);
            popover->setAccessibleName(QStringLiteral("面板"));
            auto *column = new QVBoxLayout(popover);
            first = new QPushButton(QStringLiteral("第一"), popover);
            second = new QPushButton(QStringLiteral("第二"), popover);
            column->addWidget(first);
            column->addWidget(second);
            popover->setAnchor(opener);
            popover->openBelow(opener, 4);
        }
    };

    static QWidget *focused() { return QApplication::focusWidget(); }

private Q_SLOTS:
    void keyboardStaysInsideAndEscapeGivesTheFocusBack()
    {
        Scene scene;
        QVERIFY(QTest::qWaitForWindowActive(&scene.window));
        scene.elsewhere->setFocus();
        scene.open();
        QCOMPARE(focused(), scene.first);
        const QList<std::pair<Qt::KeyboardModifiers, QPushButton *>> steps{
            {Qt::NoModifier, scene.second}, {Qt::NoModifier, scene.first}, {Qt::ShiftModifier, scene.second}};
        for (const auto &[modifiers, expected] : steps) {
            QTest::keyClick(focused(), Qt::Key_Tab, modifiers);
            QCOMPARE(focused(), expected);
        }
        QSignalSpy pressed(scene.second, &QPushButton::clicked);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!scene.popover || !scene.popover->isVisible());
        QCOMPARE(focused(), scene.elsewhere);
    }

    void pressOutsideCloses_data()
    {
        QTest::addColumn<bool>("onOpener");
        QTest::newRow("elsewhere: the press goes on") << false;
        QTest::newRow("on its own button: it does not reopen") << true;
    }

    void pressOutsideCloses()
    {
        QFETCH(bool, onOpener);
        Scene scene;
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        scene.open();
        QPushButton *target = onOpener ? scene.opener : scene.elsewhere;
        QSignalSpy clicked(target, &QPushButton::clicked);
        QTest::mouseClick(scene.first, Qt::LeftButton, {}, scene.first->rect().center());
        QVERIFY(scene.popover->isVisible());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QVERIFY(!scene.popover || !scene.popover->isVisible());
        QCOMPARE(clicked.size(), onOpener ? 0 : 1);
    }

    void aScreenReaderFindsItsButtons()
    {
        Scene scene;
        scene.open();
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&scene.window);
        QAccessibleInterface *panel = nullptr;
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->text(QAccessible::Name) == QStringLiteral("面板"))
                panel = root->child(i);
        }
        QVERIFY(panel);
        QCOMPARE(panel->childCount(), 2);
        QCOMPARE(panel->child(1)->text(QAccessible::Name), QStringLiteral("第二"));
    }

    void toastsSizeToTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("short") << QStringLiteral("请先登录阿里云盘") << false;
        QTest::newRow("long") << QString(60, u'长') << true;
    }

    void toastsSizeToTheirText()
    {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        CustomToastWidget toast(text, ToastKind::Error);
        toast.adjustSize();
        toast.show();
        QLabel *message = nullptr;
        for (QLabel *label : toast.findChildren<QLabel *>()) {
            if (label->text() == text)
                message = label;
        }
        QVERIFY(message);
        const QFontMetrics metrics = message->fontMetrics();
        QCOMPARE(message->height() >= 2 * metrics.lineSpacing(), wraps);
        QVERIFY(message->width() <= 250);
        if (!wraps)
            QVERIFY(message->width() >= metrics.horizontalAdvance(text));
    }

    void elidedTextFollowsTheWidth()
    {
        const QString title = QStringLiteral("一首名字很长很长很长很长很长很长的歌 A Song With A Very Long Name");
        QWidget window;
        auto *label = new ElidedLabel(&window);
        label->setFullText(title);
        window.show();
        for (const int width : {120, 900, 120}) {
            label->resize(width, 20);
            const bool fits = label->fontMetrics().horizontalAdvance(title) <= label->contentsRect().width();
            QCOMPARE(label->text() == title, fits);
            QCOMPARE(label->text().endsWith(u'…'), !fits);
        }
        QCOMPARE(label->accessibleName(), title);
    }
};

LUMORA_TEST_MAIN(OverlaysTest)
#include "test_overlays.moc"

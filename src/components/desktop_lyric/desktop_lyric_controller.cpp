/*
 * Keeps the shown, locked and style observables, the settings store and the lyric window in step.
 * The setters update the observable and the store together; a lock change is also pushed to the
 * window directly, while a style change reaches it through an observer. ensureWindow() makes the
 * window on demand and placeWindow() positions it before it is shown. Moves by the user come back
 * through rememberPlace(), and the next placement reads them from the store.
 */
#include "components/desktop_lyric/desktop_lyric_controller.h"

#include "app/window_operations.h"
#include "components/desktop_lyric/desktop_lyric_placement.h"
#include "components/desktop_lyric/desktop_lyric_window.h"
#include "platform/settings.h"
#include "platform/x11_desktop_window.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

DesktopLyricController::DesktopLyricController(PlayUtil *playUtil, QObject *parent)
    : QObject(parent)
    , style(DesktopLyricStyle::fromJson(Settings::desktopLyricStyle.get()))
    , m_playUtil(playUtil)
{
    isLocked.set(Settings::desktopLyricLocked.get());
    if (m_playUtil)
        connect(m_playUtil, &PlayUtil::desktopLyricKeyPressed, this, &DesktopLyricController::onHotKey);
    // A screen that goes away must not take the window with it.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] {
        // Before the first showing there is no window to move, and the first showing places it
        // anyway.
        if (m_window)
            placeWindow();
    });
}

DesktopLyricController::~DesktopLyricController()
{
    delete m_window;
}

void DesktopLyricController::restore()
{
    // Where the window cannot be, the stored wish stays for a session where it can.
    if (Settings::desktopLyricShown.get() && X11DesktopWindow::unavailableReason().isEmpty())
        setShown(true);
}

bool DesktopLyricController::setShown(bool shown)
{
    if (shown) {
        // Tested before anything is changed, so a refusal leaves both isShown and the stored
        // setting as they were.
        if (const QString reason = X11DesktopWindow::unavailableReason(); !reason.isEmpty()) {
            ToastUtil::showErrorMessage(reason);
            return false;
        }
        DesktopLyricWindow *window = ensureWindow();
        // Done at each showing, not just the first, because the screens may have changed while the
        // window was hidden.
        placeWindow();
        window->show();
    } else if (m_window) {
        m_window->hide();
    }
    isShown.set(shown);
    Settings::desktopLyricShown.set(shown);
    return true;
}

void DesktopLyricController::toggle()
{
    setShown(!isShown());
}

void DesktopLyricController::setLocked(bool locked)
{
    isLocked.set(locked);
    Settings::desktopLyricLocked.set(locked);
    if (m_window)
        m_window->setLocked(locked);
}

void DesktopLyricController::onHotKey()
{
    // From shown and locked, the first press unlocks, the second hides and the third shows it
    // again, still unlocked.
    if (!isShown())
        setShown(true);
    else if (isLocked())
        setLocked(false);
    else
        setShown(false);
}

void DesktopLyricController::changeStyle(const DesktopLyricStyle &next)
{
    style.set(next);
    Settings::desktopLyricStyle.set(next.toJson());
}

void DesktopLyricController::chooseCustomColours()
{
    // The dialog is opened without blocking and deletes itself on closing. `then` runs only when a
    // colour is accepted, so cancelling simply ends the sequence.
    const auto pick = [](const QColor &initial, const QString &title, auto then) {
        auto *dialog = new QColorDialog(initial);
        dialog->setWindowTitle(title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, dialog, then);
        dialog->open();
    };
    // The first colour is held in the second callback's capture until the second is accepted;
    // cancelling either dialog leaves the style untouched. The style is read again at the end, so
    // a size changed in between is kept.
    pick(style().customPlayed, QStringLiteral("已唱部分的颜色"), [this, pick](const QColor &played) {
        pick(style().customUnplayed, QStringLiteral("未唱部分的颜色"), [this, played](const QColor &unplayed) {
            DesktopLyricStyle next = style();
            next.colour = DesktopLyricStyle::Custom;
            next.customPlayed = played;
            next.customUnplayed = unplayed;
            changeStyle(next);
        });
    });
}

void DesktopLyricController::rememberPlace(const QRect &geometry)
{
    Settings::desktopLyricGeometry.set({ { "x", geometry.x() }, { "y", geometry.y() }, { "width", geometry.width() },
        { "height", geometry.height() } });
}

void DesktopLyricController::addTrayActions(QMenu *menu)
{
    // In an empty menu the index is -1 and value() gives null, with which the insert calls below
    // append at the end.
    QAction *before = menu->actions().value(menu->actions().size() - 1);
    auto *show = new QAction(menu);
    auto *unlock = new QAction(QStringLiteral("解锁桌面歌词"), menu);
    show->setObjectName(QStringLiteral("desktopLyricShow"));
    unlock->setObjectName(QStringLiteral("desktopLyricUnlock"));
    menu->insertAction(before, show);
    menu->insertAction(before, unlock);
    menu->insertSeparator(before);
    framework::observe(isShown, show,
        [show](bool shown) { show->setText(shown ? QStringLiteral("隐藏桌面歌词") : QStringLiteral("显示桌面歌词")); });
    // Visibility depends on two observables, so either change works it out again from both; the
    // direct call sets the state the menu starts with.
    const auto updateUnlock = [this, unlock] { unlock->setVisible(isShown() && isLocked()); };
    updateUnlock();
    connect(&isShown, &framework::ObservableBase::changed, unlock, updateUnlock);
    connect(&isLocked, &framework::ObservableBase::changed, unlock, updateUnlock);
    connect(show, &QAction::triggered, this, &DesktopLyricController::toggle);
    connect(unlock, &QAction::triggered, this, [this] { setLocked(false); });
}

DesktopLyricWindow *DesktopLyricController::ensureWindow()
{
    if (!m_window) {
        m_window = new DesktopLyricWindow(m_playUtil, this);
        // A lock set before the window existed is applied here; later changes come from
        // setLocked().
        m_window->setLocked(isLocked());
        framework::observe(style, m_window, [this](const DesktopLyricStyle &s) { m_window->setStyle(s); });
        connect(m_window, &DesktopLyricWindow::placeChanged, this, &DesktopLyricController::rememberPlace);
        connect(m_window, &DesktopLyricWindow::mainWindowRequested, this, &WindowOperations::bringToFront);
    }
    return m_window;
}

void DesktopLyricController::placeWindow()
{
    // With nothing stored the numbers read as 0, which makes an invalid rectangle, and onScreen()
    // then chooses the default place.
    const QJsonObject saved = Settings::desktopLyricGeometry.get();
    const QRect stored(saved.value("x").toInt(), saved.value("y").toInt(), saved.value("width").toInt(),
        saved.value("height").toInt());
    const QRect place = DesktopLyricPlacement::onScreen(stored, screenAreas());
    m_window->move(place.topLeft());
    // Only the width is restored; the height stays the window's own.
    m_window->resize(place.width(), m_window->height());
}

QList<QRect> DesktopLyricController::screenAreas() const
{
    // The primary screen goes first because onScreen() falls back to the first entry; the loop
    // skips it so that it is not listed twice.
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

#pragma once

#include "components/desktop_lyric/desktop_lyric_style.h"
#include "framework/observable.h"

#include <QObject>
#include <QPointer>

class DesktopLyricWindow;
class PlayUtil;
class QAction;
class QMenu;

// Owns the desktop lyric window and its remembered state: shown, locked, place and look, kept in
// the settings store and brought back at the next start. The play bar, the detail page, the tray
// menu and the hot key all switch it through here. The window is made at its first showing;
// where it cannot exist (no X11) a switch says so and nothing shows.
class DesktopLyricController : public QObject
{
    Q_OBJECT
public:
    explicit DesktopLyricController(PlayUtil *playUtil, QObject *parent = nullptr);
    ~DesktopLyricController() override;

    framework::Observable<bool> isShown { false };
    framework::Observable<bool> isLocked { false };
    framework::Observable<DesktopLyricStyle> style;

    // Shows the window again when it was shown at the end of the last run.
    void restore();
    // Shows or hides it and remembers that; false, after a toast saying why, when it cannot show.
    bool setShown(bool shown);
    void toggle();
    void setLocked(bool locked);
    // The hot key: shows a hidden window, unlocks a locked one, hides one that is neither.
    void onHotKey();
    void changeStyle(const DesktopLyricStyle &next);
    // The custom pair of colours, chosen in two colour dialogs: the sung part, then the rest.
    void chooseCustomColours();
    // Remembers where the window stands after the user moved or resized it.
    void rememberPlace(const QRect &geometry);

    // Adds "显示/隐藏桌面歌词" and "解锁桌面歌词" to the tray menu, above its last item.
    void addTrayActions(QMenu *menu);
    // The window while it exists (after its first showing).
    DesktopLyricWindow *window() const { return m_window; }

private:
    DesktopLyricWindow *ensureWindow();
    void placeWindow();
    QList<QRect> screenAreas() const;

    QPointer<PlayUtil> m_playUtil;
    DesktopLyricWindow *m_window = nullptr;
};

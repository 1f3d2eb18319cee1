#include "components/desktop_lyric/desktop_lyric_toggle.h"

#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "framework/registry.h"

DesktopLyricToggle::DesktopLyricToggle(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setAccessibleName(QStringLiteral("桌面歌词"));
    setToolTip(QStringLiteral("桌面歌词"));
    setCheckable(true);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    DesktopLyricController *controller = framework::registry().find<DesktopLyricController>();
    // Without the home window's controller (a page shown on its own) there is nothing to switch.
    if (!controller) {
        hide();
        return;
    }
    framework::observe(controller->isShown, this, [this](bool shown) { setChecked(shown); });
    connect(this, &QPushButton::clicked, controller, [this, controller] {
        controller->toggle();
        // The click flipped the check; the window's state decides it.
        setChecked(controller->isShown());
    });
}

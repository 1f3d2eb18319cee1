#include "components/play/volume_popover.h"

#include "framework/ui/elevation.h"
#include "framework/ui/theme_manager.h"
#include "platform/console.h"
#include "utils/play_util.h"

#include <QSlider>
#include <cmath>
#include <QVBoxLayout>

VolumePopover::VolumePopover(PlayUtil *playUtil, QWidget *parent)
    : Popover(parent)
    , m_playUtil(playUtil)
    , m_slider(new QSlider(Qt::Vertical, this))
{
    setAccessibleName(QStringLiteral("音量"));
    m_slider->setRange(0, 100);
    m_slider->setFixedHeight(150);
    m_slider->setAccessibleName(QStringLiteral("音量"));
    m_slider->setValue(int(std::lround(playUtil->volume())));
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:vertical { width: 4px; background: #ddd; border-radius: 2px; }"
        "QSlider::add-page:vertical { background: %1; border-radius: 2px; }"
        "QSlider::handle:vertical { background: %1; height: 12px; margin: 0 -4px; border-radius: 6px; }")
                                .arg(ThemeManager::instance().primary().name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 12);
    layout->addWidget(m_slider, 0, Qt::AlignHCenter);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_playUtil)
            m_playUtil->changeVolume(value);
    });
}

VolumePopover *VolumePopover::openAt(PlayUtil *playUtil, QWidget *anchor, const QColor &surface)
{
    auto *popover = new VolumePopover(playUtil, anchor);
    Elevation::of(popover)->setSurface(surface);
    popover->setAnchor(anchor);
    popover->openAbove(anchor, 4);
    return popover;
}

void VolumePopover::hideEvent(QHideEvent *event)
{
    Console::print(QStringLiteral("Popover was popped!"));
    Popover::hideEvent(event);
}

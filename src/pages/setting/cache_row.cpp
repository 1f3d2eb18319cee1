/*
 * Lays out one clickable row and ties it to one cache's figure in the controller. Control goes out
 * through cleanCache, from the row or from its button depending on the style. State comes back
 * through two observed values: busy picks the page of a small stack on the right, and size fills
 * the label on the idle page. The row stores nothing itself, so what it shows follows the
 * controller.
 */
#include "pages/setting/cache_row.h"

#include "components/busy_indicator.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

CacheRow::CacheRow(CacheController *controller, CacheController::Cache cache, Style style, QWidget *parent)
    : QAbstractButton(parent)
{
    const QString label = CacheController::labelOf(cache);
    // paintEvent does not draw this text; the visible label is the QLabel added below.
    setText(label);
    setAccessibleName(label);
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 4, 15, 4);
    auto *icon = new QLabel(iconOf(cache), this);
    icon->setFont(Icons::font(20));
    row->addWidget(icon);
    row->addWidget(new QLabel(label, this), 1);

    auto *right = new QStackedWidget(this);
    // Added first, the spinner is page 0 and the idle widget added later is page 1. The busy
    // observer below selects by these numbers, so the order of the two addWidget calls must stay.
    right->addWidget(new BusyIndicator(18, QColor(), right));
    auto *idle = new QWidget(right);
    auto *idleRow = new QHBoxLayout(idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    auto *size = new QLabel(idle);
    idleRow->addWidget(size);
    if (style == WithCleanButton) {
        // The row itself does nothing on a click in this style, so it is taken out of the Tab
        // order and the keyboard lands on the button instead.
        setFocusPolicy(Qt::NoFocus);
        auto *clean = new QPushButton(QStringLiteral("清理"), idle);
        clean->setFlat(true);
        clean->setCursor(Qt::PointingHandCursor);
        clean->setAccessibleName(label);
        clean->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; }")
                                 .arg(ThemeManager::instance().primary().name()));
        connect(clean, &QPushButton::clicked, controller, [controller, cache] { controller->cleanCache(cache); });
        idleRow->addWidget(clean);
    } else {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, controller, [controller, cache] { controller->cleanCache(cache); });
    }
    right->addWidget(idle);
    row->addWidget(right);
    CacheController::Figure &figure = controller->figure(cache);
    framework::observe(figure.busy, right, [right](bool busy) { right->setCurrentIndex(busy ? 0 : 1); });
    framework::observe(figure.size, size, [size](const QString &text) { size->setText(text); });
}

QString CacheRow::iconOf(CacheController::Cache cache)
{
    // The enum value is the index, so these icons must stand in the enum's order and a new cache
    // needs an entry. The four entries cover values 0 to 3.
    static const QString icons[] = {Icons::musicNote, Icons::image, Icons::info, Icons::article};
    return icons[cache];
}

// QAbstractButton leaves painting to its subclasses. The child widgets draw the content, so this
// adds just the focus tint, black at an alpha of 12 out of 255, beneath them.
void CacheRow::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 12));
}

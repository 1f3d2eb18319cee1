/*
 * Builds the page from the top down: an app bar, then a white card with the size cap row and the
 * song row, then a second card that opens with a note and holds the image, info and lyric rows.
 * The controller comes from the registry and is passed to the rows, which do the showing and
 * cleaning themselves. The page keeps no pointer to them and has no logic after construction.
 */
#include "pages/setting/cache_page.h"

#include "components/app_bar.h"
#include "components/window_buttons.h"
#include "framework/registry.h"
#include "pages/setting/cache_controller.h"
#include "pages/setting/cache_cap_row.h"
#include "pages/setting/cache_row.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Returns the box and, through rows, the layout inside it, so the caller can add the box to the
// page and then fill it.
QWidget *card(QWidget *parent, QVBoxLayout **rows)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("cacheCard"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#cacheCard { background: white; border-radius: 8px; }"));
    *rows = new QVBoxLayout(box);
    (*rows)->setContentsMargins(0, 6, 0, 6);
    (*rows)->setSpacing(0);
    return box;
}
} // namespace

CachePage::CachePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CachePage"));
    setAccessibleName(QStringLiteral("缓存管理"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CachePage { background: #F7F7F7; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(appBar(QStringLiteral("缓存管理"), 16, this));
    auto *controller = framework::registry().find<CacheController>();
    // The app bar is already in place here, so without a controller the page is empty but can
    // still be titled and left.
    if (!controller)
        return;
    auto *body = new QVBoxLayout;
    body->setContentsMargins(15, 10, 15, 15);
    body->setSpacing(12);
    QVBoxLayout *rows = nullptr;
    body->addWidget(card(this, &rows));
    rows->addWidget(cacheCapRow(controller, this));
    rows->addWidget(new CacheRow(controller, CacheController::Song, CacheRow::TapToClean, this));
    // From here rows points at the second card's layout; a row meant for the first card must be
    // added above this line.
    body->addWidget(card(this, &rows));
    auto *note = new QLabel(QStringLiteral("以下信息占用空间较小，不建议清理"), this);
    note->setStyleSheet(QStringLiteral("color: #636363; font-size: 13px; padding: 4px 15px;"));
    rows->addWidget(note);
    for (CacheController::Cache cache : {CacheController::Img, CacheController::Info, CacheController::ExternalLyric})
        rows->addWidget(new CacheRow(controller, cache, CacheRow::TapToClean, this));
    body->addStretch(1);
    layout->addLayout(body, 1);
}

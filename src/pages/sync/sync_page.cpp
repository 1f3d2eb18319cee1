#include "pages/sync/sync_page.h"

#include "components/back_bar.h"
#include "components/loading_bars.h"
#include "framework/registry.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/sync/sync_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #636363; font-size: 12px;"));
    label->setContentsMargins(24, 6, 24, 18);
    return label;
}
} // namespace

SyncPage::SyncPage(QWidget *parent)
    : QWidget(parent)
    , m_controller(framework::registry().find<SyncController>())
{
    setObjectName(QStringLiteral("SyncPage"));
    setAccessibleName(QStringLiteral("数据同步"));

    m_pull = actionButton(QStringLiteral("开始拉取"), m_controller->isPulling);
    m_push = actionButton(QStringLiteral("开始推送"), m_controller->isPushing);
    connect(m_pull, &QPushButton::clicked, m_controller, &SyncController::pullUserDb);
    connect(m_push, &QPushButton::clicked, m_controller, &SyncController::pushUserDb);

    // The same frame as every page of the home window: the back bar, the heading, then the cards.
    QVBoxLayout *column = backBarPageColumn(this, Icons::cloudSync, QStringLiteral("数据同步"));
    column->addWidget(card(QStringLiteral("拉取用户歌单数据到本机"), m_pull));
    column->addWidget(note(QStringLiteral("该操作会将云盘内的Lumora音乐用户数据（主要为用户建立的歌单数据）拉取到本机"), this));
    column->addWidget(card(QStringLiteral("推送用户歌单数据至云盘"), m_push));
    column->addWidget(note(QStringLiteral("该操作会将本机的Lumora音乐用户数据（主要是用户建立的歌单数据）推送至云盘，实现多端同步"), this));
    column->addStretch(1);
}

QWidget *SyncPage::card(const QString &label, QPushButton *button)
{
    auto *frame = new QWidget(this);
    auto *margins = new QVBoxLayout(frame);
    margins->setContentsMargins(20, 0, 20, 0);
    auto *card = new QWidget(frame);
    margins->addWidget(card);
    card->setObjectName(QStringLiteral("syncCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#syncCard { background: %1; border-radius: 8px; }")
                            .arg(ThemeManager::instance().theme().cardTint.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(new QLabel(label, card), 1);
    button->setParent(card);
    row->addWidget(button);
    return frame;
}

// A button 80 wide in the theme colour; while `busy` it shows the loading bars instead of its
// text and keeps its accessible name.
QPushButton *SyncPage::actionButton(const QString &text, const framework::Observable<bool> &busy)
{
    auto *button = new QPushButton(text, this);
    button->setAccessibleName(text);
    button->setFixedSize(80, 32);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; }")
                              .arg(ThemeManager::instance().primary().name()));
    auto *bars = new LoadingBars(Qt::white, 20, button);
    bars->move((button->width() - bars->width()) / 2, (button->height() - bars->height()) / 2);
    framework::observe(busy, button, [button, bars, text](bool running) {
        button->setText(running ? QString() : text);
        button->setAccessibleDescription(running ? QStringLiteral("进行中") : QString());
        bars->setVisible(running);
    });
    return button;
}

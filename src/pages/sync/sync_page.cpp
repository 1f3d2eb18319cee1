#include "pages/sync/sync_page.h"

#include "components/loading_bars.h"
#include "framework/registry.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/navigator.h"
#include "framework/ui/theme_manager.h"
#include "pages/sync/sync_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
    label->setContentsMargins(4, 6, 4, 18);
    return label;
}
} // namespace

SyncPage::SyncPage(QWidget *parent)
    : QWidget(parent)
    , m_controller(framework::registry().find<SyncController>())
{
    setObjectName(QStringLiteral("SyncPage"));
    setAccessibleName(QStringLiteral("数据同步"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SyncPage { background: #f4f5f7; }"));

    m_pull = actionButton(QStringLiteral("开始拉取"), m_controller->isPulling);
    m_push = actionButton(QStringLiteral("开始推送"), m_controller->isPushing);
    connect(m_pull, &QPushButton::clicked, m_controller, &SyncController::pullUserDb);
    connect(m_push, &QPushButton::clicked, m_controller, &SyncController::pushUserDb);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(24, 8, 24, 24);
    content->setSpacing(0);
    content->addWidget(heading());
    content->addWidget(card(QStringLiteral("拉取用户歌单数据到本机"), m_pull));
    content->addWidget(note(QStringLiteral("该操作会将云盘内的Lumora音乐用户数据（主要为用户建立的歌单数据）拉取到本机"), this));
    content->addWidget(card(QStringLiteral("推送用户歌单数据至云盘"), m_push));
    content->addWidget(note(QStringLiteral("该操作会将本机的Lumora音乐用户数据（主要是用户建立的歌单数据）推送至云盘，实现多端同步"), this));
    content->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar());
    column->addLayout(content, 1);
}

QWidget *SyncPage::topBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(50);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton(bar);
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setText(QStringLiteral("返回"));
    back->setAccessibleName(QStringLiteral("返回"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setArrowType(Qt::LeftArrow);
    connect(back, &QToolButton::clicked, this, [this] {
        if (framework::Navigator *nav = framework::Navigator::of(this))
            nav->pop();
    });
    row->addWidget(back);
    row->addStretch(1);
    return bar;
}

QWidget *SyncPage::heading()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(4, 8, 4, 16);
    auto *icon = glyphPicture(Icons::cloudSync, 26, box->palette().color(QPalette::WindowText), box);
    auto *title = new QLabel(QStringLiteral("数据同步"), box);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    row->addWidget(icon);
    row->addWidget(title);
    row->addStretch(1);
    return box;
}

QWidget *SyncPage::card(const QString &label, QPushButton *button)
{
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("syncCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#syncCard { background: white; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(new QLabel(label, card), 1);
    button->setParent(card);
    row->addWidget(button);
    return card;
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

/*
 * Shows a white card of contact lines over a gradient that fills the whole window, title bar
 * included. The constructor turns the list from channels() into grid rows, one channel to a row. A
 * click on a row's link puts that channel's value on the clipboard and confirms it with a toast.
 * The title bar is built here, with white controls that stand out on the theme colour painted by
 * paintEvent.
 */
#include "pages/setting/contact_page.h"

#include "app/window_operations.h"
#include "components/window_buttons.h"
#include "framework/navigation.h"
#include "framework/ui/drag_area.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "platform/run_config.h"
#include "utils/toast_util.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The bar sets no background of its own, so the page's gradient shows through it.
QWidget *titleBar(QWidget *page)
{
    auto *bar = new QWidget(page);
    bar->setFixedHeight(60);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 8, 0);
    auto *back = new QToolButton(bar);
    back->setText(Icons::arrowBack);
    back->setFont(Icons::font(22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setAccessibleName(QStringLiteral("返回"));
    back->setToolTip(QStringLiteral("返回"));
    back->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; }"));
    QObject::connect(back, &QToolButton::clicked, page, [] { framework::Navigation::back(); });
    row->addWidget(back);
    // With stretch 1 the drag area takes the width left between the back button and the window
    // buttons, so the window can be moved by the empty part of the bar.
    row->addWidget(WindowOperations::makeDragArea(bar), 1);
    row->addWidget(new WindowButtons(bar, Qt::white));
    return bar;
}
} // namespace

// Builds a new list at each call, with the values read from RunConfig at that moment. The list
// order is the order of the lines on the page. The last two links share the same visible text, so
// their accessible names add the service to tell them apart.
QList<ContactPage::Channel> ContactPage::channels()
{
    return {
        {QStringLiteral("微信用户群："), RunConfig::contactWechat(), QStringLiteral("点击复制微信号"),
         QStringLiteral("点击复制微信号")},
        {QStringLiteral("qq用户群："), RunConfig::contactQq(), QStringLiteral("点击复制群号"),
         QStringLiteral("点击复制群号")},
        {QStringLiteral("酷安：@"), RunConfig::contactCoolapk(), QStringLiteral("点击复制账号名称"),
         QStringLiteral("点击复制酷安账号名称")},
        {QStringLiteral("即刻：@"), RunConfig::contactJike(), QStringLiteral("点击复制账号名称"),
         QStringLiteral("点击复制即刻账号名称")},
    };
}

ContactPage::ContactPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ContactPage"));
    setAccessibleName(QStringLiteral("联系我们"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar(this));

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("contactCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#contactCard { background: white; border-radius: 10px; }"));
    auto *lines = new QGridLayout(card);
    lines->setContentsMargins(25, 20, 25, 20);
    lines->setVerticalSpacing(14);
    // Built once before the loop because the links share it.
    const QString linkStyle = QStringLiteral("QPushButton { border: none; color: %1; text-decoration: underline; }")
                                  .arg(ThemeManager::instance().primary().name());
    int row = 0;
    for (const Channel &channel : channels()) {
        lines->addWidget(new QLabel(channel.label, card), row, 0, Qt::AlignRight);
        auto *value = new QLabel(channel.value, card);
        // Lets the user select part of a value by hand, beside copying it whole with the link.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(value, row, 1);
        // The comma has a column of its own, so the links start at the same x however long the
        // values are.
        lines->addWidget(new QLabel(QStringLiteral("，"), card), row, 2);
        auto *link = new QPushButton(channel.link, card);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setAccessibleName(channel.name);
        link->setStyleSheet(linkStyle);
        // The channel is a reference into a temporary list that is gone after the loop. The lambda
        // runs later, so it needs its own copy of the string.
        const QString copied = channel.value;
        connect(link, &QPushButton::clicked, this, [copied] {
            QGuiApplication::clipboard()->setText(copied);
            ToastUtil::showSuccessMessage(QStringLiteral("已复制到剪贴板"));
        });
        lines->addWidget(link, row, 3, Qt::AlignLeft);
        ++row;
    }
    // Columns 0 to 3 hold the content. The empty column 4 takes the spare width and keeps the four
    // together at the left instead of spreading them over the card.
    lines->setColumnStretch(4, 1);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(40, 20, 40, 40);
    body->addWidget(card);
    layout->addLayout(body);
    layout->addStretch(1);
}

void ContactPage::paintEvent(QPaintEvent *)
{
    // The body reaches behind the title bar: one ground of the theme colour under both.
    const MaterialColor &swatch = ThemeManager::instance().theme().primarySwatch;
    // Made anew at each paint from the current height, so the gradient still ends at the lower
    // edge after a resize.
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, swatch.primary);
    ground.setColorAt(1, swatch.swatch.value(300));
    QPainter(this).fillRect(rect(), ground);
}

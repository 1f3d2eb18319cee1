#include "pages/home/home_title_bar.h"

#include "app/window_operations.h"
#include "components/window_buttons.h"
#include "framework/ui/drag_area.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/pictures.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {
QToolButton *barButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new IconButton(icon, name, 22, parent);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; padding: 6px; }"));
    return button;
}
} // namespace

HomeTitleBar::HomeTitleBar(QWidget *parent)
    : QWidget(parent)
    , m_account(barButton(Icons::person, QStringLiteral("账号"), this))
{
    setFixedHeight(Height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 10, 0);
    row->setSpacing(6);
    auto *logo = new QLabel(this);
    const auto drawLogo = [logo] { logo->setPixmap(Pictures::themedSvg(QStringLiteral(":/img/music-logo2.svg"), QSize(30, 30))); };
    drawLogo();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, logo, drawLogo);
    logo->setAccessibleName(QStringLiteral("Lumora音乐"));
    row->addWidget(logo);
    auto *title = new QLabel(QStringLiteral("Lumora音乐"), this);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    row->addWidget(title);
    row->addWidget(WindowOperations::makeDragArea(this), 1);

    auto *sync = barButton(Icons::cloudSync, QStringLiteral("同步"), this);
    auto *theme = barButton(Icons::palette, QStringLiteral("主题"), this);
    auto *setting = barButton(Icons::wrench, QStringLiteral("设置"), this);
    connect(m_account, &QToolButton::clicked, this, &HomeTitleBar::accountClicked);
    connect(sync, &QToolButton::clicked, this, &HomeTitleBar::syncClicked);
    connect(theme, &QToolButton::clicked, this, &HomeTitleBar::themeClicked);
    connect(setting, &QToolButton::clicked, this, &HomeTitleBar::settingClicked);
    for (QToolButton *button : {m_account, sync, theme, setting})
        row->addWidget(button);
    row->addSpacing(10);
    row->addWidget(new WindowButtons(this, Qt::white));
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void HomeTitleBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::instance().primary());
}

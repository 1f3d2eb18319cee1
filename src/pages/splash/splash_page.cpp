#include "pages/splash/splash_page.h"

#include "components/loading_bars.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/pictures.h"
#include "framework/ui/theme_manager.h"
#include "pages/splash/splash_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *whiteText(const QString &text, int pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; font-size: %1px; %2").arg(pixelSize).arg(bold ? "font-weight: bold;" : ""));
    return label;
}
} // namespace

SplashPage::SplashPage(QWidget *parent)
    : AuthBackdrop(parent)
    , m_controller(framework::registry().find<SplashController>())
    , m_loading(new LoadingBars(Qt::white, 30, this))
    , m_login(new QPushButton(QStringLiteral("登录/注册"), this))
    , m_retry(failureBox(QStringLiteral("连接失败，点击重试")))
    , m_contact(failureBox(QStringLiteral("加入Lumora音乐官方交流群")))
{
    setObjectName(QStringLiteral("SplashPage"));
    setAccessibleName(QStringLiteral("Lumora音乐"));
    addHeading();
    column()->addStretch(1);
    m_login->setFixedSize(300, 40);
    m_login->setCursor(Qt::PointingHandCursor);
    m_login->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; font-weight: bold; border: none; border-radius: 20px; }")
                               .arg(ThemeManager::instance().primary().name()));
    for (QWidget *widget : {static_cast<QWidget *>(m_loading), static_cast<QWidget *>(m_login),
                            static_cast<QWidget *>(m_retry), static_cast<QWidget *>(m_contact)})
        column()->addWidget(widget, 0, Qt::AlignHCenter);
    column()->addSpacing(80);

    connect(m_login, &QPushButton::clicked, this, [] { framework::Navigation::offNamed(QStringLiteral("/login")); });
    connect(m_retry, &QPushButton::clicked, m_controller, &SplashController::retry);
    connect(m_contact, &QPushButton::clicked, this, [] { SplashController::showContactDialog(); });
    framework::observe(m_controller->isChecking, this, [this](bool checking) { m_loading->setVisible(checking); });
    framework::observe(m_controller->needLogin, this, [this](bool need) { m_login->setVisible(need); });
    framework::observe(m_controller->connectFailed, this, [this](bool failed) {
        m_retry->setVisible(failed);
        m_contact->setVisible(failed);
    });
}

void SplashPage::addHeading()
{
    column()->addSpacing(180 - 60); // 180 from the window's top, below the 60-high title bar
    auto *logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(Pictures::themedSvg(QStringLiteral(":/img/music-logo2.svg"), QSize(100, 100)));
    logo->setAccessibleName(QStringLiteral("Lumora音乐"));
    column()->addWidget(logo);
    column()->addSpacing(10);
    column()->addWidget(whiteText(QStringLiteral("Lumora音乐"), 35, true, this));
    column()->addWidget(whiteText(QStringLiteral("阿里云盘音乐播放器"), 15, false, this));
}

QPushButton *SplashPage::failureBox(const QString &text)
{
    auto *box = new QPushButton(this);
    box->setFixedSize(300, 44);
    box->setCursor(Qt::PointingHandCursor);
    box->setAccessibleName(text);
    box->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,26); border: none; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(15, 0, 10, 0);
    auto *label = new QLabel(text, box);
    label->setStyleSheet(QStringLiteral("color: white;"));
    auto *arrow = glyphPicture(Icons::chevronRight, 20, Qt::white, box);
    for (QLabel *part : {label, arrow})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    row->addWidget(arrow);
    return box;
}

#include "pages/auth/ali_login/ali_login_dialog.h"

#include "components/busy_indicator.h"
#include "framework/registry.h"
#include "framework/ui/elevation.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/auth/ali_login/ali_login_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace {
constexpr int AreaSize = 300;

QLabel *centred(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }")
                              .arg(ThemeManager::instance().primary().name()));
    return button;
}

// A column of widgets centred in a new widget.
QWidget *column(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}
} // namespace

QDialog *openAliYunDriveQrDialog(QWidget *parent)
{
    auto *controller = framework::registry().put(new AliLoginController);
    if (!parent)
        parent = QApplication::activeWindow();
    auto *dialog = new AliLoginDialog(controller, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, [] { framework::registry().remove<AliLoginController>(); });
    controller->getQrcode();
    dialog->open();
    return dialog;
}

AliLoginDialog::AliLoginDialog(AliLoginController *controller, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_controller(controller)
    , m_network(new QNetworkAccessManager(this))
    , m_views(new QStackedWidget(this))
{
    setModal(true);
    setFixedWidth(AreaSize);
    setObjectName(QStringLiteral("aliLoginDialog"));
    setStyleSheet(QStringLiteral("#aliLoginDialog { background: white; }"));
    setAccessibleName(QStringLiteral("登录阿里云盘"));
    Elevation::lift(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    m_views->addWidget(qrView());
    m_views->addWidget(setupView());
    layout->addWidget(m_views);
    connect(controller, &AliLoginController::closeRequested, this, &QDialog::reject);
    framework::observe(controller->authorised, this, [this](bool authorised) { m_views->setCurrentIndex(authorised ? 1 : 0); });
    const std::initializer_list<const framework::ObservableBase *> qrState{
        &controller->qrLoading, &controller->qrFailed, &controller->qrExpired, &controller->scanned, &controller->pollStopped};
    for (const framework::ObservableBase *value : qrState)
        connect(value, &framework::ObservableBase::changed, this, &AliLoginDialog::showQrState);
    connect(&controller->setupFailed, &framework::ObservableBase::changed, this, &AliLoginDialog::showSetupState);
    connect(&controller->setupDone, &framework::ObservableBase::changed, this, &AliLoginDialog::showSetupState);
    framework::observe(controller->qrCodeUrl, this, [this](const QString &url) { loadPicture(url); });
    showQrState();
    showSetupState();
}

void AliLoginDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

QWidget *AliLoginDialog::header()
{
    auto *strip = new QWidget(this);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(ThemeManager::instance().primary().name()));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(15, 8, 8, 8);
    auto *title = new QLabel(strip);
    framework::observe(m_controller->authorised, title, [title](bool authorised) {
        title->setText(authorised ? QStringLiteral("创建Lumora音乐相关文件夹")
                                  : QStringLiteral("请使用阿里云盘/微信App扫描二维码"));
    });
    auto *close = new IconButton(Icons::close, QStringLiteral("关闭"), 18, strip);
    close->setStyleSheet(QStringLiteral("border: none; color: white;"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(title, 1);
    row->addWidget(close);
    return strip;
}

QWidget *AliLoginDialog::qrView()
{
    auto *view = new QWidget(this);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 10);
    m_qrArea = new QStackedWidget(view);
    m_qrArea->setFixedSize(AreaSize, AreaSize);
    m_qrArea->addWidget(column(m_qrArea, {new BusyIndicator(36, QColor(), m_qrArea)}));
    m_qrArea->addWidget(qrFailedView());
    m_qrArea->addWidget(pictureView());
    auto *retry = linkButton(QStringLiteral("二维码状态刷新出错，点我重试"), view);
    connect(retry, &QPushButton::clicked, this, [this] {
        m_controller->pollStopped.set(false);
        m_controller->getScanStatus();
    });
    m_pollRetry = retry;
    layout->addWidget(m_qrArea);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    return view;
}

QWidget *AliLoginDialog::qrFailedView()
{
    auto *retry = linkButton(QStringLiteral("点我重试"), m_qrArea);
    connect(retry, &QPushButton::clicked, this, [this] { m_controller->getQrcode(); });
    return column(m_qrArea, {centred(QStringLiteral("获取二维码失败"), m_qrArea), retry});
}

QWidget *AliLoginDialog::pictureView()
{
    m_picture = new QStackedWidget(m_qrArea);
    m_pictureLabel = new QLabel(m_picture);
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_pictureLabel->setAccessibleName(QStringLiteral("二维码"));
    m_picture->addWidget(column(m_picture, {new BusyIndicator(36, QColor(), m_picture)}));
    m_picture->addWidget(m_pictureLabel);
    m_picture->addWidget(column(m_picture, {centred(QStringLiteral("加载图片时出错"), m_picture)}));
    m_veil = veil();
    return m_picture;
}

QWidget *AliLoginDialog::veil()
{
    auto *veil = new QWidget(m_qrArea);
    veil->setAttribute(Qt::WA_StyledBackground);
    veil->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 204);"));
    veil->setGeometry(0, 0, AreaSize, AreaSize);
    const QColor primary = ThemeManager::instance().primary();
    m_veilIcon = glyphPicture(Icons::checkCircle, 48, primary, veil);
    m_veilText = centred(QString(), veil);
    auto *refresh = linkButton(QStringLiteral("点击刷新"), veil);
    connect(refresh, &QPushButton::clicked, this, [this] { m_controller->getQrcode(); });
    m_veilRefresh = refresh;
    auto *layout = new QVBoxLayout(veil);
    layout->addStretch();
    layout->addWidget(m_veilIcon);
    layout->addWidget(m_veilText);
    layout->addWidget(refresh, 0, Qt::AlignHCenter);
    layout->addStretch();
    return veil;
}

void AliLoginDialog::showQrState()
{
    if (!m_controller)
        return;
    const AliLoginController &c = *m_controller;
    m_qrArea->setCurrentIndex(c.qrLoading() ? 0 : c.qrFailed() ? 1 : 2);
    const bool pictureShown = !c.qrLoading() && !c.qrFailed();
    m_pollRetry->setVisible(pictureShown && c.pollStopped());
    m_veil->setVisible(pictureShown && (c.scanned() || c.qrExpired()));
    m_veil->raise();
    m_veilIcon->setPixmap(Icons::pixmap(c.qrExpired() ? Icons::refresh : Icons::checkCircle, 48,
                                        ThemeManager::instance().primary(), devicePixelRatioF()));
    m_veilText->setText(c.qrExpired() ? QStringLiteral("二维码已过期") : QStringLiteral("扫描成功"));
    m_veilRefresh->setVisible(c.qrExpired());
}

void AliLoginDialog::loadPicture(const QString &url)
{
    if (url.isEmpty())
        return;
    m_picture->setCurrentIndex(0);
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url)));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (!m_controller || m_controller->qrCodeUrl() != url)
            return;
        QPixmap picture;
        if (reply->error() != QNetworkReply::NoError || !picture.loadFromData(reply->readAll())) {
            m_picture->setCurrentIndex(2);
            return;
        }
        m_pictureLabel->setPixmap(picture.scaled(AreaSize - 20, AreaSize - 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_picture->setCurrentIndex(1);
    });
}

QWidget *AliLoginDialog::setupView()
{
    m_setup = new QStackedWidget(this);
    m_setup->setMinimumHeight(AreaSize);
    m_setup->addWidget(setupRunningView());
    m_setup->addWidget(setupFailedView());
    m_setup->addWidget(setupDoneView());
    return m_setup;
}

QWidget *AliLoginDialog::setupRunningView()
{
    return column(m_setup, {new BusyIndicator(36, QColor(), m_setup), centred(QStringLiteral("正在自动创建"), m_setup),
                            centred(QStringLiteral("Lumora音乐相关文件夹"), m_setup)});
}

QWidget *AliLoginDialog::setupFailedView()
{
    auto *retry = linkButton(QStringLiteral("点我重试"), m_setup);
    connect(retry, &QPushButton::clicked, this, [this] { m_controller->retrySetup(); });
    return column(m_setup, {glyphPicture(Icons::error, 48, QColor(0xe5, 0x39, 0x35), m_setup),
                            centred(QStringLiteral("创建遇到问题"), m_setup), retry});
}

QWidget *AliLoginDialog::setupDoneView()
{
    const QColor primary = ThemeManager::instance().primary();
    auto *hints = new QLabel(m_setup);
    hints->setWordWrap(true);
    hints->setTextFormat(Qt::RichText);
    hints->setFixedWidth(AreaSize - 30);
    hints->setText(QStringLiteral("1. 请将需要被Lumora音乐读取的歌曲文件放置在阿里云盘目录中的<b>/Lumora音乐/音乐库</b>文件夹；<br>"
                                  "2. 支持在音乐库内创建多级目录；<br>"
                                  "3. 歌词文件和音乐文件放在同一目录，名称需要与音乐文件一致；"));
    hints->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 26); padding: 8px; border-radius: 4px;")
                             .arg(primary.red()).arg(primary.green()).arg(primary.blue()));
    auto *done = new QPushButton(QStringLiteral("我知道了"), m_setup);
    done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 6px 20px; border-radius: 4px; }")
                            .arg(primary.name()));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    return column(m_setup, {glyphPicture(Icons::checkCircle, 48, primary, m_setup), centred(QStringLiteral("登录成功"), m_setup),
                            hints, done});
}

void AliLoginDialog::showSetupState()
{
    if (m_controller)
        m_setup->setCurrentIndex(m_controller->setupDone() ? 2 : m_controller->setupFailed() ? 1 : 0);
}

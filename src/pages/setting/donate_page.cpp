/*
 * Shows two payment pictures as buttons in a card and saves the clicked one to the picture album.
 * A click starts the coroutine saveToAlbum, which reads the picture from the compiled-in
 * resources, waits for the album and reports the result in a toast. The page may be closed during
 * that wait, so the coroutine holds it through a QPointer and checks it before showing a message.
 */
#include "pages/setting/donate_page.h"

#include "components/app_bar.h"
#include "components/window_buttons.h"
#include "platform/logger.h"
#include "platform/picture_album.h"
#include "utils/toast_util.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const Logger s_log("DonatePage");

// The parameters are taken by value on purpose: they are moved into the coroutine's frame and stay
// valid after the caller has returned. References could dangle once the coroutine is suspended.
QCoro::Task<> saveToAlbum(QPointer<QWidget> page, QString resource, QString fileName)
{
    QFile file(resource);
    // A picture that can't be read is logged without a toast, and the album is not called.
    if (!file.open(QIODevice::ReadOnly)) {
        s_log.warning(QStringLiteral("读取图片失败：") + resource);
        co_return;
    }
    QCoro::Task<PictureAlbum::Saved> saving = PictureAlbum::save(file.readAll(), fileName);
    const PictureAlbum::Saved saved = co_await saving;
    // The save has finished by now. If the page was deleted in the meantime, its outcome is
    // neither shown nor logged.
    if (!page)
        co_return;
    // An empty path is the sign of failure, with the reason in error; otherwise path is where the
    // picture went.
    if (saved.path.isEmpty()) {
        s_log.warning(QStringLiteral("保存图片失败：") + saved.error);
        ToastUtil::showErrorMessage(QStringLiteral("保存失败：") + saved.error);
        co_return;
    }
    ToastUtil::showSuccessMessage(QStringLiteral("已保存至相册：") + saved.path);
}
} // namespace

DonatePage::DonatePage(QWidget *parent)
    : QWidget(parent)
{
    // The pictures live in the UI library, a static one: their registration must be pulled in.
    Q_INIT_RESOURCE(pay);
    setObjectName(QStringLiteral("DonatePage"));
    setAccessibleName(QStringLiteral("打赏/捐助"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DonatePage { background: #F7F7F7; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(appBar(QStringLiteral("打赏/捐助"), 15, this));

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("donateCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#donateCard { background: white; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(30);
    // This stretch and its twin after the pictures share the spare width equally, which centres
    // the pair.
    pictures->addStretch(1);
    pictures->addWidget(picture(QStringLiteral(":/img/paywechat.jpg"), QStringLiteral("微信收款码"),
                                QStringLiteral("Lumora音乐-微信收款码.jpg")));
    pictures->addWidget(picture(QStringLiteral(":/img/payali.jpg"), QStringLiteral("支付宝收款码"),
                                QStringLiteral("Lumora音乐-支付宝收款码.jpg")));
    pictures->addStretch(1);
    column->addLayout(pictures);
    auto *hint = new QLabel(QStringLiteral("点击图片或截图保存至相册，然后在微信或支付宝里打开扫一扫，选择相册里的二维码"), card);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(15, 10, 15, 15);
    body->addWidget(card);
    body->addStretch(1);
    layout->addLayout(body, 1);
}

// Makes one picture button. The resource is both what it shows and what a click saves; name is
// used for the screen reader, so "微信收款码" is read as "保存微信收款码".
QWidget *DonatePage::picture(const QString &resource, const QString &name, const QString &fileName)
{
    auto *button = new QToolButton(this);
    button->setIcon(QIcon(resource));
    // The icon size equals the button size and the style removes border and padding, so the
    // picture can use the full 130 by 200. QIcon keeps the aspect ratio, so another shape leaves a
    // margin.
    button->setIconSize(QSize(130, 200));
    button->setFixedSize(130, 200);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(QStringLiteral("保存") + name);
    button->setToolTip(QStringLiteral("保存至相册"));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    auto *shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 50));
    button->setGraphicsEffect(shadow);
    // The returned task is dropped, which does not stop a QCoro coroutine: it runs on by itself.
    // Each click starts a separate save.
    connect(button, &QToolButton::clicked, this,
            [this, resource, fileName] { saveToAlbum(QPointer<QWidget>(this), resource, fileName); });
    return button;
}

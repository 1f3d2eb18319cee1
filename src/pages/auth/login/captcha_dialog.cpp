#include "pages/auth/login/captcha_dialog.h"

#include "components/busy_button.h"
#include "components/loading_bars.h"
#include "framework/ui/elevation.h"
#include "framework/ui/theme_manager.h"
#include "pages/auth/captcha_controller.h"
#include "pages/auth/login/code_cells_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
enum PictureState { Loading, Failed, Shown };
}

CaptchaDialog::CaptchaDialog(CaptchaController *controller, const QString &hint, const QString &confirmText, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_controller(controller)
    , m_pictureStates(new QStackedWidget(this))
    , m_picture(new QPushButton(this))
    , m_reload(new QPushButton(QStringLiteral("验证码加载出错，点击重新加载"), this))
    , m_cells(new CodeCellsInput(this))
    , m_submit(new BusyButton(confirmText, this))
    , m_cancel(new QPushButton(QStringLiteral("取 消"), this))
{
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("captchaDialog"));
    setAccessibleName(QStringLiteral("验证码"));
    setStyleSheet(QStringLiteral("#captchaDialog { background: white; }"));
    Elevation::lift(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(25, 25, 25, 20);
    column->setSpacing(14);
    column->addWidget(pictureArea(), 0, Qt::AlignHCenter);
    auto *hintLabel = new QLabel(hint, this);
    hintLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(hintLabel);
    column->addWidget(m_cells, 0, Qt::AlignHCenter);

    const QString primary = ThemeManager::instance().primary().name();
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; padding: 8px; }").arg(primary));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 4px; padding: 8px; }").arg(primary));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_submit, 1);
    buttons->addWidget(m_cancel, 1);
    column->addLayout(buttons);

    connect(m_cells, &CodeCellsInput::completed, this, &CaptchaDialog::codeEntered);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter confirms; the picture and the reload button take only clicks and Space.
    m_submit->setDefault(true);
    for (QPushButton *button : {m_picture, m_reload, m_cancel})
        button->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, &CaptchaDialog::confirmed);
    connect(this, &QDialog::finished, m_controller, &CaptchaController::captchaDialogClosed);
    framework::observe(controller->captchaConfirmBusy(), m_submit, [this](bool busy) { m_submit->setBusy(busy); });
    framework::observe(controller->captchaLoading, this, [this](bool) { showPictureState(); });
    framework::observe(controller->captchaFailed, this, [this](bool) { showPictureState(); });
    framework::observe(controller->captchaImage, this, [this](const QString &image) {
        m_picture->setIcon(QPixmap::fromImage(CaptchaController::decodeCaptcha(image)));
    });
    m_cells->setFocus();
}

QWidget *CaptchaDialog::pictureArea()
{
    auto *loading = new QWidget(m_pictureStates);
    loading->setFixedSize(250, 55);
    auto *spinnerRow = new QHBoxLayout(loading);
    spinnerRow->addWidget(new LoadingBars(QColor(), 30, loading), 0, Qt::AlignCenter);
    m_reload->setFixedSize(250, 45);
    m_reload->setCursor(Qt::PointingHandCursor);
    m_reload->setStyleSheet(QStringLiteral("QPushButton { background: #eeeeee; color: #666; border: none; border-radius: 4px; }"));
    m_picture->setFixedSize(250, 55);
    m_picture->setIconSize(QSize(250, 55));
    m_picture->setFlat(true);
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->setAccessibleName(QStringLiteral("验证码图片，点击刷新"));
    m_picture->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    m_pictureStates->insertWidget(Loading, loading);
    m_pictureStates->insertWidget(Failed, m_reload);
    m_pictureStates->insertWidget(Shown, m_picture);
    m_pictureStates->setFixedSize(250, 55);
    connect(m_reload, &QPushButton::clicked, this, [this] {
        m_controller->captchaFailed.set(false);
        m_controller->refreshCaptcha();
    });
    connect(m_picture, &QPushButton::clicked, m_controller, &CaptchaController::refreshCaptcha);
    return m_pictureStates;
}

void CaptchaDialog::showPictureState()
{
    if (m_controller->captchaLoading())
        m_pictureStates->setCurrentIndex(Loading);
    else
        m_pictureStates->setCurrentIndex(m_controller->captchaFailed() ? Failed : Shown);
}

#include "pages/auth/auth_form.h"

#include "components/busy_button.h"
#include "components/round_check_box.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

QIcon AuthForm::glyphIcon(const QString &glyph)
{
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(Icons::font(18));
    painter.setPen(QColor(0x63, 0x63, 0x63));
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QLineEdit *AuthForm::field(const QString &hint, const QString &icon, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    edit->setFixedHeight(44);
    edit->addAction(glyphIcon(icon), QLineEdit::LeadingPosition);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; border-radius: 6px; padding: 0 8px; font-size: 14px; }"));
    return edit;
}

void AuthForm::addPasswordEye(QLineEdit *field, framework::Observable<bool> &hidden)
{
    QAction *eye = field->addAction(glyphIcon(Icons::visibility), QLineEdit::TrailingPosition);
    eye->setText(QStringLiteral("显示密码"));
    QObject::connect(eye, &QAction::triggered, field, [&hidden] { hidden.set(!hidden()); });
    framework::observe(hidden, field, [field, eye](bool isHidden) {
        field->setEchoMode(isHidden ? QLineEdit::Password : QLineEdit::Normal);
        eye->setIcon(glyphIcon(isHidden ? Icons::visibility : Icons::visibilityOff));
        eye->setText(isHidden ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    });
}

QLabel *AuthForm::heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 30px; font-weight: bold;"));
    return label;
}

QWidget *AuthForm::agreementRow(framework::Observable<bool> &checked, QAbstractButton **box, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    RoundCheckBox::Look look;
    look.size = 15;
    look.circle = true;
    look.checkedColor = ThemeManager::instance().primary();
    look.borderColor = Qt::white;
    look.markSize = 11;
    auto *tick = new RoundCheckBox(look, row);
    tick->setCheckable(true);
    tick->setFocusPolicy(Qt::StrongFocus);
    tick->setAccessibleName(QStringLiteral("我已阅读并同意《用户协议》和《隐私政策》"));
    framework::observe(checked, tick, [tick](bool value) { tick->setChecked(value); });
    QObject::connect(tick, &QAbstractButton::toggled, tick, [&checked](bool value) { checked.set(value); });
    layout->addWidget(tick);
    for (const char *part : {"我已阅读并同意", "《用户协议》", "和", "《隐私政策》"}) {
        auto *label = new QLabel(QString::fromUtf8(part), row);
        label->setStyleSheet(QStringLiteral("color: white;"));
        layout->addWidget(label);
    }
    layout->addStretch(1);
    *box = tick;
    return row;
}

void AuthForm::stylePrimary(BusyButton *button)
{
    button->setFixedHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; font-size: 15px; }")
                              .arg(ThemeManager::instance().primary().name()));
}

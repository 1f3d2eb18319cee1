#include "framework/ui/custom_toast_widget.h"

#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {
constexpr int MaxTextWidth = 250;

QString iconOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::Error: return Icons::close;
    case ToastKind::Success: return Icons::check;
    case ToastKind::Notice: return Icons::help;
    }
    return {};
}

QLabel *kindCircle(ToastKind kind, QWidget *parent)
{
    auto *circle = glyphPicture(iconOf(kind), 10, Qt::white, parent);
    circle->setFixedSize(15, 15);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(QStringLiteral("color: white; border-radius: 7px; background: %1;")
                              .arg(ThemeManager::instance().primary().name()));
    return circle;
}
} // namespace

CustomToastWidget::CustomToastWidget(const QString &text, ToastKind kind, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_kind(kind)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 9, 15, 9);
    layout->setSpacing(5);
    layout->addWidget(kindCircle(kind, this), 0, Qt::AlignTop);
    auto *message = new QLabel(text, this);
    QFont font = message->font();
    font.setPixelSize(13);
    message->setFont(font);
    // A word-wrapped label left to its own size hint breaks even a short line into narrow ones:
    // the label takes the width of its text, and wraps only what is longer than the limit.
    const int textWidth = message->fontMetrics().horizontalAdvance(text) + 1;
    message->setWordWrap(textWidth > MaxTextWidth);
    message->setFixedWidth(std::min(textWidth, MaxTextWidth));
    message->setStyleSheet(QStringLiteral("color: black;"));
    message->setAccessibleName(text);
    layout->addWidget(message);
}

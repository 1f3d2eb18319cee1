#include "components/search_field.h"

#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"

namespace {
constexpr int Width = 180;
constexpr int Height = 30;
constexpr int CloseSide = 24;
} // namespace

SearchField::SearchField(const QString &hint, int maxLength, QWidget *parent)
    : QLineEdit(parent)
{
    setFixedSize(Width, Height);
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setMaxLength(maxLength);
    auto *close = new IconButton(Icons::close, QStringLiteral("关闭搜索"), 16, this);
    close->setGeometry(Width - CloseSide - 2, (Height - CloseSide) / 2, CloseSide, CloseSide);
    setTextMargins(0, 0, CloseSide, 0);
    connect(close, &QToolButton::clicked, this, &SearchField::closeRequested);
}

#include "components/app_bar.h"

#include "components/window_buttons.h"
#include "framework/navigation.h"
#include "framework/ui/icons.h"

#include <QLabel>
#include <QToolButton>

TitleBar *appBar(const QString &title, int titlePixelSize, QWidget *page)
{
    auto *bar = new TitleBar(page);
    auto *back = new QToolButton(bar);
    back->setText(Icons::arrowBack);
    back->setFont(Icons::font(20));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setAccessibleName(QStringLiteral("返回"));
    back->setToolTip(QStringLiteral("返回"));
    QObject::connect(back, &QToolButton::clicked, page, [] { framework::Navigation::back(); });
    bar->addLeading(back);
    auto *label = new QLabel(title, bar);
    label->setStyleSheet(QStringLiteral("font-family: 'Alibaba PuHuiTi', 'Noto Sans CJK SC'; font-size: %1px;")
                             .arg(titlePixelSize));
    bar->addLeading(label);
    return bar;
}

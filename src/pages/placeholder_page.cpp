#include "pages/placeholder_page.h"

#include "components/window_buttons.h"
#include "framework/navigation.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/navigator.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &pageName, QWidget *parent)
    : QWidget(parent)
    , m_titleBar(new TitleBar(this))
{
    setObjectName(pageName);
    setAccessibleName(pageName);
    auto *back = new IconButton(Icons::arrowBack, QStringLiteral("返回"), 20, m_titleBar);
    connect(back, &QToolButton::clicked, this, [] { framework::Navigation::back(); });
    m_titleBar->addLeading(back);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleBar);
    auto *name = new QLabel(pageName, this);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name, 1);
}

void PlaceholderPage::showEvent(QShowEvent *event)
{
    // Inside the home window the window's own title bar is already there.
    const auto *navigator = qobject_cast<framework::Navigator *>(parentWidget());
    m_titleBar->setVisible(!navigator || navigator->id() == 0);
    QWidget::showEvent(event);
}

#include "framework/ui/side_sheet_host.h"

#include "framework/ui/elevation.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QKeyEvent>

namespace {
constexpr int SlideMs = 267;
}

SideSheetHost::SideSheetHost(QWidget *parent)
    : QWidget(parent)
    , m_scrim(new QWidget(this))
{
    m_scrim->hide();
    m_scrim->installEventFilter(this);
}

void SideSheetHost::setBody(QWidget *body)
{
    m_body = body;
    body->setParent(this);
    body->setGeometry(rect());
    body->lower();
}

SideSheetHost *SideSheetHost::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<SideSheetHost *>(w))
            return host;
    }
    return nullptr;
}

int SideSheetHost::topKind() const
{
    return m_sheets.isEmpty() ? 0 : m_sheets.last().kind;
}

QWidget *SideSheetHost::topSheet() const
{
    return m_sheets.isEmpty() ? nullptr : m_sheets.last().widget.data();
}

QRect SideSheetHost::sheetGeometry(const QWidget *sheet, bool shown) const
{
    const int width = sheet->width();
    return QRect(shown ? this->width() - width : this->width(), 0, width, height());
}

// The scrim lies just under the top sheet, so a tap beside it closes that sheet only.
void SideSheetHost::placeScrim()
{
    QWidget *top = topSheet();
    m_scrim->setVisible(top);
    if (!top)
        return;
    m_scrim->setGeometry(rect());
    m_scrim->raise();
    top->raise();
}

void SideSheetHost::open(QWidget *sheet, int kind, std::function<void()> onClosed)
{
    m_sheets.append(Sheet{sheet, kind, std::move(onClosed)});
    sheet->setParent(this);
    Elevation::lift(sheet);
    sheet->setGeometry(sheetGeometry(sheet, false));
    sheet->show();
    placeScrim();
    auto *slide = new QPropertyAnimation(sheet, "geometry", sheet);
    slide->setDuration(SlideMs);
    slide->setEndValue(sheetGeometry(sheet, true));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    sheet->setFocus(Qt::OtherFocusReason);
}

void SideSheetHost::close()
{
    if (m_sheets.isEmpty())
        return;
    Sheet top = m_sheets.takeLast();
    placeScrim();
    if (QWidget *sheet = top.widget) {
        auto *slide = new QPropertyAnimation(sheet, "pos", sheet);
        slide->setDuration(SlideMs);
        slide->setEndValue(QPoint(width(), 0));
        connect(slide, &QPropertyAnimation::finished, sheet, &QObject::deleteLater);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (QWidget *beneath = topSheet())
        beneath->setFocus(Qt::OtherFocusReason);
    if (top.onClosed)
        top.onClosed();
}

void SideSheetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_body)
        m_body->setGeometry(rect());
    m_scrim->setGeometry(rect());
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        if (sheet.widget)
            sheet.widget->setGeometry(sheetGeometry(sheet.widget, true));
    }
}

// Keys a sheet leaves unhandled come up to its host: Escape closes the top sheet.
void SideSheetHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isOpen()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SideSheetHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrim && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

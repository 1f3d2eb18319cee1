#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// Holds a body and lets side sheets slide in over it from the right edge (267 ms) above a
// transparent scrim, each lifted off the body on a white surface. Sheets stack: a sheet opened from a sheet lies on top, and closing the top
// one (a tap on the scrim, Escape, or close()) goes back to the one beneath.
class SideSheetHost : public QWidget
{
    Q_OBJECT
public:
    explicit SideSheetHost(QWidget *parent = nullptr);

    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // The host a widget sits in, or nullptr.
    static SideSheetHost *of(QWidget *widget);

    // Opens `sheet` (the host takes it) at its own width on top of any open sheet. `kind` says
    // what the sheet is, so its opener can toggle it; `onClosed` runs once it has closed, however
    // it closes.
    void open(QWidget *sheet, int kind = 0, std::function<void()> onClosed = {});
    // Closes the top sheet.
    void close();
    bool isOpen() const { return !m_sheets.isEmpty(); }
    // The kind of the top sheet, 0 when none is open.
    int topKind() const;
    QWidget *topSheet() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Sheet
    {
        QPointer<QWidget> widget;
        int kind = 0;
        std::function<void()> onClosed;
    };

    QRect sheetGeometry(const QWidget *sheet, bool shown) const;
    void placeScrim();

    QWidget *m_body = nullptr;
    QWidget *m_scrim;
    QList<Sheet> m_sheets;
};

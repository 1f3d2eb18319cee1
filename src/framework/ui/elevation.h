#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The one elevation every overlay gets, so that its edge shows on any page: a soft shadow around
// it and rounded corners. Corners on the left or right edge of the page beneath stay square (a
// side sheet is rounded on its inner side only).
//
// An overlay laid over a page as a child widget (a popover, a side sheet, a panel, a toast)
// leaves its background unpainted: its surface is painted here, just beneath it. An overlay that
// is a window of its own (a dialog) paints its own background; it gets rounded corners, and its
// shadow and, while it is modal, a scrim dimming the window beneath are painted into that window.
class Elevation : public QWidget
{
    Q_OBJECT
public:
    // Which corners stay square because they lie on the page's left or right edge.
    struct Corners
    {
        bool leftSquare = false;
        bool rightSquare = false;
        bool operator==(const Corners &) const = default;
    };

    static constexpr int Radius = 8;

    // Lifts `overlay` for as long as it lives; `surface` is the colour of a child overlay.
    static Elevation *lift(QWidget *overlay, const QColor &surface = Qt::white);
    static Elevation *of(const QWidget *overlay);
    ~Elevation() override;

    void setSurface(const QColor &surface);
    QColor surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Elevation(QWidget *overlay, QWidget *host, const QColor &surface);

    bool liftsWindow() const { return m_overlay->isWindow(); }
    QRect overlayRect() const;
    void follow();
    void grabFace();
    void roundOverlay();

    QPointer<QWidget> m_overlay;
    QColor m_surface;
    Corners m_corners;
    QSize m_maskedSize;
    Corners m_maskedCorners;
    // The dialog's own pixels, drawn under its rounded corners so their edge is smooth.
    QPixmap m_face;
    QPixmap m_lifted;
};

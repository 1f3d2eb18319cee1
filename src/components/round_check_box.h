#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// A small square (or round) check box whose fill fades between the unticked and ticked colours.
// Without a tap callback (disabled) it is filled with the disabled colour and ignores taps.
class RoundCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        int size = 20;
        bool circle = false;
        QColor checkedColor = QColor(0x4c, 0xaf, 0x50);
        QColor uncheckedColor = Qt::transparent;
        QColor disabledColor;
        QColor borderColor = QColor(0x63, 0x63, 0x63);
        int borderWidth = 1;
        QColor markColor = Qt::white;
        int markSize = 14;
        int animationMs = 10;
    };

    explicit RoundCheckBox(const Look &look, QWidget *parent = nullptr);

    void setLook(const Look &look);
    const Look &look() const { return m_look; }
    QSize sizeHint() const override { return {m_look.size, m_look.size}; }

    // Paints a box in `rect`; the list delegates draw their rows' boxes with it too.
    static void paintBox(QPainter *painter, const QRect &rect, const Look &look, bool checked, bool enabled,
                         const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animateTo(bool checked);

    Look m_look;
    QColor m_fill;
    QVariantAnimation *m_animation;
};

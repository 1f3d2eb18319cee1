#pragma once

#include <QAbstractButton>
#include <QColor>

// One entry of the theme grid, 150 wide: a round swatch 30×30 and the colour's name.
class ThemeSwatch : public QAbstractButton
{
    Q_OBJECT
public:
    ThemeSwatch(const QString &name, const QColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

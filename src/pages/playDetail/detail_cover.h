#pragma once

#include <QImage>
#include <QWidget>

class QVariantAnimation;

// The detail page's square cover with rounded corners and a dark shadow, faded in over 500 ms;
// without a picture, the primary colour with a large music note.
class DetailCover : public QWidget
{
    Q_OBJECT
public:
    explicit DetailCover(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    bool showsPicture() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_image;
    QPixmap m_scaled;
    qreal m_opacity = 1.0;
    QVariantAnimation *m_fade;
};

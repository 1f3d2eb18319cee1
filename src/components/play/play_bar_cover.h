#pragma once

#include <QCoroTask>
#include <QWidget>

class QVariantAnimation;

// The play bar's 50 × 50 cover: the picture at a path, decoded off the UI thread, faded in over
// 500 ms and cropped to fill, or a music-note placeholder on the theme's light colour when it
// cannot be shown.
class PlayBarCover : public QWidget
{
    Q_OBJECT
public:
    explicit PlayBarCover(QWidget *parent = nullptr);

    // The placeholder shows at once; the picture once decoded, unless another path came since.
    void setPath(const QString &path);
    bool showsPicture() const { return !m_picture.isNull(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> showPicture(QString path, quint64 serial);

    QPixmap m_picture;
    quint64 m_serial = 0;
    qreal m_opacity = 1.0;
    QVariantAnimation *m_fade;
};

#pragma once

#include <QCoroTask>
#include <QAbstractButton>

class QVariantAnimation;

// The play bar's 50 × 50 cover: the picture at a path, decoded off the UI thread, faded in over
// 500 ms and cropped to fill, or a music-note placeholder on the theme's light colour when it
// cannot be shown. It is a button ("播放详情") that opens the detail page: a click, Space, Enter
// or a reader's press action.
class PlayBarCover : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PlayBarCover(QWidget *parent = nullptr);

    // The placeholder shows at once; the picture once decoded, unless another path came since.
    void setPath(const QString &path);
    bool showsPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> showPicture(QString path, quint64 serial);

    QPixmap m_picture;
    quint64 m_serial = 0;
    qreal m_opacity = 1.0;
    QVariantAnimation *m_fade;
};

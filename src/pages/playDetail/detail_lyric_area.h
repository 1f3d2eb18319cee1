#pragma once

#include <QPointer>
#include <QWidget>

class LyricView;
class PlayUtil;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

// The detail page's lyric area: a placeholder while the lyric of the chosen source is read or
// searched or when there is none ("暂无外置歌词，点我刷新" searches again), otherwise the lyric
// view over PlayUtil's model, style and position. Placeholders fade in when they change.
class DetailLyricArea : public QWidget
{
    Q_OBJECT
public:
    explicit DetailLyricArea(PlayUtil *playUtil, QWidget *parent = nullptr);

    LyricView *lyricView() const { return m_view; }
    QPushButton *placeholder() const { return m_placeholder; }
    bool showsLyric() const;

private:
    void showState();
    void showPlaceholder(const QString &text, int fadeMs, bool refreshes);
    void tintPlaceholder();

    QPointer<PlayUtil> m_playUtil;
    QStackedWidget *m_stack;
    QPushButton *m_placeholder;
    LyricView *m_view;
    QVariantAnimation *m_placeholderFade;
    qreal m_placeholderAlpha = 1.0;
    qreal m_placeholderOpacity = 1.0;
};

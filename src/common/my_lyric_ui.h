#pragma once

#include <QColor>
#include <QFont>

// The look of the lyric view: sizes of the playing and the other lines (main text and
// translation), weight, alignment, and the fixed layout values (the playing line kept at the
// middle, 15 between lines, 10 between a line and its translation, no highlighting).
class MyLyricUi
{
public:
    struct TextStyle
    {
        QFont font;
        QColor color;
    };
    enum class HighlightDirection { LeftToRight };

    explicit MyLyricUi(double playingMainSize = 17, double PlayingExtSize = 16, double otherMainSize = 16,
                       double otherExtSize = 16, QFont::Weight fontWeight = QFont::Normal,
                       Qt::Alignment lyricAlign = Qt::AlignLeft);

    TextStyle getPlayingMainTextStyle() const;
    TextStyle getPlayingExtTextStyle() const;
    TextStyle getOtherMainTextStyle() const;
    TextStyle getOtherExtTextStyle() const;
    double getLineSpace() const { return m_lineGap; }
    double getInlineSpace() const { return 10; }
    double getPlayingLineBias() const { return m_bias; }
    Qt::Alignment getLyricHorizontalAlign() const { return m_lyricAlign; }
    Qt::Alignment getLyricBaseLine() const { return Qt::AlignVCenter; }
    bool enableHighlight() const { return m_highlight; }
    HighlightDirection getHighlightDirection() const { return HighlightDirection::LeftToRight; }

    bool operator==(const MyLyricUi &) const = default;

private:
    TextStyle style(double size, bool playing) const;

    double m_playingMainSize;
    double m_PlayingExtSize;
    double m_otherMainSize;
    double m_otherExtSize;
    QFont::Weight m_fontWeight;
    double m_bias = 0.5;
    double m_lineGap = 15;
    Qt::Alignment m_lyricAlign;
    bool m_highlight = false;
};

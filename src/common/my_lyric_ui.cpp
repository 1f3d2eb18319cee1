#include "common/my_lyric_ui.h"

namespace {
// The system's Chinese font family.
const QString FontFamily = QStringLiteral("Noto Sans CJK SC");
} // namespace

MyLyricUi::MyLyricUi(double playingMainSize, double PlayingExtSize, double otherMainSize, double otherExtSize,
                     QFont::Weight fontWeight, Qt::Alignment lyricAlign)
    : m_playingMainSize(playingMainSize)
    , m_PlayingExtSize(PlayingExtSize)
    , m_otherMainSize(otherMainSize)
    , m_otherExtSize(otherExtSize)
    , m_fontWeight(fontWeight)
    , m_lyricAlign(lyricAlign)
{
}

MyLyricUi::TextStyle MyLyricUi::style(double size, bool playing) const
{
    QFont font(FontFamily);
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(m_fontWeight);
    QColor color(Qt::white);
    if (!playing)
        color.setAlphaF(0.4f);
    return {font, color};
}

MyLyricUi::TextStyle MyLyricUi::getPlayingMainTextStyle() const
{
    return style(m_playingMainSize, true);
}

MyLyricUi::TextStyle MyLyricUi::getPlayingExtTextStyle() const
{
    return style(m_PlayingExtSize, true);
}

MyLyricUi::TextStyle MyLyricUi::getOtherMainTextStyle() const
{
    return style(m_otherMainSize, false);
}

MyLyricUi::TextStyle MyLyricUi::getOtherExtTextStyle() const
{
    return style(m_otherExtSize, false);
}

#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// Icons come from the Material icon font, loaded once at first use.
namespace Icons {
QFont font(int pixelSize);
// The glyph drawn in `color` on a transparent square of `pixelSize` logical pixels.
QPixmap pixmap(const QString &glyph, int pixelSize, const QColor &color, qreal devicePixelRatio = 2.0);
inline const QString close = QStringLiteral("\ue5cd");
inline const QString check = QStringLiteral("\ue5ca");
inline const QString help = QStringLiteral("\ue887");
inline const QString minimize = QStringLiteral("\ue931");
inline const QString maximize = QStringLiteral("\ue3c6");
inline const QString restore = QStringLiteral("\ue3e0");
inline const QString musicNote = QStringLiteral("\ue405");
inline const QString favorite = QStringLiteral("\ue87d");
inline const QString favoriteBorder = QStringLiteral("\ue87e");
inline const QString arrowDown = QStringLiteral("\ue313");
inline const QString info = QStringLiteral("\ue88e");
inline const QString remove = QStringLiteral("\ue15b");
inline const QString error = QStringLiteral("\ue000");
inline const QString hourglass = QStringLiteral("\ue88b");
inline const QString folder = QStringLiteral("\ue2c7");
inline const QString arrowBack = QStringLiteral("\ue5c4");
inline const QString playArrow = QStringLiteral("\ue037");
inline const QString refresh = QStringLiteral("\ue5d5");
inline const QString search = QStringLiteral("\ue8b6");
inline const QString sort = QStringLiteral("\ue164");
inline const QString checklist = QStringLiteral("\ue065");
inline const QString checkCircle = QStringLiteral("\ue86c");
inline const QString skipPrevious = QStringLiteral("\ue045");
inline const QString skipNext = QStringLiteral("\ue044");
inline const QString playCircle = QStringLiteral("\ue038");
inline const QString pauseCircle = QStringLiteral("\ue035");
inline const QString shuffle = QStringLiteral("\ue043");
inline const QString repeat = QStringLiteral("\ue040");
inline const QString repeatOne = QStringLiteral("\ue041");
inline const QString playlistAdd = QStringLiteral("\ue03b");
inline const QString volumeUp = QStringLiteral("\ue050");
inline const QString queueMusic = QStringLiteral("\ue03d");
inline const QString timer = QStringLiteral("\ue425");
inline const QString home = QStringLiteral("\ue88a");
inline const QString libraryMusic = QStringLiteral("\ue030");
inline const QString add = QStringLiteral("\ue145");
inline const QString person = QStringLiteral("\ue7fd");
inline const QString cloudSync = QStringLiteral("\ue627");
inline const QString palette = QStringLiteral("\ue40a");
inline const QString wrench = QStringLiteral("\ue869");
inline const QString cloud = QStringLiteral("\ue2bd");
inline const QString email = QStringLiteral("\ue0be");
inline const QString lock = QStringLiteral("\ue897");
inline const QString visibility = QStringLiteral("\ue8f4");
inline const QString visibilityOff = QStringLiteral("\ue8f5");
inline const QString chevronRight = QStringLiteral("\ue5cc");
inline const QString verifiedUser = QStringLiteral("\ue8e8");
inline const QString key = QStringLiteral("\ue0da");
inline const QString settings = QStringLiteral("\ue8b8");
inline const QString image = QStringLiteral("\ue3f4");
inline const QString article = QStringLiteral("\ue873");
inline const QString keyboard = QStringLiteral("\ue312");
inline const QString lockOpen = QStringLiteral("\ue898");
inline const QString zoomIn = QStringLiteral("\ue8ff");
inline const QString zoomOut = QStringLiteral("\ue900");
inline const QString colorize = QStringLiteral("\ue3b8");
inline const QString shortText = QStringLiteral("\ue261");
inline const QString viewHeadline = QStringLiteral("\ue8ee");
inline const QString openInNew = QStringLiteral("\ue89e");
inline const QString subtitles = QStringLiteral("\ue048");
inline const QString equalizer = QStringLiteral("\ue01d");
inline const QString speaker = QStringLiteral("\ue32d");
} // namespace Icons

#include "generated_library.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace localcloud {

namespace {

// Pools the names are drawn from. 周杰伦 leads the artists so scripted searches can count on him;
// 乐, 长, 行, 重, 还, 朝 and 曾 have several readings, 愛, 聽, 風, 夢 and 東 are traditional forms.
const QStringList kArtists = {
    QStringLiteral("周杰伦"), QStringLiteral("王菲"), QStringLiteral("陈奕迅"), QStringLiteral("林俊杰"),
    QStringLiteral("邓紫棋"), QStringLiteral("五月天"), QStringLiteral("孙燕姿"), QStringLiteral("张学友"),
    QStringLiteral("刘德华"), QStringLiteral("曾轶可"), QStringLiteral("朴树"), QStringLiteral("李健"),
    QStringLiteral("蔡依林"), QStringLiteral("Beyond"), QStringLiteral("Taylor Swift"), QStringLiteral("许嵩"),
};
const QString kTitleCharacters = QStringLiteral(
    "晴天雨夜曲稻香七里花海告白气球安静简单爱红豆传奇匆匆那年后来十年光阴的故事乐长行重还朝曾"
    "愛聽風夢東心海月亮星空远方青春回忆时间城市街角旅人梦想自由飞翔");
const QStringList kLatinTitles = {QStringLiteral("Love Story"), QStringLiteral("Yesterday Once More"),
                                  QStringLiteral("Blue"), QStringLiteral("Ｆｏｒｅｖｅｒ")};
const QStringList kDecorations = {QString(), QString(), QString(), QStringLiteral(" (Live)"),
                                  QStringLiteral("【现场版】"), QStringLiteral(" [Remix]")};
const QStringList kExtensions = {QStringLiteral("mp3"), QStringLiteral("mp3"), QStringLiteral("flac"),
                                 QStringLiteral("m4a")};

QString drawTitle(std::mt19937 &random)
{
    if (random() % 10 == 0)
        return kLatinTitles.at(random() % kLatinTitles.size()) + QStringLiteral(" %1").arg(random() % 100);
    const int length = 2 + int(random() % 4);
    QString title;
    for (int i = 0; i < length; ++i)
        title.append(kTitleCharacters.at(random() % kTitleCharacters.size()));
    return title;
}

QString artistName(int index)
{
    const QString base = kArtists.at(index % kArtists.size());
    return index < kArtists.size() ? base : base + QStringLiteral(" %1").arg(index / kArtists.size());
}

void makeDir(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create the folder " + path.toStdString());
}

void makeEmptyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create the file " + path.toStdString());
}

} // namespace

QString GeneratedLibrary::stampName() const
{
    return QStringLiteral(".generated-%1-%2").arg(songs).arg(folders);
}

void GeneratedLibrary::writeTo(const QString &dir) const
{
    if (songs < 1 || folders < 2)
        throw std::runtime_error("a generated library needs at least one song and two folders");
    const QString stamp = dir + '/' + stampName();
    if (QFile::exists(stamp))
        return;
    makeDir(dir);
    // Folders: one artist folder per twenty, the rest album folders spread over the artists.
    const int artists = std::max(1, folders / 20);
    const int albums = folders - artists;
    std::mt19937 random(20261216);
    QStringList albumPaths;
    albumPaths.reserve(albums);
    for (int album = 0; album < albums; ++album) {
        const int artist = album % artists;
        const QString path = dir + '/' + artistName(artist) + '/' + QStringLiteral("%1 %2").arg(drawTitle(random)).arg(album);
        makeDir(path);
        albumPaths.append(path);
    }
    for (int song = 0; song < songs; ++song) {
        const int album = song % albums;
        const QString name = artistName(album % artists) + QStringLiteral(" - ") + drawTitle(random)
                             + kDecorations.at(random() % kDecorations.size()) + QStringLiteral(" %1.").arg(song)
                             + kExtensions.at(random() % kExtensions.size());
        makeEmptyFile(albumPaths.at(album) + '/' + name);
    }
    makeEmptyFile(stamp);
}

} // namespace localcloud

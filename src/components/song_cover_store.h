#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QRect;

// The small covers of song rows, kept in memory once looked up and painted by a list's
// delegate: the picture, or a spinner while the lookup runs, a music-note placeholder when the
// song has no cover, an error mark when the lookup failed. How a cover is found is up to the
// subclass; each is looked up once and decoded off the UI thread.
class SongCoverStore : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Picture, NoCover, Failed };

    // `pixels`: the side covers are decoded at.
    explicit SongCoverStore(int pixels, QObject *parent = nullptr);

    // The state of a cover never asked for is Loading.
    State state(const QString &fileId) const;
    // Paints the cover of a row into `rect`.
    void paint(QPainter *painter, const QRect &rect, const QString &fileId) const;

Q_SIGNALS:
    // A cover's lookup ended.
    void changed(const QString &fileId);

protected:
    using Lookup = std::function<QCoro::Task<QString>()>;
    // Runs `lookup` (the cover's local path, "" for none; throws on failure) unless this cover
    // was asked for already; without a lookup the song shows the placeholder.
    void start(const QString &fileId, Lookup lookup);

private:
    struct Cover
    {
        State state = State::Loading;
        QPixmap pixmap;
    };

    QCoro::Task<> load(QString fileId, Lookup lookup);

    int m_pixels;
    QHash<QString, Cover> m_covers;
};

#pragma once

#include "framework/observable.h"
#include "service/play_service.h"

#include <QObject>
#include <QPointer>

// The sound device the music plays on: the system's choice, or one the player lists, kept in the
// settings store under "outputDevice". When the chosen device goes away, the music moves to the
// system's choice and the listener is told.
class OutputDevice : public QObject
{
    Q_OBJECT
public:
    explicit OutputDevice(PlayService *player, QObject *parent = nullptr);

    // The player's name of the chosen device; "" follows the system.
    framework::Observable<QString> chosen{QString()};
    // What can be chosen, the system's choice first with the name "".
    framework::Observable<QList<PlayService::AudioDevice>> devices;

    static inline const QString SystemChoiceText = QStringLiteral("跟随系统");

    // Reads the stored choice and applies it.
    void restore();
    // Plays on that device from now on (mid-song, after a short drop) and stores the choice.
    void choose(const QString &name);

private:
    void updateDevices();
    QString descriptionOf(const QString &name) const;

    QPointer<PlayService> m_player;
};

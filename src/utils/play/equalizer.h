#pragma once

#include "framework/observable.h"
#include "service/play_service.h"

#include <QList>
#include <QObject>

#include <array>

// Ten bands from 31 Hz to 16 kHz, ±12 dB each, set by a preset or by hand (the custom curve).
// Off, it adds nothing to the player's filter chain; on, each band is a peaking filter of its
// own, retuned in place while playing. Kept in the settings store under "equalizer".
class Equalizer : public QObject
{
    Q_OBJECT
public:
    static constexpr int BandCount = 10;
    static constexpr double MaxGainDb = 12.0;
    using Gains = std::array<double, BandCount>;

    // Each band's centre, in Hz.
    static const std::array<int, BandCount> &frequencies();
    // "31 Hz", "1 kHz": how a band is named.
    static QString bandName(int band);
    // "+3 dB", "0 dB", "−4.5 dB".
    static QString gainText(double db);

    struct Preset
    {
        QString name;
        Gains gains;
    };
    static const QList<Preset> &presets();
    // The name of the curve set by hand.
    static inline const QString CustomName = QStringLiteral("自定义");

    explicit Equalizer(QObject *parent = nullptr);

    framework::Observable<bool> enabled{false};
    // A preset's name, or CustomName.
    framework::Observable<QString> preset{CustomName};
    // The curve in use, in dB per band.
    framework::Observable<Gains> gains{Gains{}};

    // Reads the stored settings.
    void restore();
    void setEnabled(bool on);
    // A preset by name, or CustomName for the curve set by hand; other names are ignored.
    void choosePreset(const QString &name);
    // Clamped to ±MaxGainDb; the curve, with this band changed, becomes the custom one.
    void setGain(int band, double db);

    // The filters for the player's chain, in the engine's notation: "" while off.
    QString filterChain() const;
    // What retunes a chain built for the curve `from` to the curve in use.
    QList<PlayService::FilterCommand> retuneFrom(const Gains &from) const;

private:
    // The curve of a preset or of CustomName; nullptr for another name.
    const Gains *curveOf(const QString &name) const;
    void store() const;

    // The custom curve, kept while a preset is in use.
    Gains m_custom{};
};

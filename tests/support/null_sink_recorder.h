#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// A PulseAudio server of the test's own with one null sink at 48 kHz, and a recording of what
// reaches it, taken from the sink's monitor in real time. The sink never rewinds, so every
// sample a player sends is recorded once: the recording tells lost samples from silence.
// start() points this process's sound (PULSE_SERVER, and the engine's audio output) at it.
class NullSinkRecorder
{
public:
    static constexpr int Rate = 48000;

    NullSinkRecorder() = default;
    ~NullSinkRecorder();

    // Starts the server; false, after a warning, when it does not come up.
    bool start();
    // Starts recording anew / stops and keeps what was recorded.
    bool record();
    void stopRecording();

    // The sample frames of the last recording (left channel, −32768 to 32767).
    const QVector<qint16> &frames() const { return m_frames; }
    // How many frames of the recording fall within [low, high] (fractions of full scale).
    qsizetype countBetween(double low, double high) const;
    // The sink's name in the server, and in the engine's device list.
    QString sinkName() const { return QStringLiteral("recorded"); }
    static QString deviceName(const QString &sink) { return QStringLiteral("pulse/") + sink; }
    // Another null sink, as a device plugged in; the id that unplugs it, or −1 on failure.
    int plugSink(const QString &name);
    bool unplugSink(int id);
    QString serverAddress() const;

private:
    QTemporaryDir m_runtime;
    QProcess m_server;
    QProcess m_recorder;
    QVector<qint16> m_frames;
};

#include "service/loudness_meter.h"

#include "service/mpv_library.h"

#include <QByteArray>
#include <QtEndian>

#include <ebur128.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr quint16 WavFloat = 3;
constexpr quint16 WavExtensible = 0xfffe;

struct Ebur128Deleter
{
    void operator()(ebur128_state *state) const { ebur128_destroy(&state); }
};

// Reads the engine's WAV stream from the pipe into the meter: the header's format chunk says how
// the samples are laid out, and everything after the data chunk's header is samples (the engine
// cannot go back to write the data length into a pipe).
class WavPipeReader
{
public:
    explicit WavPipeReader(int fd)
        : m_fd(fd)
    {
    }

    void run()
    {
        QByteArray pending;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // After a fault the rest is drained, so the engine never blocks on a full pipe.
            if (!m_error.isEmpty())
                continue;
            pending.append(buffer, got);
            consume(&pending);
        }
        if (m_error.isEmpty() && !m_state)
            m_error = QStringLiteral("the engine produced no audio");
    }

    QString error() const { return m_error; }

    MeasuredLoudness result() const
    {
        MeasuredLoudness loudness;
        ebur128_loudness_global(m_state.get(), &loudness.integratedLufs);
        for (unsigned channel = 0; channel < m_channels; ++channel) {
            double peak = 0;
            if (ebur128_sample_peak(m_state.get(), channel, &peak) == EBUR128_SUCCESS)
                loudness.samplePeak = std::max(loudness.samplePeak, peak);
        }
        loudness.durationMs = m_rate == 0 ? 0 : qint64(m_frames * 1000 / m_rate);
        return loudness;
    }

private:
    void consume(QByteArray *pending)
    {
        while (!m_inData && m_error.isEmpty()) {
            if (!readChunkHeader(pending))
                return;
        }
        if (!m_error.isEmpty())
            return;
        const qsizetype frameBytes = qsizetype(m_channels) * qsizetype(sizeof(float));
        const qsizetype frames = pending->size() / frameBytes;
        if (frames == 0)
            return;
        addFrames(pending->constData(), size_t(frames));
        pending->remove(0, frames * frameBytes);
    }

    // One step through the header; false when more bytes are needed.
    bool readChunkHeader(QByteArray *pending)
    {
        if (!m_riffSeen) {
            if (pending->size() < 12)
                return false;
            if (!pending->startsWith("RIFF") || pending->mid(8, 4) != "WAVE")
                m_error = QStringLiteral("the engine's output is not WAV");
            m_riffSeen = true;
            pending->remove(0, 12);
            return true;
        }
        if (pending->size() < 8)
            return false;
        const QByteArray id = pending->left(4);
        const quint32 size = qFromLittleEndian<quint32>(pending->constData() + 4);
        if (id == "data") {
            pending->remove(0, 8);
            m_inData = true;
            if (!m_state)
                m_error = QStringLiteral("the engine's output has no format");
            return true;
        }
        const qsizetype whole = 8 + qsizetype(size) + (size & 1);
        if (pending->size() < whole)
            return false;
        if (id == "fmt ")
            readFormat(pending->mid(8, size));
        pending->remove(0, whole);
        return true;
    }

    void readFormat(const QByteArray &chunk)
    {
        if (chunk.size() < 16) {
            m_error = QStringLiteral("the engine's format chunk is short");
            return;
        }
        const uchar *bytes = reinterpret_cast<const uchar *>(chunk.constData());
        quint16 format = qFromLittleEndian<quint16>(bytes);
        m_channels = qFromLittleEndian<quint16>(bytes + 2);
        m_rate = qFromLittleEndian<quint32>(bytes + 4);
        const quint16 bits = qFromLittleEndian<quint16>(bytes + 14);
        // The extensible form names the sample kind in the first two bytes of its sub-format.
        if (format == WavExtensible && chunk.size() >= 26)
            format = qFromLittleEndian<quint16>(bytes + 24);
        if (format != WavFloat || bits != 32 || m_channels == 0 || m_rate == 0) {
            m_error = QStringLiteral("the engine wrote samples of an unexpected kind (format %1, %2 bits)").arg(format).arg(bits);
            return;
        }
        m_state.reset(ebur128_init(m_channels, m_rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
        if (!m_state)
            m_error = QStringLiteral("the loudness meter could not start");
    }

    void addFrames(const char *data, size_t frames)
    {
        // The pipe's bytes carry no alignment promise: copy into typed storage first.
        const size_t samples = frames * m_channels;
        if (m_samples.size() < samples)
            m_samples.resize(samples);
        memcpy(m_samples.data(), data, samples * sizeof(float));
        ebur128_add_frames_float(m_state.get(), m_samples.data(), frames);
        m_frames += frames;
    }

    int m_fd;
    QString m_error;
    bool m_riffSeen = false;
    bool m_inData = false;
    unsigned m_channels = 0;
    unsigned long m_rate = 0;
    std::vector<float> m_samples;
    quint64 m_frames = 0;
    std::unique_ptr<ebur128_state, Ebur128Deleter> m_state;
};

// A private engine that decodes `file` into the pipe's write end and quits at its end. Returns
// the reason when the file could not be decoded.
QString decodeInto(const MpvApi &api, const QString &file, int pipeWrite)
{
    mpv_handle *mpv = api.create();
    if (!mpv)
        return QStringLiteral("the engine could not start");
    const QByteArray output = "/dev/fd/" + QByteArray::number(pipeWrite);
    const std::initializer_list<std::pair<const char *, const char *>> options{
        {"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"load-stats-overlay", "no"},
        {"load-osd-console", "no"}, {"load-auto-profiles", "no"}, {"input-default-bindings", "no"},
        {"vo", "null"}, {"vid", "no"}, {"sid", "no"}, {"audio-display", "no"},
        // The samples as decoded: no gain, no volume curve, no resampling.
        {"replaygain", "no"}, {"volume", "100"}, {"audio-format", "float"},
        // Written to the pipe as fast as the decoder goes; the engine quits at the end.
        {"ao", "pcm"}, {"ao-pcm-file", output.constData()}, {"ao-pcm-waveheader", "yes"},
        // Idle until the file is loaded, so the engine waits for it rather than quitting at once.
        {"untimed", "yes"}, {"idle", "once"}, {"keep-open", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=file"}};
    for (const auto &[name, value] : options)
        api.setOptionString(mpv, name, value);
    if (api.initialize(mpv) < 0) {
        api.terminateDestroy(mpv);
        return QStringLiteral("the engine could not start");
    }
    const QByteArray path = file.toUtf8();
    const char *load[] = {"loadfile", path.constData(), nullptr};
    api.commandAsync(mpv, 0, load);
    QString failure;
    for (;;) {
        const mpv_event *event = api.waitEvent(mpv, -1);
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            break;
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                failure = QString::fromUtf8(api.errorString(end->error));
        }
    }
    api.terminateDestroy(mpv);
    return failure;
}

} // namespace

namespace LoudnessMeter {

std::optional<MeasuredLoudness> measure(const QString &file, QString *error)
{
    const MpvApi *api = MpvLibrary::api();
    if (!api) {
        *error = QStringLiteral("the media engine is not available");
        return std::nullopt;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return std::nullopt;
    }
    WavPipeReader reader(fds[0]);
    std::thread reading(&WavPipeReader::run, &reader);
    const QString failure = decodeInto(*api, file, fds[1]);
    // The engine has closed its own end by now: closing ours ends the reader's stream.
    ::close(fds[1]);
    reading.join();
    ::close(fds[0]);
    *error = !failure.isEmpty() ? failure : reader.error();
    if (!error->isEmpty())
        return std::nullopt;
    return reader.result();
}

} // namespace LoudnessMeter

#pragma once

#include <QString>

#include <optional>

// The loudness of a song as measured from its decoded audio (EBU R128).
struct MeasuredLoudness
{
    // Integrated loudness in LUFS; -infinity for a song that is silent throughout.
    double integratedLufs = 0;
    // The largest sample of any channel, 1.0 full scale.
    double samplePeak = 0;
    qint64 durationMs = 0;
};

// Measures a local audio file. The file is decoded by a private instance of the media engine, as
// fast as the machine allows, into a pipe that a second thread reads into the R128 meter, so no
// decoder beyond the engine's is linked and nothing is written to disk. Blocks until done: run it
// on a worker thread (threads the engine starts inherit that thread's scheduling priority).
namespace LoudnessMeter {

// Nothing, with `error` set, when the engine is missing or the file cannot be decoded.
std::optional<MeasuredLoudness> measure(const QString &file, QString *error);

} // namespace LoudnessMeter

#pragma once

#include <QObject>

#include <functional>

class PlayUtil;

// The player on the session bus as org.mpris.MediaPlayer2.lumora. Without a session bus there is
// no service, and nothing else changes.
class MprisService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *ServiceName = "org.mpris.MediaPlayer2.lumora";

    // Registers the service for the engine; `raise` brings the window forward and `quit` ends the
    // program (neither offered when empty). False without a session bus or when the name is taken.
    static bool start(PlayUtil *engine, std::function<void()> raise, std::function<void()> quit = {});

private:
    using QObject::QObject;
};

// floor_player: the least a desktop player can be, for the lean bench to measure the program
// against: an empty Qt window and libmpv, playing the file given (or idle without one).
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <mpv/client.h>

#include <clocale>

namespace {
mpv_handle *s_mpv = nullptr;

void drainEvents()
{
    while (mpv_wait_event(s_mpv, 0)->event_id != MPV_EVENT_NONE) {
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    window.show();

    std::setlocale(LC_NUMERIC, "C");
    s_mpv = mpv_create();
    mpv_set_option_string(s_mpv, "vo", "null");
    mpv_set_option_string(s_mpv, "audio-display", "no");
    mpv_set_option_string(s_mpv, "config", "no");
    mpv_set_option_string(s_mpv, "idle", "yes");
    const bool paused = argc > 2 && qstrcmp(argv[1], "--paused") == 0;
    if (paused)
        mpv_set_option_string(s_mpv, "pause", "yes");
    if (mpv_initialize(s_mpv) < 0)
        return 1;
    // Events are read on the UI thread, as a real player reads them.
    mpv_set_wakeup_callback(s_mpv, [](void *) { QMetaObject::invokeMethod(qApp, &drainEvents, Qt::QueuedConnection); },
                            nullptr);
    if (argc > 1) {
        const char *command[] = {"loadfile", argv[paused ? 2 : 1], nullptr};
        mpv_command(s_mpv, command);
    }
    const int rc = QApplication::exec();
    mpv_terminate_destroy(s_mpv);
    return rc;
}

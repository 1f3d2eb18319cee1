#pragma once

#include <mpv/client.h>

// libmpv, opened at run time. The library and the two hundred libraries it brings take longer to
// load than the whole first window, so the program opens it after that window, off the UI thread
// (PlayService::initInBackground()), instead of before main().
struct MpvApi
{
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_request_log_messages) requestLogMessages;
    decltype(&mpv_observe_property) observeProperty;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_command_async) commandAsync;
    decltype(&mpv_set_property_async) setPropertyAsync;
    decltype(&mpv_get_property_async) getPropertyAsync;
    decltype(&mpv_error_string) errorString;
};

namespace MpvLibrary {

// The library's functions, opening it on first use; nullptr (after a logged reason) when libmpv
// is missing or lacks a function. Safe to call from any thread.
const MpvApi *api();

} // namespace MpvLibrary

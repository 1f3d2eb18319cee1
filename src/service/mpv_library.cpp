/*
 * Loads libmpv with dlopen and fills a table of function pointers, through which callers reach the
 * player. The first call of api() does the loading, and later calls share its stored outcome. The
 * error text alone decides whether they get the table or nullptr.
 */
#include "service/mpv_library.h"

#include "platform/logger.h"

#include <QByteArray>
#include <QString>

#include <dlfcn.h>

namespace {
const Logger s_log("PlayService");

struct Opened
{
    MpvApi api{};
    QString error; // empty when every function was found
};

template<typename Function>
bool resolve(void *library, const char *name, Function *into)
{
    *into = reinterpret_cast<Function>(dlsym(library, name));
    return *into != nullptr;
}

Opened open()
{
    Opened opened;
    // The client API's major version is the library's: 2.x is libmpv.so.2.
    const QByteArray soname = "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
    void *library = dlopen(soname.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        opened.error = QString::fromLocal8Bit(dlerror());
        return opened;
    }
    MpvApi &api = opened.api;
    // The chain stops at the first missing name, so dlerror() below still describes that lookup;
    // the pointers after it stay null.
    const bool complete = resolve(library, "mpv_create", &api.create)
        && resolve(library, "mpv_initialize", &api.initialize)
        && resolve(library, "mpv_terminate_destroy", &api.terminateDestroy)
        && resolve(library, "mpv_set_option_string", &api.setOptionString)
        && resolve(library, "mpv_request_log_messages", &api.requestLogMessages)
        && resolve(library, "mpv_observe_property", &api.observeProperty)
        && resolve(library, "mpv_set_wakeup_callback", &api.setWakeupCallback)
        && resolve(library, "mpv_wait_event", &api.waitEvent)
        && resolve(library, "mpv_command_async", &api.commandAsync)
        && resolve(library, "mpv_set_property_async", &api.setPropertyAsync)
        && resolve(library, "mpv_get_property_async", &api.getPropertyAsync)
        && resolve(library, "mpv_error_string", &api.errorString);
    if (!complete)
        opened.error = QString::fromLocal8Bit(dlerror());
    // The library stays loaded for the whole run.
    return opened;
}

} // namespace

namespace MpvLibrary {

const MpvApi *api()
{
    // A local static is initialised once even when threads race here: the others wait for it. A
    // failure is kept too, so it is logged once and not retried.
    static const Opened opened = [] {
        Opened result = open();
        if (!result.error.isEmpty())
            s_log.severe(QStringLiteral("libmpv 无法加载：") + result.error);
        return result;
    }();
    // The pointer leads into the static, so it stays valid between calls; a partly filled table is
    // not handed out.
    return opened.error.isEmpty() ? &opened.api : nullptr;
}

} // namespace MpvLibrary

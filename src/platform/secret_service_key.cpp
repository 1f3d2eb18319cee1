/*
 * Looks up and stores one base64-encoded key, turning libsecret's asynchronous calls into blocking
 * ones with a time limit. lookup() and store() each set a deadline that connecting and the request
 * itself share; both steps go through await(), which runs the object's private main context until
 * the callback fires. Once a call outlasts its grace time too, later calls to await() return null
 * at once. The object must be used and destroyed on the thread that created it, since its context
 * is pushed as that thread's default.
 */
#include "platform/secret_service_key.h"

#include <libsecret/secret.h>

namespace {
// Past its deadline a call is cancelled; it then gets this long to wind up before it is left.
constexpr guint GraceMs = 1000;

const SecretSchema *keySchema()
{
    static const SecretSchema schema = {
        "org.lumora.CredentialKey", SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Both lookup() and store() take their attributes from here, so a store replaces the item a lookup
// would find. The caller releases the table.
GHashTable *keyAttributes()
{
    return secret_attributes_build(keySchema(), "purpose", "settings", nullptr);
}

gboolean cancelCall(gpointer cancellable)
{
    g_cancellable_cancel(static_cast<GCancellable *>(cancellable));
    return G_SOURCE_REMOVE;
}

gboolean raiseFlag(gpointer flag)
{
    *static_cast<bool *>(flag) = true;
    return G_SOURCE_REMOVE;
}

// The caller keeps the creation reference beside the context's own, so the pointer stays valid for
// dropTimer() even after the timer has fired and removed itself.
GSource *attachTimer(GMainContext *context, guint ms, GSourceFunc callback, gpointer data)
{
    GSource *timer = g_timeout_source_new(ms);
    g_source_set_callback(timer, callback, data, nullptr);
    g_source_attach(timer, context);
    return timer;
}

void dropTimer(GSource *timer)
{
    g_source_destroy(timer);
    g_source_unref(timer);
}
} // namespace

// One call in flight. A call left behind at its deadline frees itself when it finishes later.
struct SecretServiceKey::Call
{
    GAsyncResult *result = nullptr;
    bool done = false;
    bool abandoned = false;

    static void finished(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *call = static_cast<Call *>(data);
        // await() has returned and dropped its pointer by now, so this callback is the one left to
        // free the call.
        if (call->abandoned) {
            delete call;
            return;
        }
        // The result is only lent for the length of the callback; this reference is the one
        // await() passes to its caller.
        call->result = G_ASYNC_RESULT(g_object_ref(result));
        call->done = true;
    }
};

SecretServiceKey::SecretServiceKey(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_context(g_main_context_new())
{
    // Asynchronous calls deliver their callback to the context that is the thread's default when
    // they start. Without this push they would not arrive in the context that await() iterates.
    g_main_context_push_thread_default(m_context);
}

SecretServiceKey::~SecretServiceKey()
{
    // The service goes first, while the context it was opened under is still in place.
    if (m_service)
        g_object_unref(m_service);
    g_main_context_pop_thread_default(m_context);
    g_main_context_unref(m_context);
}

GAsyncResult *SecretServiceKey::await(const Start &start)
{
    if (m_gaveUp)
        return nullptr;
    using namespace std::chrono;
    // Counts what is left of the shared deadline: with a time-out of 5000 ms and 1200 spent on
    // connecting, the call is cancelled after 3800 ms and left after 4800. Past the deadline the
    // wait is 0, not negative.
    const auto left = duration_cast<milliseconds>(m_deadline - steady_clock::now());
    const guint leftMs = guint(std::max<milliseconds::rep>(0, left.count()));
    auto *call = new Call;
    GCancellable *cancellable = g_cancellable_new();
    start(cancellable, &Call::finished, call);
    bool pastGrace = false;
    GSource *deadline = attachTimer(m_context, leftMs, &cancelCall, cancellable);
    GSource *grace = attachTimer(m_context, leftMs + GraceMs, &raiseFlag, &pastGrace);
    // Each iteration blocks until a source is ready; the grace timer wakes the loop even if no
    // reply comes. A cancelled call that winds up in time still counts as done, and its finish
    // function then reports the error.
    while (!call->done && !pastGrace)
        g_main_context_iteration(m_context, TRUE);
    // The timers hold bare pointers to the cancellable and to the local flag, so they must go
    // before either does.
    dropTimer(deadline);
    dropTimer(grace);
    g_object_unref(cancellable);
    if (!call->done) {
        // The service ignores even the cancel: leave the call and ask this service nothing more.
        call->abandoned = true;
        m_gaveUp = true;
        return nullptr;
    }
    GAsyncResult *result = call->result;
    delete call;
    return result;
}

bool SecretServiceKey::connect()
{
    // An opened service is kept for later calls; after a failed attempt the next call tries again.
    if (m_service)
        return true;
    // Without a session bus there is no Secret Service to ask (and no bus is to be launched).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    GAsyncResult *opened = await([](GCancellable *cancellable, GAsyncReadyCallback done, gpointer call) {
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, done, call);
    });
    if (!opened)
        return false;
    m_service = secret_service_open_finish(opened, nullptr);
    g_object_unref(opened);
    return m_service != nullptr;
}

SecretServiceKey::Lookup SecretServiceKey::lookup()
{
    m_deadline = std::chrono::steady_clock::now() + m_timeout;
    if (!connect())
        return {};
    GHashTable *attributes = keyAttributes();
    // Unlocking a locked keyring asks the user through a prompt; the deadline bounds that too.
    GAsyncResult *searched = await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer call) {
        const auto flags = SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        secret_service_search(m_service, keySchema(), attributes, flags, cancellable, done, call);
    });
    g_hash_table_unref(attributes);
    if (!searched)
        return {};
    GError *error = nullptr;
    GList *items = secret_service_search_finish(m_service, searched, &error);
    g_object_unref(searched);
    if (error) {
        g_error_free(error);
        return {};
    }
    // An empty list means the service answered and has no such item. A locked item changes that to
    // Unavailable, but a readable one further on still wins and ends the loop.
    Lookup result{Status::Absent, {}};
    for (GList *node = items; node && result.status != Status::Found; node = node->next) {
        auto *item = SECRET_ITEM(node->data);
        SecretValue *value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (!value) {
            result.status = Status::Unavailable; // still locked: the key may be in there
            continue;
        }
        gsize length = 0;
        const gchar *text = secret_value_get(value, &length);
        // Decoding makes a copy of its own, so the secret value can be released right after.
        result = {Status::Found, QByteArray::fromBase64(QByteArray(text, qsizetype(length)))};
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

bool SecretServiceKey::store(const QByteArray &key)
{
    m_deadline = std::chrono::steady_clock::now() + m_timeout;
    if (!connect())
        return false;
    GHashTable *attributes = keyAttributes();
    // Base64 turns the key's arbitrary bytes into text, matching the "text/plain" type; lookup()
    // reverses it.
    const QByteArray encoded = key.toBase64();
    SecretValue *value = secret_value_new(encoded.constData(), encoded.size(), "text/plain");
    GAsyncResult *stored = await([&](GCancellable *cancellable, GAsyncReadyCallback done, gpointer call) {
        secret_service_store(m_service, keySchema(), attributes, SECRET_COLLECTION_DEFAULT,
                             "Lumora音乐 credential key", value, cancellable, done, call);
    });
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (!stored)
        return false;
    GError *error = nullptr;
    const bool ok = secret_service_store_finish(m_service, stored, &error);
    g_object_unref(stored);
    if (error)
        g_error_free(error);
    return ok;
}

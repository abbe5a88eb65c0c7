#include "SecretService.h"

#include "CallDeadline.h"

// The session's D-Bus path (secret-paths.h) is in libsecret's "unstable" part, unchanged
// since 0.7; it is the only way to close the session a call opened.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <vector>

namespace tone::secretservice {
namespace {

using std::chrono::milliseconds;

const SecretSchema* schema() {
    static const SecretSchema quorvelSchema = {
        "com.vq.Quorvel",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &quorvelSchema;
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

/// The status number of an error the Secret Service itself sent back.
std::int32_t remoteStatus(const GError* error) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote ? remote : "";
    g_free(remote);
    if (name == "org.freedesktop.Secret.Error.IsLocked") return interactionNotAllowed;
    if (name == "org.freedesktop.Secret.Error.NoSuchObject") return itemNotFound;
    if (name.starts_with("org.freedesktop.DBus.Error.")) return notAvailable;  // e.g. ServiceUnknown
    return internalFailure;
}

/// The status number of a libsecret or D-Bus failure of a call under `deadline`.
std::int32_t statusOf(const GError* error, const CallDeadline& deadline) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        if (deadline.cancelledByCaller()) return userCanceled;
        if (deadline.expired()) return notAvailable;  // no answer in time
        return interactionNotAllowed;                 // prompt dismissed
    }
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return interactionNotAllowed;
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) return itemNotFound;
    if (g_dbus_error_is_remote_error(error)) return remoteStatus(error);
    // No session bus, no service owning the name, or no answer in time.
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) return notAvailable;
    return internalFailure;
}

Failure<std::int32_t> failed(GError* raw, const CallDeadline& deadline) {
    ErrorPtr error(raw);
    return Failure{statusOf(error.get(), deadline)};
}

struct Attributes {
    GHashTable* table;
    Attributes(std::string_view service, std::string_view account)
        : table(secret_attributes_build(schema(), "service", std::string(service).c_str(), "account",
                                        std::string(account).c_str(), nullptr)) {}
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

/// One call: its time limit and its own connection to the service (never the shared one,
/// whose state a stuck call on another thread could hold).
struct Call {
    milliseconds limit;
    std::unique_ptr<CallDeadline> deadline;
    ObjectPtr<SecretService> service;

    explicit Call(milliseconds callLimit) : limit(callLimit), deadline(std::make_unique<CallDeadline>(callLimit)) {}
    /// A fresh time limit for the steps after a prompt, which may have taken the user longer.
    void renewDeadline() { deadline = std::make_unique<CallDeadline>(limit); }
    ~Call() { closeSession(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    /// libsecret never closes the transfer session it opened for a secret; the daemon would
    /// keep one per call until the program exits. Sent without waiting for an answer.
    void closeSession() {
        if (!service) return;
        const gchar* session = secret_service_get_session_dbus_path(service.get());
        if (!session) return;
        auto* proxy = G_DBUS_PROXY(service.get());
        g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), session,
                               "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    }
};

Result<std::unique_ptr<Call>, std::int32_t> open(milliseconds limit) {
    auto call = std::make_unique<Call>(limit);
    GError* raw = nullptr;
    call->service.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE,
                                                 call->deadline->cancellable(), &raw));
    if (!call->service) return failed(raw, *call->deadline);
    // Plain method calls on this proxy also end at the limit, as a second guard.
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(call->service.get()), static_cast<gint>(limit.count()));
    return call;
}

/// The matching items; locked ones are listed but not unlocked.
struct Search {
    std::vector<ObjectPtr<SecretItem>> items;

    bool anyLocked() const {
        for (const auto& item : items) if (secret_item_get_locked(item.get())) return true;
        return false;
    }
    SecretItem* firstUnlocked() const {
        for (const auto& item : items) if (!secret_item_get_locked(item.get())) return item.get();
        return nullptr;
    }
};

Result<Search, std::int32_t> search(Call& call, std::string_view serviceName, std::string_view account) {
    Attributes attributes(serviceName, account);
    GError* raw = nullptr;
    GList* found = secret_service_search_sync(call.service.get(), schema(), attributes.table, SECRET_SEARCH_ALL,
                                              call.deadline->cancellable(), &raw);
    if (raw) return failed(raw, *call.deadline);
    Search result;
    for (GList* node = found; node; node = node->next) result.items.emplace_back(static_cast<SecretItem*>(node->data));
    g_list_free(found);
    return result;
}

Result<std::optional<std::string>, std::int32_t> secretOf(Call& call, SecretItem* item) {
    GError* raw = nullptr;
    if (!secret_item_load_secret_sync(item, call.deadline->cancellable(), &raw)) return failed(raw, *call.deadline);
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> secret(std::in_place, bytes, length);
    secret_value_unref(value);
    return secret;
}

/// Lets the service prompt the user to unlock `object` (an item or a collection), waiting at
/// most `limit`. A dismissed or unanswered prompt leaves it locked.
Result<Ok, std::int32_t> unlockWithPrompt(Call& call, gpointer object, milliseconds limit) {
    CallDeadline prompt(limit);
    GList objects{object, nullptr, nullptr};
    GError* raw = nullptr;
    const gint unlocked = secret_service_unlock_sync(call.service.get(), &objects, prompt.cancellable(), nullptr, &raw);
    if (raw) {
        // A dismissed or unanswered prompt leaves it locked; a lost service stays itself.
        const auto status = failed(raw, prompt).error;
        if (status == userCanceled || (status == notAvailable && !prompt.expired())) return Failure{status};
        return Failure{interactionNotAllowed};
    }
    if (unlocked == 0) return Failure{interactionNotAllowed};
    return Ok{};
}

/// Lets the service prompt the user to create the default keyring, waiting at most `limit`.
Result<ObjectPtr<SecretCollection>, std::int32_t> createDefaultWithPrompt(Call& call, milliseconds limit) {
    CallDeadline prompt(limit);
    GError* raw = nullptr;
    ObjectPtr<SecretCollection> collection(secret_collection_create_sync(
        call.service.get(), "Login", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, prompt.cancellable(),
        &raw));
    if (collection) return collection;
    // A prompt that was dismissed, went unanswered or could not be shown (no prompter in the
    // session) created nothing; libsecret then reports the empty collection path "/".
    ErrorPtr error(raw);
    return Failure{prompt.cancelledByCaller() ? userCanceled : noDefaultKeyring};
}

/// The default collection, unlocked. Without prompting, a missing one answers -25307 and a
/// locked one -25308 at once.
Result<ObjectPtr<SecretCollection>, std::int32_t> writableDefaultCollection(Call& call, Prompting prompting,
                                                                           milliseconds promptLimit) {
    GError* raw = nullptr;
    ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        call.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.deadline->cancellable(), &raw));
    if (raw) return failed(raw, *call.deadline);
    if (!collection) {
        if (prompting == Prompting::never) return Failure{noDefaultKeyring};
        auto created = createDefaultWithPrompt(call, promptLimit);
        call.renewDeadline();
        return created;
    }
    if (secret_collection_get_locked(collection.get())) {
        if (prompting == Prompting::never) return Failure{interactionNotAllowed};
        auto unlocked = unlockWithPrompt(call, collection.get(), promptLimit);
        call.renewDeadline();
        if (!unlocked) return Failure{unlocked.error()};
    }
    return collection;
}

Result<Ok, std::int32_t> create(Call& call, std::string_view serviceName, std::string_view account,
                                std::string_view secret, std::string_view label, Prompting prompting,
                                milliseconds promptLimit) {
    auto collection = writableDefaultCollection(call, prompting, promptLimit);
    if (!collection) return Failure{collection.error()};
    Attributes attributes(serviceName, account);
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* raw = nullptr;
    ObjectPtr<SecretItem> item(secret_item_create_sync(collection.value().get(), schema(), attributes.table,
                                                       std::string(label).c_str(), value, SECRET_ITEM_CREATE_NONE,
                                                       call.deadline->cancellable(), &raw));
    secret_value_unref(value);
    if (raw) return failed(raw, *call.deadline);
    return Ok{};
}

Result<Ok, std::int32_t> replace(Call& call, SecretItem* item, std::string_view secret) {
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* raw = nullptr;
    const bool done = secret_item_set_secret_sync(item, value, call.deadline->cancellable(), &raw);
    secret_value_unref(value);
    if (!done) return failed(raw, *call.deadline);
    return Ok{};
}

}  // namespace

Result<std::optional<std::string>, std::int32_t> lookup(std::string_view service, std::string_view account,
                                                        milliseconds limit) {
    auto call = open(limit);
    if (!call) return Failure{call.error()};
    auto found = search(*call.value(), service, account);
    if (!found) return Failure{found.error()};
    if (SecretItem* item = found.value().firstUnlocked()) return secretOf(*call.value(), item);
    if (found.value().anyLocked()) return Failure{interactionNotAllowed};
    return std::optional<std::string>{};
}

Result<Ok, std::int32_t> store(std::string_view service, std::string_view account, std::string_view secret,
                               std::string_view label, Prompting prompting, Limits limits) {
    auto opened = open(limits.call);
    if (!opened) return Failure{opened.error()};
    Call& call = *opened.value();
    auto found = search(call, service, account);
    if (!found) return Failure{found.error()};
    if (SecretItem* item = found.value().firstUnlocked()) return replace(call, item, secret);
    if (found.value().anyLocked()) {
        if (prompting == Prompting::never) return Failure{interactionNotAllowed};
        SecretItem* item = found.value().items.front().get();
        auto unlocked = unlockWithPrompt(call, item, limits.prompt);
        call.renewDeadline();
        if (!unlocked) return Failure{unlocked.error()};
        return replace(call, item, secret);
    }
    return create(call, service, account, secret, label, prompting, limits.prompt);
}

Result<Ok, std::int32_t> remove(std::string_view service, std::string_view account, milliseconds limit) {
    auto opened = open(limit);
    if (!opened) return Failure{opened.error()};
    Call& call = *opened.value();
    auto found = search(call, service, account);
    if (!found) return Failure{found.error()};
    if (found.value().anyLocked()) return Failure{interactionNotAllowed};
    for (const auto& item : found.value().items) {
        GError* raw = nullptr;
        if (!secret_item_delete_sync(item.get(), call.deadline->cancellable(), &raw)) {
            const auto status = failed(raw, *call.deadline).error;
            if (status != itemNotFound) return Failure{status};
        }
    }
    return Ok{};
}

void cancelPendingCalls() { CallDeadline::cancelAll(); }

}  // namespace tone::secretservice

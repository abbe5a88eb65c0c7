#include "SecretService.h"

#include <libsecret/secret.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tone::secretservice {
namespace {

std::mutex serviceLock;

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

/// The status number of a libsecret or D-Bus failure.
std::int32_t statusOf(const GError* error) {
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return interactionNotAllowed;
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) return itemNotFound;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return interactionNotAllowed;  // prompt dismissed
    if (g_dbus_error_is_remote_error(error)) return remoteStatus(error);
    // No session bus, no service owning the name, or no answer in time.
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) return notAvailable;
    return internalFailure;
}

Failure<std::int32_t> failed(const ErrorPtr& error) { return Failure{statusOf(error.get())}; }

struct Attributes {
    GHashTable* table;
    Attributes(std::string_view service, std::string_view account)
        : table(secret_attributes_build(schema(), "service", std::string(service).c_str(), "account",
                                        std::string(account).c_str(), nullptr)) {}
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

/// The matching items; locked ones are listed but not unlocked.
struct Search {
    ObjectPtr<SecretService> service;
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

Result<Search, std::int32_t> search(std::string_view serviceName, std::string_view account) {
    GError* raw = nullptr;
    ObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
    if (!service) return failed(ErrorPtr(raw));
    Attributes attributes(serviceName, account);
    GList* found = secret_service_search_sync(service.get(), schema(), attributes.table, SECRET_SEARCH_ALL,
                                              nullptr, &raw);
    if (raw) return failed(ErrorPtr(raw));
    Search result{std::move(service), {}};
    for (GList* node = found; node; node = node->next) result.items.emplace_back(static_cast<SecretItem*>(node->data));
    g_list_free(found);
    return result;
}

Result<std::optional<std::string>, std::int32_t> secretOf(SecretItem* item) {
    GError* raw = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &raw)) return failed(ErrorPtr(raw));
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> secret(std::in_place, bytes, length);
    secret_value_unref(value);
    return secret;
}

/// The default collection, when it exists and is unlocked; creating or unlocking one needs a
/// prompt, which we never show.
Result<ObjectPtr<SecretCollection>, std::int32_t> writableDefaultCollection(SecretService* service) {
    GError* raw = nullptr;
    ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    if (raw) return failed(ErrorPtr(raw));
    if (!collection || secret_collection_get_locked(collection.get())) return Failure{interactionNotAllowed};
    return collection;
}

Result<Ok, std::int32_t> create(SecretService* service, std::string_view serviceName, std::string_view account,
                                std::string_view secret, std::string_view label) {
    auto collection = writableDefaultCollection(service);
    if (!collection) return Failure{collection.error()};
    Attributes attributes(serviceName, account);
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* raw = nullptr;
    ObjectPtr<SecretItem> item(secret_item_create_sync(collection.value().get(), schema(), attributes.table,
                                                       std::string(label).c_str(), value,
                                                       SECRET_ITEM_CREATE_NONE, nullptr, &raw));
    secret_value_unref(value);
    if (raw) return failed(ErrorPtr(raw));
    return Ok{};
}

Result<Ok, std::int32_t> replace(SecretItem* item, std::string_view secret) {
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* raw = nullptr;
    const bool done = secret_item_set_secret_sync(item, value, nullptr, &raw);
    secret_value_unref(value);
    if (!done) return failed(ErrorPtr(raw));
    return Ok{};
}

}  // namespace

Result<std::optional<std::string>, std::int32_t> lookup(std::string_view service, std::string_view account) {
    std::lock_guard lock(serviceLock);
    auto found = search(service, account);
    if (!found) return Failure{found.error()};
    if (SecretItem* item = found.value().firstUnlocked()) return secretOf(item);
    if (found.value().anyLocked()) return Failure{interactionNotAllowed};
    return std::optional<std::string>{};
}

Result<Ok, std::int32_t> store(std::string_view service, std::string_view account, std::string_view secret,
                               std::string_view label) {
    std::lock_guard lock(serviceLock);
    auto found = search(service, account);
    if (!found) return Failure{found.error()};
    if (SecretItem* item = found.value().firstUnlocked()) return replace(item, secret);
    if (found.value().anyLocked()) return Failure{interactionNotAllowed};
    return create(found.value().service.get(), service, account, secret, label);
}

Result<Ok, std::int32_t> remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(serviceLock);
    auto found = search(service, account);
    if (!found) return Failure{found.error()};
    if (found.value().anyLocked()) return Failure{interactionNotAllowed};
    for (const auto& item : found.value().items) {
        GError* raw = nullptr;
        if (!secret_item_delete_sync(item.get(), nullptr, &raw)) {
            ErrorPtr error(raw);
            if (statusOf(error.get()) != itemNotFound) return Failure{statusOf(error.get())};
        }
    }
    return Ok{};
}

}  // namespace tone::secretservice

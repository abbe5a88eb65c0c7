/*
 * Reads the clipboard by the X selection protocol, over a connection and a hidden window separate
 * from Qt's. Both public reads first check for an owner, then call convert for each format they
 * want; it sends the request, suspends in waitFor until the owner answers, and fetches the bytes
 * from a window property. Content announced as incremental is passed on to readIncrementally.
 * Throughout, a refusal is an empty optional and a time-out is a failure. The reads share one
 * event queue and waitFor discards what it does not match, so they must run one after another.
 */
#include "X11SelectionReader.h"

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace tone {

namespace {

template <class T>
struct FreeReply {
    // XCB allocates replies with malloc, so they need free and not delete.
    void operator()(T* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// X11 selection bookkeeping targets are not content.
bool isProtocolTarget(const std::string& name) {
    return name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" ||
           name == "SAVE_TARGETS" || name == "DELETE" || name == "INCR";
}

bool isTextTarget(const std::string& name) {
    return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "COMPOUND_TEXT";
}

}  // namespace

X11SelectionReader::X11SelectionReader(ClipboardReadTimings timings, AsyncSleep sleep)
    : timings_(timings), sleep_(std::move(sleep)) {
    if (qgetenv("DISPLAY").isEmpty()) return;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through an error state on the returned object, which still has
    // to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // The window is not mapped; it serves as the requestor and carries the properties that owners
    // write to. Property change events must be selected here, or readIncrementally would not learn
    // of new chunks.
    window_ = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    clipboard_ = intern("CLIPBOARD");
    targets_ = intern("TARGETS");
    incr_ = intern("INCR");
    xcb_flush(connection_);
}

X11SelectionReader::~X11SelectionReader() {
    if (connection_) xcb_disconnect(connection_);
}

unsigned int X11SelectionReader::intern(const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet. The call blocks for a
    // round trip.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<unsigned int>(XCB_ATOM_NONE);
}

std::string X11SelectionReader::atomName(unsigned int atom) {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) return {};
    // The name in the reply has no terminating zero, so its length has to be passed.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

bool X11SelectionReader::hasOwner() {
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
    return reply && reply->owner != XCB_NONE;
}

// Waits, with the event loop running, for an event of our window that `matches`; false after
// the answer time-out.
QCoro::Task<bool> X11SelectionReader::waitFor(const std::function<bool(const void*)>& matches) {
    double waited = 0;
    while (true) {
        // The queue is emptied before the time is checked, so an answer that arrived during the
        // last sleep still counts. Time is the sum of the requested sleeps: with an interval of 10
        // and a time-out of 25 it gives up after three sleeps, at 30.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const bool found = matches(event);
            std::free(event);
            if (found) co_return true;
        }
        if (xcb_connection_has_error(connection_) || waited >= timings_.answerTimeout)
            co_return false;
        co_await sleep_(timings_.pollInterval);
        waited += timings_.pollInterval;
    }
}

// The bytes of one target, nothing when the owner refused it, an error when it did not answer.
QCoro::Task<PasteboardRead<std::optional<QByteArray>>> X11SelectionReader::convert(
    unsigned int target) {
    // A property of its own per conversion: an answer to an abandoned request cannot be
    // mistaken for this one.
    const std::string propertyName = "QUORVEL_SELECTION_" + std::to_string(nextProperty_++ % 16);
    // Numbers 0 to 15 recur, which bounds how many atoms are created, as the server does not free
    // them when a client leaves.
    const unsigned int property = intern(propertyName.c_str());
    // Since names recur, a late answer may have left an old value under this one.
    xcb_delete_property(connection_, window_, property);
    xcb_convert_selection(connection_, window_, clipboard_, target, property, XCB_CURRENT_TIME);
    // Polling does not send buffered requests, so without the flush the owner would not see this
    // one while we wait.
    xcb_flush(connection_);
    bool refused = false;
    // Named before the co_await: GCC 12 destroys a capturing lambda (and the std::function
    // made from it) written inside a co_await expression twice.
    const std::function<bool(const void*)> isAnswer = [&](const void* raw) {
        const auto* event = static_cast<const xcb_generic_event_t*>(raw);
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_selection_notify_event_t*>(raw);
        if (notify->requestor != window_ || notify->target != target) return false;
        // The owner signals a refusal by naming no property; that is an answer too, and ends the
        // wait.
        refused = notify->property == XCB_ATOM_NONE;
        return true;
    };
    const bool answered = co_await waitFor(isAnswer);
    if (!answered) co_return Failure{PasteboardReadError::ownerDidNotAnswer};
    if (refused) co_return std::optional<QByteArray>{};
    // The 1 deletes the property once it is read, which for incremental content also tells the
    // owner to start sending. The length counts units of four bytes, hence the division:
    // 1073741823 units are just under 4 GiB.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 1, window_, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                               nullptr));
    xcb_flush(connection_);
    if (!reply) co_return std::optional<QByteArray>{};
    // Here the property holds only an announcement, not content, so its value is dropped.
    if (reply->type == incr_) co_return co_await readIncrementally(property);
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    co_return std::optional<QByteArray>{
        QByteArray(bytes, xcb_get_property_value_length(reply.get()))};
}

// Large content comes in chunks: the owner writes each one after we deleted the last; an
// empty chunk ends it.
QCoro::Task<PasteboardRead<std::optional<QByteArray>>> X11SelectionReader::readIncrementally(
    unsigned int property) {
    QByteArray data;
    // Named before the co_await, as in convert().
    const std::function<bool(const void*)> isNextChunk = [&](const void* raw) {
        const auto* event = static_cast<const xcb_generic_event_t*>(raw);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(raw);
        // Our own deletions raise property events as well. Without the state test one of them
        // would trigger a read of the missing property, whose length 0 would look like the end of
        // the content.
        return notify->window == window_ && notify->atom == property &&
               notify->state == XCB_PROPERTY_NEW_VALUE;
    };
    while (true) {
        // Each chunk gets the full time-out anew, so a long transfer may take longer in total.
        const bool written = co_await waitFor(isNextChunk);
        if (!written) co_return Failure{PasteboardReadError::ownerDidNotAnswer};
        Reply<xcb_get_property_reply_t> chunk(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 1, window_, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        xcb_flush(connection_);
        if (!chunk) co_return Failure{PasteboardReadError::ownerDidNotAnswer};
        const int length = xcb_get_property_value_length(chunk.get());
        // Chunks of 65536, 65536, 1000 and 0 bytes yield 132072 bytes. The empty one is deleted by
        // the read like the others.
        if (length == 0) co_return std::optional<QByteArray>{data};
        data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())), length);
    }
}

// Returns at most one item, which gathers the formats in the order the owner lists them. No owner,
// a refused target list and no usable format all give an empty vector. One format that times out
// fails the whole read, including what was already fetched.
QCoro::Task<PasteboardRead<std::vector<PasteboardItem>>> X11SelectionReader::readItems() {
    if (!hasOwner()) co_return std::vector<PasteboardItem>{};
    auto targets = co_await convert(targets_);
    if (!targets.ok()) co_return Failure{targets.error()};
    if (!targets.value()) co_return std::vector<PasteboardItem>{};
    const QByteArray& list = *targets.value();
    // Atoms are four bytes each on the wire; the division drops an incomplete one, so 14 bytes
    // give 3 atoms.
    std::vector<unsigned int> atoms(static_cast<std::size_t>(list.size()) / sizeof(uint32_t));
    std::memcpy(atoms.data(), list.constData(), atoms.size() * sizeof(uint32_t));
    PasteboardItem item;
    bool haveText = false;
    for (const unsigned int atom : atoms) {
        const std::string name = atomName(atom);
        if (isProtocolTarget(name) || name.rfind("application/x-qt-", 0) == 0) continue;
        // The text targets are one format, as Qt offers and reads them: UTF-8 first.
        if (isTextTarget(name) && (haveText || name != "UTF8_STRING")) continue;
        // Other names count as content only if they look like MIME types. From TARGETS,
        // UTF8_STRING, STRING and image/png, the item gets text/plain and image/png.
        if (!isTextTarget(name) && name.find('/') == std::string::npos) continue;
        auto bytes = co_await convert(atom);
        if (!bytes.ok()) co_return Failure{bytes.error()};
        if (!bytes.value()) continue;
        // Set only after a successful read, so a refused UTF8_STRING does not count as text.
        haveText = haveText || isTextTarget(name);
        item.emplace_back(isTextTarget(name) ? "text/plain" : name, *bytes.value());
    }
    if (item.empty()) co_return std::vector<PasteboardItem>{};
    co_return std::vector<PasteboardItem>{item};
}

// Tries the encodings in turn without asking for the target list. A refusal moves on to the next
// one, while a time-out ends the read at once, so a silent owner costs a single wait.
QCoro::Task<PasteboardRead<std::optional<std::string>>> X11SelectionReader::plainText() {
    if (!hasOwner()) co_return std::optional<std::string>{};
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        auto bytes = co_await convert(intern(name));
        if (!bytes.ok()) co_return Failure{bytes.error()};
        if (bytes.value()) co_return std::optional<std::string>{bytes.value()->toStdString()};
    }
    // The STRING target is Latin-1 by convention, so it is recoded to match the UTF-8 of the other
    // two: byte E9 becomes C3 A9.
    auto latin1 = co_await convert(XCB_ATOM_STRING);
    if (!latin1.ok()) co_return Failure{latin1.error()};
    if (!latin1.value()) co_return std::optional<std::string>{};
    co_return std::optional<std::string>{QString::fromLatin1(*latin1.value()).toStdString()};
}

}  // namespace tone

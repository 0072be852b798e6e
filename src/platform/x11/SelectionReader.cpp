/*
 * Reads the CLIPBOARD selection over an xcb connection of its own, one read at a time. readTypes
 * and readData both go through start, which asks the owner to convert the selection into a
 * property on a fresh window. handleEvents, fed by the socket notifier, passes SelectionNotify and
 * PropertyNotify to takeProperty, which gathers the bytes in one piece or as INCR parts until
 * finish answers the caller from the event loop. read_ holds the read under way, and serial_ lets
 * cancel, or a new start, drop answers already queued. XFixes owner changes, seen on the watcher
 * window, reach changed.
 */
#include "platform/x11/SelectionReader.h"

#include "core/Error.h"
#include "platform/x11/Xcb.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xfixes.h>

#include <cstring>
#include <vector>

namespace platform::x11 {

// One read's state, made by start and taken over by finish; done receives the bytes and the
// property format the owner reported (8, 16 or 32).
struct SelectionReader::Read {
    std::function<void(std::optional<QByteArray>, std::uint8_t format)> done;
    xcb_window_t window = XCB_NONE; // asks for this read only
    xcb_atom_t property = XCB_NONE; // where the owner puts the data
    bool incremental = false;       // an INCR transfer under way
    std::uint8_t format = 8;
    QByteArray bytes;
};

SelectionReader::SelectionReader()
{
    int screenNumber = 0;
    // Given no name, xcb_connect reads DISPLAY and sets screenNumber to the screen it names; the
    // loop below walks the roots to that screen.
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        throw core::Exception("Cannot connect to the X display");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
    clipboard_ = internAtom(c_, "CLIPBOARD");
    targets_ = internAtom(c_, "TARGETS");
    incr_ = internAtom(c_, "INCR");
    // One property name serves every read, since each read asks on a window of its own.
    property_ = internAtom(c_, "GLINTOR32_CLIPBOARD");

    // The watcher lasts as long as the reader and only receives XFixes selection events; reads
    // never use it.
    watcher_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, watcher_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        auto version = reply(c_, xcb_xfixes_query_version_reply, xcb_xfixes_query_version(c_, 1, 0));
        // Below version 1 xfixesEvent_ stays 0, and handle then ignores change events.
        if (version && version->major_version >= 1) {
            xfixesEvent_ = xfixes->first_event;
            xcb_xfixes_select_selection_input(c_, watcher_, clipboard_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    xcb_flush(c_);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { handleEvents(); });
}

SelectionReader::~SelectionReader()
{
    // The notifier goes before the connection whose descriptor it watches.
    delete notifier_;
    xcb_disconnect(c_);
}

void SelectionReader::readTypes(TypesAnswer answer)
{
    // TARGETS comes back as atoms, which must have format 32; anything else, or a failed read,
    // answers nullopt. With no owner, start passes an empty format-32 array, which becomes an
    // empty list.
    start(targets_, [this, answer](std::optional<QByteArray> atoms, std::uint8_t format) {
        if (!atoms || format != 32)
            answer(std::nullopt);
        else
            answer(atomNames(*atoms));
    });
}

void SelectionReader::readData(const QString& type, DataAnswer answer)
{
    // When the atom comes back as XCB_NONE, start answers nullopt.
    const xcb_atom_t target = internAtom(c_, type.toLatin1().constData());
    start(target, [answer](std::optional<QByteArray> bytes, std::uint8_t) { answer(std::move(bytes)); });
}

void SelectionReader::cancel()
{
    ++serial_; // an answer already on its way is dropped
    // With the window gone, a late SelectionNotify or PropertyNotify names a window no read holds,
    // so handle ignores it.
    if (read_ && read_->window != XCB_NONE) {
        xcb_destroy_window(c_, read_->window);
        xcb_flush(c_);
    }
    read_.reset();
}

std::uint32_t SelectionReader::owner()
{
    // A blocking round trip; a failed reply counts as no owner.
    auto r = reply(c_, xcb_get_selection_owner_reply, xcb_get_selection_owner(c_, clipboard_));
    return r ? r->owner : XCB_NONE;
}

void SelectionReader::start(xcb_atom_t target,
                            std::function<void(std::optional<QByteArray>, std::uint8_t format)> done)
{
    // A new read always ends the one under way, whose answer is then dropped.
    cancel();
    read_ = std::make_unique<Read>();
    read_->done = std::move(done);
    // lastHeard_ marks the read's start, and later each event that moves it on.
    lastHeard_ = Clock::now();
    // Failures answer through finish too, so the caller always hears back from the event loop.
    if (xcb_connection_has_error(c_) || target == XCB_NONE) {
        finish(std::nullopt);
        return;
    }
    // Nobody holds it: nothing on offer, without asking anyone.
    auto owner = reply(c_, xcb_get_selection_owner_reply, xcb_get_selection_owner(c_, clipboard_));
    // Format 32 lets readTypes take the empty answer as an empty list; a failed owner query
    // answers nullopt instead.
    if (!owner || owner->owner == XCB_NONE) {
        read_->format = 32;
        finish(owner ? std::optional<QByteArray>(QByteArray()) : std::nullopt);
        return;
    }
    // The window listens for property changes, which is how INCR parts arrive.
    read_->window = xcb_generate_id(c_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, read_->window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_convert_selection(c_, read_->window, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    // Events that came in during the round trip above wait in xcb's queue,
    // where the socket notifier does not see them.
    handleEvents();
}

void SelectionReader::finish(std::optional<QByteArray> bytes)
{
    // read_ is emptied first, so handlers and a new start see no read under way.
    std::unique_ptr<Read> read = std::move(read_);
    if (read->window != XCB_NONE) {
        xcb_destroy_window(c_, read->window);
        xcb_flush(c_);
    }
    // Answered from the event loop, never from inside a call or a handler.
    QTimer::singleShot(0, this, [this, serial = serial_, done = read->done, bytes = std::move(bytes),
                                 format = read->format] {
        // Example: finish queues the answer at serial 4, then start calls cancel, making it 5; the
        // answer sees 4 != 5 and is not delivered.
        if (serial == serial_)
            done(bytes, format);
    });
}

void SelectionReader::handleEvents()
{
    // Drains everything xcb has queued, not only what the notifier signalled; each event is freed
    // here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        handle(event);
        std::free(event);
    }
    if (xcb_connection_has_error(c_)) {
        // The socket stays readable at its end: stop listening, or the
        // notifier would fire for ever.
        notifier_->setEnabled(false);
        if (read_)
            finish(std::nullopt);
    }
}

void SelectionReader::handle(const xcb_generic_event_t* event)
{
    // The top bit marks events sent by another client, as an owner's SelectionNotify is; masking
    // it lets those match too.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        // Only the first notify for the current read's window counts; once INCR is under way,
        // parts come as property changes.
        if (!read_ || read_->window == XCB_NONE || notify->requestor != read_->window || read_->incremental)
            return;
        lastHeard_ = Clock::now();
        read_->property = notify->property;
        // XCB_NONE as the property means the owner refused the conversion.
        if (notify->property == XCB_NONE || !takeProperty(true))
            finish(std::nullopt);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Only new values of our property count, during INCR; the deletions takeProperty causes
        // also raise PropertyNotify and are skipped here.
        if (!read_ || !read_->incremental || change->window != read_->window || change->atom != read_->property ||
            change->state != XCB_PROPERTY_NEW_VALUE)
            return;
        lastHeard_ = Clock::now();
        if (!takeProperty(false))
            finish(std::nullopt);
    } else if (xfixesEvent_ && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        // Deferred like answers, so changed runs from the event loop, not inside handleEvents.
        QTimer::singleShot(0, this, [this] {
            if (changed)
                changed();
        });
    }
}

bool SelectionReader::takeProperty(bool firstPart)
{
    // delete is set, so reading removes the property; the length, in 32-bit units, covers any
    // value, so one reply brings it whole.
    auto r = reply(c_, xcb_get_property_reply,
                   xcb_get_property(c_, 1, read_->window, read_->property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                    UINT32_MAX / 4));
    if (!r || r->type == XCB_NONE)
        return false;
    const char* value = static_cast<const char*>(xcb_get_property_value(r.get()));
    const int length = xcb_get_property_value_length(r.get());
    if (firstPart && r->type == incr_) {
        // Deleting the property asked for the first part. Its value is at
        // least the size to come.
        std::uint32_t size = 0;
        if (length >= 4 && r->format == 32)
            std::memcpy(&size, value, 4);
        // Example: an announced 300 MiB passes kMaxBytes (260 MiB) and the read fails at once; a
        // missing or short size counts as 0 and passes.
        if (size > kMaxBytes)
            return false;
        read_->incremental = true;
        return true;
    }
    // The format is taken while nothing has been gathered yet.
    if (read_->bytes.isEmpty())
        read_->format = r->format;
    // The cap holds for the running total, not for each part.
    if (std::size_t(read_->bytes.size()) + std::size_t(length) > kMaxBytes)
        return false;
    read_->bytes.append(value, length);
    // An INCR transfer ends with a part of no bytes.
    if (!read_->incremental || length == 0)
        finish(std::move(read_->bytes));
    return true;
}

QStringList SelectionReader::atomNames(const QByteArray& atoms)
{
    // A trailing partial atom is dropped: 10 bytes give 2 atoms.
    std::vector<xcb_atom_t> ids(std::size_t(atoms.size()) / sizeof(xcb_atom_t));
    if (!ids.empty())
        std::memcpy(ids.data(), atoms.constData(), ids.size() * sizeof(xcb_atom_t));
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(ids.size());
    // Every name request goes out before any reply is read; atoms whose name fails are left out,
    // so the list can be shorter than the array.
    for (const xcb_atom_t id : ids)
        cookies.push_back(xcb_get_atom_name(c_, id));
    QStringList names;
    for (const xcb_get_atom_name_cookie_t cookie : cookies)
        if (auto name = reply(c_, xcb_get_atom_name_reply, cookie))
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    return names;
}

} // namespace platform::x11

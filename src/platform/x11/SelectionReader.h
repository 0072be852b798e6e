#pragma once
// The CLIPBOARD selection read over a connection of our own, driven from
// the event loop: ConvertSelection, then SelectionNotify and, for big data,
// the INCR transfer's parts, each awaited through a socket notifier. A
// window of our own asks, a new one for every read, so that an answer to a
// read given up on can never be taken for the next one's. XFixes tells when
// the clipboard changes hands.

#include "platform/ClipboardReader.h"

#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace platform::x11 {

class SelectionReader : public QObject, public ClipboardReader {
public:
    // Connects to the display named by DISPLAY; throws core::Exception when
    // there is none.
    SelectionReader();
    ~SelectionReader() override;

    void readTypes(TypesAnswer answer) override;
    void readData(const QString& type, DataAnswer answer) override;
    void cancel() override;
    std::uint32_t owner() override;
    Clock::time_point lastHeard() const override { return lastHeard_; }

    // The most one read takes: more than the biggest picture the program
    // opens, in any encoding.
    static constexpr std::size_t kMaxBytes = std::size_t(260) << 20;

private:
    struct Read;

    void start(xcb_atom_t target, std::function<void(std::optional<QByteArray>, std::uint8_t format)> done);
    void finish(std::optional<QByteArray> bytes);
    void handleEvents();
    void handle(const xcb_generic_event_t* event);
    // Takes the property the owner wrote for us (deleting it, which asks
    // for the next part of an INCR transfer); false when it is not there.
    bool takeProperty(bool firstPart);
    QStringList atomNames(const QByteArray& atoms);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t watcher_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE, targets_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
    std::uint8_t xfixesEvent_ = 0; // XFixes' first event code, 0 without XFixes
    QSocketNotifier* notifier_ = nullptr;
    std::unique_ptr<Read> read_;
    std::uint64_t serial_ = 0;
    Clock::time_point lastHeard_ = Clock::now();
};

} // namespace platform::x11

#pragma once
// The clipboard while another program holds it, read without waiting on
// that program: it answers when it likes, slowly, in parts, or never. So a
// read only starts here; its answer comes later, from the event loop.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

class ClipboardReader {
public:
    using Clock = std::chrono::steady_clock;
    // The types on offer (MIME names): empty when nobody holds the
    // clipboard, nullopt when its owner refused or the transfer broke off.
    using TypesAnswer = std::function<void(std::optional<QStringList>)>;
    // The bytes of one type; nullopt when the owner refused them or the
    // transfer broke off.
    using DataAnswer = std::function<void(std::optional<QByteArray>)>;

    virtual ~ClipboardReader() = default;

    // One read at a time: each answers once, later, unless cancelled first.
    virtual void readTypes(TypesAnswer answer) = 0;
    virtual void readData(const QString& type, DataAnswer answer) = 0;
    // Ends the read under way; its answer never comes.
    virtual void cancel() = 0;
    // Who holds the clipboard now (0: nobody), asked of the display and not
    // of the owner, so answered at once.
    virtual std::uint32_t owner() = 0;
    // When the owner last sent something for the read under way (a big
    // picture comes in many parts): how long it has kept silent counts from
    // here.
    virtual Clock::time_point lastHeard() const = 0;

    // Runs, from the event loop, whenever another program takes the
    // clipboard or it is let go.
    std::function<void()> changed;
};

} // namespace platform

/*
 * Implements a scripted desktop for tests: each call answers from fields a test filled in (screen
 * bitmap, window tree, cursor, clipboard offer) and records what was asked (grabs, hide waits,
 * confinements, opened targets) for later checks. Screen reads copy the part of the bitmap that
 * lies on the screen and hand it out in bands. Key watches register themselves in watches_ for as
 * long as they live, so pressWatchedKey can fire them. Clipboard answers and the default opener
 * arrive through zero-delay timers, so a test must run the event loop to see them.
 */
#include "platform/FakeDesktop.h"

#include <QTimer>

#include <algorithm>

namespace platform {

FakeDesktop::FakeDesktop() : screen(1280, 800, core::PixelFormat::Bpp32) {}

std::vector<Monitor> FakeDesktop::monitors()
{
    // With no scripted monitors, one primary monitor named "fake" spans the whole picture.
    if (monitorList.empty())
        return {Monitor{QStringLiteral("fake"), QRect(0, 0, screen.width(), screen.height()), true}};
    // The primary one first, as a real desktop lists them.
    std::vector<Monitor> out = monitorList;
    // The partition is stable, so the scripted order holds within each group: [A, B(primary), C]
    // becomes [B, A, C].
    std::stable_partition(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    return out;
}

void FakeDesktop::readPixels(const QRect& area, const ScreenBand& use, Bands bands)
{
    // The grab is recorded and onRead runs before any copying, so an onRead that throws still
    // leaves the grab in the record.
    grabs.push_back(area);
    if (onRead)
        onRead(area);
    // Negative sizes clamp to an empty bitmap; pixels of the area that lie off the screen are left
    // as the new bitmap holds them.
    core::Bitmap out(std::max(area.width(), 0), std::max(area.height(), 0), core::PixelFormat::Bpp32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const int sx = area.x() + x, sy = area.y() + y;
            if (sx >= 0 && sy >= 0 && sx < screen.width() && sy < screen.height())
                out.setPixel(x, y, screen.pixel(sx, sy));
        }
    // For Bands::One the whole area is one band, otherwise bands are bandRows high (at least 1
    // row): 250 rows at 100 give bands at 0, 100 and 200, the last 50 rows high. An empty area
    // never calls use.
    const int rows = bands == Bands::One ? std::max(out.height(), 1) : std::max(bandRows, 1);
    for (int top = 0; top < out.height(); top += rows)
        use(core::PixelRows32(out.row(top), out.stride(), out.width(), std::min(rows, out.height() - top)), top);
}

namespace {

// Depth-first, a parent before its children; the first match wins.
const WindowInfo* findIn(const std::vector<WindowInfo>& windows, WindowId id)
{
    for (const WindowInfo& w : windows) {
        if (w.id == id)
            return &w;
        if (const WindowInfo* found = findIn(w.children, id))
            return found;
    }
    return nullptr;
}

} // namespace

std::optional<WindowInfo> FakeDesktop::windowNow(WindowId window)
{
    ++windowQueries;
    // The desktop id is not in windows, so it is answered through desktopWindow and its switches.
    if (window == kDesktopId)
        return desktopWindow();
    const WindowInfo* found = findIn(windows, window);
    if (!found)
        return std::nullopt;
    WindowInfo out = *found;
    out.children.clear();
    return out;
}

std::optional<WindowInfo> FakeDesktop::desktopWindow()
{
    // Absent when the test turns it off or the session hides other windows.
    if (!hasDesktopWindow || !otherWindowsKnown)
        return std::nullopt;
    WindowInfo desk;
    desk.id = kDesktopId;
    desk.frame = desk.client = screenRect();
    return desk;
}

bool FakeDesktop::waitUntilHidden(WindowId window, int)
{
    hideWaits.push_back(window);
    if (onHide)
        onHide();
    return hideTakesEffect;
}

bool FakeDesktop::confineCursor(const std::optional<QRect>& area)
{
    confinementHistory.push_back(area);
    // Each refusal uses up one of confineFailures and clears the current confinement; releasing
    // (no area) always succeeds.
    if (area && confineFailures > 0) {
        --confineFailures;
        confinement.reset();
        return false;
    }
    confinement = area;
    return true;
}

std::optional<core::CursorImage> FakeDesktop::currentCursor()
{
    if (!cursor)
        return std::nullopt;
    core::CursorImage c;
    c.color = cursor->color.copy();
    c.mask = cursor->mask.copy();
    c.hasAlpha = cursor->hasAlpha;
    c.hotX = cursor->hotX;
    c.hotY = cursor->hotY;
    return c;
}

void FakeDesktop::openWithAssociatedProgram(const QString& fileOrUrl, OpenDone done)
{
    opened << fileOrUrl;
    if (openForReal) {
        openWithXdgOpen(fileOrUrl, std::move(done));
        return;
    }
    // Like the real opener, the answer comes from the event loop.
    QTimer::singleShot(0, [done = std::move(done), ok = openSucceeds] { done(ok); });
}

struct FakeDesktop::Watch : KeyWatch {
    FakeDesktop* owner;
    int code;
    std::function<void()> pressed;
    // The owner must outlive the watch, whose destructor removes it from watches_.
    Watch(FakeDesktop* o, int c, std::function<void()> p) : owner(o), code(c), pressed(std::move(p))
    {
        owner->watches_.push_back(this);
    }
    ~Watch() override { std::erase(owner->watches_, this); }
};

std::unique_ptr<Desktop::KeyWatch> FakeDesktop::watchKey(int shortcutCode, std::function<void()> pressed)
{
    // With keysWatched false no watch is made and the caller gets nullptr.
    if (!keysWatched)
        return nullptr;
    return std::make_unique<Watch>(this, shortcutCode, std::move(pressed));
}

std::vector<int> FakeDesktop::watchedKeys() const
{
    std::vector<int> codes;
    for (const Watch* w : watches_)
        codes.push_back(w->code);
    return codes;
}

bool FakeDesktop::pressWatchedKey(int shortcutCode)
{
    // Only the first watch with that code fires.
    for (Watch* w : watches_)
        if (w->code == shortcutCode) {
            w->pressed();
            return true;
        }
    return false;
}

void FakeClipboard::readTypes(TypesAnswer answer)
{
    asked << QStringLiteral("TARGETS");
    QStringList types;
    for (const auto& [type, bytes] : offered)
        types << type;
    reply([answer, types] { answer(types); });
}

void FakeClipboard::readData(const QString& type, DataAnswer answer)
{
    asked << type;
    std::optional<QByteArray> found;
    for (const auto& [offeredType, bytes] : offered)
        if (offeredType == type)
            found = bytes;
    reply([answer, found] { answer(found); });
}

void FakeClipboard::cancel()
{
    // Raising the serial drops every pending answer, since the queued callbacks in reply compare
    // against it.
    ++serial_;
    ++cancels;
}

void FakeClipboard::take()
{
    ++owner_;
    QTimer::singleShot(0, this, [this] {
        if (changed)
            changed();
    });
}

void FakeClipboard::reply(std::function<void()> answer)
{
    // Each request takes a new serial, so only the latest unanswered request gets its answer:
    // readTypes followed by readData before the loop runs answers only the data.
    const std::uint64_t serial = ++serial_;
    lastHeard_ = Clock::now();
    // With answers false, the request is still counted as heard but never answered.
    if (!answers)
        return;
    QTimer::singleShot(0, this, [this, serial, answer] {
        if (serial == serial_)
            answer();
    });
}

} // namespace platform

#include "platform/portal/ScreenshotPortal.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace platform::portal {

const char* const kNoScreenshotService =
    "This Wayland session offers no screenshot service: the desktop portal (xdg-desktop-portal, with a "
    "backend that takes screenshots) is not running";
const char* const kScreenshotRefused = "The desktop refused the screenshot, or it was cancelled";
const char* const kScreenshotFailed = "The desktop could not take the screenshot";
const char* const kScreenshotTimedOut = "The desktop did not answer the screenshot request in time";
const char* const kScreenshotUnreadable = "The desktop's screenshot could not be read";

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

[[noreturn]] void fail(const char* message) { throw core::Exception(message); }

// Receives the request's one Response signal.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<uint> code;
    QVariantMap results;
    QEventLoop loop;

public slots:
    void onResponse(uint response, const QVariantMap& answer)
    {
        if (code)
            return;
        code = response;
        results = answer;
        loop.quit();
    }
};

// A subscription to a request object's Response, held for the wait.
class Subscription {
public:
    Subscription(QDBusConnection bus, const QString& path, ResponseWaiter* waiter) : bus_(std::move(bus)), waiter_(waiter)
    {
        moveTo(path);
    }
    ~Subscription() { moveTo(QString()); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    const QString& path() const { return path_; }
    // Listens on another request object (none: on none).
    void moveTo(const QString& path)
    {
        const QString response = QStringLiteral("Response");
        if (!path_.isEmpty())
            bus_.disconnect(kService, path_, kRequest, response, waiter_, SLOT(onResponse(uint, QVariantMap)));
        path_ = path;
        if (!path_.isEmpty())
            bus_.connect(kService, path_, kRequest, response, waiter_, SLOT(onResponse(uint, QVariantMap)));
    }

private:
    QDBusConnection bus_;
    ResponseWaiter* waiter_;
    QString path_;
};

[[noreturn]] void failCall(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        fail(kNoScreenshotService);
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        fail(kScreenshotTimedOut);
    case QDBusError::AccessDenied:
        fail(kScreenshotRefused);
    default:
        fail(kScreenshotFailed);
    }
}

// The picture behind the portal's answer. The address is the portal's word:
// only a file on this machine is read, and only a plain file (a pipe would
// never end).
QImage readPicture(const QVariantMap& results)
{
    const QUrl url(results.value(QStringLiteral("uri")).toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() ||
        !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        fail(kScreenshotUnreadable);
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile())
        fail(kScreenshotUnreadable);
    QImageReader reader(path);
    QImage picture = reader.read();
    if (picture.isNull())
        fail(kScreenshotUnreadable);
    // The file stays: the portal made it, and a backend may use one path
    // for every caller.
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage takeScreenshot(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        fail(kNoScreenshotService);
    QElapsedTimer clock;
    clock.start();

    static int requests = 0;
    const QString token =
        QStringLiteral("glintor32_%1_%2").arg(QCoreApplication::applicationPid()).arg(++requests);
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    ResponseWaiter waiter;
    // Subscribed before the call: the answer may come before the call returns.
    Subscription subscription(bus, QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token), &waiter);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    const QDBusMessage reply = bus.call(call, QDBus::Block, std::max(timeoutMs, 1));
    if (reply.type() == QDBusMessage::ErrorMessage)
        failCall(QDBusError(reply));
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (handle.isEmpty())
        fail(kScreenshotFailed);
    // An older portal makes up its own request path.
    if (handle != subscription.path())
        subscription.moveTo(handle);

    // The answer is delivered through the event loop, also when it is here already.
    QTimer::singleShot(std::max(timeoutMs - int(clock.elapsed()), 0), &waiter.loop, &QEventLoop::quit);
    // The user's clicks wait: a second capture must not start inside this one.
    waiter.loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!waiter.code) {
        // A backend can hang (an interactive picker waiting for a pointer):
        // withdraw the request so that it does not come back later.
        bus.send(QDBusMessage::createMethodCall(kService, handle, kRequest, QStringLiteral("Close")));
        fail(kScreenshotTimedOut);
    }
    switch (*waiter.code) {
    case 0:
        return readPicture(waiter.results);
    case 1:
        fail(kScreenshotRefused);
    default:
        fail(kScreenshotFailed);
    }
}

} // namespace platform::portal

#include "ScreenshotPortal.moc"

// A stand-in for the desktop portal's Screenshot interface on a private
// session bus, answering every request the way its mode says:
//   refuse            Response 1 (the user said no, or cancelled)
//   fail              Response 2
//   silent            no Response at all
//   nointerface       owns the portal's name but offers no Screenshot
//   uri:ADDRESS       Response 0 naming ADDRESS as the picture
// Prints "ready" once it owns the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

class ScreenshotService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit ScreenshotService(QString mode) : mode_(std::move(mode)) {}

public slots:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options, const QDBusMessage& message)
    {
        const QString handle = QStringLiteral("%1/request/%2/%3")
                                   .arg(kPath, message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')),
                                        options.value(QStringLiteral("handle_token")).toString());
        if (mode_ != QLatin1String("silent"))
            QTimer::singleShot(0, this, [this, handle] { respond(handle); });
        return QDBusObjectPath(handle);
    }

private:
    void respond(const QString& handle)
    {
        uint code = 2;
        QVariantMap results;
        if (mode_ == QLatin1String("refuse"))
            code = 1;
        else if (mode_.startsWith(QLatin1String("uri:"))) {
            code = 0;
            results.insert(QStringLiteral("uri"), mode_.mid(4));
        }
        QDBusMessage response =
            QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        QDBusConnection::sessionBus().send(response);
    }

    QString mode_;
};

// What a portal without any screenshot backend still offers.
class OtherService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    uint version() { return 1; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QObject* service = mode == QLatin1String("nointerface") ? static_cast<QObject*>(new OtherService)
                                                           : new ScreenshotService(mode);
    if (!bus.registerObject(kPath, service, QDBusConnection::ExportAllSlots) || !bus.registerService(kService)) {
        std::fprintf(stderr, "fake portal: cannot serve on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakePortal.moc"

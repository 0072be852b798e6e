// The portal desktop against a fake portal on a private bus: a picture
// that arrives, and every way a request can go wrong, each reported with a
// clear message, no image window, and the main window back.

#include "app/CoreMessages.h"
#include "app/Program.h"
#include "core/image/Bitmap.h"
#include "core/image/Color.h"
#include "document/ChldSnap.h"
#include "platform/portal/PortalDesktop.h"
#include "platform/portal/ScreenshotPortal.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Installs the PortalDesktop as the platform desktop before start(), ticks hideprog, and saves a
// reference picture as out.png in a temporary directory for the fake portal to name.
class Portal : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        platform::setDesktop(&portal);
        start();
        program().Configfrm->hideprog->setChecked(true);
        // A small screen whose every pixel differs from its neighbours.
        screen = QImage(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                screen.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
        ASSERT_TRUE(screen.save(dir.filePath(QStringLiteral("out.png"))));
    }

    void TearDown() override
    {
        // A test may already have stopped the fake portal, so it is terminated only while it still
        // runs.
        if (service.state() != QProcess::NotRunning) {
            service.terminate();
            service.waitForFinished(5000);
        }
        AppFixture::TearDown();
    }

    // Starts the fake portal in the given mode and waits until it serves.
    void serve(const QString& mode)
    {
        // The GLINTOR_FAKE_PORTAL environment variable names the program. The mode is its one
        // argument.
        service.start(QString::fromLocal8Bit(qgetenv("GLINTOR_FAKE_PORTAL")), {mode});
        ASSERT_TRUE(service.waitForStarted(5000)) << "set GLINTOR_FAKE_PORTAL to the fake portal";
        // The service prints "ready" only after it owns the name on the bus. A grab triggered
        // earlier would find no portal.
        while (!service.canReadLine())
            ASSERT_TRUE(service.waitForReadyRead(10000)) << "the fake portal did not start";
        ASSERT_EQ(service.readLine().trimmed(), "ready");
    }

    QString pictureUri() const { return QUrl::fromLocalFile(dir.filePath(QStringLiteral("out.png"))).toString(); }

    // The text the program shows for a core message: translated first, then formatted by
    // errorText.
    static QString reported(const char* message) { return errorText(translatedCoreMessage(QString::fromUtf8(message))); }

    platform::PortalDesktop portal{1500};
    QProcess service;
    QTemporaryDir dir;
    QImage screen;
};

TEST_F(Portal, GrabScreenTakesThePortalsPictureAndLeavesItsFile)
{
    serve(QStringLiteral("uri:") + pictureUri());
    main().GrabScreen->trigger();
    ASSERT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
    const auto windows = main().imageWindows();
    ASSERT_EQ(windows.size(), 1u);
    const core::Bitmap& got = windows.front()->bitmap();
    ASSERT_EQ(got.width(), 64);
    ASSERT_EQ(got.height(), 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Every pixel of the capture must match the PNG the portal named.
            ASSERT_EQ(got.pixel(x, y), core::fromXrgb(screen.pixel(x, y))) << x << "," << y;
        }
    EXPECT_TRUE(main().isVisible());
    // The screen rectangle follows the size of the picture the portal delivered.
    EXPECT_EQ(portal.screenRect(), QRect(0, 0, 64, 48));
    // The portal made the file; it is not ours to remove.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.png"))));
}

TEST_F(Portal, AreaPartlyOffThePictureIsBlackThere)
{
    serve(QStringLiteral("uri:") + pictureUri());
    portal.freezeScreen();
    // The rectangle covers x 60-67 and y -2 to 3. Columns 64-67 and rows -2 and -1 lie outside the
    // 64 x 48 picture and must read as black.
    const core::Bitmap part = portal.grabScreen(QRect(60, -2, 8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sx = 60 + x, sy = y - 2;
            const QRgb want = sx < 64 && sy >= 0 ? screen.pixel(sx, sy) : qRgb(0, 0, 0);
            EXPECT_EQ(part.pixel(x, y), core::fromXrgb(want)) << x << "," << y;
        }
}

TEST_F(Portal, EveryFailureIsReportedAndOpensNothing)
{
    const struct {
        const char* mode; // nullptr: no portal on the bus at all
        const char* message;
    } cases[] = {
        {"refuse", platform::portal::kScreenshotRefused},
        {"fail", platform::portal::kScreenshotFailed},
        {"silent", platform::portal::kScreenshotTimedOut},
        {"nointerface", platform::portal::kNoScreenshotService},
        {nullptr, platform::portal::kNoScreenshotService},
        // The address is the portal's word: only a local file is read.
        {"uri:https://example.invalid/out.png", platform::portal::kScreenshotUnreadable},
        {"uri:file://otherhost/tmp/out.png", platform::portal::kScreenshotUnreadable},
        {"uri:file:///nonexistent/out.png", platform::portal::kScreenshotUnreadable},
        {"uri:file:///tmp", platform::portal::kScreenshotUnreadable},
    };
    for (const auto& c : cases) {
        // Labels each failure with its mode.
        SCOPED_TRACE(c.mode ? c.mode : "no portal");
        if (c.mode)
            serve(QString::fromUtf8(c.mode));
        // Cleared each round, so each case must produce exactly one prompt.
        prompts.clear();
        main().GrabScreen->trigger();
        EXPECT_EQ(prompts.texts(), QStringList{reported(c.message)});
        EXPECT_TRUE(main().imageWindows().empty());
        EXPECT_TRUE(main().isVisible());
        // No image was made, so Copy stays disabled.
        EXPECT_FALSE(main().Copy1->isEnabled());
        // Stops this case's fake portal so the next case starts with a free bus name. The nullptr
        // case started none.
        if (c.mode) {
            service.terminate();
            service.waitForFinished(5000);
        }
    }
}

TEST_F(Portal, NotAPictureIsReported)
{
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A PNG signature followed by text: the file looks like a PNG but cannot be decoded.
    junk.write("\x89PNG\r\n\x1a\nnot really");
    junk.close();
    serve(QStringLiteral("uri:") + QUrl::fromLocalFile(junk.fileName()).toString());
    main().GrabScreen->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{reported(platform::portal::kScreenshotUnreadable)});
    EXPECT_TRUE(main().imageWindows().empty());
}

} // namespace

#include "app/ScreenFit.h"

#include "app/Workspace.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {
// Room left for a window manager's frame and title bar.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
constexpr int kSmallest = 100;
} // namespace

QRect availableArea(const QWidget* window)
{
    const QWidget* on = window->parentWidget() ? window->parentWidget() : window;
    return on->screen()->availableGeometry();
}

QSize clientSizeWithin(const QRect& available, QSize content, const QStyle* style)
{
    const QSize limit(std::max(kSmallest, available.width() - kFrameWidth),
                      std::max(kSmallest, available.height() - kFrameHeight));
    QSize client = content.boundedTo(limit);
    const int bar = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (content.width() > limit.width())
        client.rheight() += bar;
    if (content.height() > limit.height())
        client.rwidth() += bar;
    return client.boundedTo(limit);
}

QRect keptWithin(const QRect& available, QRect frame)
{
    frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
    frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    return frame;
}

QMargins expectedFrame(const QWidget* window)
{
    const QWidget* framed = window;
    if (window->frameGeometry() == window->geometry() && mainWindow())
        framed = mainWindow();
    const QRect outer = framed->frameGeometry(), inner = framed->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void centreOnScreen(QWidget* window, QSize client)
{
    const QRect screen = availableArea(window);
    const QSize outer = QRect(QPoint(), client).marginsAdded(expectedFrame(window)).size();
    window->resize(client);
    // A window larger than the screen starts at its top-left.
    window->move(keptWithin(screen, QRect(QPoint(screen.left() + (screen.width() - outer.width()) / 2,
                                                 screen.top() + (screen.height() - outer.height()) / 2),
                                          outer))
                     .topLeft());
}

void resizeWithinScreen(QWidget* window, QSize client)
{
    // A top-level window's position is its frame's.
    const QRect outer(window->pos(), QRect(QPoint(), client).marginsAdded(expectedFrame(window)).size());
    window->resize(client);
    window->move(keptWithin(availableArea(window), outer).topLeft());
}

namespace {

void centreOn(const QWidget* main, QWidget* dialog)
{
    const QRect m = main->frameGeometry();
    // A dialog not shown yet has no frame: expect the one the main window has.
    const QRect d = dialog->geometry().marginsAdded(expectedFrame(dialog));
    const QRect centred(QPoint(m.left() + m.width() / 2 - d.width() / 2, m.top() + m.height() / 2 - d.height() / 2),
                        d.size());
    // Wholly on the main window's monitor, however near its edge the main
    // window is.
    dialog->setScreen(main->screen());
    dialog->move(keptWithin(main->screen()->availableGeometry(), centred).topLeft());
}

// Centres the dialog once more as it shows: only then has it its final size
// (on its first showing its layout still grows it), and it is not yet on
// the screen.
class CentreAsShown : public QObject {
public:
    static constexpr const char* kName = "centreAsShown";
    explicit CentreAsShown(QWidget* dialog) : QObject(dialog)
    {
        setObjectName(QLatin1String(kName));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            if (const QWidget* main = mainWindow())
                centreOn(main, static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

} // namespace

void CenterOnMain(QWidget* dialog)
{
    const QWidget* main = mainWindow();
    if (!main || !dialog)
        return;
    centreOn(main, dialog);
    if (!dialog->isVisible() &&
        !dialog->findChild<QObject*>(QLatin1String(CentreAsShown::kName), Qt::FindDirectChildrenOnly))
        new CentreAsShown(dialog);
}

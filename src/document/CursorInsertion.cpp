/*
 * Lets the user pick a cursor file, then keeps the pointer inside the image window's client area
 * until a click stamps the cursor at the clicked pixel, or Escape or the window's closing ends
 * placing with no stamp. ConfinedPointer holds the confinement for as long as it lives.
 * CursorPlacement keeps one in pointer_, listens to the window's placeClicked and closing signals,
 * and watches every event of the program for Escape. end() does the teardown once: it removes the
 * filter, frees the pointer, ends the window's placing and emits finished.
 */
#include "document/CursorInsertion.h"

#include "app/Errors.h"
#include "app/Program.h"
#include "app/UserPrompts.h"
#include "core/formats/CursorFile.h"
#include "core/image/CursorDraw.h"
#include "document/ChldSnap.h"
#include "document/ImageControl.h"
#include "platform/Desktop.h"
#include "platform/Sleep.h"

#include <QApplication>
#include <QKeyEvent>
#include <QFile>

ConfinedPointer::ConfinedPointer(const QRect& area)
{
    // Where the session keeps the pointer to itself, nothing holds it; the
    // click that places the cursor is in the window all the same.
    if (!platform::desktop().knowsPointer())
        return;
    // Each refusal pauses kPauseMs before the next try; with 10 attempts and 50 ms, the tenth
    // refusal throws after nine pauses, about 450 ms.
    for (int attempt = 1; !platform::desktop().confineCursor(area); ++attempt) {
        // A refused confinement leaves the pointer free: nothing to undo.
        if (attempt == kAttempts)
            throwError<ECursorConfinement>(QCoreApplication::translate(
                "CursorInsertion", "Another program is holding the mouse pointer, so the cursor cannot be placed. "
                                   "Close any open menu and try again."));
        platform::sleepMs(kPauseMs);
    }
}

ConfinedPointer::~ConfinedPointer()
{
    // Uses the same test as the constructor, so the pointer is only released where it could have
    // been held.
    if (platform::desktop().knowsPointer())
        platform::desktop().confineCursor(std::nullopt);
}

CursorPlacement::CursorPlacement(TImagefrm& window, core::CursorImage cursor, QObject* parent)
    : QObject(parent), window_(&window), cursor_(std::move(cursor))
{
    // The pointer is confined before the window starts placing. If confinement throws, the object
    // is never built and the window never enters placing, so nothing needs undoing.
    pointer_.emplace(window.clientRectOnScreen());
    window.beginPlacing();
    connect(&window, &TImagefrm::placeClicked, this, &CursorPlacement::place);
    connect(&window, &TImagefrm::closing, this, &CursorPlacement::end);
    // Filters events for the whole program, so Escape works from any widget; end() removes the
    // filter.
    qApp->installEventFilter(this);
}

CursorPlacement::~CursorPlacement()
{
    pointer_.reset();
    // window_ is a QPointer and is null once the window has been destroyed.
    if (window_)
        window_->endPlacing();
}

bool CursorPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in a dialog or a menu is theirs.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
        end();
        // The Escape is consumed, so no other widget sees it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CursorPlacement::place(int x, int y)
{
    // Ignores clicks after placing has ended or once the window is gone.
    if (ended_ || !window_)
        return;
    // A failed stamp is reported; placing ends all the same.
    runCommand([&] {
        core::stampCursor(window_->Image->mutableBitmap(), cursor_, x, y, core::kStandardCursorSize,
                          core::kStandardCursorSize);
        window_->Image->bitmapChanged();
    });
    end();
}

void CursorPlacement::end()
{
    if (ended_)
        return;
    // Set first, so a second Escape or closing that arrives while finished is being handled
    // returns at once.
    ended_ = true;
    qApp->removeEventFilter(this);
    pointer_.reset();
    if (window_)
        window_->endPlacing();
    emit finished();
}

CursorPlacement* StartCursorInsertion(TImagefrm& window, QWidget* parent)
{
    FileDialogRequest request;
    request.filter = QCoreApplication::translate("CursorInsertion", "Cursors (*.cur *.ani)");
    const auto file = prompts().openFileName(parent, request);
    if (!file)
        return nullptr;
    // A load failure throws before any placing starts, so the pointer stays free.
    core::CursorImage cursor = core::loadCursor(QFile::encodeName(*file).toStdString());
    return new CursorPlacement(window, std::move(cursor), parent);
}

#pragma once
// Insert Cursor in image: a cursor from a file, stamped where the user
// clicks the picture. Placing is a state that the click ends; meanwhile the
// pointer is kept inside the image window.

#include "core/image/Cursor.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;
class TImagefrm;

// Keeps the pointer inside a rectangle for its lifetime. Another program
// may hold the pointer for a moment (an open menu): it tries again for a
// short while before it gives up with ECursorConfinement.
class ConfinedPointer {
public:
    explicit ConfinedPointer(const QRect& area);
    ~ConfinedPointer();
    ConfinedPointer(const ConfinedPointer&) = delete;
    ConfinedPointer& operator=(const ConfinedPointer&) = delete;

    static constexpr int kAttempts = 10;
    static constexpr int kPauseMs = 50;
};

class CursorPlacement : public QObject {
    Q_OBJECT
public:
    // Starts placing in the window: the pointer is confined to its client
    // area, its caption reads out the pointer's pixel and the picture's tool
    // tip is off. Escape gives up without a stamp. Throws
    // ECursorConfinement when the pointer cannot be held.
    CursorPlacement(TImagefrm& window, core::CursorImage cursor, QObject* parent = nullptr);
    // Ends placing without a stamp (the window, or the program, goes away).
    ~CursorPlacement() override;

    TImagefrm* window() const { return window_; }

signals:
    // Placing is over: the pointer is free and the caption restored.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(int x, int y);
    void end();

    QPointer<TImagefrm> window_;
    core::CursorImage cursor_;
    std::optional<ConfinedPointer> pointer_;
    bool ended_ = false;
};

// The command: asks for a cursor file ("Cursors (*.cur *.ani)"), loads it
// (EOpenFile "File not found!" or "Invalid cursor format.") and starts
// placing it in the window. Null when the user cancels.
CursorPlacement* StartCursorInsertion(TImagefrm& window, QWidget* parent);

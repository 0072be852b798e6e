#pragma once
// Every dialog of the program, message boxes and file dialogs included,
// shows only a close button in its title bar. One application-wide filter
// sees each dialog just before it is mapped, so no dialog has to ask.

#include <QObject>

class DialogFrames : public QObject {
public:
    // Watches the application's events while it lives.
    DialogFrames();
    ~DialogFrames() override;
    DialogFrames(const DialogFrames&) = delete;
    DialogFrames& operator=(const DialogFrames&) = delete;

    // The flags of a dialog with a title bar and a close button but no
    // minimise or maximise button.
    static Qt::WindowFlags closeButtonOnly(Qt::WindowFlags flags);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

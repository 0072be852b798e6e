#include "platform/OpenWith.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>

namespace platform {

void openWithXdgOpen(const QString& target, OpenDone done)
{
    // Owned by the application: an opener still running when the program
    // ends (it may wait for the viewer it started) is left to the viewer.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // Reported once: a process that fails to start says so through
    // errorOccurred and never finishes.
    auto report = std::make_shared<OpenDone>(std::move(done));
    auto finish = [process, report](bool ok) {
        if (!*report)
            return;
        const OpenDone callback = std::exchange(*report, nullptr);
        process->deleteLater();
        callback(ok);
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    }, Qt::QueuedConnection);
    process->start(QStringLiteral("xdg-open"), {target});
}

} // namespace platform

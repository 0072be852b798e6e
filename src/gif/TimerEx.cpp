/*
 * Ticks a handler at a fixed interval, either from a worker thread or from a QTimer on the owner's
 * thread. TTimerEx holds the settings, and each setter that changes one calls UpdateTimer.
 * UpdateTimer halts the current mode, switches mode if needed, and resumes only when the interval
 * is nonzero, the timer is enabled and a handler is assigned. In thread mode the worker sleeps,
 * then either calls DoTimer itself (ThreadSafe) or queues runGuarded to the owner's thread and
 * blocks until that tick has run. The worker's flags live in a shared_ptr, so a queued tick can
 * still check them after the worker is deleted.
 */
#include "gif/TimerEx.h"

#include "app/CoreMessages.h"
#include "app/Program.h"

#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <chrono>

QThread::Priority toQtPriority(TThreadPriority p)
{
    switch (p) {
    case TThreadPriority::tpIdle:
        return QThread::IdlePriority;
    case TThreadPriority::tpLowest:
        return QThread::LowestPriority;
    case TThreadPriority::tpLower:
        return QThread::LowPriority;
    case TThreadPriority::tpNormal:
        return QThread::NormalPriority;
    case TThreadPriority::tpHigher:
        return QThread::HighPriority;
    case TThreadPriority::tpHighest:
        return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical:
        return QThread::TimeCriticalPriority;
    }
    // Reached only for a value outside the enumerators, such as an integer cast to
    // TThreadPriority.
    return QThread::NormalPriority;
}

// --- worker ----------------------------------------------------------------

TTimerThread::TTimerThread(TTimerEx* owner) : owner_(owner), state_(std::make_shared<State>()) {}

// stop sets stopping and joins, so deleting a running worker waits for its loop to end.
TTimerThread::~TTimerThread() { stop(); }

// No notify is needed: nothing waits for suspended to become true, and the worker sees it at its
// second wait, after the current sleep.
void TTimerThread::suspend()
{
    std::lock_guard lock(state_->mutex);
    state_->suspended = true;
}

void TTimerThread::resume()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->suspended = false;
    }
    state_->wake.notify_all();
}

bool TTimerThread::suspended() const
{
    std::lock_guard lock(state_->mutex);
    return state_->suspended;
}

// A second call finds the thread finished, so wait returns at once; ~TTimerEx relies on this when
// it stops the worker and then deletes it.
void TTimerThread::stop()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    wait();
}

void TTimerThread::run()
{
    // The priority is read once at start; UpdateTimer sets it again on each resume.
    setPriority(toQtPriority(owner_->priority_.load()));
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    while (!s.stopping) {
        // Sleep for the interval as it is now; only stopping cuts it short.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(owner_->interval_.load());
        s.wake.wait_until(lock, until, [&] { return s.stopping; });
        // A suspension holds the tick back; one that outlasted the sleep
        // releases it at once. An interval of 0 means no ticks at all:
        // waiting for the next resume, not sleeping 0 ms over and over.
        s.wake.wait(lock, [&] { return s.stopping || (!s.suspended && owner_->interval_.load() != 0); });
        // Tested after both waits, because either one may end only because stopping was set.
        if (s.stopping)
            break;
        // The state mutex is released around the handler so that stop, suspend and resume from
        // other threads are not blocked while it runs; only std::exception is caught.
        if (owner_->threadSafe_.load()) {
            lock.unlock();
            try {
                owner_->DoTimer();
            } catch (const std::exception& e) {
                // Reported on the user-interface thread, like every failure.
                QMetaObject::invokeMethod(
                    owner_, [message = QString::fromUtf8(e.what())] { ReportError(translatedCoreMessage(message)); },
                    Qt::QueuedConnection);
            }
            lock.lock();
            continue;
        }
        // Hand the tick to the user-interface thread and wait until it has
        // run there. Stopping releases the wait, and a tick still queued
        // then is dropped: by Qt when the owner is gone, by the flag when
        // only this worker is.
        s.delivered = false;
        TTimerEx* owner = owner_;
        QMetaObject::invokeMethod(
            owner,
            [owner, state = state_] {
                {
                    // The captured shared_ptr keeps the mutex alive even if the worker was deleted
                    // while this tick sat in the queue.
                    std::lock_guard check(state->mutex);
                    if (state->stopping)
                        return;
                }
                owner->runGuarded();
                {
                    std::lock_guard done(state->mutex);
                    // Set even when runGuarded returned early because an event was still running,
                    // so the worker is never left waiting.
                    state->delivered = true;
                }
                state->wake.notify_all();
            },
            Qt::QueuedConnection);
        // Blocking here keeps ticks from piling up in the queue: the next sleep starts only after
        // the handler has finished.
        s.wake.wait(lock, [&] { return s.stopping || s.delivered; });
    }
}

// --- timer -----------------------------------------------------------------

TTimerEx::TTimerEx(QObject* parent) : QObject(parent)
{
    // The worker starts suspended, so no tick runs until a setter such as SetOnTimer calls
    // UpdateTimer and resumes it.
    worker_ = new TTimerThread(this);
    worker_->start();
}

TTimerEx::~TTimerEx()
{
    // Clearing enabled_ and calling UpdateTimer suspends the worker and stops the QTimer before
    // the worker is joined.
    enabled_ = false;
    UpdateTimer();
    if (worker_) {
        worker_->stop();
        delete worker_;
        worker_ = nullptr;
    }
    delete windowTimer_;
}

void TTimerEx::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimerEx::SetInterval(int value)
{
    if (value == interval_.load())
        return;
    // Negative values clamp to 0, which means no ticks; -5 differs from a stored 0 on every call,
    // so UpdateTimer simply runs again.
    interval_ = value < 0 ? 0 : value;
    UpdateTimer();
}

void TTimerEx::SetOnTimer(Handler handler)
{
    {
        // Always followed by UpdateTimer, since std::function values cannot be compared.
        std::lock_guard lock(handlerMutex_);
        onTimer_ = std::move(handler);
    }
    UpdateTimer();
}

void TTimerEx::SetThreaded(bool value)
{
    if (value == threaded_)
        return;
    threaded_ = value;
    UpdateTimer();
}

void TTimerEx::SetThreadPriority(TThreadPriority value)
{
    if (value == priority_.load())
        return;
    priority_ = value;
    // Window mode ignores the priority, so nothing needs restarting there.
    if (threaded_)
        UpdateTimer();
}

void TTimerEx::DoTimer()
{
    Handler handler;
    {
        // The handler is copied under the lock and called outside it, so it can call SetOnTimer
        // without deadlocking on the non-recursive mutex. enabled_ is checked at each tick, so a
        // tick already under way after SetEnabled(false) does nothing.
        std::lock_guard lock(handlerMutex_);
        if (!enabled_ || !onTimer_)
            return;
        handler = onTimer_;
    }
    handler(this);
}

void TTimerEx::runGuarded()
{
    // Blocks re-entry, for example from a nested event loop opened while the handler is running.
    if (running_)
        return;
    running_ = true;
    const QPointer<TTimerEx> self(this); // the event may end the timer's owner
    runCommand([this] { DoTimer(); });
    // If the handler deleted this timer, self is null and running_ is not touched.
    if (self)
        running_ = false;
}

void TTimerEx::UpdateTimer()
{
    // Suspending first means no new tick starts while the mode and settings change.
    if (worker_ && !worker_->suspended())
        worker_->suspend();
    if (windowTimer_)
        windowTimer_->stop();
    if (threaded_) {
        // Switching to thread mode deletes the QTimer; the other branch stops and joins the worker
        // before deleting it.
        delete windowTimer_;
        windowTimer_ = nullptr;
        if (!worker_) {
            worker_ = new TTimerThread(this);
            worker_->start();
        }
    } else {
        if (worker_) {
            worker_->stop();
            delete worker_;
            worker_ = nullptr;
        }
        if (!windowTimer_) {
            windowTimer_ = new QTimer(this);
            connect(windowTimer_, &QTimer::timeout, this, &TTimerEx::runGuarded);
        }
    }
    bool assigned;
    {
        // Read under the lock because a ThreadSafe worker may read onTimer_ at the same time.
        std::lock_guard lock(handlerMutex_);
        assigned = bool(onTimer_);
    }
    if (interval_.load() != 0 && enabled_ && assigned) {
        if (threaded_) {
            // Applied on each resume, because a priority set while the thread runs takes effect
            // only through this call.
            worker_->setPriority(toQtPriority(priority_.load()));
            worker_->resume();
        } else {
            // QTimer::start restarts the countdown with the current interval.
            windowTimer_->start(interval_.load());
        }
    }
}

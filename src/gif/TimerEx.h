#pragma once
// A timer that calls OnTimer every Interval milliseconds, either from a
// worker thread that sleeps and hands each tick to the user-interface thread
// (thread mode, the default) or from a QTimer (window mode).

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The nearest priority Qt offers (on Linux it takes effect only under
// real-time scheduling policies; elsewhere it is a hint).
QThread::Priority toQtPriority(TThreadPriority p);

class TTimerEx;
class QTimer;

// The worker of thread mode: sleeps for the owner's interval, then has the
// owner's event run (on the user-interface thread unless ThreadSafe) and
// waits until it has run.
class TTimerThread : public QThread {
    Q_OBJECT
public:
    explicit TTimerThread(TTimerEx* owner);
    ~TTimerThread() override;

    // A new worker starts suspended. Ticks wait while suspended, or while
    // the owner's interval is 0, without spinning; the sleep itself goes on.
    void suspend();
    void resume();
    bool suspended() const;
    // Ends the loop, wakes the thread from any wait and joins it. The owner
    // is not called after this returns.
    void stop();

protected:
    void run() override;

private:
    // Shared with the ticks in flight to the user-interface thread, which
    // may outlive the worker.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        bool suspended = true;
        bool delivered = false; // the tick handed over has been handled
    };
    TTimerEx* owner_;
    std::shared_ptr<State> state_;
};

class TTimerEx : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(TTimerEx* sender)>;

    explicit TTimerEx(QObject* parent = nullptr);
    ~TTimerEx() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    int Interval() const { return interval_; }
    // 0 stops the ticking. In thread mode a new interval applies from the
    // next sleep; in window mode at once.
    void SetInterval(int value);
    void SetOnTimer(Handler handler);
    bool Threaded() const { return threaded_; }
    void SetThreaded(bool value);
    TThreadPriority ThreadPriority() const { return priority_.load(); }
    void SetThreadPriority(TThreadPriority value);
    // Thread mode only: true runs OnTimer on the worker thread itself.
    bool ThreadSafe() const { return threadSafe_.load(); }
    void SetThreadSafe(bool value) { threadSafe_ = value; }

    // Calls OnTimer when enabled and assigned.
    void DoTimer();

private:
    friend class TTimerThread;
    void UpdateTimer();
    // DoTimer on the user-interface thread: a failure is reported like a
    // command's, and an event still running (its report open) is not entered
    // again.
    void runGuarded();

    std::atomic<bool> enabled_{true};
    std::atomic<int> interval_{1000};
    Handler onTimer_;
    std::mutex handlerMutex_; // OnTimer may be read by the worker (ThreadSafe)
    bool threaded_ = true;
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    std::atomic<bool> threadSafe_{false};
    TTimerThread* worker_ = nullptr;
    QTimer* windowTimer_ = nullptr;
    bool running_ = false;
};

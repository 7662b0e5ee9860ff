#pragma once
// Hands work from any thread to the thread this object lives on, to run
// there in the order it was posted. The work is passed under a lock of ours,
// so nothing the sending thread wrote is read unguarded by the receiving one
// (which also keeps the thread sanitizer, blind to Qt's own event queue,
// exact). Work still waiting when the mailbox goes is dropped.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class Mailbox : public QObject
{
    Q_OBJECT
public:
    explicit Mailbox(QObject* parent = nullptr) : QObject(parent)
    {
        connect(this, &Mailbox::Arrived, this, &Mailbox::Deliver, Qt::QueuedConnection);
    }

    void Post(std::function<void()> work)
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        // Sent under the lock, so the mailbox cannot go meanwhile.
        emit Arrived();
    }

signals:
    void Arrived();

private:
    void Deliver()
    {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) {
                return;
            }
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

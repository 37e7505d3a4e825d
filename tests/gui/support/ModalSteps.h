// SPDX-License-Identifier: MIT
#pragma once

// Answers a sequence of modal dialogs, one step per dialog, in order: each step names the
// dialog (its objectName) it expects and what to do with it. A step runs after the dialog
// has come up, posted to the event loop, so it may open further modal dialogs itself. A
// dialog that comes up out of turn, or any that is still up after the deadline, is closed,
// so no test can hang on one.

#include <functional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace qp::guitest {

struct ModalStep {
    QString dialog;
    std::function<void(QWidget*)> act;
};

class ModalSteps {
public:
    explicit ModalSteps(std::vector<ModalStep> steps, int deadlineMs = 15000)
        : steps_(std::move(steps)), deadlineMs_(deadlineMs) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }

    QStringList seen;    // every dialog a step ran on, in order
    QStringList strays;  // dialogs that came up out of turn (closed)
    bool AllDone() const { return next_ == steps_.size(); }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (clock_.elapsed() > deadlineMs_) {
            strays << modal->objectName() + " (deadline)";
            modal->close();
            return;
        }
        if (modal == current_) return;  // still the dialog the last step ran on
        if (next_ >= steps_.size() || modal->objectName() != steps_[next_].dialog) {
            // Another step's dialog may come back on top after a nested one closed.
            for (const auto& done : handled_)
                if (done == modal) return;
            strays << modal->objectName();
            modal->close();
            return;
        }
        current_ = modal;
        handled_.push_back(modal);
        seen << modal->objectName();
        auto act = steps_[next_++].act;
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, modal, [target, act] {
            if (target && act) act(target);
        });
    }

    std::vector<ModalStep> steps_;
    std::size_t next_ = 0;
    int deadlineMs_;
    QElapsedTimer clock_;
    QPointer<QWidget> current_;
    std::vector<QPointer<QWidget>> handled_;
    QTimer timer_;
};

}  // namespace qp::guitest

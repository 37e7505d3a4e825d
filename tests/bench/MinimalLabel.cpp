// SPDX-License-Identifier: MIT
// The smallest Qt Widgets program worth comparing the main window's start-up with: one
// QLabel. At its first paint it prints the wall-clock time ("first-paint <seconds>.<micro>")
// and appends one line to the file named by QUIPLARK_TRACE, as the main window does when it
// shows a cookie, so one watcher times both the same way. It then quits, or with --stay
// keeps running (for memory and idle measurements) until it is ended.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace qp {
namespace {

class FirstPaintLabel : public QLabel {
public:
    FirstPaintLabel(const QString& text, bool stay) : QLabel(text), stay_(stay) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (painted_) return;
        painted_ = true;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::printf("first-paint %lld.%06ld\n", static_cast<long long>(now.tv_sec),
                    now.tv_nsec / 1000);
        std::fflush(stdout);
        if (const char* trace = std::getenv("QUIPLARK_TRACE"); trace && *trace) {
            if (std::FILE* f = std::fopen(trace, "a")) {
                std::fputs("painted\n", f);
                std::fclose(f);
            }
        }
        if (!stay_) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool stay_;
    bool painted_ = false;
};

}  // namespace
}  // namespace qp

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    qp::FirstPaintLabel label(
        "A little help at the right time is better than a lot of help at the wrong time.", stay);
    label.show();
    return app.exec();
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a session manager, systemctl --user, kill), SIGHUP (the terminal went away) and
// SIGINT (Ctrl+C) as requests to end, delivered on the GUI thread: the handler only writes
// the signal's number into a pipe, whose reading end a QSocketNotifier watches. The program
// then ends the way its Exit does. A second signal before the program has ended ends it at
// once (temporary files removed, the default action of the signal).

namespace qp {

class CEndSignals : public QObject {
    Q_OBJECT
public:
    explicit CEndSignals(QObject* parent = nullptr);
    ~CEndSignals() override;
    // Installs the handlers (a signal ignored by whoever started the program stays
    // ignored). False when the pipe could not be made: the signals then keep the plain
    // end that removes temporary files.
    bool Install();

signals:
    void endRequested(int signal);

private:
    void OnReadable();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qp

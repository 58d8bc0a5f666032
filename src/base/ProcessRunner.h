// Starting external programs: always with an argument list, never through a shell,
// so paths with quotes, spaces, "$" or newlines reach the program unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Starts the program and waits until it ends while the event loop keeps running.
// False at once when the program file does not exist; true only for exit code 0.
bool StartAndWait(const QString& executeFile, const QStringList& args, int showmod = 0);

// Runs the program and returns its exit code, with standard output and error in the order
// the child wrote them. Throws ProcessError when the program cannot be started.
int RunWaitAndCaptureOutput(const QString& program, const QStringList& args, QByteArray* output);

class ProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

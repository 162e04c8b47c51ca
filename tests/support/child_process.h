#pragma once

// Helper programs of the tests and benchmarks run in processes of their own (POSIX): a probe that
// measures what one task cost and reports it on its standard output, or a program that must be
// stopped at an awkward moment.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mosvik::test {

// A running helper program whose standard output is read through a pipe; it inherits standard
// error and the environment. A process still running when the object goes is killed and waited
// for, so no test leaves one behind.
class ChildProcess {
  public:
    // Starts program with arguments (its argv[1] on); Started tells whether it runs.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return Id > 0; }
    // The next line the program writes, without its line feed; nothing once its output ended
    // without one (or it never started). Waits for the line.
    std::optional<std::string> ReadLine();
    // Everything the program writes from here to the end of its output. Waits for that end.
    std::string ReadAll();
    // Sends signal to the program unless it was already waited for.
    void Kill(int signal);
    // Waits for the program to end: its exit code, or -1 when a signal ended it or it never started.
    int Wait();

  private:
    pid_t Id = -1;
    int Output = -1;
    // Read from the pipe but not yet handed out.
    std::string Pending;
    bool Reaped = false;
    int ExitCode = -1;

    // Reads what the pipe holds next into Pending; false at the end of the output.
    bool ReadMore();
};

// What a helper program run to its end wrote on its standard output, and its exit code (-1 when it
// did not start or a signal ended it).
struct ProgramRun {
    std::string Output;
    int ExitCode = -1;
};

// Runs program with arguments to its end.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

} // namespace mosvik::test

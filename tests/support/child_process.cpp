/*
 * Runs a helper program with posix_spawn, its standard output on a pipe, and hands that output
 * back line by line or all at once. Bytes read past the line asked for wait in Pending, so
 * ReadLine and ReadAll can follow each other. Output becomes -1 once the pipe ends. Wait reaps the
 * process once and keeps its exit code, and the destructor relies on that to kill only a child not
 * yet reaped.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace mosvik::test {

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // Both ends close on exec, so a second helper started meanwhile never holds this one's output
    // open; the child's copy on its standard output is made by dup2, which keeps it.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    const std::string path = program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (!started) {
        ::close(pipe[0]);
        return;
    }
    // Id is set only on success, so Started stays false after any failure above.
    Id = pid;
    Output = pipe[0];
}

ChildProcess::~ChildProcess() {
    if (Started() && !Reaped) {
        Kill(SIGKILL);
        Wait();
    }
    if (Output >= 0) ::close(Output);
}

bool ChildProcess::ReadMore() {
    if (Output < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(Output, buffer, sizeof buffer);
        if (got > 0) {
            Pending.append(buffer, std::size_t(got));
            return true;
        }
        // An interrupted read is retried; any other error ends the output just as zero bytes does.
        if (got < 0 && errno == EINTR) continue;
        ::close(Output);
        Output = -1;
        return false;
    }
}

std::optional<std::string> ChildProcess::ReadLine() {
    for (;;) {
        const std::size_t end = Pending.find('\n');
        if (end != std::string::npos) {
            std::string line = Pending.substr(0, end);
            Pending.erase(0, end + 1);
            return line;
        }
        if (!ReadMore()) return std::nullopt;
    }
}

std::string ChildProcess::ReadAll() {
    while (ReadMore()) {
    }
    std::string all;
    all.swap(Pending);
    return all;
}

void ChildProcess::Kill(int signal) {
    if (Started() && !Reaped) ::kill(Id, signal);
}

int ChildProcess::Wait() {
    if (!Started() || Reaped) return ExitCode;
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(Id, &status, 0)) < 0 && errno == EINTR) {
    }
    Reaped = true;
    // A failed waitpid also gives -1, and Reaped stays true, so later calls return that same
    // value.
    ExitCode = waited == Id && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ExitCode;
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    ChildProcess child(program, arguments);
    ProgramRun run;
    if (!child.Started()) return run;
    // Reading to the end before waiting matters: a child that fills the pipe would block and never
    // exit.
    run.Output = child.ReadAll();
    run.ExitCode = child.Wait();
    return run;
}

} // namespace mosvik::test

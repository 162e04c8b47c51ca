// Takes the lock on the lock file it is given (FileLock, without waiting) and says on its standard
// output how that went: "held", "busy" (another holder has it) or "failed" (the file cannot be
// opened). Holding, it waits until it is killed, as a running copy of a program keeps its lock.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "files/file_access.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const mosvik::FileLock lock = mosvik::FileLock::Acquire(argv[1], std::chrono::milliseconds(0));
    std::puts(lock.Held() ? "held" : lock.Busy() ? "busy" : "failed");
    std::fflush(stdout);
    if (!lock.Held()) return 0;
    for (;;)
        ::pause();
}

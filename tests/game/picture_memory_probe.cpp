// Opens one picture file in a process of its own and prints what that cost: "read" or "refused",
// how far the peak resident memory of the process (VmHWM) rose over the opening, in bytes (-1 when
// it cannot be read), what the opening keeps, in bytes, the seconds it took and the processor seconds
// it took on all threads (a fairer measure on a busy machine). With "game", the
// picture is loaded by a game standing ready on a 1920 x 1080 play area, as a new game of the
// desktop programs loads it before cutting (through the picture worker, while this thread runs an
// event loop); what is kept is the zoomed picture and its thumbnail. With "reader", Qt's reader alone
// decodes it, without an allocation limit; what is kept is the picture it made. The test and the
// benchmark of big pictures run it once for each, so that nothing done before weighs on the measure.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "game/game.h"
#include "game/picture_provider.h"
#include "tests/game/fake_host.h"
#include "ui/picture_worker.h"

namespace {

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const bool game = argc == 3 && std::strcmp(argv[1], "game") == 0;
    if (argc != 3 || (!game && std::strcmp(argv[1], "reader") != 0)) {
        std::fprintf(stderr, "usage: %s game|reader picture-file\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    mosvik::test::FakeHost host;
    mosvik::PictureWorker worker(mosvik::PictureFiles());
    mosvik::Game jigsaw(host, host, mosvik::GameVariant::Main(), 1, worker);
    jigsaw.RecreateBuffers(1920, 1080);
    const long long before = PeakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    const double startProcessor = ProcessorSeconds();
    bool read = false;
    long long kept = 0;
    if (game) {
        read = jigsaw.LoadPicture(std::string(argv[2]), false) && jigsaw.Picture();
        if (read) kept = 2ll * 3 * jigsaw.PictureWidth() * jigsaw.PictureHeight();
    } else {
        QImageReader::setAllocationLimit(0);
        QImageReader reader(QString::fromLocal8Bit(argv[2]));
        QImage image;
        read = reader.read(&image);
        kept = image.sizeInBytes();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = ProcessorSeconds() - startProcessor;
    const long long after = PeakResidentBytes();
    std::printf("%s %lld %lld %.6f %.6f\n", read ? "read" : "refused",
                before < 0 || after < 0 ? -1 : after - before, kept, seconds, processor);
    return 0;
}

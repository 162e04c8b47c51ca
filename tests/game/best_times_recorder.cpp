// Records best times into a table on disk, as the game does when a puzzle is solved: the program
// the test of two programs recording at once runs twice. Arguments: the scores folder, the picture
// path, the first row count, how many times to record, the name. Waits for a byte on its standard
// input first, so both copies start together. Record i is a grid of (first row + i / 50) rows and
// (1 + i % 50) columns solved in 1 + i seconds. Exits with 0 when every record was kept.
#include <cstdio>
#include <string>

#include "game/best_times.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s folder picture first-row count name\n", argv[0]);
        return 2;
    }
    mosvik::BestTimesTable table;
    table.SetTable(argv[1], std::string(argv[2]));
    const int firstRow = std::stoi(argv[3]), count = std::stoi(argv[4]);
    std::getchar();
    for (int i = 0; i < count; ++i)
        if (!table.RecordTime(1 + i % 50, firstRow + i / 50, argv[5], 1 + i)) {
            std::fprintf(stderr, "record %d was not kept\n", i);
            return 1;
        }
    return 0;
}

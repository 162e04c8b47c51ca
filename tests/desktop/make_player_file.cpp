// Writes a player file from the built stub and a picture, for the desktop tests.
// Usage: make_player_file STUB PICTURE TARGET LEVEL MESSAGE
#include <cstdio>
#include <cstdlib>

#include "game/player_payload.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s STUB PICTURE TARGET LEVEL MESSAGE\n", argv[0]);
        return 2;
    }
    mosvik::PlayerTrailer settings;
    settings.Level = std::int8_t(std::atoi(argv[4]));
    settings.Placement = 2;
    settings.ZoomPercent = 100;
    settings.BackgroundColor = 0x808000;
    settings.Message = argv[5];
    const auto result = mosvik::BuildPlayerFile(argv[1], argv[2], settings, argv[3]);
    if (result != mosvik::BuildResult::Built) {
        std::fprintf(stderr, "not built: %d\n", int(result));
        return 1;
    }
    return 0;
}
